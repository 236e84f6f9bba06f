/*
 * Formats product entries into User-Agent text, leaving out the parentheses when an entry has no
 * comments.
 */
#include "apiclient/util/useragent/useragent.h"

#include <fmt/format.h>

namespace tarvenix::apiclient::useragent {

std::string UserAgent::String() const {
  auto text = fmt::format("{}/{}", Product, Version);
  if (!Comment.empty()) text += fmt::format(" ({})", fmt::join(Comment, "; "));
  return text;
}

UserAgent New(std::string product, std::string version, std::vector<std::string> comments) {
  return UserAgent{std::move(product), std::move(version), std::move(comments)};
}

std::string String(std::vector<UserAgent> const& agents) {
  std::string text;
  for (auto const& agent : agents) {
    // An entry writes at least its slash, so the text is empty only before the first one and no
    // blank leads.
    if (!text.empty()) text += ' ';
    text += agent.String();
  }
  return text;
}

}  // namespace tarvenix::apiclient::useragent
