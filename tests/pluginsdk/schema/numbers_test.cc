// Numbers through plan, apply and read: whatever the handlers do with them
// as doubles, the host gets back the exact value it configured, so that its
// exact-value comparisons see no change.
#include <gtest/gtest.h>

#include <map>
#include <mutex>

#include "pluginsdk/schema/grpc_provider.h"
#include "pluginsdk/schema/resource_data.h"
#include "tests/pluginsdk/schema/test_values.h"

namespace tarvenix::pluginsdk::schema::schematest {
namespace {

using value::Number;

// Plays the service behind the provider: writeNumbers fills stored and readNumbers copies it back,
// so values survive from one request to the next. Handlers receive it as const, which is why the
// mutex and the map are mutable; both handlers hold mu while they touch stored.
struct Remote : Meta {
  mutable std::mutex mu;
  mutable Map stored;
};

// Sets every stored attribute on d as the value that was stored, and stops at the first Set that
// fails. Only ratio_copy passes through a C++ double, and it is left unset when the stored ratio
// is missing or not a float.
Status readNumbers(ResourceData& d, Remote const& remote) {
  std::lock_guard<std::mutex> lock(remote.mu);
  for (auto const& [k, v] : remote.stored)
    if (auto st = d.Set(k, v); !st) return st;
  // Worked out on the remote side, from the configured value.
  if (auto r = remote.stored.find("ratio"); r != remote.stored.end() && r->second.IsFloat())
    if (auto st = d.Set("ratio_copy", r->second.AsFloat()); !st) return st;
  return {};
}

// Serves create and update alike. It ends in readNumbers, so the state after an apply is built by
// the same path as the state after a read.
Status writeNumbers(ResourceData& d, Remote const& remote) {
  {
    // The inner scope must end before readNumbers is called: that function locks mu again, and a
    // std::mutex cannot be locked twice by the same thread.
    std::lock_guard<std::mutex> lock(remote.mu);
    for (auto const* k : {"ratio", "count", "weights", "limits"}) remote.stored[k] = d.Get(k);
  }
  d.SetId("n-1");
  return readNumbers(d, remote);
}

// Each call builds a new Provider, but all those given the same remote share its map.
// configureFunc keeps the shared_ptr and hands it out as the Meta that the WithMeta<Remote>
// handlers receive.
Provider numbersProvider(std::shared_ptr<Remote> remote) {
  using VT = ValueType;
  Resource r{
      .schema = {{"ratio", {.type = VT::kFloat, .optional = true}},
                 {"ratio_copy", {.type = VT::kFloat, .computed = true}},
                 {"count", {.type = VT::kInt, .optional = true}},
                 {"weights", {.type = VT::kList, .optional = true, .elem = Schema{.type = VT::kFloat}}},
                 {"limits", {.type = VT::kMap, .optional = true, .elem = Schema{.type = VT::kFloat}}}},
      .createFunc = WithMeta<Remote>(writeNumbers),
      .readFunc = WithMeta<Remote>(readNumbers),
      .updateFunc = WithMeta<Remote>(writeNumbers),
      .deleteFunc = [](ResourceData&, Meta const&) -> Status { return {}; },
  };
  return Provider{.resourcesMap = {{"num_thing", r}},
                  .configureFunc = [remote](ResourceData const&, std::string const&)
                      -> Result<std::shared_ptr<Meta const>> { return std::shared_ptr<Meta const>(remote); }};
}

// A text that does not parse is recorded as a failure without stopping the test, and a default
// Number is returned so that the caller still gets a value.
Value num(std::string_view text) {
  auto n = Number::Parse(text);
  EXPECT_TRUE(n) << text;
  return Value::Num(n ? *n : Number());
}

// A text as msgpack writes it (fixstr, str8 or str16).
std::string msgpackText(std::string_view text) {
  auto const n = text.size();
  std::string head;
  // The length sits in the low five bits, so "-7" becomes 0xa2 followed by its two characters. The
  // longest form below has two length bytes, high byte first, so the text must stay under 65536
  // bytes.
  if (n <= 31) head = {static_cast<char>(0xa0 | n)};
  else if (n <= 0xff) head = {'\xd9', static_cast<char>(n)};
  else head = {'\xda', static_cast<char>(n >> 8), static_cast<char>(n & 0xff)};
  return head + std::string(text);
}

TEST(Numbers, ComeBackExactlyAsConfigured) {
  auto remote = std::make_shared<Remote>();
  GRPCProviderServer server(numbersProvider(remote));
  (void)server.Configure({.terraformVersion = "1.5.7"});
  // Copied out of a second provider, which is a temporary and gone after this statement. Only its
  // schema is used, to derive the block and the type that encode and decode the values.
  auto resource = numbersProvider(remote).resourcesMap.at("num_thing");
  CoreBlock block = CoreConfigSchema(resource);
  Type type = block.ImpliedType();

  // Decimals that no double holds exactly, doubles, and integers.
  for (std::string text : {"0.1", "2.5", "1e-7", "123456.789", "-0.3", "1e23", "1e300", "4.9e-320"}) {
    SCOPED_TRACE(text);
    // The same number is placed on its own, in a list and in a map, so that conversion of nested
    // elements is checked too.
    Value config = Value::Object(
        type.Attributes(),
        {{"ratio", num(text)},
         {"count", Value::Int(-7)},
         {"weights", Value::List(Type::Number(), {num(text), num("0.25")})},
         {"limits", Value::Map(Type::Number(), {{"hi", num(text)}})}});
    Value prior = Value::Null(type);
    // The null prior state makes this a create.
    auto plan = server.PlanResourceChange({.typeName = "num_thing",
                                           .priorState = DV(prior, type),
                                           .proposedNewState = DV(ProposedNew(block, prior, config), type),
                                           .config = DV(config, type)});
    // Has to be an ASSERT: the lines below decode a planned state that a failed plan may not have.
    ASSERT_TRUE(plan.diagnostics.empty()) << DiagsText(plan.diagnostics);
    Value planned = Decoded(plan.plannedState, type);
    for (auto const* k : {"ratio", "count", "weights", "limits"}) EXPECT_EQ(planned.GetAttr(k), config.GetAttr(k)) << k;

    // The planned state and private data go back exactly as the plan returned them, without being
    // decoded and encoded again, so apply works from the plan's own bytes.
    auto applied = server.ApplyResourceChange({.typeName = "num_thing",
                                               .priorState = DV(prior, type),
                                               .plannedState = plan.plannedState,
                                               .config = DV(config, type),
                                               .plannedPrivate = plan.plannedPrivate});
    ASSERT_TRUE(applied.diagnostics.empty()) << DiagsText(applied.diagnostics);
    Value state = Decoded(applied.newState, type);
    for (auto const* k : {"ratio", "count", "weights", "limits"}) EXPECT_EQ(state.GetAttr(k), config.GetAttr(k)) << k;
    // A value the handler computed as a double goes back as the same decimal.
    EXPECT_EQ(state.GetAttr("ratio_copy"), config.GetAttr("ratio"));
    // On the wire: decimal text where no double is exact.
    if (config.GetAttr("ratio").AsNumber().IsDecimal()) {
      std::string decimal = config.GetAttr("ratio").AsNumber().ToString();
      // The text ends the encoding, so comparing the tail skips the length header. For "0.1" that
      // is the last three of four bytes; a float64 would end in binary bytes instead.
      auto bytes = value::EncodeMsgpack(state.GetAttr("ratio_copy"), Type::Number());
      EXPECT_EQ(bytes.substr(bytes.size() - decimal.size()), decimal);
    }

    auto read = server.ReadResource({.typeName = "num_thing", .currentState = applied.newState});
    ASSERT_TRUE(read.diagnostics.empty()) << DiagsText(read.diagnostics);
    EXPECT_EQ(Decoded(read.newState, type), state);
    // A read's numbers, integers and doubles as well, go as decimal text:
    // the host reads its state file's numbers from text, and holds an equal
    // number decoded from an integer or a float64 as a different object.
    std::string const decimal = config.GetAttr("ratio").AsNumber().ToString();
    std::string const& bytes = read.newState->msgpack;
    // A map entry's value directly follows its key, so searching for both together ties the text
    // to this attribute. As an integer, -7 would be the single byte 0xf9 and the search would
    // fail.
    EXPECT_NE(bytes.find(msgpackText("count") + msgpackText("-7")), std::string::npos);
    EXPECT_NE(bytes.find(msgpackText("ratio") + msgpackText(decimal)), std::string::npos);
    // 0x92 opens an array of two elements, so both weights must follow as text, in the configured
    // order.
    EXPECT_NE(bytes.find(msgpackText("weights") + "\x92" + msgpackText(decimal) + msgpackText("0.25")),
              std::string::npos);

    // Plans again from the read's own bytes with an unchanged configuration. Any digit lost on the
    // way would show up here as a difference from state.
    auto again = server.PlanResourceChange({.typeName = "num_thing",
                                            .priorState = read.newState,
                                            .proposedNewState = DV(ProposedNew(block, state, config), type),
                                            .config = DV(config, type)});
    ASSERT_TRUE(again.diagnostics.empty()) << DiagsText(again.diagnostics);
    EXPECT_EQ(Decoded(again.plannedState, type), state) << Text(Decoded(again.plannedState, type));
    EXPECT_TRUE(again.requiresReplace.empty());
  }
}

// Only the upgrade is exercised: the server is not configured, and no plan, apply or read follows
// that could alter the numbers.
TEST(Numbers, StoredStatesKeepTheirDecimals) {
  auto remote = std::make_shared<Remote>();
  GRPCProviderServer server(numbersProvider(remote));
  Type type = CoreConfigSchema(numbersProvider(remote).resourcesMap.at("num_thing")).ImpliedType();
  struct Case {
    char const* name;
    tfprotov5::RawState raw;
  };
  // Both entries describe the same state, so one set of expectations serves them. The JSON mixes
  // bare and quoted numbers; the flatmap gives the list's length under "weights.#" and its
  // elements by index. The 30-digit integer needs more precision than a double has.
  std::vector<Case> const cases = {
      {"JSON", {.json = R"({"id":"n-1","ratio":0.1,"count":"-7","weights":[1e-7,"123456789012345678901234567890"]})"}},
      {"Flatmap",
       {.flatmap = {{"id", "n-1"}, {"ratio", "0.1"}, {"count", "-7"}, {"weights.#", "2"}, {"weights.0", "1e-7"},
                    {"weights.1", "123456789012345678901234567890"}}}},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    auto resp = server.UpgradeResourceState({.typeName = "num_thing", .version = 0, .rawState = c.raw});
    ASSERT_TRUE(resp.diagnostics.empty()) << DiagsText(resp.diagnostics);
    Value v = Decoded(resp.upgradedState, type);
    // The expected values are parsed from decimal text rather than written as C++ doubles, which
    // would already have rounded them.
    EXPECT_EQ(v.GetAttr("ratio"), num("0.1"));
    EXPECT_EQ(v.GetAttr("count"), Value::Int(-7));
    EXPECT_EQ(v.GetAttr("weights"),
              Value::List(Type::Number(), {num("1e-7"), num("123456789012345678901234567890")}));
  }
}

}  // namespace
}  // namespace tarvenix::pluginsdk::schema::schematest
