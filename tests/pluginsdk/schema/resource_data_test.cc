// ResourceData reads and writes over flat paths, sets and nested blocks.
#include <gtest/gtest.h>

#include "pluginsdk/schema/testing.h"
#include "tests/pluginsdk/schema/example_provider.h"

namespace tarvenix::pluginsdk::schema::schematest {
namespace {

// description, size and arn are left out, so the reads below meet a plain unset value, a schema
// default and a computed value that is not known yet. The enabled flag is written as false to tell
// "present" from "set".
constexpr char kConfig[] = R"({"name":"a","enabled":false,"user_data":"abc","ports":[80,443],"tags":{"k":"v"},
  "rule":[{"protocol":"tcp","port":22}],"check":[{"path":"/h"}],"zones":["z1","z2"]})";

// ok and exists part ways when a value is present but zero: enabled=false gives ok false and
// exists true. Defaults count for both, so size, which is not configured, reads as 10 with both
// flags true.
struct GetCase {
  std::string key;
  std::string value;  // rendering of Get
  bool ok;            // GetOk: set to a non-zero value
  bool exists;        // GetOkExists: present and known
};

TEST(ResourceData, GetAsACreateHandlerSeesIt) {
  Resource r = ExampleResource();
  auto d = TestResourceDataFromJSON(r, kConfig);
  ASSERT_TRUE(d.has_value()) << d.error().message();
  // Reading a key that the schema does not have gives nil with both flags false and no failure,
  // whereas a bad index below a known list gives the element's zero value. A set renders as
  // code:value pairs, so 80 in ports shows as 1889509032:80.
  std::vector<GetCase> cases = {
      {"name", "\"a\"", true, true},
      {"description", "\"\"", false, false},  // unset: zero value
      {"size", "10", true, true},             // default
      {"enabled", "false", false, true},      // explicit false is present, not set
      {"user_data", "\"abc\"", true, true},   // the configured value, not the stored form
      {"arn", "\"\"", false, false},          // computed, not yet known
      {"zones", "[\"z1\",\"z2\"]", true, true},
      {"zones.1", "\"z2\"", true, true},
      {"zones.#", "2", true, true},
      {"zones.7", "\"\"", false, false},  // out of range: zero value
      {"tags", "{k:\"v\"}", true, true},
      {"tags.k", "\"v\"", true, true},
      {"check.0.path", "\"/h\"", true, true},
      {"check.0.interval", "30", true, true},     // nested default
      {"check.0.status", "\"\"", false, false},   // nested computed
      {"check", "[{interval:30,path:\"/h\",status:\"\"}]", true, true},  // every sub-key present
      {"check.3.path", "\"\"", false, false},
      {"ports.#", "2", true, true},
      {"ports", "set{1889509032:80,3638101695:443}", true, true},
      {"rule.#", "1", true, true},
      {"no_such_key", "nil", false, false},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(ToString(d->Get(c.key)), c.value);
    // GetOk and GetOkExists return a pair of value and flag; the value is already covered by the
    // Get check above.
    EXPECT_EQ(d->GetOk(c.key).second, c.ok);
    EXPECT_EQ(d->GetOkExists(c.key).second, c.exists);
  }
  // Set elements are addressed by their hash code.
  auto rules = d->GetSet("rule");
  // Must stop the test on failure, because the next line dereferences begin(), which an empty set
  // does not have.
  ASSERT_EQ(rules.Len(), 1u);
  // The code is taken from the set itself, so the two reads below hold whatever number the rule
  // element hashes to.
  std::string code = rules.Codes().begin()->first;
  EXPECT_EQ(ToString(d->Get("rule." + code + ".port")), "22");
  // The configuration gives no note, yet the whole element carries note:"", as an unset string
  // member reads as its zero value.
  EXPECT_EQ(ToString(d->Get("rule." + code)), "{note:\"\",port:22,protocol:\"tcp\"}");
  EXPECT_EQ(d->GetStringIfSet("name"), "a");
  // The IfSet getters follow GetOk and the IfPresent getters follow GetOkExists: the same explicit
  // false is nullopt through the first and false through the second.
  EXPECT_EQ(d->GetBoolIfSet("enabled"), std::nullopt);
  EXPECT_EQ(d->GetBoolIfPresent("enabled"), false);
  EXPECT_EQ(d->GetIntIfSet("check.0.interval"), 30);
  EXPECT_TRUE(d->IsNewResource() == false);
}

