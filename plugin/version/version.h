// The provider's version, and its parsed semantic form that the user agent
// and the logs show.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"

namespace tarvenix::plugin::version {

// The version of this release of the provider.
inline constexpr std::string_view kVersion = "1.27.0";
// A pre-release label such as "dev" or "beta.1"; empty for a release.
inline constexpr std::string_view kPrerelease = "";

// A semantic version: "1.27.0", "1.2.3-beta.1", "1.2.3+build.5". A leading "v"
// is accepted, and one or two missing trailing segments count as 0.
struct SemanticVersion {
  uint64_t Major = 0;
  uint64_t Minor = 0;
  uint64_t Patch = 0;
  std::string Prerelease;  // without its leading "-"
  std::string Metadata;    // without its leading "+"

  // "MAJOR.MINOR.PATCH", then "-PRERELEASE" and "+METADATA" when present.
  std::string String() const;

  friend bool operator==(SemanticVersion const&, SemanticVersion const&) = default;
};

Result<SemanticVersion> ParseSemanticVersion(std::string_view text);

// kVersion, followed by "-" and kPrerelease (without a leading hyphen of its
// own) when kPrerelease is not empty.
std::string VersionText(std::string_view version = kVersion, std::string_view prerelease = kPrerelease);

// Parses the version once; called at start, before the plugin serves. A
// version that does not parse is an error that must stop the plugin.
Status Init();

// The parsed version. Init runs first if it has not run yet; the built-in
// version always parses.
SemanticVersion const& SemVer();

}  // namespace tarvenix::plugin::version
