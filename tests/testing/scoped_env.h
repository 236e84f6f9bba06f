// Sets or removes environment variables for the life of a test and puts the
// first-seen values back afterwards.
#pragma once

#include <cstdlib>
#include <map>
#include <optional>
#include <string>

namespace tarvenix::testing {

// Variables to set (a value) or remove (nullopt).
using EnvironmentChanges = std::map<std::string, std::optional<std::string>>;

class ScopedEnv {
 public:
  ScopedEnv() = default;
  explicit ScopedEnv(EnvironmentChanges const& vars) {
    for (auto const& [name, value] : vars) Set(name, value);
  }
  ScopedEnv(ScopedEnv const&) = delete;
  ScopedEnv& operator=(ScopedEnv const&) = delete;
  ~ScopedEnv() {
    for (auto const& [name, value] : saved_) put(name, value);
  }

  void Set(std::string const& name, std::optional<std::string> const& value) {
    if (!saved_.count(name)) {
      char const* old = std::getenv(name.c_str());
      saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
    }
    put(name, value);
  }

 private:
  static void put(std::string const& name, std::optional<std::string> const& value) {
    if (value) {
      ::setenv(name.c_str(), value->c_str(), 1);
    } else {
      ::unsetenv(name.c_str());
    }
  }

  std::map<std::string, std::optional<std::string>> saved_;
};

}  // namespace tarvenix::testing
