// The planner's per-key diff against the legacy SDK's own expectations for
// the same schema, state and configuration.
#include "pluginsdk/schema/diff.h"

#include <gtest/gtest.h>

namespace tarvenix::pluginsdk::schema {
namespace {

using VT = ValueType;
// The unknown marker as a datum. A case puts it anywhere in its configuration to stand for a value
// not known until apply.
Datum const U = std::string(kUnknownVariableValue);

// Walks a configuration value depth first and appends the dotted path of every unknown in it. For
// {"ports": [1, U, 5]} it adds ports.1; list elements are named by position, even when the schema
// makes the attribute a set. Known scalars add nothing.
void computedKeys(Datum const& d, std::string const& path, std::vector<std::string>& out) {
  // Tested before the containers, because a marker is a leaf: its own path is recorded and there
  // is nothing below it to visit.
  if (IsUnknownMarker(d)) {
    out.push_back(path);
    return;
  }
  // Keeps a top-level key free of a leading dot.
  std::string prefix = path.empty() ? "" : path + ".";
  if (d.IsList())
    for (size_t i = 0; i < d.AsList().size(); ++i) computedKeys(d.AsList()[i], prefix + std::to_string(i), out);
  if (d.IsMap())
    for (auto const& [k, v] : d.AsMap()) computedKeys(v, prefix + k, out);
}

// Turns a diff into one line, entries joined by "; " in key order, each as key:old->new with its
// marks. An absent diff gives "nil", while a diff that is present but has no entries gives an
// empty text, so the two cannot be mistaken for each other.
std::string render(std::optional<InstanceDiff> const& d) {
  if (!d) return "nil";
  std::string out;
  for (auto const& [k, a] : d->attributes) {
    if (!out.empty()) out += "; ";
    // Only the new value is translated to <unknown>. An entry can be computed with an empty new
    // value, as in ports.#:-> computed, or carry the marker, as in availability_zone:-><unknown>
    // computed; the expectations keep the two forms apart.
    out += k + ":" + a.oldValue + "->" + (a.newValue == kUnknownVariableValue ? "<unknown>" : a.newValue);
    if (a.newComputed) out += " computed";
    if (a.newRemoved) out += " removed";
    if (a.requiresNew) out += " new";
    // Shown for a state function, which plans its result but keeps the configured value beside it:
    // foo with a function that appends "!" gives :->foo! extra="foo".
    if (!a.newExtra.IsNil()) out += " extra=" + ToString(a.newExtra);
  }
  return out;
}

struct DiffCase {
  std::string name;
  SchemaMap schema;
  // Without a value the planner gets a null state, as for a new object. An empty Flatmap is
  // different: the state is there but holds no attributes.
  std::optional<Flatmap> state;
  // Top-level attributes by name; an attribute left out is simply not configured.
  Map config;
  // The diff as render writes it, with the keys in sorted order.
  std::string want;
};

// Uses the integer itself as the element's hash code, so a set key can be read off the value:
// element 5 is stored under ports.5. Strings that hold integers get the same codes, as the case
// with "2" and "5" shows.
SetFunc identity() {
  return [](Datum const& v) { return v.IntOr(); };
}

// Each case plans one schema against one state and configuration, with the last argument of
// SchemaMapDiff true; the two tests further down pass false. When a ForceNew attribute changes,
// computed attributes that are not configured are planned afresh, which is why address goes from
// foo to computed although nothing touched it.
TEST(SchemaMapDiff, AsTheLegacySDK) {
  // Element with a plain gateway, used to see how an unknown scalar inside a set element is
  // planned.
  Resource route{.schema = {{"index", {.type = VT::kInt, .required = true}},
                            {"gateway", {.type = VT::kString, .optional = true}}}};
  // Here the gateway is a set of its own, so an unknown in it shows up on the inner count, as
  // route.~1.gateway.#, and not on a value.
  Resource routeSet{.schema = {{"index", {.type = VT::kInt, .required = true}},
                               {"gateway", {.type = VT::kSet, .optional = true, .elem = VT::kInt, .set = identity()}}}};
  // Hashes only the index, so an unknown gateway cannot change the element's code. Index "1" gives
  // 1, and the expected key carries it as ~1 because the element has an unknown part.
  SetFunc byIndex = [](Datum const& v) { return v["index"].IntOr(); };
  // The containers differ in what they list. A growing list shows only the count and the new
  // elements: 1,2 to 1,2,5 gives ports.#:2->3; ports.2:->5. A growing set repeats its unchanged
  // members too, as ports.1:1->1. One unknown element in a list or set of scalars makes the count
  // computed and hides all elements. Maps count under % and lists and sets under #, and a dropped
  // map key is an entry marked removed. Expected "nil" means that nothing at all is planned.
  std::vector<DiffCase> cases = {
      {"ComputedButSetInConfig", {{"availability_zone", {.type = VT::kString, .optional = true, .computed = true}}},
       Flatmap{{"availability_zone", "foo"}}, {{"availability_zone", "bar"}}, "availability_zone:foo->bar"},
      {"Default", {{"availability_zone", {.type = VT::kString, .optional = true, .defaultValue = "foo"}}},
       std::nullopt, {}, "availability_zone:->foo"},
      {"DefaultFunc",
       {{"availability_zone",
         {.type = VT::kString, .optional = true, .defaultFunc = []() -> Result<Datum> { return Datum("foo"); }}}},
       std::nullopt, {}, "availability_zone:->foo"},
      {"DefaultFuncConfigured",
       {{"availability_zone",
         {.type = VT::kString, .optional = true, .defaultFunc = []() -> Result<Datum> { return Datum("foo"); }}}},
       std::nullopt, {{"availability_zone", "bar"}}, "availability_zone:->bar"},
      {"StateFunc",
       {{"availability_zone", {.type = VT::kString, .optional = true, .computed = true,
                               .stateFunc = [](Datum const& v) { return v.StringOr() + "!"; }}}},
       std::nullopt, {{"availability_zone", "foo"}}, "availability_zone:->foo! extra=\"foo\""},
      {"StateFuncNotCalledWithNil",
       {{"availability_zone", {.type = VT::kString, .optional = true, .computed = true,
                               .stateFunc = [](Datum const&) -> std::string { ADD_FAILURE(); return ""; }}}},
       std::nullopt, {}, "availability_zone:-> computed"},
      {"VariableComputed", {{"availability_zone", {.type = VT::kString, .optional = true}}}, std::nullopt,
       {{"availability_zone", U}}, "availability_zone:-><unknown> computed"},
      {"IntDecode", {{"port", {.type = VT::kInt, .optional = true, .computed = true, .forceNew = true}}}, std::nullopt,
       {{"port", 27}}, "port:->27 new"},
      {"BoolDecode", {{"port", {.type = VT::kBool, .optional = true, .computed = true, .forceNew = true}}},
       std::nullopt, {{"port", false}}, "port:->false new"},
      {"BoolDefaultInState", {{"delete", {.type = VT::kBool, .optional = true, .defaultValue = false}}},
       Flatmap{{"delete", "false"}}, {}, "nil"},
      {"ListDecode", {{"ports", {.type = VT::kList, .required = true, .elem = VT::kInt}}}, std::nullopt,
       {{"ports", List{1, 2, 5}}}, "ports.#:0->3; ports.0:->1; ports.1:->2; ports.2:->5"},
      {"ListUnknownElement", {{"ports", {.type = VT::kList, .required = true, .elem = VT::kInt}}}, std::nullopt,
       {{"ports", List{1, U, 5}}}, "ports.#:0-> computed"},
      {"ListSame", {{"ports", {.type = VT::kList, .required = true, .elem = VT::kInt}}},
       Flatmap{{"ports.#", "3"}, {"ports.0", "1"}, {"ports.1", "2"}, {"ports.2", "5"}}, {{"ports", List{1, 2, 5}}},
       "nil"},
      {"ListGrows", {{"ports", {.type = VT::kList, .required = true, .elem = VT::kInt}}},
       Flatmap{{"ports.#", "2"}, {"ports.0", "1"}, {"ports.1", "2"}}, {{"ports", List{1, 2, 5}}},
       "ports.#:2->3; ports.2:->5"},
      {"ListForceNew", {{"ports", {.type = VT::kList, .required = true, .forceNew = true, .elem = VT::kInt}}},
       std::nullopt, {{"ports", List{1, 2, 5}}},
       "ports.#:0->3 new; ports.0:->1 new; ports.1:->2 new; ports.2:->5 new"},
      {"ListOptionalComputed", {{"ports", {.type = VT::kList, .optional = true, .computed = true, .elem = VT::kInt}}},
       std::nullopt, {}, "ports.#:-> computed"},
      {"ListWithComputedSet",
       {{"config",
         {.type = VT::kList, .optional = true, .forceNew = true,
          .elem = Resource{.schema = {{"name", {.type = VT::kString, .required = true}},
                                      {"rules", {.type = VT::kSet, .computed = true, .elem = VT::kString,
                                                 .set = HashString}}}},
          .minItems = 1}}},
       std::nullopt, {{"config", List{Map{{"name", "hello"}}}}},
       "config.#:0->1 new; config.0.name:->hello; config.0.rules.#:-> computed"},
      {"Set", {{"ports", {.type = VT::kSet, .required = true, .elem = VT::kInt, .set = identity()}}}, std::nullopt,
       {{"ports", List{5, 2, 1}}}, "ports.#:0->3; ports.1:->1; ports.2:->2; ports.5:->5"},
      {"SetEmptyInState",
       {{"ports", {.type = VT::kSet, .required = true, .computed = true, .elem = VT::kInt, .set = identity()}}},
       Flatmap{{"ports.#", "0"}}, {}, "nil"},
      {"SetOptionalComputed",
       {{"ports", {.type = VT::kSet, .optional = true, .computed = true, .elem = VT::kInt, .set = identity()}}},
       std::nullopt, {}, "ports.#:-> computed"},
      {"SetOfStringsForInts", {{"ports", {.type = VT::kSet, .required = true, .elem = VT::kInt, .set = identity()}}},
       std::nullopt, {{"ports", List{"2", "5", 1}}}, "ports.#:0->3; ports.1:->1; ports.2:->2; ports.5:->5"},
      {"SetUnknownElement", {{"ports", {.type = VT::kSet, .required = true, .elem = VT::kInt, .set = identity()}}},
       std::nullopt, {{"ports", List{1, U, "5"}}}, "ports.#:-> computed"},
      {"SetGrows", {{"ports", {.type = VT::kSet, .required = true, .elem = VT::kInt, .set = identity()}}},
       Flatmap{{"ports.#", "2"}, {"ports.1", "1"}, {"ports.2", "2"}}, {{"ports", List{5, 2, 1}}},
       "ports.#:2->3; ports.1:1->1; ports.2:2->2; ports.5:->5"},
      {"SetRemoved", {{"ports", {.type = VT::kSet, .required = true, .elem = VT::kInt, .set = identity()}}},
       Flatmap{{"ports.#", "2"}, {"ports.1", "1"}, {"ports.2", "2"}}, {},
       "ports.#:2->0; ports.1:1->0 removed; ports.2:2->0 removed"},
      {"SetComputedKept",
       {{"ports", {.type = VT::kSet, .optional = true, .computed = true, .elem = VT::kInt, .set = identity()}}},
       Flatmap{{"availability_zone", "bar"}, {"ports.#", "1"}, {"ports.80", "80"}}, {}, "nil"},
      {"ListOfStructure",
       {{"ingress", {.type = VT::kList, .required = true,
                     .elem = Resource{.schema = {{"from", {.type = VT::kInt, .required = true}}}}}}},
       std::nullopt, {{"ingress", List{Map{{"from", 8080}}}}}, "ingress.#:0->1; ingress.0.from:->8080"},
      {"Map", {{"config_vars", {.type = VT::kMap}}}, std::nullopt, {{"config_vars", List{Map{{"bar", "baz"}}}}},
       "config_vars.%:0->1; config_vars.bar:->baz"},
      {"MapKeyReplaced", {{"config_vars", {.type = VT::kMap}}}, Flatmap{{"config_vars.foo", "bar"}},
       {{"config_vars", List{Map{{"bar", "baz"}}}}}, "config_vars.bar:->baz; config_vars.foo:bar-> removed"},
      {"MapOptionalComputed", {{"vars", {.type = VT::kMap, .optional = true, .computed = true}}},
       Flatmap{{"vars.foo", "bar"}}, {{"vars", List{Map{{"bar", "baz"}}}}}, "vars.bar:->baz; vars.foo:bar-> removed"},
      {"MapComputedKept", {{"vars", {.type = VT::kMap, .computed = true}}}, Flatmap{{"vars.foo", "bar"}}, {}, "nil"},
      {"ListOfMaps", {{"config_vars", {.type = VT::kList, .elem = VT::kMap}}},
       Flatmap{{"config_vars.#", "1"}, {"config_vars.0.foo", "bar"}}, {{"config_vars", List{Map{{"bar", "baz"}}}}},
       "config_vars.0.bar:->baz; config_vars.0.foo:bar-> removed"},
      {"ListOfMapsRemoved", {{"config_vars", {.type = VT::kList, .elem = VT::kMap}}},
       Flatmap{{"config_vars.#", "1"}, {"config_vars.0.foo", "bar"}, {"config_vars.0.bar", "baz"}}, {},
       "config_vars.#:1->0; config_vars.0.%:2->0; config_vars.0.bar:baz-> removed; config_vars.0.foo:bar-> removed"},
      {"ForceNewRecomputes",
       {{"availability_zone", {.type = VT::kString, .optional = true, .forceNew = true}},
        {"address", {.type = VT::kString, .optional = true, .computed = true}}},
       Flatmap{{"availability_zone", "bar"}, {"address", "foo"}}, {{"availability_zone", "foo"}},
       "address:foo-> computed; availability_zone:bar->foo new"},
      {"ForceNewRecomputesSet",
       {{"availability_zone", {.type = VT::kString, .optional = true, .forceNew = true}},
        {"ports", {.type = VT::kSet, .optional = true, .computed = true, .elem = VT::kInt, .set = identity()}}},
       Flatmap{{"availability_zone", "bar"}, {"ports.#", "1"}, {"ports.80", "80"}}, {{"availability_zone", "foo"}},
       "availability_zone:bar->foo new; ports.#:1-> computed"},
      {"SetOfOneUnknown",
       {{"instances", {.type = VT::kSet, .optional = true, .computed = true, .elem = VT::kString,
                       .set = [](Datum const& v) { return static_cast<int64_t>(v.StringOr().size()); }}}},
       Flatmap{{"instances.#", "0"}}, {{"instances", List{U}}}, "instances.#:-> computed"},
      {"SetElementWithUnknownField",
       {{"route", {.type = VT::kSet, .optional = true, .elem = route, .set = byIndex}}}, std::nullopt,
       {{"route", List{Map{{"index", "1"}, {"gateway", U}}}}},
       "route.#:0->1; route.~1.gateway:-><unknown> computed; route.~1.index:->1"},
      {"SetElementWithUnknownSet",
       {{"route", {.type = VT::kSet, .optional = true, .elem = routeSet, .set = byIndex}}}, std::nullopt,
       {{"route", List{Map{{"index", "1"}, {"gateway", List{U}}}}}},
       "route.#:0->1; route.~1.gateway.#:-> computed; route.~1.index:->1"},
      {"ComputedMap", {{"vars", {.type = VT::kMap, .computed = true}}}, std::nullopt, {}, "vars.%:-> computed"},
      {"ComputedMapUnknownValue", {{"vars", {.type = VT::kMap, .computed = true}}}, Flatmap{{"vars.%", "0"}},
       {{"vars", Map{{"bar", U}}}}, "vars.%:-> computed"},
      {"Empty", {}, Flatmap{}, {}, "nil"},
      {"Float", {{"some_threshold", {.type = VT::kFloat}}}, Flatmap{{"some_threshold", "567.8"}},
       {{"some_threshold", 12.34}}, "some_threshold:567.8->12.34"},
      {"ZeroValueInState", {{"port", {.type = VT::kBool, .optional = true, .forceNew = true}}},
       Flatmap{{"port", "false"}}, {}, "nil"},
      {"EmptySetInState", {{"route", {.type = VT::kSet, .optional = true, .elem = routeSet, .set = byIndex}}},
       Flatmap{{"route.#", "0"}}, {}, "nil"},
      {"ComputedForceNewKept", {{"active", {.type = VT::kBool, .computed = true, .forceNew = true}}},
       Flatmap{{"active", "true"}}, {}, "nil"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    ResourceConfig cfg;
    cfg.config = c.config;
    // The unknown paths are a separate field of the configuration, so they have to be filled in by
    // hand before the diff is taken.
    computedKeys(cfg.config, "", cfg.computedKeys);
    // Declared outside the condition so that the pointer handed to the planner stays valid during
    // the call.
    InstanceState s;
    if (c.state) s.attributes = *c.state;
    // The null pointer is chosen by whether the case has a state, not by whether that state has
    // attributes; the case Empty depends on this.
    auto d = SchemaMapDiff(c.schema, c.state ? &s : nullptr, cfg, true);
    // The result has two layers: the outer one tells success from an error, the inner optional
    // tells a diff from no diff. Only the outer one is checked here, and render handles the inner
    // one.
    ASSERT_TRUE(d.has_value()) << d.error().message();
    EXPECT_EQ(render(*d), c.want);
  }
}

// A member left out of the hash (Optional+Computed) keeps the element's code:
// filled in by the service it plans nothing, changed in the configuration it
// plans an in-place change of that element.
TEST(SchemaMapDiff, OptionalComputedMembersOfSetElements) {
  // The type member is the one under test, as the only Optional and Computed one; name and size
  // both count towards the code.
  Resource elem{.schema = {{"name", {.type = VT::kString, .required = true}},
                           {"size", {.type = VT::kInt, .optional = true}},
                           {"type", {.type = VT::kString, .optional = true, .computed = true}}}};
  // No hash function is given for the set, so the keys built below match only while the planner
  // falls back to the same hash as HashResource.
  SchemaMap m{{"disk", {.type = VT::kSet, .optional = true, .elem = elem}}};
  // Computed without a type, yet the stored elements that have type gp2 are filed under the same
  // codes, because the hash leaves that member out.
  std::string const code = std::to_string(HashResource(elem)(Map{{"name", "a"}, {"size", 8}}));
  std::string const other = std::to_string(HashResource(elem)(Map{{"name", "b"}, {"size", 8}}));
  // The state in flat form: the count under disk.#, then one key for each member of each element,
  // with the hash code as the element's name.
  Flatmap const stored = {{"disk.#", "2"},
                          {"disk." + code + ".name", "a"},
                          {"disk." + code + ".size", "8"},
                          {"disk." + code + ".type", "gp2"},
                          {"disk." + other + ".name", "b"},
                          {"disk." + other + ".size", "8"},
                          {"disk." + other + ".type", "gp2"}};
  // The second element, the same in every case and never given a type. It shows what a change to
  // the first element does to its neighbour.
  Map const b{{"name", "b"}, {"size", 8}};
  struct Case {
    std::string name;
    // The whole configured set; the order of the elements does not matter to the keys, which come
    // from their codes.
    List disks;
    std::string want;
  };
  // The changed case must stay last, because the expectation is corrected through cases.back()
  // below. The codes are only known at run time, so the expected text is put together from them.
  std::vector<Case> cases = {
      {"FilledInByTheService", {Map{{"name", "a"}, {"size", 8}}, b}, "nil"},
      {"ConfiguredAsStored", {Map{{"name", "a"}, {"size", 8}, {"type", "gp2"}}, b}, "nil"},
      {"ChangedInTheConfiguration",
       {Map{{"name", "a"}, {"size", 8}, {"type", "gp3"}}, b},
       // Every element's configured members, as any set change plans them;
       // the other element keeps its stored type.
       "disk." + code + ".name:a->a; disk." + code + ".size:8->8; disk." + code + ".type:gp2->gp3; disk." + other +
           ".name:b->b; disk." + other + ".size:8->8"},
  };
  // The diff lists keys in text order, and which of the two codes sorts first depends on the hash.
  // The comparison is on strings for the same reason: as keys, "10" comes before "9".
  if (other < code)
    cases.back().want = "disk." + other + ".name:b->b; disk." + other + ".size:8->8; disk." + code +
                        ".name:a->a; disk." + code + ".size:8->8; disk." + code + ".type:gp2->gp3";
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    InstanceState s;
    // Copied afresh for each case, so no case sees a state that another has used.
    s.attributes = stored;
    ResourceConfig cfg;
    // The configurations here hold no unknowns, so the list of computed keys stays empty.
    cfg.config = Map{{"disk", c.disks}};
    auto d = SchemaMapDiff(m, &s, cfg, false);
    ASSERT_TRUE(d.has_value()) << d.error().message();
    // Neither the count nor the other element's type may appear: there are two elements before and
    // after, and b's type is not configured.
    EXPECT_EQ(render(*d), c.want);
  }
}

// A suppressed change to a member that counts towards the hash still moves the element to another
// code, so its entries have to appear under both the old and the new key.
TEST(SchemaMapDiff, SuppressedEntriesInsideSetsStayAsNoOps) {
  // The suppress function answers true for every change of size, whatever the values are.
  Resource elem{.schema = {{"name", {.type = VT::kString, .required = true}},
                           {"size", {.type = VT::kInt, .optional = true,
                                     .diffSuppressFunc = [](std::string const&, std::string const&, std::string const&,
                                                            ResourceData const&) { return true; }}}}};
  SchemaMap m{{"disk", {.type = VT::kSet, .optional = true, .elem = elem}}};
  // Size is part of the hash, so 1 and 2 give the two codes that the expected keys are built from.
  std::string oldCode = std::to_string(HashResource(elem)(Map{{"name", "a"}, {"size", 1}}));
  std::string newCode = std::to_string(HashResource(elem)(Map{{"name", "a"}, {"size", 2}}));
  InstanceState s;
  // One element before and one after, so no entry for disk.# is expected.
  s.attributes = {{"disk.#", "1"}, {"disk." + oldCode + ".name", "a"}, {"disk." + oldCode + ".size", "1"}};
  ResourceConfig cfg;
  cfg.config = Map{{"disk", List{Map{{"name", "a"}, {"size", 2}}}}};
  auto d = SchemaMapDiff(m, &s, cfg, false);
  ASSERT_TRUE(d.has_value());
  // The element changed code; its suppressed field stays as a no-op.
  std::string want = "disk." + oldCode + ".name:a-> removed; disk." + oldCode + ".size:1->1; disk." + newCode +
                     ".name:->a; disk." + newCode + ".size:->";
  // Same correction as in the test above: the entries come in key order, and either code may sort
  // first.
  if (newCode < oldCode)
    want = "disk." + newCode + ".name:->a; disk." + newCode + ".size:->; disk." + oldCode + ".name:a-> removed; disk." +
           oldCode + ".size:1->1";
  EXPECT_EQ(render(*d), want);
}

}  // namespace
}  // namespace tarvenix::pluginsdk::schema
