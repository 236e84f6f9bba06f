/*
 * Checks the startup exchange between a plugin and its host: choosing a protocol version, reading
 * the port bounds, and writing and reading the handshake line with its base64 certificate. The
 * parsers return a result that is either a value or an error, so the tests assert success before
 * they dereference it. Version negotiation instead always returns a choice here and reports
 * problems in its fields. The tests share no state and can run in any order.
 */
#include "pluginsdk/server/handshake.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace tarvenix::pluginsdk::server {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

TEST(NegotiateProtocolVersion, PicksFiveFromWhatHostsOffer) {
  struct Case {
    char const* offer;
    bool offered;
    std::vector<std::string> invalid;
  };
  // A bad entry is collected and does not stop the search: "x,5" still finds 5. A trailing comma
  // leaves an empty entry that counts as invalid, yet a wholly empty offer reports none.
  for (auto const& c : std::vector<Case>{
           {"5", true, {}},
           {"5,6", true, {}},
           {"6,5", true, {}},  // Terraform 0.15+ sends map order, so either
           {"x,5", true, {"x"}},
           {"5,", true, {""}},
           {"6", false, {}},
           {"4,6", false, {}},
           {"", false, {}},
       }) {
    SCOPED_TRACE(c.offer);
    auto choice = NegotiateProtocolVersion(c.offer);
    EXPECT_EQ(choice.version, 5);  // the only version served, even when not offered
    EXPECT_EQ(choice.offered, c.offered);
    EXPECT_EQ(choice.invalidEntries, c.invalid);
  }
}

TEST(NegotiateProtocolVersion, PrefersTheHighestCommonVersion) {
  int const supported[] = {4, 5, 6};
  // The highest match wins wherever it stands in the offer, so "4,6,5" gives 6 although 5 comes
  // last.
  EXPECT_EQ(NegotiateProtocolVersion("4,6,5", supported).version, 6);
  EXPECT_EQ(NegotiateProtocolVersion("4,5", supported).version, 5);
  auto none = NegotiateProtocolVersion("7", supported);
  EXPECT_EQ(none.version, 4);  // the lowest, so that the host can report the mismatch
  EXPECT_FALSE(none.offered);
}

TEST(ParsePortRange, ReadsTheHostsBounds) {
  struct Case {
    std::optional<std::string_view> min, max;
    int wantMin, wantMax;
  };
  // Absent and empty bounds both read as 0. Equal bounds are valid and leave a range of one port.
  for (auto const& c : std::vector<Case>{
           {std::nullopt, std::nullopt, 0, 0},
           {"", "", 0, 0},
           {"10000", "25000", 10000, 25000},
           {"12345", "12345", 12345, 12345},
       }) {
    auto range = ParsePortRange(c.min, c.max);
    ASSERT_TRUE(range) << range.error().message();
    EXPECT_EQ(range->min, c.wantMin);
    EXPECT_EQ(range->max, c.wantMax);
  }
}

TEST(ParsePortRange, RefusesBadBounds) {
  struct Case {
    std::optional<std::string_view> min, max;
    // A part of the message is enough for a match, unlike the full comparison in the schema tests.
    char const* message;
  };
  for (auto const& c : std::vector<Case>{
           {"25000", "10000", "PLUGIN_MIN_PORT value of 25000 is greater than PLUGIN_MAX_PORT value of 10000"},
           {"10000", std::nullopt, "greater than"},  // max defaults to 0
           {"ten", "20", "PLUGIN_MIN_PORT"},
           {"1", "2x", "PLUGIN_MAX_PORT"},
           {"-5", "10", "outside"},
           {"1", "70000", "outside"},
       }) {
    SCOPED_TRACE(c.message);
    auto range = ParsePortRange(c.min, c.max);
    ASSERT_FALSE(range);
    EXPECT_THAT(range.error().message(), HasSubstr(c.message));
  }
}

TEST(HandshakeLine, FormatsAsThePluginSystemPrintsIt) {
  HandshakeLine line{.protocolVersion = 5, .network = "tcp", .address = "127.0.0.1:10001", .serverCertDer = "\x30\x82\x01"};
  // The three bytes 30 82 01 encode to MIIB. Without a certificate the last field is empty but its
  // separator stays, and the line still ends in a newline.
  EXPECT_EQ(FormatHandshakeLine(line), "1|5|tcp|127.0.0.1:10001|grpc|MIIB\n");
  line.serverCertDer.clear();
  EXPECT_EQ(FormatHandshakeLine(line), "1|5|tcp|127.0.0.1:10001|grpc|\n");
}

TEST(HandshakeLine, ParsesWhatTheHostAccepts) {
  auto full = ParseHandshakeLine("1|5|unix|/tmp/plugin42|grpc|MIIB\n");
  ASSERT_TRUE(full) << full.error().message();
  EXPECT_EQ(full->coreVersion, 1);
  EXPECT_EQ(full->protocolVersion, 5);
  EXPECT_EQ(full->network, "unix");
  EXPECT_EQ(full->address, "/tmp/plugin42");
  EXPECT_EQ(full->protocol, "grpc");
  EXPECT_EQ(full->serverCertDer, std::string("\x30\x82\x01", 3));

  // With four fields the protocol is not stated and defaults to netrpc, so a gRPC plugin has to
  // print the fifth.
  auto oldStyle = ParseHandshakeLine("1|5|tcp|127.0.0.1:1");
  ASSERT_TRUE(oldStyle);
  EXPECT_EQ(oldStyle->protocol, "netrpc");

  // In order: too few fields, no fields at all, a padded certificate, and a core version that is
  // not a number.
  for (auto const* bad : {"1|5|tcp", "garbage", "1|5|tcp|a|grpc|MII=", "x|5|tcp|a|grpc|"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(ParseHandshakeLine(bad));
  }
}

TEST(Base64Raw, MatchesStandardAlphabetWithoutPadding) {
  struct Case {
    std::string bytes, text;
  };
  // Lengths of one to six bytes cover each possible remainder modulo three. The last case encodes
  // to + and /, the two characters in which the URL-safe alphabet differs.
  for (auto const& c : std::vector<Case>{
           {"", ""},
           {"f", "Zg"},
           {"fo", "Zm8"},
           {"foo", "Zm9v"},
           {"foob", "Zm9vYg"},
           {"fooba", "Zm9vYmE"},
           {"foobar", "Zm9vYmFy"},
           {std::string("\xfb\xff\xbf", 3), "+/+/"},
       }) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(EncodeBase64Raw(c.bytes), c.text);
    auto back = DecodeBase64Raw(c.text);
    ASSERT_TRUE(back) << back.error().message();
    EXPECT_EQ(*back, c.bytes);
  }
  // "Zg" decodes to "f" with four spare zero bits. "Zh" holds the same byte but has a spare bit
  // set, so accepting it would give one value two spellings.
  for (auto const* bad : {"Zg==", "Z", "Zm9v-", "Zh"}) {  // padding, short, alphabet, stray bits
    SCOPED_TRACE(bad);
    EXPECT_FALSE(DecodeBase64Raw(bad));
  }
}

}  // namespace
}  // namespace tarvenix::pluginsdk::server
