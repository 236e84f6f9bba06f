/*
 * Pins down how the lumexa records turn into JSON and back, without any service or fake API. The
 * main table builds records through their chained setters and compares the text from MarshalJSON,
 * which tells apart a field left unset, one set to a value and one explicitly set to none.
 * Separate tests cover a certificate written by the plain Marshal, the reading of timeouts, and
 * the lookup tables between names and numbers.
 */
#include "apiclient/service/lumexa/lumexa.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "apiclient/util/jsonutil/marshal.h"

namespace tarvenix::apiclient::lumexa {
namespace {

// A failure comes back as text with an "error: " prefix, so the table can expect an error in the
// same column as JSON.
template <class R>
std::string written(R const& record) {
  auto out = jsonutil::MarshalJSON(record);
  return out ? *out : "error: " + out.error().message();
}

TEST(LumexaRecords, WrittenByTheNullAwareRules) {
  struct Case {
    std::string name;
    // Deferred in a function so that each record is built and written inside the checking loop,
    // next to its case name.
    std::function<std::string()> write;
    std::string want;
  };
  // Unset keys are left out, std::nullopt writes null, and 0 is a value that is sent. An empty tag
  // list counts as unset. A field once marked null stays marked, so giving it a value afterwards
  // makes the write fail instead of dropping the null.
  std::vector<Case> const cases = {
      {"nothing set", [] { return written(Target{}); }, "{}"},
      {"weight 0 is sent", [] { return written(Target{}.SetWeight(0)); }, R"({"weight":0})"},
      {"weight given none is null", [] { return written(Target{}.SetWeight(std::nullopt)); }, R"({"weight":null})"},
      {"an empty tag list is left out", [] { return written(Deployment{}.SetTags(std::vector<Tag>{})); }, "{}"},
      {"no tag list is null", [] { return written(Deployment{}.SetTags(std::nullopt)); }, R"({"tags":null})"},
      {"a null twice is one key",
       [] { return written(Deployment{}.SetName(std::nullopt).SetName(std::nullopt)); }, R"({"name":null})"},
      {"a null, then a value, fails",
       [] { return written(Deployment{}.SetName(std::nullopt).SetName("web")); },
       R"(error: field "Name" in `nullFields` has non-empty value)"},
      {"timeouts always write both keys",
       [] { return written(LoadBalancer{}.SetTimeouts(Timeouts{.Idle = 60})); },
       R"({"timeouts":{"idle":60,"draining":null}})"},
      {"timeouts given none are null", [] { return written(LoadBalancer{}.SetTimeouts(std::nullopt)); },
       R"({"timeouts":null})"},
      {"each record keeps its own nulls",
       [] { return written(Listener{}.SetPort(80).SetTLSConfig(TLSConfig{}.SetCipherSuites(std::nullopt))); },
       R"({"port":80,"tlsConfig":{"cipherSuites":null}})"},
      {"a spec is written as its JSON value",
       [] { return written(Middleware{}.SetSpec(nlohmann::json::parse(R"({"headers":["x"]})"))); },
       R"({"spec":{"headers":["x"]}})"},
      {"a target's status always writes both keys",
       [] { return written(Target{}.SetStatus(Status{.Readiness = "READY"})); },
       R"({"status":{"readiness":"READY","healthiness":null}})"},
      {"every key of a balancer, sorted",
       [] {
         // The balancer's own keys come out sorted, while the nested timeouts keep idle before
         // draining.
         auto b = LoadBalancer{}
                      .SetId("lb-1")
                      .SetName("web")
                      .SetScheme("internet-facing")
                      .SetDNSRRType("A")
                      .SetDNSRRName("web.example")
                      .SetDNSCNAMEAliases(std::vector<std::string>{"a"})
                      .SetTimeouts(Timeouts{.Idle = 1, .Draining = 2})
                      .SetTags(std::vector<Tag>{Tag{}.SetKey("k").SetValue("v")});
         // The two times are assigned to the fields directly after the setter chain, which is why
         // b is a named, non-const variable.
         b.CreatedAt = "2024-01-02T03:04:05Z";
         b.UpdatedAt = "2024-01-02T03:04:05Z";
         return written(b);
       },
       R"({"createdAt":"2024-01-02T03:04:05Z","dnsCnameAliases":["a"],"dnsRrName":"web.example","dnsRrType":"A",)"
       R"("id":"lb-1","name":"web","scheme":"internet-facing","tags":[{"key":"k","value":"v"}],)"
       R"("timeouts":{"idle":1,"draining":2},"updatedAt":"2024-01-02T03:04:05Z"})"},
  };
  for (auto const& c : cases) EXPECT_EQ(c.write(), c.want) << c.name;
}

TEST(LumexaRecords, CertificateWritesItsSetKeysInOrderAndNoNull) {
  // Shows the plain rules: the empty name is still written, the empty tag list is left out, and
  // unset fields give no null. The keys follow the order of the members, so name comes before
  // keyPemBlock.
  Certificate cert{.ID = "crt-1", .Name = "", .KeyPEMBlock = "KEY", .Tags = std::vector<Tag>{}};
  auto out = jsonutil::Marshal(cert);
  ASSERT_TRUE(out.has_value()) << out.error().message();
  EXPECT_EQ(*out, R"({"id":"crt-1","name":"","keyPemBlock":"KEY"})");
}

TEST(LumexaRecords, ReadTimeoutsNullOrMissingLeaveNone) {
  for (auto const* text : {R"({"id":"lb-1","timeouts":null})", R"({"id":"lb-1"})"}) {
    auto b = balancerFromJSON(text);
    ASSERT_TRUE(b.has_value()) << b.error().message();
    EXPECT_FALSE(b->Timeouts.has_value()) << text;
    // A null that was read is not remembered as an explicit null, so writing the record again
    // would not send one.
    EXPECT_TRUE(b->nullFields.empty());
  }
}

TEST(LumexaVocabulary, NamesAndTables) {
  EXPECT_EQ(String(Strategy::kRoundRobin), "ROUNDROBIN");
  // A value without a name gives an empty string and not an error.
  EXPECT_EQ(String(static_cast<Protocol>(7)), "");
  EXPECT_EQ(String(HealthinessStatus::kUnhealthy), "UNHEALTHY");
  EXPECT_EQ(StrategyValue.at("IPHASH"), Strategy::kIPHash);
  // The version and cipher tables map a name to its numeric protocol code, not to an enumerator.
  EXPECT_EQ(TLSVersionValue.at("TLS12"), 0x0303);
  EXPECT_EQ(TLSCipherSuiteName.size(), 22u);
  EXPECT_EQ(TLSCipherSuiteValue.at("TLS_ECDHE_ECDSA_WITH_CHACHA20_POLY1305"), 0xCCA9);
  EXPECT_EQ(ReadinessStatusName.size(), 3u);
}

}  // namespace
}  // namespace tarvenix::apiclient::lumexa
