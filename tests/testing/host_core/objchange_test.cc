// The host's proposed new state and its checks of planned and applied
// objects, on a small schema with every kind of attribute and block.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/pluginsdk/schema/test_values.h"
#include "tests/testing/host_core/objchange.h"

namespace tarvenix::testing::host_core {
namespace {

using ::testing::ElementsAreArray;
using ::testing::IsEmpty;
using value::Number;
using value::Type;
using value::Value;

// The three flags are positional and in the order required, optional, computed, so (t, false,
// true, true) is an attribute the configuration may set and the provider may fill in. Swapping two
// of them still compiles and silently changes which host rule a case exercises.
Attribute attr(Type t, bool required, bool optional, bool computed, bool sensitive = false) {
  return Attribute{.type = std::move(t), .required = required, .optional = optional, .computed = computed,
                   .sensitive = sensitive};
}

// Covers the attribute kinds the host treats differently: required (name), optional (size, tags),
// optional and computed (id, mode), computed only (arn) and sensitive (secret). The three blocks
// cover set, list and single nesting. The expected values and messages below depend on these
// flags, so making size computed, for instance, would invalidate the cases that expect a planned
// size to be rejected.
Block testBlock() {
  // status is computed only, so it plays no part in matching set elements: a configured rule
  // without status can still pair with a prior rule that has one.
  Block rule{.attributes = {{"protocol", attr(Type::String(), true, false, false)},
                            {"port", attr(Type::Number(), true, false, false)},
                            {"status", attr(Type::String(), false, false, true)}}};
  // interval is optional and computed, which lets it be carried over from the prior object or
  // planned as unknown while the configuration leaves it null. path has neither freedom.
  Block check{.attributes = {{"path", attr(Type::String(), true, false, false)},
                             {"interval", attr(Type::Number(), false, true, true)}}};
  Block single{.attributes = {{"a", attr(Type::String(), false, true, false)}}};
  return Block{
      .attributes = {{"id", attr(Type::String(), false, true, true)},
                     {"name", attr(Type::String(), true, false, false)},
                     {"size", attr(Type::Number(), false, true, false)},
                     {"mode", attr(Type::String(), false, true, true)},
                     {"arn", attr(Type::String(), false, false, true)},
                     {"secret", attr(Type::String(), false, true, false, true)},
                     {"tags", attr(Type::Map(Type::String()), false, true, false)}},
      .blockTypes = {{"rule", NestedBlock{.block = rule, .nesting = Nesting::kSet}},
                     {"check", NestedBlock{.block = check, .nesting = Nesting::kList, .maxItems = 1}},
                     {"single", NestedBlock{.block = single, .nesting = Nesting::kSingle}}},
  };
}

// Built once on first use and kept for the whole run, so the references handed out here and by
// objectType stay valid across tests.
Block const& schemaBlock() {
  static Block const b = testBlock();
  return b;
}
Type const& objectType() {
  static Type const t = schemaBlock().ImpliedType();
  return t;
}

// A value of the test block written as JSON; "${unknown}" for unknowns.
Value V(std::string_view json) { return pluginsdk::schema::schematest::FromJSON(json, objectType()); }

// Replaces one attribute in a copy of the object and rebuilds it with the original object type;
// the input is untouched. Tests use it to put in values built directly rather than parsed from
// JSON, such as a number of a chosen precision. The new value has to fit the type the schema gives
// that attribute.
Value withAttr(Value const& object, std::string const& name, Value v) {
  std::map<std::string, Value> attrs = object.Attributes();
  attrs[name] = std::move(v);
  return Value::Object(object.type().Attributes(), std::move(attrs));
}

// Renders each problem as path plus message and keeps the order, so the expectations pin the
// wording, the path and the sequence together.
std::vector<std::string> texts(std::vector<PathError> const& errs) {
  std::vector<std::string> out;
  for (auto const& e : errs) out.push_back(FormatError(e));
  return out;
}

// A fragment without braces, to be spliced into an object after its attributes. The blocks are
// spelled out as empty because an attribute left out of the JSON is read as null, and the host
// distinguishes a null list block from an empty one.
constexpr char kEmptyBlocks[] = R"("rule":[],"check":[])";

// Prior, config and expected result are parsed against the same object type and compared as whole
// values, so an attribute missing from the expected JSON is asserted to be null, not ignored.
TEST(ProposedNew, MergesConfigWithPriorAsTheHost) {
  struct Case {
    char const* name;
    std::string prior;
    std::string config;
    std::string want;
  };
  // Sets everything except secret and single. Carrying over is only visible where the prior has a
  // value, and size and tags are here to show the opposite: being optional but not computed, they
  // become null once the configuration drops them.
  std::string const priorAll = std::string(R"({"id":"x","name":"a","size":3,"mode":"m","arn":"arn:x",)") +
                               R"("tags":{"k":"v"},"rule":[{"protocol":"tcp","port":22,"status":"ok"},)" +
                               R"({"protocol":"udp","port":53,"status":"ok"}],"check":[{"path":"/","interval":30}]})";
  // In the list case the new check has path "/x" and the prior one "/", yet interval 30 is carried
  // over because both sit at index 0. In the set case tcp/22 finds its prior rule and regains
  // status "ok", while tcp/80 matches nothing and keeps a null status. An unknown mode in the
  // configuration is not null, so the prior "m" does not replace it. On create, computed
  // attributes stay null; nothing is marked unknown at this stage.
  std::vector<Case> const cases = {
      {"CreateStartsFromAnEmptyBlock", "null", std::string(R"({"name":"a",)") + kEmptyBlocks + "}",
       std::string(R"({"name":"a",)") + kEmptyBlocks + "}"},
      {"ComputedAttributesKeepPriorValuesWhileUnconfigured", priorAll,
       R"({"name":"b","rule":[],"check":[]})",
       R"({"id":"x","name":"b","mode":"m","arn":"arn:x","rule":[],"check":[]})"},
      {"ConfiguredOptionalComputedWins", priorAll, R"({"name":"a","mode":"n","size":3,"rule":[],"check":[]})",
       R"({"id":"x","name":"a","size":3,"mode":"n","arn":"arn:x","rule":[],"check":[]})"},
      {"ListBlocksCorrelateByIndex", priorAll, R"({"name":"a","rule":[],"check":[{"path":"/x"}]})",
       R"({"id":"x","name":"a","mode":"m","arn":"arn:x","rule":[],"check":[{"path":"/x","interval":30}]})"},
      {"SetBlocksCorrelateByNonComputedValues", priorAll,
       R"({"name":"a","rule":[{"protocol":"tcp","port":22},{"protocol":"tcp","port":80}],"check":[]})",
       R"({"id":"x","name":"a","mode":"m","arn":"arn:x","check":[],)"
       R"("rule":[{"protocol":"tcp","port":22,"status":"ok"},{"protocol":"tcp","port":80}]})"},
      {"UnknownConfigStaysUnknown", priorAll, R"({"name":"${unknown}","mode":"${unknown}","rule":[],"check":[]})",
       R"({"id":"x","name":"${unknown}","mode":"${unknown}","arn":"arn:x","rule":[],"check":[]})"},
      {"SingleBlockFromConfig", "null", R"({"name":"a","single":{"a":"s"},"rule":[],"check":[]})",
       R"({"name":"a","single":{"a":"s"},"rule":[],"check":[]})"},
      {"BothNullStayNull", "null", "null", "null"},
      {"NullConfigKeepsThePriorObject", priorAll, "null", priorAll},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    Value got = ProposedNew(schemaBlock(), V(c.prior), V(c.config));
    EXPECT_EQ(got, V(c.want)) << pluginsdk::schema::schematest::Text(got);
  }
}

// An empty want list means the plan must be accepted without any problem. The accepted cases
// matter as much as the rejected ones, since they mark how far a provider may depart from the
// configuration.
TEST(AssertPlanValid, ReportsWhatTheHostReports) {
  struct Case {
    char const* name;
    std::string prior;
    std::string config;
    std::string planned;
    std::vector<std::string> want;
  };
  // A planned value passes if it equals the configured or the prior one: name "A" is accepted
  // against config "a" because the prior was "A", while size 5 fails against config 3 and prior 1,
  // and the message then names both. With a null prior only the config value is mentioned. Where
  // the configuration is null, a computed attribute such as arn may change from "old" to "new",
  // but size, which is not computed, may not be given a default of 10.
  std::vector<Case> const cases = {
      {"CreateWithUnknownComputed", "null", R"({"name":"a","rule":[],"check":[]})",
       R"({"id":"${unknown}","name":"a","mode":"${unknown}","arn":"${unknown}","rule":[],"check":[]})", {}},
      {"ChangedConfiguredValue", "null", R"({"name":"a","size":3,"rule":[],"check":[]})",
       R"({"name":"a","size":5,"rule":[],"check":[]})",
       {".size: planned value cty.NumberIntVal(5) does not match config value cty.NumberIntVal(3)"}},
      {"ChangedConfiguredValueWithPrior", R"({"id":"x","name":"a","size":1,"rule":[],"check":[]})",
       R"({"name":"a","size":3,"rule":[],"check":[]})", R"({"id":"x","name":"a","size":5,"rule":[],"check":[]})",
       {".size: planned value cty.NumberIntVal(5) does not match config value cty.NumberIntVal(3) nor prior value "
        "cty.NumberIntVal(1)"}},
      {"PriorValueKeptInsteadOfAnEquivalentConfig", R"({"id":"x","name":"A","rule":[],"check":[]})",
       R"({"name":"a","rule":[],"check":[]})", R"({"id":"x","name":"A","rule":[],"check":[]})", {}},
      {"DefaultForANonComputedAttribute", "null", R"({"name":"a","rule":[],"check":[]})",
       R"({"name":"a","size":10,"rule":[],"check":[]})",
       {".size: planned value cty.NumberIntVal(10) for a non-computed attribute"}},
      {"SensitiveValuesAreNotShown", "null", R"({"name":"a","rule":[],"check":[]})",
       R"({"name":"a","secret":"s3cr3t","rule":[],"check":[]})",
       {".secret: sensitive planned value for a non-computed attribute"}},
      {"ComputedOnlyMayBeAnything", R"({"id":"x","name":"a","arn":"old","rule":[],"check":[]})",
       R"({"name":"a","rule":[],"check":[]})", R"({"id":"x","name":"a","arn":"new","rule":[],"check":[]})", {}},
      {"NullPlanForAConfiguredObject", "null", R"({"name":"a","rule":[],"check":[]})", "null",
       {"planned for absence but config wants existence"}},
      {"NullListBlock", "null", R"({"name":"a","rule":[],"check":[]})", R"({"name":"a","rule":[]})",
       {".check: attribute representing a list of nested blocks must be empty to indicate no blocks, not null"}},
      {"ListBlockCount", "null", R"({"name":"a","rule":[],"check":[{"path":"/"}]})",
       R"({"name":"a","rule":[],"check":[]})", {".check: block count in plan (0) disagrees with count in config (1)"}},
      {"AttributeInsideAListBlock", "null", R"({"name":"a","rule":[],"check":[{"path":"/"}]})",
       R"({"name":"a","rule":[],"check":[{"path":"/x","interval":"${unknown}"}]})",
       {".check[0].path: planned value cty.StringVal(\"/x\") does not match config value cty.StringVal(\"/\")"}},
      {"UnknownListBlock", "null", R"({"name":"a","rule":[],"check":[{"path":"/"}]})",
       R"({"name":"a","rule":[],"check":"${unknown}"})",
       {".check: attribute representing nested block must not be unknown itself; set nested attribute values to "
        "unknown instead"}},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    // The match is exact in count and order, so an additional problem reported for a case fails it
    // too.
    EXPECT_THAT(texts(AssertPlanValid(schemaBlock(), V(c.prior), V(c.config), V(c.planned))),
                ElementsAreArray(c.want));
  }
}

TEST(AssertPlanValid, UnknownSetBlockElement) {
  Value config = V(R"({"name":"a","rule":[{"protocol":"tcp","port":22}],"check":[]})");
  Type ruleType = schemaBlock().blockTypes.at("rule").ImpliedType();
  // The set itself is known and holds a single element that is wholly unknown. That differs from
  // an unknown attribute inside an element, which a plan may contain for computed attributes.
  Value planned = withAttr(config, "rule", Value::Set(ruleType, {Value::Unknown(ruleType)}));
  // Set elements have no index or key, so the path step is the element's own value, printed here
  // as "(not yet known)".
  EXPECT_THAT(texts(AssertPlanValid(schemaBlock(), Value::Null(objectType()), config, planned)),
              ElementsAreArray({".rule[(not yet known)]: element representing nested block must not be unknown itself; set "
                                "nested attribute values to unknown instead"}));
}

// Only planned and actual are compared here; neither the configuration nor the prior object takes
// part. A computed attribute therefore gets no leeway once its planned value is known.
TEST(AssertObjectCompatible, ReportsWhatTheHostReports) {
  struct Case {
    char const* name;
    std::string planned;
    std::string actual;
    std::vector<std::string> want;
  };
  std::string const base = R"("rule":[],"check":[])";
  // Appends the two empty blocks to an attribute list: "name":"a" becomes
  // {"name":"a","rule":[],"check":[]}. The comma is left out for an empty list to keep the JSON
  // well formed. Cases that need a filled block write their object in full.
  auto obj = [&](std::string const& attrs) { return "{" + attrs + (attrs.empty() ? "" : ",") + base + "}"; };
  // In the first case id goes from unknown to "x" and mode from unknown to null, so null counts as
  // a valid outcome for an unknown. A planned null is different: it is a known value, and size
  // turning from null into 1 is a problem. Problems with the object as a whole have no path in
  // front, hence "Root object".
  std::vector<Case> const cases = {
      {"UnknownsMayBecomeAnything", obj(R"("id":"${unknown}","name":"a","mode":"${unknown}")"),
       obj(R"("id":"x","name":"a")"), {}},
      {"KnownValueChanged", obj(R"("name":"a")"), obj(R"("name":"b")"),
       {".name: was cty.StringVal(\"a\"), but now cty.StringVal(\"b\")"}},
      {"NullBecameAValue", obj(R"("name":"a")"), obj(R"("name":"a","size":1)"),
       {".size: was null, but now cty.NumberIntVal(1)"}},
      {"ValueBecameNull", obj(R"("name":"a","size":1)"), obj(R"("name":"a")"),
       {".size: was cty.NumberIntVal(1), but now null"}},
      {"SensitiveValuesAreNotShown", obj(R"("name":"a","secret":"x")"), obj(R"("name":"a","secret":"y")"),
       {".secret: inconsistent values for sensitive attribute"}},
      {"MapElementAppeared", obj(R"("name":"a","tags":{"a":"1"})"), obj(R"("name":"a","tags":{"a":"1","b":"2"})"),
       {".tags: new element \"b\" has appeared"}},
      {"MapElementVanished", obj(R"("name":"a","tags":{"a":"1"})"), obj(R"("name":"a","tags":{})"),
       {".tags: element \"a\" has vanished"}},
      {"ListBlockCountChanged", R"({"name":"a","rule":[],"check":[{"path":"/"}]})",
       R"({"name":"a","rule":[],"check":[]})", {".check: block count changed from 1 to 0"}},
      {"AttributeInsideAListBlock", R"({"name":"a","rule":[],"check":[{"path":"/","interval":"${unknown}"}]})",
       R"({"name":"a","rule":[],"check":[{"path":"/","interval":30}]})", {}},
      {"RootAppeared", "null", obj(R"("name":"a")"), {"Root object was absent, but now present"}},
      {"RootVanished", obj(R"("name":"a")"), "null", {"Root object was present, but now absent"}},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_THAT(texts(AssertObjectCompatible(schemaBlock(), V(c.planned), V(c.actual))), ElementsAreArray(c.want));
  }
}

// The planned rule has an unknown status, so it cannot equal the applied one outright; it has to
// be paired with an element that could be its completion.
TEST(AssertObjectCompatible, SetBlockElementsMustCorrelate) {
  Value planned = V(R"({"name":"a","rule":[{"protocol":"tcp","port":22,"status":"${unknown}"}],"check":[]})");
  Value filled = V(R"({"name":"a","rule":[{"protocol":"tcp","port":22,"status":"ok"}],"check":[]})");
  EXPECT_THAT(AssertObjectCompatible(schemaBlock(), planned, filled), IsEmpty());

  // The tcp/22 rule still completes the planned element, so only the added udp/53 rule is
  // unmatched. It is reported first, followed by the change in length from 1 to 2, and the element
  // is printed with its attributes in name order.
  Value grown =
      V(R"({"name":"a","rule":[{"protocol":"tcp","port":22,"status":"ok"},{"protocol":"udp","port":53,"status":"ok"}],"check":[]})");
  EXPECT_THAT(texts(AssertObjectCompatible(schemaBlock(), planned, grown)),
              ElementsAreArray({".rule: actual set element cty.ObjectVal(map[string]cty.Value{\"port\":"
                                "cty.NumberIntVal(53), \"protocol\":cty.StringVal(\"udp\"), \"status\":"
                                "cty.StringVal(\"ok\")}) does not correlate with any element in plan",
                                ".rule: block set length changed from 1 to 2"}));
}

// The host compares numbers by exact value: a decimal planned from the
// configuration is not the nearest double coming back.
TEST(AssertObjectCompatible, DecimalAndNearestDoubleDiffer) {
  // Parsed from text, the number keeps the decimal 0.1 exactly. Value::Float(0.1) below holds the
  // closest binary double, which is slightly larger, so the two are unequal even though both print
  // as 0.1. The message tells them apart by constructor, MustParseNumberVal against
  // NumberFloatVal.
  Value planned = withAttr(V(R"({"name":"a","rule":[],"check":[]})"), "size", Value::Num(*Number::Parse("0.1")));
  Value exact = withAttr(planned, "size", Value::Num(*Number::Parse("0.1")));
  Value asDouble = withAttr(planned, "size", Value::Float(0.1));
  EXPECT_THAT(AssertObjectCompatible(schemaBlock(), planned, exact), IsEmpty());
  EXPECT_THAT(texts(AssertObjectCompatible(schemaBlock(), planned, asDouble)),
              ElementsAreArray({".size: was cty.MustParseNumberVal(\"0.1\"), but now cty.NumberFloatVal(0.1)"}));
}

TEST(NormalizeObjectFromLegacySDK, BlocksAreNeverNullOrUnknown) {
  Type checkType = schemaBlock().blockTypes.at("check").ImpliedType();
  // rule, check and single are all null here. The expected object has empty lists for the first
  // two and still omits single, so a null single block remains null.
  Value nullBlocks = V(R"({"name":"a"})");
  EXPECT_EQ(NormalizeObjectFromLegacySDK(nullBlocks, schemaBlock()), V(R"({"name":"a","rule":[],"check":[]})"));

  // The number of blocks is not known, yet the result is a list of exactly one block with both
  // attributes unknown.
  Value unknownBlock = withAttr(V(R"({"name":"a","rule":[]})"), "check", Value::Unknown(Type::List(checkType)));
  EXPECT_EQ(NormalizeObjectFromLegacySDK(unknownBlock, schemaBlock()),
            V(R"({"name":"a","rule":[],"check":[{"path":"${unknown}","interval":"${unknown}"}]})"));

  // An object that already has proper blocks comes back unchanged, including the null interval
  // inside the block: only blocks are adjusted, not the attributes in them.
  Value ok = V(R"({"name":"a","rule":[],"check":[{"path":"/"}]})");
  EXPECT_EQ(NormalizeObjectFromLegacySDK(ok, schemaBlock()), ok);
}

// The result has three states, and nullopt equals neither true nor false in these comparisons, so
// an undecided answer cannot pass for a definite one.
TEST(Equals, IsUnknownWhenUnknownsCouldDecide) {
  EXPECT_EQ(Equals(Value::Int(1), Value::Float(1.0)), true);
  EXPECT_EQ(Equals(Value::Null(Type::String()), Value::Null(Type::String())), true);
  EXPECT_EQ(Equals(Value::String("a"), Value::Null(Type::String())), false);
  EXPECT_EQ(Equals(Value::Unknown(Type::String()), Value::String("a")), std::nullopt);
  // The names agree, so the unknown id decides and the answer is open. In the next line the names
  // already differ, which makes the objects unequal whatever id turns out to be.
  EXPECT_EQ(Equals(V(R"({"name":"a","id":"${unknown}"})"), V(R"({"name":"a","id":"x"})")), std::nullopt);
  EXPECT_EQ(Equals(V(R"({"name":"a","id":"${unknown}"})"), V(R"({"name":"b","id":"x"})")), false);
}

// The problem messages above embed this notation, so a change in formatting here also breaks the
// expected texts of the plan and apply checks.
TEST(GoString, WritesValuesAsCtyDoes) {
  struct Case {
    Value v;
    std::string want;
  };
  // Integers switch to exponent form as they grow: 8080 is printed plainly, 1234567 as
  // 1.234567e+06. The 30-digit integer keeps its significant digits instead of being rounded to a
  // double, losing only the trailing zero to the exponent. Nulls, unknowns and empty sets name
  // their type, as no element is there to show it.
  std::vector<Case> const cases = {
      {Value::String("a\"b\n"), R"(cty.StringVal("a\"b\n"))"},
      {Value::Int(8080), "cty.NumberIntVal(8080)"},
      {Value::Int(1234567), "cty.NumberIntVal(1.234567e+06)"},
      {Value::Float(0.5), "cty.NumberFloatVal(0.5)"},
      {Value::Float(1.5e-7), "cty.NumberFloatVal(1.5e-07)"},
      {Value::Num(*Number::Parse("123456789012345678901234567890")),
       "cty.NumberIntVal(1.2345678901234567890123456789e+29)"},
      {Value::Bool(true), "cty.True"},
      {Value::Null(Type::List(Type::String())), "cty.NullVal(cty.List(cty.String))"},
      {Value::Unknown(Type::Number()), "cty.UnknownVal(cty.Number)"},
      {Value::Set(Type::Number(), {}), "cty.SetValEmpty(cty.Number)"},
      {Value::List(Type::String(), {Value::String("a"), Value::String("b")}),
       R"(cty.ListVal([]cty.Value{cty.StringVal("a"), cty.StringVal("b")}))"},
      {Value::Map(Type::Bool(), {{"k", Value::Bool(false)}}), R"(cty.MapVal(map[string]cty.Value{"k":cty.False}))"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.want);
    EXPECT_EQ(GoString(c.v), c.want);
  }
  // The overload for types, with a set nested in an object to show that element types are written
  // out recursively.
  EXPECT_EQ(GoString(Type::Object({{"a", Type::String()}, {"b", Type::Set(Type::Number())}})),
            R"(cty.Object(map[string]cty.Type{"a":cty.String, "b":cty.Set(cty.Number)}))");
}

}  // namespace
}  // namespace tarvenix::testing::host_core
