/*
 * Drives the rules that turn attribute values into record values and back: Base64 user data,
 * instance profiles, hashes of key/value blocks and taints, tags and subnet lists. The rules are
 * called directly, often from tables of input and expected result. Those that need resource data
 * get it from a schema with the single attribute `user_data`. No state is shared between tests, so
 * they can run in any order. The profile and key/value templates are used with record types of
 * both the vandrell and the quarn client, so a change to them has to hold for both.
 */
#include "plugin/commons/field_rules.h"

#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "apiclient/service/quarn/providers/aws/launch_spec.h"
#include "apiclient/service/vandrell/providers/aws/launch_spec.h"
#include "pluginsdk/hashcode/hashcode.h"
#include "pluginsdk/schema/testing.h"

namespace tarvenix::plugin::commons {
namespace {

namespace schema = pluginsdk::schema;
using apiclient::vandrell::aws::IAMInstanceProfile;
using apiclient::vandrell::aws::Tag;

// Text that already is Base64 is stored as it stands, anything else is encoded. Encoding a stored
// value again therefore changes nothing.
TEST(Base64Rule, KeepsBase64AndEncodesAnythingElse) {
  struct Case {
    std::string in;
    bool isBase64;
    std::string stored;
  };
  // Line breaks inside Base64 are accepted and kept, while a space makes the text plain: "aGVs
  // bG8=" is encoded as a whole. The empty text counts as Base64 and stays empty.
  std::vector<Case> const cases = {
      {"", true, ""},
      {"aGVsbG8=", true, "aGVsbG8="},
      {"aGVs\nbG8=", true, "aGVs\nbG8="},
      {"aGVs\r\nbG8=", true, "aGVs\r\nbG8="},
      {"aGk=", true, "aGk="},
      {"YQ==", true, "YQ=="},
      {"abc", false, "YWJj"},  // alphabet only, but not a multiple of four
      {"hello", false, "aGVsbG8="},
      {"#!/bin/bash\necho hi", false, "IyEvYmluL2Jhc2gKZWNobyBoaQ=="},
      {"YQ=a", false, "WVE9YQ=="},
      {"Y===", false, "WT09PQ=="},
      {"YQ==YQ==", false, "WVE9PVlRPT0="},  // padding ends the text
      {"aGVs bG8=", false, "YUdWcyBiRzg9"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(IsBase64Encoded(c.in), c.isBase64);
    EXPECT_EQ(Base64Encode(c.in), c.stored);
    // The state function must agree with Base64Encode, or the stored text would differ from the
    // encoded one.
    EXPECT_EQ(Base64StateFunc(schema::Datum(c.in)), c.stored);
  }
}

// Decoding works in groups of four characters. In "aGVs*G8=" the first group gives "hel" and the
// second holds a character outside the alphabet, so the result ends there. In "aGVsbG" the last
// group is incomplete and adds nothing.
TEST(Base64Rule, LenientDecodeKeepsWhatDecodedBeforeAFault) {
  EXPECT_EQ(Base64DecodeLenient("aGVsbG8="), "hello");
  EXPECT_EQ(Base64DecodeLenient("aGVs\nbG8="), "hello");
  EXPECT_EQ(Base64DecodeLenient("aGVs*G8="), "hel");
  EXPECT_EQ(Base64DecodeLenient("aGVsbG"), "hel");
}

// The difference is hidden only between the digest and the empty text, in either direction. Two
// equal digests are not such a pair, so the last check expects false.
TEST(Base64Rule, EmptyDigestAndEmptyTextAreNoDifference) {
  schema::Resource r{.schema = {{"user_data", {.type = schema::ValueType::kString, .optional = true}}}};
  auto data = schema::TestResourceDataFromJSON(r, "{}");
  ASSERT_TRUE(data) << data.error().message();
  auto const& d = *data;
  std::string digest(kEmptySHA1);
  EXPECT_TRUE(SuppressEmptyDigestDiff("user_data", digest, "", d));
  EXPECT_TRUE(SuppressEmptyDigestDiff("user_data", "", digest, d));
  EXPECT_FALSE(SuppressEmptyDigestDiff("user_data", digest, "aGk=", d));
  EXPECT_FALSE(SuppressEmptyDigestDiff("user_data", "", "aGk=", d));
  EXPECT_FALSE(SuppressEmptyDigestDiff("user_data", digest, digest, d));
}

// In the third case the service's text decodes to "hello", which is not Base64, so the service's
// text is kept. In the fourth it decodes to "aGVsbG8=", which is, so that is returned, decoded
// once and no further.
TEST(Base64Rule, ReadBackDecodesOnlyWhenTheStoredValueIsPlain) {
  schema::Resource r{.schema = {{"user_data", {.type = schema::ValueType::kString, .optional = true}}}};
  struct Case {
    std::string stored;
    std::string service;
    std::string want;
  };
  std::vector<Case> const cases = {
      {"aGk=", "aGVsbG8=", "aGVsbG8="},
      {"", "aGVsbG8=", "aGVsbG8="},
      {"plain text", "aGVsbG8=", "aGVsbG8="},
      // The service holds the Base64 of a text that itself is Base64: that text is kept.
      {"plain text", "YUdWc2JHOD0=", "aGVsbG8="},
      {"aGk=", "", ""},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.stored + " / " + c.service);
    // The stored value is pasted into the JSON text, so a new case must not need escaping there.
    auto d = schema::TestResourceDataWithState(r, R"({"id":"x","user_data":")" + c.stored + R"("})");
    ASSERT_TRUE(d) << d.error().message();
    EXPECT_EQ(ReadBackUserData(*d, "user_data", c.service), c.want);
  }
}

// The pattern may stand anywhere in the value and needs exactly twelve digits for the account:
// eleven or thirteen make it a name. What follows "instance-profile" is not looked at.
TEST(InstanceProfileRule, ArnAnywhereElseName) {
  struct Case {
    std::string value;
    bool arn;
  };
  std::vector<Case> const cases = {
      {"arn:aws:iam::123456789012:instance-profile/web", true},
      {"arn:aws:iam::123456789012:instance-profilex", true},
      {"prefix arn:aws:iam::123456789012:instance-profile/a/b", true},
      {"arn:aws:iam::12345678901:instance-profile/web", false},
      {"arn:aws:iam::1234567890123:instance-profile/web", false},
      {"arn:aws:iam::123456789012:role/web", false},
      {"web-profile", false},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.value);
    auto profile = ExpandInstanceProfile<IAMInstanceProfile>(c.value);
    if (c.arn) {
      EXPECT_EQ(profile.Arn, c.value);
      EXPECT_FALSE(profile.Name);
    } else {
      EXPECT_EQ(profile.Name, c.value);
      EXPECT_FALSE(profile.Arn);
    }
    // Whichever member was filled, flattening gives back the configured text.
    EXPECT_EQ(FlattenInstanceProfile(std::optional(profile)), c.value);
  }
  IAMInstanceProfile both;
  both.SetArn("arn:aws:iam::123456789012:instance-profile/a");
  both.SetName("a");
  // With both members set the ARN wins; a missing or an empty profile flattens to the empty text.
  EXPECT_EQ(FlattenInstanceProfile(std::optional(both)), "arn:aws:iam::123456789012:instance-profile/a");
  EXPECT_EQ(FlattenInstanceProfile(std::optional<IAMInstanceProfile>()), "");
  EXPECT_EQ(FlattenInstanceProfile(std::optional(IAMInstanceProfile())), "");
}

// The cluster family's profile spells its ARN member `ARN`.
TEST(InstanceProfileRule, ReadsEitherSpellingOfTheArnMember) {
  apiclient::quarn::aws::IAMInstanceProfile both;
  both.SetArn("arn:aws:iam::123456789012:instance-profile/a");
  both.SetName("a");
  EXPECT_EQ(FlattenInstanceProfile(std::optional(both)), "arn:aws:iam::123456789012:instance-profile/a");
  apiclient::quarn::aws::IAMInstanceProfile named;
  named.SetName("a");
  EXPECT_EQ(FlattenInstanceProfile(std::optional(named)), "a");
}

// The hashed text starts with the length of the key, as in "3:env-prod-". Without it, key "a-"
// with value "b" and key "a" with value "-b" would both read "a--b-".
TEST(KeyValueHash, TheTextNamesWhereTheKeyEnds) {
  auto item = [](std::string k, std::string v) { return schema::Datum(schema::Map{{"key", k}, {"value", v}}); };
  EXPECT_EQ(HashKV(item("env", "prod")), pluginsdk::hashcode::String("3:env-prod-"));
  EXPECT_NE(HashKV(item("a-", "b")), HashKV(item("a", "-b")));
  EXPECT_EQ(HashKV(item("a", "b")), HashKV(item("a", "b")));
  // A value that is not a block still gets a hash, and it is not negative.
  EXPECT_GE(HashKV(schema::Datum("not a block")), 0);
}

// Each pair of unequal taints would read the same if its parts were only joined with dashes:
// "a--b-c-" for the second pair, "a-b--c-" for the third.
TEST(TaintHash, TheEffectCountsAndNoPartRunsIntoAnother) {
  auto taint = [](std::string k, std::string v, std::string e) {
    return schema::Datum(schema::Map{{"key", k}, {"value", v}, {"effect", e}});
  };
  EXPECT_NE(HashTaint(taint("a", "b", "NoSchedule")), HashTaint(taint("a", "b", "NoExecute")));
  EXPECT_NE(HashTaint(taint("a-", "b", "c")), HashTaint(taint("a", "-b", "c")));
  EXPECT_NE(HashTaint(taint("a", "b-", "c")), HashTaint(taint("a", "b", "-c")));
  EXPECT_EQ(HashTaint(taint("a", "b", "c")), HashTaint(taint("a", "b", "c")));
}

TEST(Tags, ExpandAndFlatten) {
  auto block = [](schema::Map m) { return schema::Datum(std::move(m)); };
  // The number 7 is not a block and is skipped, so three items give two tags. An empty value is
  // accepted.
  auto tags = ExpandTags<Tag>(schema::List{block({{"key", "a"}, {"value", ""}}), schema::Datum(7),
                                           block({{"key", "b"}, {"value", "2"}})});
  ASSERT_TRUE(tags) << tags.error().message();
  ASSERT_EQ(tags->size(), 2u);
  EXPECT_EQ((*tags)[0].Key, "a");
  EXPECT_EQ((*tags)[0].Value, "");
  EXPECT_EQ((*tags)[1].Value, "2");

  // A missing member, unlike an empty one, fails the whole expansion.
  auto noKey = ExpandTags<Tag>(schema::List{block({{"value", "v"}})});
  ASSERT_FALSE(noKey);
  EXPECT_EQ(noKey.error().message(), "invalid tag attributes: key missing");
  auto noValue = ExpandTags<Tag>(schema::List{block({{"key", "k"}})});
  ASSERT_FALSE(noValue);
  EXPECT_EQ(noValue.error().message(), "invalid tag attributes: value missing");
  // Other key/value records name themselves in the messages.
  auto label = ExpandTags<apiclient::quarn::aws::Label>(schema::List{block({{"key", "k"}})}, "label attributes");
  ASSERT_FALSE(label);
  EXPECT_EQ(label.error().message(), "invalid label attributes: value missing");
  auto attribute = ExpandTags<Tag>(schema::List{block({{"value", "v"}})}, "attribute");
  ASSERT_FALSE(attribute);
  EXPECT_EQ(attribute.error().message(), "invalid attribute: key missing");

  Tag keyOnly;
  keyOnly.SetKey("k");
  auto flat = FlattenTags(std::vector<Tag>{keyOnly});
  ASSERT_EQ(flat.size(), 1u);
  EXPECT_EQ(flat[0]["key"].AsString(), "k");
  // The tag has no value set, and flattening writes the empty text for it.
  EXPECT_EQ(flat[0]["value"].AsString(), "");
}

TEST(SubnetIDs, KeepNonEmptyTextsInOrder) {
  // The empty text and the number are dropped; the rest keep their order and are not sorted.
  EXPECT_THAT(ExpandSubnetIDs(schema::List{"s-2", "", schema::Datum(3), "s-1"}), ::testing::ElementsAre("s-2", "s-1"));
  EXPECT_THAT(ExpandSubnetIDs(schema::Datum()), ::testing::IsEmpty());
}

}  // namespace
}  // namespace tarvenix::plugin::commons
