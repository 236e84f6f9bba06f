// UpgradeResourceState of stored JSON and flat states.
#include <gtest/gtest.h>

#include "tests/pluginsdk/schema/example_provider.h"

namespace tarvenix::pluginsdk::schema::schematest {
namespace {

// Runs stored JSON through the server and compares five attributes, joined in the order id, name,
// check, rule, size. Lines in the table must keep that order.
TEST(UpgradeResourceState, StaleJSONIsReadWithTheCurrentSchema) {
  HostDriver host(std::make_shared<Store>());
  struct Case {
    std::string name;
    std::string raw;
    std::string want;  // selected attributes
  };
  // Left-out scalars come back as null, but left-out blocks come back as an empty list or set. The
  // string "5" is read as the number 5 because the schema says size is a number.
  std::vector<Case> cases = {
      {"ExtraKeyDropped", R"({"id":"t1","name":"a","removed_attr":"x","check":[{"path":"/h","gone":1}]})",
       R"("t1" "a" [{"interval":null,"path":"/h","status":null}] set[] null)"},
      {"MissingKeysNull", R"({"id":"t1"})", R"("t1" null [] set[] null)"},
      {"NumberAsString", R"({"id":"t1","name":"a","size":"5"})", R"("t1" "a" [] set[] 5)"},
      // A state stored with nulls for what a set element leaves out takes the
      // form every later plan and read give it.
      {"SetElementMembersLeftOut", R"({"id":"t1","rule":[{"protocol":"tcp","port":22,"note":null}]})",
       R"("t1" null [] set[{"note":"","port":22,"protocol":"tcp"}] null)"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    auto resp = host.server().UpgradeResourceState(
        {.typeName = "example_thing", .version = 0, .rawState = {.json = c.raw}});
    ASSERT_TRUE(resp.diagnostics.empty()) << DiagsText(resp.diagnostics);
    // Decoded turns an absent state into null, so its presence has to be checked before decoding.
    ASSERT_TRUE(resp.upgradedState.has_value());
    Value v = Decoded(resp.upgradedState, host.type());
    EXPECT_EQ(Text(v.GetAttr("id")) + " " + Text(v.GetAttr("name")) + " " + Text(v.GetAttr("check")) + " " +
                  Text(v.GetAttr("rule")) + " " + Text(v.GetAttr("size")),
              c.want);
  }
}

TEST(UpgradeResourceState, FlatState) {
  HostDriver host(std::make_shared<Store>());
  // A flat state holds strings under dotted keys: "ports.#" is the count, a set element sits under
  // its hash code (1889509032 for 80) and a list element under its index. The text "80" comes back
  // as a number, and check members without a key become null.
  auto resp = host.server().UpgradeResourceState(
      {.typeName = "example_thing",
       .rawState = {.flatmap = {{"id", "t1"}, {"name", "a"}, {"ports.#", "1"}, {"ports.1889509032", "80"},
                                {"check.#", "1"}, {"check.0.path", "/h"}}}});
  ASSERT_TRUE(resp.diagnostics.empty()) << DiagsText(resp.diagnostics);
  Value v = Decoded(resp.upgradedState, host.type());
  EXPECT_EQ(Text(v.GetAttr("ports")), "set[80]");
  EXPECT_EQ(Text(v.GetAttr("check")), R"([{"interval":null,"path":"/h","status":null}])");
}

TEST(UpgradeResourceState, NoStateGivesNothing) {
  HostDriver host(std::make_shared<Store>());
  // Neither JSON nor a flat map is given. That is not an error, so both the diagnostics and the
  // state are empty.
  auto resp = host.server().UpgradeResourceState({.typeName = "example_thing"});
  EXPECT_TRUE(resp.diagnostics.empty());
  EXPECT_FALSE(resp.upgradedState.has_value());
}

TEST(UpgradeResourceState, BrokenJSONIsAnError) {
  HostDriver host(std::make_shared<Store>());
  auto resp = host.server().UpgradeResourceState({.typeName = "example_thing", .rawState = {.json = "{"}});
  // Unreadable JSON is told apart from having no state by its one diagnostic; no partial state is
  // returned with it.
  EXPECT_EQ(resp.diagnostics.size(), 1u);
  EXPECT_FALSE(resp.upgradedState.has_value());
}

}  // namespace
}  // namespace tarvenix::pluginsdk::schema::schematest
