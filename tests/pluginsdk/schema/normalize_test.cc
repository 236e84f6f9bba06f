// The null/empty normalisation of planned and new states, against the legacy
// SDK's own expectations.
#include <gtest/gtest.h>

#include "pluginsdk/schema/shims.h"
#include "tests/pluginsdk/schema/test_values.h"

namespace tarvenix::pluginsdk::schema::schematest {
namespace {

// The outcome depends on three things: the value to normalise, the value it is compared with, and
// whether this is an apply or a plan. Several cases repeat the same pair of values with the flag
// turned, or change one member only, to show which of the three decides.
TEST(NormalizeNullValues, AsTheLegacySDK) {
  Type setOfObj = Type::Object({{"set", Type::Set(Type::Object({{"foo", Type::String()}}))}});
  Type setOfStr = Type::Object({{"set", Type::Set(Type::String())}});
  Type mapT = Type::Object({{"map", Type::Map(Type::String())}});
  Type strT = Type::Object({{"string", Type::String()}});
  Type acc = Type::Object({{"public_ptr_domain_name", Type::String()}, {"nat_ip", Type::String()}});
  // Puts a list inside the objects of another list, so that null and empty have to be told apart
  // below the top level, next to members that must not change.
  Type nic = Type::Object({{"network_interface", Type::List(Type::Object({{"network_ip", Type::String()},
                                                                           {"access_config", Type::List(acc)},
                                                                           {"address", Type::String()},
                                                                           {"name", Type::String()}}))}});
  Type top = Type::Object(
      {{"top", Type::List(Type::Object({{"list", Type::List(Type::Object({{"values", Type::List(Type::String())}}))}}))}});
  Type setOfList = Type::Object({{"set", Type::Set(Type::Object({{"list", Type::List(Type::String())}}))}});
  struct Case {
    // In the JSON, "${unknown}" stands for an unknown value. The dst field is the value being
    // normalised, src the one whose null or empty form may be taken over.
    std::string name;
    Type type;
    std::string src, dst, want;
    bool apply;
  };
  // A set in src replaces a null one on apply but not in a plan. An empty string replaces null in
  // both, while "x" does not. On apply a src that is unknown, or holds an unknown inside a set, is
  // not taken over. Keys missing from a dst map are not added back. In a plan an unknown map value
  // gives way to the known one in src, yet an unknown attribute such as network_ip stays unknown.
  std::vector<Case> cases = {
      {"KnownSetOverNull", setOfObj, R"({"set":[{"foo":null}]})", R"({"set":null})", R"({"set":[{"foo":null}]})", true},
      {"EmptySetKept", setOfStr, R"({"set":[]})", R"({"set":[]})", R"({"set":[]})", false},
      {"PlanKeepsNullSet", setOfObj, R"({"set":[{"foo":null}]})", R"({"set":null})", R"({"set":null})", false},
      {"EmptyMapOverNull", mapT, R"({"map":{}})", R"({"map":null})", R"({"map":{}})", true},
      {"EmptyStringOverNull", strT, R"({"string":""})", R"({"string":null})", R"({"string":""})", true},
      {"EmptyStringOverNullInPlan", strT, R"({"string":""})", R"({"string":null})", R"({"string":""})", false},
      {"OtherStringKeepsNull", strT, R"({"string":"x"})", R"({"string":null})", R"({"string":null})", true},
      {"UnknownMapKeepsNull", mapT, R"({"map":"${unknown}"})", R"({"map":null})", R"({"map":null})", true},
      {"UnknownInSetKeepsNull", setOfObj, R"({"set":[{"foo":"${unknown}"}]})", R"({"set":null})", R"({"set":null})",
       true},
      {"PlanDoesNotReAddMapKeys", mapT, R"({"map":{"a":"a","b":""}})", R"({"map":{"a":"a"}})", R"({"map":{"a":"a"}})",
       false},
      {"ApplyDropsExtraMapKeys", mapT, R"({"map":{"a":"a","b":"b"}})", R"({"map":{"a":"a"}})", R"({"map":{"a":"a"}})",
       true},
      {"NestedNullToEmptyList", nic,
       R"({"network_interface":[{"network_ip":"${unknown}","access_config":null,"address":null,"name":"nic0"}]})",
       R"({"network_interface":[{"network_ip":"10.128.0.64","access_config":[],"address":"address","name":"nic0"}]})",
       R"({"network_interface":[{"network_ip":"10.128.0.64","access_config":null,"address":"address","name":"nic0"}]})",
       true},
      {"NestedEmptyToNullList", nic,
       R"({"network_interface":[{"network_ip":"${unknown}","access_config":[],"address":null,"name":"nic0"}]})",
       R"({"network_interface":[{"network_ip":"10.128.0.64","access_config":null,"address":"address","name":"nic0"}]})",
       R"({"network_interface":[{"network_ip":"10.128.0.64","access_config":[],"address":"address","name":"nic0"}]})",
       true},
      {"PlanKeepsNewUnknown", nic,
       R"({"network_interface":[{"network_ip":"10.128.0.64","access_config":[],"address":null,"name":"nic0"}]})",
       R"({"network_interface":[{"network_ip":"${unknown}","access_config":null,"address":"address","name":"nic0"}]})",
       R"({"network_interface":[{"network_ip":"${unknown}","access_config":[],"address":"address","name":"nic0"}]})",
       false},
      {"FixUnknownsAddedToMap", mapT, R"({"map":{"a":"a","b":""}})", R"({"map":{"a":"a","b":"${unknown}"}})",
       R"({"map":{"a":"a","b":""}})", false},
      {"FixUnknownsLostFromList", top, R"({"top":[{"list":[{"values":["${unknown}"]}]}]})",
       R"({"top":[{"list":[{"values":null}]}]})", R"({"top":[{"list":[{"values":["${unknown}"]}]}]})", false},
      {"PlanKeepsEmptySet", setOfList, R"({"set":null})", R"({"set":[]})", R"({"set":[]})", false},
      {"ApplyPrefersNullSet", setOfList, R"({"set":null})", R"({"set":[]})", R"({"set":null})", true},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    // The value to normalise is the first argument and src the second, the reverse of their order
    // in Case.
    Value got = NormalizeNullValues(FromJSON(c.dst, c.type), FromJSON(c.src, c.type), c.apply);
    // Compares the printed forms, in which null and an empty collection look different, so a
    // mix-up of the two fails here and can be read in the message.
    EXPECT_EQ(Text(got), Text(FromJSON(c.want, c.type)));
  }
}

// A read keeps the prior state's null (or empty) form of a collection that
// the remote side answers empty (or not at all), through nested blocks.
TEST(KeepPriorEmptyCollections, OnlyBetweenNullAndEmpty) {
  // The members called block and set are declared as attributes of object type, not as block
  // types, so nested values have to be reached through the type alone. The computed list differs
  // from the first one only in its computed flag.
  CoreBlock block;
  block.attributes = {
      {"list", {.type = Type::List(Type::String()), .optional = true}},
      {"map", {.type = Type::Map(Type::String()), .optional = true}},
      {"block", {.type = Type::List(Type::Object({{"ids", Type::List(Type::String())}})), .optional = true}},
      {"set",
       {.type = Type::Set(Type::Object({{"x", Type::String()}, {"ids", Type::List(Type::String())}})), .optional = true}},
      {"computed", {.type = Type::List(Type::String()), .optional = true, .computed = true}},
      {"count", {.type = Type::Number(), .optional = true}},
  };
  // Derives the object type from the block, so that the JSON values decode to the shape the block
  // describes.
  Type t = block.ImpliedType();
  struct Case {
    std::string name, prior, read, want;
  };
  // The prior form wins only where one side is null and the other empty. A prior map {"a":"b"}
  // read as {} is a real change and stays empty. Set elements have no position to go by: the one
  // with x "a" gets its null ids back, while x "c" has no counterpart in the prior set and keeps
  // its empty list. Numbers are left alone, so a 0 read over null stays 0.
  std::vector<Case> const cases = {
      {"NullKeptOverEmpty", R"({"list":null,"map":null})", R"({"list":[],"map":{}})", R"({"list":null,"map":null})"},
      {"EmptyKeptOverNull", R"({"list":[],"map":{}})", R"({"list":null,"map":null})", R"({"list":[],"map":{}})"},
      {"ChangesStay", R"({"list":null,"map":{"a":"b"}})", R"({"list":["x"],"map":{}})", R"({"list":["x"],"map":{}})"},
      {"InListBlocks", R"({"block":[{"ids":null}]})", R"({"block":[{"ids":[]}]})", R"({"block":[{"ids":null}]})"},
      {"InSetElements", R"({"set":[{"x":"a","ids":null},{"x":"b","ids":["1"]}]})",
       R"({"set":[{"x":"a","ids":[]},{"x":"b","ids":["1"]}]})", R"({"set":[{"x":"a","ids":null},{"x":"b","ids":["1"]}]})"},
      {"OtherSetElementsStay", R"({"set":[{"x":"a","ids":null}]})", R"({"set":[{"x":"c","ids":[]}]})",
       R"({"set":[{"x":"c","ids":[]}]})"},
      // What the service computes is taken as it answers.
      {"ComputedTakesTheRead", R"({"computed":null})", R"({"computed":[]})", R"({"computed":[]})"},
      {"ZeroOverNullStays", R"({"count":null})", R"({"count":0})", R"({"count":0})"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    // The read value comes first and the prior second, although Case lists prior before read.
    Value got = KeepPriorEmptyCollections(FromJSON(c.read, t), FromJSON(c.prior, t), block);
    EXPECT_EQ(Text(got), Text(FromJSON(c.want, t)));
  }
}

// Members left out of set elements take their zero value at any depth inside
// a set of blocks, so that the stored and the planned forms of an element
// agree; computed members, unknowns, values set and everything outside sets
// of blocks stay as they are.
TEST(SetBlockZeroForm, MembersLeftOutOfSetElements) {
  // Sits as a list block inside the rule, to show that zero values also reach members further down
  // in a set element.
  CoreBlock hint;
  hint.attributes = {{"weight", {.type = Type::Number(), .optional = true}}};
  CoreBlock rule;
  // One optional member of each kind, plus one that is both optional and computed. That last one
  // must keep its null, since zero would claim a value the service has yet to give.
  rule.attributes = {{"name", {.type = Type::String(), .required = true}},
                     {"port", {.type = Type::Number(), .optional = true}},
                     {"on", {.type = Type::Bool(), .optional = true}},
                     {"ids", {.type = Type::List(Type::String()), .optional = true}},
                     {"labels", {.type = Type::Map(Type::String()), .optional = true}},
                     {"filled", {.type = Type::Number(), .optional = true, .computed = true}}};
  rule.blockTypes = {{"hint", {.block = hint, .nesting = Nesting::kList}}};
  CoreBlock outer;
  // Outer is a list block, so its note lies outside any set and must stay null, while the rules
  // inside it are set elements and are filled in.
  outer.attributes = {{"note", {.type = Type::String(), .optional = true}}};
  outer.blockTypes = {{"rule", {.block = rule, .nesting = Nesting::kSet}}};
  CoreBlock block;
  block.attributes = {{"count", {.type = Type::Number(), .optional = true}}};
  // The same rule is used at the top and inside outer, so both places have to give the same zero
  // form.
  block.blockTypes = {{"rule", {.block = rule, .nesting = Nesting::kSet}},
                      {"outer", {.block = outer, .nesting = Nesting::kList}}};
  Type t = block.ImpliedType();
  struct Case {
    std::string name, in, want;
  };
  // In the first case port becomes 0, on false, ids [] and labels {}, while filled stays null and
  // the weight inside hint becomes 0. A hint left out altogether becomes an empty list. Unknown
  // members stay unknown, since a zero there would hide a value that is still to come.
  std::vector<Case> const cases = {
      {"EveryKindOfMember", R"({"rule":[{"name":"a","hint":[{"weight":null}]}]})",
       R"({"rule":[{"name":"a","port":0,"on":false,"ids":[],"labels":{},"filled":null,"hint":[{"weight":0}]}]})"},
      {"ValuesSetStay", R"({"rule":[{"name":"a","port":8,"on":true,"ids":["x"],"filled":3}]})",
       R"({"rule":[{"name":"a","port":8,"on":true,"ids":["x"],"labels":{},"filled":3,"hint":[]}]})"},
      {"UnknownsStay", R"({"rule":[{"name":"a","port":"${unknown}","filled":"${unknown}"}]})",
       R"({"rule":[{"name":"a","port":"${unknown}","on":false,"ids":[],"labels":{},"filled":"${unknown}","hint":[]}]})"},
      {"SetInsideAList", R"({"outer":[{"note":null,"rule":[{"name":"b"}]}],"count":null})",
       R"({"outer":[{"note":null,"rule":[{"name":"b","port":0,"on":false,"ids":[],"labels":{},"hint":[]}]}],"count":null})"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    Value got = SetBlockZeroForm(NormalizeObjectFromLegacySDK(FromJSON(c.in, t), block), block);
    // The expected value passes through the same legacy normalisation as the input, so the only
    // difference left to test is what SetBlockZeroForm does.
    EXPECT_EQ(Text(got), Text(NormalizeObjectFromLegacySDK(FromJSON(c.want, t), block)));
  }
}

TEST(ValuesSDKEquivalent, ZeroAndNullAlike) {
  Type t = Type::Object({{"s", Type::String()}, {"n", Type::Number()}, {"l", Type::List(Type::String())},
                         {"set", Type::Set(Type::Number())}});
  struct Case {
    std::string a, b;
    bool want;
  };
  // Null equals the zero value for a string, a number and a list alike. A value such as "x" does
  // not equal the empty one, the order of set elements does not count, and an unknown is not
  // equivalent to a known value.
  std::vector<Case> cases = {
      {R"({"s":null,"n":null,"l":null})", R"({"s":"","n":0,"l":[]})", true},
      {R"({"s":"x"})", R"({"s":""})", false},
      {R"({"n":1.5})", R"({"n":1.5})", true},
      {R"({"set":[1,2]})", R"({"set":[2,1]})", true},
      {R"({"set":[1,2]})", R"({"set":[1,3]})", false},
      {R"({"s":"${unknown}"})", R"({"s":"x"})", false},
  };
  for (auto const& c : cases) {
    // Case has no name here, so the trace shows the two JSON texts.
    SCOPED_TRACE(c.a + " ~ " + c.b);
    EXPECT_EQ(ValuesSDKEquivalent(FromJSON(c.a, t), FromJSON(c.b, t)), c.want);
  }
}

}  // namespace
}  // namespace tarvenix::pluginsdk::schema::schematest

namespace tarvenix::pluginsdk::schema::schematest {
namespace {

// Flat keys join attribute names, list indexes, set codes and map keys with dots, and "#" is the
// key of a collection's size. The type is needed to tell these parts apart.
TEST(RequiresReplace, FlatKeysBecomeAttributePaths) {
  Type t = Type::Object({{"check", Type::List(Type::Object({{"path", Type::String()}}))},
                         {"ports", Type::Set(Type::Number())},
                         {"tags", Type::Map(Type::String())},
                         {"zones", Type::List(Type::String())},
                         {"id", Type::String()}});
  struct Case {
    std::vector<std::string> keys;
    std::string want;
  };
  // A list of objects keeps its index, so check.0.path becomes check[0].path and check.# the list
  // itself. In a list of strings the index is dropped: zones.0 and zones.# both become zones and
  // are reported once. The paths come out as "id zones" although id was the last key given.
  std::vector<Case> cases = {
      {{"check.0.path"}, "check[0].path"},
      {{"check.#", "check.0.path"}, "check check[0].path"},
      {{"ports.1889509032", "ports.#"}, "ports"},  // inside a set: the set itself, once
      {{"tags.k"}, "tags"},                        // map keys are trimmed off
      {{"zones.0", "zones.#", "id"}, "id zones"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.want);
    auto paths = RequiresReplace(c.keys, t);
    // Has to stop the test on failure, because the result is dereferenced right after.
    ASSERT_TRUE(paths.has_value()) << paths.error().message();
    EXPECT_EQ(PathsText(*paths), c.want);
  }
  // A key whose first part is no attribute of the type makes the call fail; it is not skipped.
  EXPECT_FALSE(RequiresReplace({"nope"}, t).has_value());
}

}  // namespace
}  // namespace tarvenix::pluginsdk::schema::schematest
