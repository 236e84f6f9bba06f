/*
 * Checks how version text becomes a SemanticVersion and back, how a prerelease label is joined on,
 * and that the provider's own version goes through the same parser. Init has to succeed before
 * SemVer is read.
 */
#include "plugin/version/version.h"

#include <string>

#include <gtest/gtest.h>

namespace tarvenix::plugin::version {
namespace {

// want and wantString count only when ok is true; for rejected text the error message is checked
// instead.
struct ParseCase {
  std::string name;
  std::string text;
  bool ok;
  SemanticVersion want;
  std::string wantString;
};

TEST(ParseSemanticVersion, ReadsVersionsAndRejectsMalformedOnes) {
  std::vector<ParseCase> const cases = {
      {"Release", "1.27.0", true, {1, 27, 0, "", ""}, "1.27.0"},
      {"Prerelease", "1.27.0-beta.1", true, {1, 27, 0, "beta.1", ""}, "1.27.0-beta.1"},
      {"PrereleaseAndMetadata", "2.0.1-rc-1+build.7", true, {2, 0, 1, "rc-1", "build.7"}, "2.0.1-rc-1+build.7"},
      {"LeadingV", "v0.12.31", true, {0, 12, 31, "", ""}, "0.12.31"},
      {"MissingSegmentsAreZero", "1.2", true, {1, 2, 0, "", ""}, "1.2.0"},
      {"MajorOnly", "3", true, {3, 0, 0, "", ""}, "3.0.0"},
      {"Empty", "", false, {}, ""},
      {"FourSegments", "1.2.3.4", false, {}, ""},
      {"EmptySegment", "1..3", false, {}, ""},
      {"Letters", "1.x.0", false, {}, ""},
      {"EmptyPrerelease", "1.2.3-", false, {}, ""},
      {"EmptyIdentifier", "1.2.3-beta..1", false, {}, ""},
      {"BadMetadata", "1.2.3+b@d", false, {}, ""},
      {"Blank", "1.2.3 ", false, {}, ""},
      {"Overflow", "99999999999999999999.0.0", false, {}, ""},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    auto got = ParseSemanticVersion(c.text);
    ASSERT_EQ(got.has_value(), c.ok) << (got ? got->String() : got.error().message());
    if (!c.ok) {
      // The error repeats the input exactly as given, including the trailing space of "1.2.3 ".
      EXPECT_EQ(got.error().message(), "Malformed version: " + c.text);
      continue;
    }
    EXPECT_EQ(*got, c.want);
    EXPECT_EQ(got->String(), c.wantString);
  }
}

TEST(VersionText, AddsThePrereleaseLabelWithOneHyphen) {
  EXPECT_EQ(VersionText("1.27.0", ""), "1.27.0");
  EXPECT_EQ(VersionText("1.27.0", "dev"), "1.27.0-dev");
  // A label that already starts with a hyphen does not get a second one.
  EXPECT_EQ(VersionText("1.27.0", "-dev"), "1.27.0-dev");
}

TEST(SemVer, IsTheParsedProviderVersion) {
  ASSERT_TRUE(Init());
  EXPECT_EQ(SemVer().String(), VersionText());
  // The literal has to change whenever the provider's version does.
  EXPECT_EQ(SemVer(), (SemanticVersion{1, 27, 0, "", ""}));
}

}  // namespace
}  // namespace tarvenix::plugin::version
