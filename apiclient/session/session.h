// One configuration shared by every service built on it.
#pragma once

#include <initializer_list>
#include <memory>
#include <span>

#include "apiclient/config.h"

namespace tarvenix::apiclient::session {

struct Session {
  std::shared_ptr<apiclient::Config const> Config;
};

// A session over a fresh default configuration with the given configurations
// merged in, in order. With none it holds exactly the defaults.
std::shared_ptr<Session> New(std::span<std::shared_ptr<apiclient::Config const> const> configs);
std::shared_ptr<Session> New(std::initializer_list<std::shared_ptr<apiclient::Config const>> configs = {});

}  // namespace tarvenix::apiclient::session
