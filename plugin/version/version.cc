/*
 * Parses semantic versions and holds the plugin's own version in parsed form. ParseSemanticVersion
 * cuts the text from the back: metadata, then prerelease, then the numbers. Init parses the
 * built-in version once per process and keeps the value or the error in a static; SemVer calls
 * Init itself, so callers need no set-up first.
 */
#include "plugin/version/version.h"

#include <charconv>
#include <cstdlib>
#include <mutex>
#include <optional>

#include <fmt/format.h>

namespace tarvenix::plugin::version {
namespace {

#ifdef TARVENIX_PROJECT_VERSION
// The build names the installed binary after the project's version; both must
// be the same release.
static_assert(std::string_view(TARVENIX_PROJECT_VERSION) == kVersion,
              "the provider version and the CMake project version differ");
#endif

bool isIdentChar(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
}

// Dot-separated, non-empty identifiers of letters, digits and hyphens.
bool validIdentifiers(std::string_view s) {
  if (s.empty()) return false;
  size_t start = 0;
  while (true) {
    size_t dot = s.find('.', start);
    // "rc.1" is checked as "rc" and "1". "rc..1" and "rc." both fail, since each produces an empty
    // part.
    std::string_view part = s.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
    if (part.empty()) return false;
    for (char c : part)
      if (!isIdentChar(c)) return false;
    if (dot == std::string_view::npos) return true;
    start = dot + 1;
  }
}

std::optional<uint64_t> parseSegment(std::string_view s) {
  if (s.empty()) return std::nullopt;
  for (char c : s)
    if (c < '0' || c > '9') return std::nullopt;
  uint64_t v = 0;
  auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  // Digits alone can still overflow: a number beyond 64 bits sets `ec` and is refused rather than
  // wrapped.
  if (ec != std::errc() || ptr != s.data() + s.size()) return std::nullopt;
  return v;
}

struct Parsed {
  // Guards the two members below; after the call exactly one of them is set.
  std::once_flag once;
  std::optional<SemanticVersion> value;
  std::optional<Error> error;
};

Parsed& parsed() {
  static Parsed p;
  return p;
}

}  // namespace

std::string SemanticVersion::String() const {
  std::string s = fmt::format("{}.{}.{}", Major, Minor, Patch);
  if (!Prerelease.empty()) s += "-" + Prerelease;
  if (!Metadata.empty()) s += "+" + Metadata;
  return s;
}

Result<SemanticVersion> ParseSemanticVersion(std::string_view text) {
  auto malformed = [&] { return Errorf(ErrorKind::kValidation, "Malformed version: {}", text); };
  std::string_view rest = text;
  // Drops a single leading 'v', so "v1.2.3" parses like "1.2.3"; String() does not put it back.
  if (!rest.empty() && rest.front() == 'v') rest.remove_prefix(1);

  SemanticVersion v;
  // The plus is looked for before the dash because metadata may hold hyphens: in "1.2.3+a-b" a
  // search for the dash first would split the metadata.
  size_t plus = rest.find('+');
  if (plus != std::string_view::npos) {
    v.Metadata = std::string(rest.substr(plus + 1));
    if (!validIdentifiers(v.Metadata)) return malformed();
    rest = rest.substr(0, plus);
  }
  // The first dash ends the numbers and later ones belong to the prerelease: "1.0.0-a-b" gives
  // "a-b".
  size_t dash = rest.find('-');
  if (dash != std::string_view::npos) {
    v.Prerelease = std::string(rest.substr(dash + 1));
    if (!validIdentifiers(v.Prerelease)) return malformed();
    rest = rest.substr(0, dash);
  }

  uint64_t* segments[] = {&v.Major, &v.Minor, &v.Patch};
  size_t count = 0;
  size_t start = 0;
  while (true) {
    if (count == 3) return malformed();
    size_t dot = rest.find('.', start);
    auto seg = parseSegment(rest.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start));
    if (!seg) return malformed();
    *segments[count++] = *seg;
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  return v;
}

std::string VersionText(std::string_view version, std::string_view prerelease) {
  std::string text(version);
  if (!prerelease.empty()) {
    // A prerelease may come with its hyphen or without: "1.2.3" with "-beta" or "beta" gives
    // "1.2.3-beta".
    if (prerelease.front() == '-') prerelease.remove_prefix(1);
    text += "-";
    text += prerelease;
  }
  return text;
}

Status Init() {
  Parsed& p = parsed();
  // A failed parse also completes the call, so it is not retried and later calls return the same
  // error.
  std::call_once(p.once, [&p] {
    auto v = ParseSemanticVersion(VersionText());
    if (v) {
      p.value = std::move(*v);
    } else {
      p.error = v.error();
    }
  });
  if (p.error) return *p.error;
  return {};
}

SemanticVersion const& SemVer() {
  if (!Init()) std::abort();  // unreachable: the built-in version parses (see the tests)
  // Refers to the static value, so the reference stays valid after the call and no copy is made.
  return *parsed().value;
}

}  // namespace tarvenix::plugin::version
