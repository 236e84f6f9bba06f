/*
 * Checks the process-wide flag registry by driving it through New, Set and SetFromEnv and reading
 * the state back from flag references. Registered flags outlive a test, so a state left behind is
 * seen by the tests that follow; the fixture switches MergeCredentialsChain off again after each
 * one. Other names registered here stay registered.
 */
#include "apiclient/featureflag/featureflag.h"

#include <string>

#include <gtest/gtest.h>

#include "tests/testing/scoped_env.h"

namespace tarvenix::apiclient::featureflag {
namespace {

constexpr char kMerge[] = "MergeCredentialsChain";

// Leaves the process-wide flag off after each test.
class FeatureFlags : public ::testing::Test {
 protected:
  // New on a name that is already registered overwrites its state, which is what makes it work as
  // a reset. It covers this one flag only; ExampleFlag and exampleflag keep their last state.
  void TearDown() override { New(kMerge, false); }
};

TEST_F(FeatureFlags, MergeCredentialsChainIsOffByDefault) {
  // A non-empty variable may already have changed the flag, so the built-in default could not be
  // observed. An empty value counts as not set.
  if (char const* env = std::getenv("TARVENIX_FEATURE_FLAGS"); env && *env) GTEST_SKIP() << "flags set by the environment";
  EXPECT_FALSE(MergeCredentialsChain().Enabled());
  EXPECT_EQ(MergeCredentialsChain().Name(), kMerge);
  EXPECT_EQ(MergeCredentialsChain().String(), "MergeCredentialsChain=false");
}

struct SetCase {
  std::string name;
  bool before;
  std::string list;
  bool after;
};

TEST_F(FeatureFlags, SetParsesTheList) {
  std::vector<SetCase> const cases = {
      {"NameAloneTurnsOn", false, "MergeCredentialsChain", true},
      {"BlanksAroundNameSignAndValue", false, "  MergeCredentialsChain = TRUE  ", true},
      {"ShortTrueSpellings", false, "MergeCredentialsChain=t", true},
      {"OneIsOn", false, "MergeCredentialsChain=1", true},
      {"YesIsNotABoolean", true, "MergeCredentialsChain=yes", false},
      {"EmptyValueIsOff", true, "MergeCredentialsChain=", false},
      {"CapitalFIsOff", true, "MergeCredentialsChain=F", false},
      {"LaterItemWins", false, "MergeCredentialsChain=true,MergeCredentialsChain=0", false},
      {"EmptyItemsSkipped", false, ",,MergeCredentialsChain,,", true},
      {"LetterCaseCounts", false, "mergecredentialschain", false},
      {"OtherFlagsLeaveItAlone", true, "SomethingElse=false", true},
      {"EmptyListChangesNothing", true, "", true},
      {"BlankListChangesNothing", true, "   ", true},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    // The starting state matters: "=yes" begins with the flag on and expects it off, which shows
    // that an unrecognised value switches the flag off and is not skipped.
    New(kMerge, c.before);
    Set(c.list);
    EXPECT_EQ(MergeCredentialsChain().Enabled(), c.after);
  }
}

TEST_F(FeatureFlags, NewUpdatesARegisteredFlagInPlace) {
  FeatureFlag& first = New("ExampleFlag", true);
  FeatureFlag& second = New("ExampleFlag", false);
  EXPECT_EQ(&first, &second);
  EXPECT_FALSE(first.Enabled());
  EXPECT_EQ(first.String(), "ExampleFlag=false");

  Set("exampleflag");  // a name in other letter case is another flag
  EXPECT_FALSE(first.Enabled());
  EXPECT_TRUE(New("exampleflag", true).Enabled());
}

TEST_F(FeatureFlags, TheReferenceShowsTheCurrentState) {
  FeatureFlag const& flag = MergeCredentialsChain();
  // The reference was taken before this call, so a registry that replaced the flag object would
  // leave it showing the old state.
  Set("MergeCredentialsChain");
  EXPECT_TRUE(flag.Enabled());
  EXPECT_EQ(flag.String(), "MergeCredentialsChain=true");
}

TEST_F(FeatureFlags, EnvironmentThenAnEmptyAttributeKeepsTheFlagOn) {
  ::tarvenix::testing::ScopedEnv env(::tarvenix::testing::EnvironmentChanges{{"TARVENIX_FEATURE_FLAGS", "MergeCredentialsChain"}});
  SetFromEnv();
  Set("");  // the provider's feature_flags attribute, not set
  EXPECT_TRUE(MergeCredentialsChain().Enabled());
}

TEST_F(FeatureFlags, AttributeOverridesTheEnvironment) {
  ::tarvenix::testing::ScopedEnv env(::tarvenix::testing::EnvironmentChanges{{"TARVENIX_FEATURE_FLAGS", "MergeCredentialsChain"}});
  SetFromEnv();
  // The list applied last wins, so the attribute must be set after the environment is read.
  Set("MergeCredentialsChain=false");
  EXPECT_FALSE(MergeCredentialsChain().Enabled());
}

}  // namespace
}  // namespace tarvenix::apiclient::featureflag
