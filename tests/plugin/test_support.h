// Helpers of the provider's unit tests: environment variables set for one
// test and restored after it, a temporary home directory, the environment
// of a machine without credentials, and a capture of the provider's log.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "plugin/commons/log.h"
#include "tests/testing/scoped_env.h"

namespace tarvenix::plugin::testing {

using ::tarvenix::testing::EnvironmentChanges;

// A machine with no credentials anywhere: `home` as the home directory (an
// empty one holds no credentials file) and none of the variables the
// credential chain and the feature flags read.
inline EnvironmentChanges NoCredentialsEnvironment(std::string const& home) {
  return {{"HOME", home},
          {"TARVENIX_TOKEN", std::nullopt},
          {"TARVENIX_ACCOUNT", std::nullopt},
          {"TARVENIX_CREDENTIALS_FILE", std::nullopt},
          {"TARVENIX_CREDENTIALS_PROFILE", std::nullopt},
          {"TARVENIX_FEATURE_FLAGS", std::nullopt}};
}

using ::tarvenix::testing::ScopedEnv;

// A configuration or state (a JSON object) with top-level members replaced;
// a null member removes it.
inline nlohmann::json WithMembers(nlohmann::json base, nlohmann::json const& changes) {
  for (auto const& [key, value] : changes.items()) {
    if (value.is_null()) {
      base.erase(key);
    } else {
      base[key] = value;
    }
  }
  return base;
}

// A fresh directory under the system's temporary directory, removed again.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tarvenix-plugin-test-XXXXXX").string();
    if (char* made = ::mkdtemp(pattern.data())) path_ = made;
  }
  ~TempDir() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  TempDir(TempDir const&) = delete;
  TempDir& operator=(TempDir const&) = delete;

  std::filesystem::path const& path() const { return path_; }

  // Writes a file below the directory, making its parent folders.
  std::filesystem::path Write(std::filesystem::path const& relative, std::string_view content) const {
    auto full = path_ / relative;
    std::filesystem::create_directories(full.parent_path());
    std::ofstream(full, std::ios::binary) << content;
    return full;
  }

 private:
  std::filesystem::path path_;
};

// Collects the provider's log entries while it lives.
class LogCapture {
 public:
  LogCapture() {
    previous_ = commons::SetLogSink([this](std::string_view entry) {
      std::lock_guard lock(mu_);
      entries_.emplace_back(entry);
    });
  }
  ~LogCapture() { commons::SetLogSink(std::move(previous_)); }
  LogCapture(LogCapture const&) = delete;
  LogCapture& operator=(LogCapture const&) = delete;

  std::vector<std::string> Entries() const {
    std::lock_guard lock(mu_);
    return entries_;
  }
  std::string Text() const {
    std::string all;
    for (auto const& e : Entries()) all += e + "\n";
    return all;
  }
  // The entries that start with the prefix.
  std::vector<std::string> StartingWith(std::string_view prefix) const {
    std::vector<std::string> out;
    for (auto const& e : Entries())
      if (std::string_view(e).substr(0, prefix.size()) == prefix) out.push_back(e);
    return out;
  }

 private:
  mutable std::mutex mu_;
  std::vector<std::string> entries_;
  commons::LogSink previous_;
};

}  // namespace tarvenix::plugin::testing
