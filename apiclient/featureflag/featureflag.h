// Process-wide named on/off switches that change the API client's behaviour.
//
// Flags are set from a comma-separated list such as "MergeCredentialsChain" or
// "a=true,b=false": first from TARVENIX_FEATURE_FLAGS when the registry is
// created (on first use, which in the plugin is at start), then from the
// provider's `feature_flags` attribute at configure time.
#pragma once

#include <string>
#include <string_view>

namespace tarvenix::apiclient::featureflag {

class FeatureFlag {
 public:
  virtual ~FeatureFlag() = default;
  virtual std::string Name() const = 0;
  virtual bool Enabled() const = 0;
  // "<name>=true" or "<name>=false".
  virtual std::string String() const = 0;
};

// Returns the flag registered under `name` (names compare exactly), creating and
// registering it when there is none, and sets its state. The reference stays
// valid for the life of the process; entries are never removed.
FeatureFlag& New(std::string_view name, bool enabled);

// Applies a list of flag settings: items separated by ",", each a name
// optionally followed by "=" and a boolean value; a name alone means on, a value
// that is not a boolean means off. Later items for the same name win.
void Set(std::string_view flags);

// Applies TARVENIX_FEATURE_FLAGS with Set; an unset or empty variable changes
// nothing. Runs once when the registry is created.
void SetFromEnv();

// "MergeCredentialsChain", off by default. Off: the first provider of a
// credential chain that answers without error decides. On: token and account are
// merged over successive providers.
FeatureFlag const& MergeCredentialsChain();

inline constexpr std::string_view kEnvFeatureFlags = "TARVENIX_FEATURE_FLAGS";

}  // namespace tarvenix::apiclient::featureflag