// All cases write to one ResourceData in the listed order, so what a case expects can rest on an
// earlier one. For example 3.9 stores size 3, and the refused "x" after it still reads 3. Moving
// or removing a case can change the results of later ones.
TEST(ResourceData, SetWritesWholeValuesAndRefusesMisfits) {
  Resource r = ExampleResource();
  auto d = TestResourceDataFromJSON(r, kConfig);
  ASSERT_TRUE(d.has_value());
  struct SetCase {
    std::string key;
    Datum value;
    // Compared in full, not as a substring, so a change in the wording of a message fails the
    // case.
    std::string error;  // empty: accepted
    std::string after;  // rendering of Get(key) afterwards
  };
  // Single items of a list or map cannot be written: check.0.path and tags.k are refused and keep
  // their values, while the whole list or map under check and tags is accepted. Datum() stands for
  // nil and empties a collection.
  std::vector<SetCase> cases = {
      {"name", "b", "", "\"b\""},
      {"size", 3.9, "", "3"},  // a float fits an int attribute, truncated
      {"size", "x", "size: '' expected type 'int', got unconvertible type 'string'", "3"},
      {"enabled", 1, "enabled: '' expected type 'bool', got unconvertible type 'int'", "false"},
      {"check.0.path", "/z", "check.0.path: can only set full list", "\"/h\""},
      {"tags.k", "z", "tags.k: can only set full map", "\"v\""},
      {"no_such_key", 1, "Invalid address to set: []string{\"no_such_key\"}", "nil"},
      {"zones", List{"x"}, "", "[\"x\"]"},
      {"zones", Datum("x"), "zones: source data must be an array or slice, got string", "[\"x\"]"},
      {"ports", List{8, 8, 9}, "", "set{2366072709:9,4194326291:8}"},  // a list given for a set is hashed
      {"ports", Datum(), "", "set{}"},
      {"tags", Map{{"a", "1"}}, "", "{a:\"1\"}"},
      {"tags", Datum(), "", "{}"},  // removed
      {"check", List{Map{{"path", "/q"}, {"interval", 5}}}, "", "[{interval:5,path:\"/q\",status:\"\"}]"},
      // A failed write clears what the handler wrote before: the planned value shows again.
      {"check", List{Map{{"path", 5}}}, "check.0.path: '' expected type 'string', got unconvertible type 'int'",
       "[{interval:30,path:\"/h\",status:\"\"}]"},
      {"name", Datum(), "", "\"\""},  // nil writes the zero value
      {"zones", std::vector<std::string>{"a", "b"}, "", "[\"a\",\"b\"]"},
      {"description", std::optional<std::string>(), "", "\"\""},
      {"tags", std::map<std::string, std::string>{{"x", "y"}}, "", "{x:\"y\"}"},
  };
  for (auto const& c : cases) {
    // Keys repeat in the table, so the trace needs the value as well to tell which case failed.
    SCOPED_TRACE(c.key + " = " + ToString(c.value));
    auto st = d->Set(c.key, c.value);
    EXPECT_EQ(st ? "" : st.error().message(), c.error);
    // Read back after refused writes too, which shows what a handler sees if it carries on past
    // the error.
    EXPECT_EQ(ToString(d->Get(c.key)), c.after);
  }
}

