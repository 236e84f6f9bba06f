/*
 * Keeps one process-wide table of named switches that a comma-separated list can turn on or off.
 * The table is built on first access, with one flag registered and the environment's list applied
 * before other callers can reach it. New and Set then change flags under a lock, while Enabled
 * reads an atomic without it. Flags are never erased, so a reference handed out earlier sees later
 * changes.
 */
#include "apiclient/featureflag/featureflag.h"

#include <atomic>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>

#include <fmt/format.h>

namespace tarvenix::apiclient::featureflag {
namespace {

class featureFlag final : public FeatureFlag {
 public:
  explicit featureFlag(std::string name) : name_(std::move(name)) {}
  std::string Name() const override { return name_; }
  bool Enabled() const override { return enabled_.load(std::memory_order_acquire); }
  std::string String() const override { return fmt::format("{}={}", name_, Enabled()); }
  void set(bool enabled) { enabled_.store(enabled, std::memory_order_release); }

 private:
  std::string const name_;
  std::atomic<bool> enabled_{false};
};

constexpr std::string_view kWhitespace = " \t\n\v\f\r";

std::string_view trim(std::string_view s) {
  auto const begin = s.find_first_not_of(kWhitespace);
  if (begin == std::string_view::npos) return {};
  auto const end = s.find_last_not_of(kWhitespace);
  return s.substr(begin, end - begin + 1);
}

// The boolean spellings a Go program accepts; anything else counts as off.
bool parseBool(std::string_view v) {
  return v == "1" || v == "t" || v == "T" || v == "TRUE" || v == "true" || v == "True";
}

// The unique_ptr keeps a flag's address fixed however the map changes, which the references
// returned by New rely on. std::less<> lets find take a string_view without building a string.
struct Registry {
  std::mutex mu;
  std::map<std::string, std::unique_ptr<featureFlag>, std::less<>> flags;
  featureFlag* mergeCredentialsChain = nullptr;
};

// Takes no lock: newFlag holds r.mu around it, and registry() calls it before the object is
// shared. A new flag starts off.
featureFlag& lookupOrRegister(Registry& r, std::string_view name) {
  auto it = r.flags.find(name);
  if (it == r.flags.end())
    it = r.flags.emplace(std::string(name), std::make_unique<featureFlag>(std::string(name))).first;
  return *it->second;
}

FeatureFlag& newFlag(Registry& r, std::string_view name, bool enabled) {
  std::lock_guard lock(r.mu);
  auto& flag = lookupOrRegister(r, name);
  flag.set(enabled);
  return flag;
}

// With "a=true, b=no,c", a goes on, b goes off and c, having no "=", goes on. Each item locks
// separately, so concurrent lists may interleave.
void setFlags(Registry& r, std::string_view list) {
  list = trim(list);
  if (list.empty()) return;
  while (true) {
    auto const comma = list.find(',');
    auto const item = list.substr(0, comma);
    if (!item.empty()) {
      auto const eq = item.find('=');
      auto const name = trim(item.substr(0, eq));
      bool const enabled = eq == std::string_view::npos || parseBool(trim(item.substr(eq + 1)));
      newFlag(r, name, enabled);
    }
    if (comma == std::string_view::npos) break;
    list.remove_prefix(comma + 1);
  }
}

Registry& registry() {
  static Registry* const r = [] {
    auto* created = new Registry();  // lives for the whole process
    created->mergeCredentialsChain = &lookupOrRegister(*created, "MergeCredentialsChain");
    // Uses setFlags on the new object because SetFromEnv would re-enter registry() while its
    // static is still being initialised.
    if (char const* env = std::getenv(std::string(kEnvFeatureFlags).c_str())) setFlags(*created, env);
    return created;
  }();
  return *r;
}

// Builds the registry, and so reads the environment, when the program starts.
[[maybe_unused]] bool const kRegisteredAtStart = (registry(), true);

}  // namespace

FeatureFlag& New(std::string_view name, bool enabled) { return newFlag(registry(), name, enabled); }

void Set(std::string_view flags) { setFlags(registry(), flags); }

void SetFromEnv() {
  auto& r = registry();
  if (char const* env = std::getenv(std::string(kEnvFeatureFlags).c_str())) setFlags(r, env);
}

FeatureFlag const& MergeCredentialsChain() { return *registry().mergeCredentialsChain; }

}  // namespace tarvenix::apiclient::featureflag
