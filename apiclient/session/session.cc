/*
 * Makes sessions: the list form views its elements as a span for the span form, which merges them
 * into a default configuration before sharing it as const.
 */
#include "apiclient/session/session.h"

namespace tarvenix::apiclient::session {

std::shared_ptr<Session> New(std::span<std::shared_ptr<apiclient::Config const> const> configs) {
  auto cfg = DefaultConfig();
  cfg->Merge(configs);
  return std::make_shared<Session>(Session{std::move(cfg)});
}

std::shared_ptr<Session> New(std::initializer_list<std::shared_ptr<apiclient::Config const>> configs) {
  return New(std::span<std::shared_ptr<apiclient::Config const> const>(configs.begin(), configs.size()));
}

}  // namespace tarvenix::apiclient::session