TEST(ResourceData, ChangesBetweenStateAndConfiguration) {
  Resource r = ExampleResource();
  // The stored state has one port and check.0.status "ok"; the configuration adds port 443,
  // changes the path and says nothing of status. The old side of a change comes from the first
  // document, the new side from the second laid over it.
  auto d = TestResourceDataWithState(
      r,
      R"({"id":"t1","name":"a","description":"","enabled":false,"size":10,"ports":[80],"tags":{"k":"v"},
          "rule":[{"protocol":"tcp","port":22,"note":""}],"check":[{"path":"/h","interval":30,"status":"ok"}]})",
      R"({"name":"a","description":"d","ports":[80,443],"tags":{"k":"v"},"rule":[{"protocol":"tcp","port":22}],
          "check":[{"path":"/x"}]})");
  ASSERT_TRUE(d.has_value()) << d.error().message();
  struct ChangeCase {
    std::string key;
    bool changed;
    std::string oldValue;
    std::string newValue;
  };
  // The computed check.0.status keeps "ok" although its sibling path changes. The rule is
  // unchanged although the configuration omits note, since the stored empty note and the unset one
  // compare equal.
  std::vector<ChangeCase> cases = {
      {"name", false, "\"a\"", "\"a\""},
      {"description", true, "\"\"", "\"d\""},
      {"enabled", false, "false", "false"},  // stored false, unset now: no change
      {"size", false, "10", "10"},
      {"tags", false, "{k:\"v\"}", "{k:\"v\"}"},
      {"ports", true, "set{1889509032:80}", "set{1889509032:80,3638101695:443}"},
      {"rule", false, "", ""},
      {"check", true, "", ""},
      {"check.0.path", true, "\"/h\"", "\"/x\""},
      {"check.0.status", false, "\"ok\"", "\"ok\""},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(d->HasChange(c.key), c.changed);
    // An empty oldValue means the values are not compared, so rule and check as a whole are tested
    // on HasChange alone.
    if (!c.oldValue.empty()) {
      auto [o, n] = d->GetChange(c.key);
      EXPECT_EQ(ToString(o), c.oldValue);
      EXPECT_EQ(ToString(n), c.newValue);
    }
  }
  // One changed key is enough: name is the same on both sides, ports is not.
  EXPECT_TRUE(d->HasChanges({"name", "ports"}));
  EXPECT_EQ(d->Id(), "t1");
}

TEST(ResourceData, IdAndResultingState) {
  Resource r = ExampleResource();
  auto d = TestResourceDataWithState(r, R"({"id":"t1","name":"a","size":10,"priority":-1})");
  ASSERT_TRUE(d.has_value());
  EXPECT_EQ(d->Id(), "t1");
  ASSERT_TRUE(d->Set("description", "x"));
  auto state = TestStateJSON(r, *d);
  // The state is parsed next, so a failure to build it has to end the test here.
  ASSERT_TRUE(state.has_value());
  auto j = nlohmann::json::parse(*state);
  EXPECT_EQ(j["id"], "t1");
  EXPECT_EQ(j["description"], "x");
  EXPECT_EQ(j["name"], "a");
  // No check block is stored, yet the resulting state holds an array and not null.
  EXPECT_TRUE(j["check"].is_array());

  d->SetId("t2");
  EXPECT_EQ(d->Id(), "t2");
  // An empty id is how a handler reports that the object no longer exists; the whole state then
  // becomes null, whatever other attributes were set. The "?" fallback keeps a failed conversion
  // from passing as that null.
  d->SetId("");
  EXPECT_EQ(TestStateJSON(r, *d).value_or("?"), "null");  // gone
}

TEST(ResourceData, RawConfigurationOverASchemaMap) {
  SchemaMap m = {
      {"port", {.type = ValueType::kInt, .optional = true, .defaultValue = 8080}},
      {"names", {.type = ValueType::kSet, .optional = true, .elem = ValueType::kString}},
      {"ratio", {.type = ValueType::kFloat, .optional = true}},
  };
  // Builds the data from a bare schema map and a Map of values, without a Resource. The duplicate
  // "b" collapses when the list is turned into a set, so three names become two, and port falls
  // back to its default.
  auto d = TestResourceDataRaw(m, Map{{"names", List{"b", "a", "b"}}, {"ratio", 0.5}});
  ASSERT_TRUE(d.has_value()) << d.error().message();
  EXPECT_EQ(d->GetInt("port"), 8080);
  EXPECT_EQ(d->GetSet("names").Len(), 2u);
  EXPECT_DOUBLE_EQ(d->GetFloat("ratio"), 0.5);
  EXPECT_EQ(d->GetFloatIfSet("ratio"), 0.5);
}

}  // namespace
}  // namespace tarvenix::pluginsdk::schema::schematest
