// PlanResourceChange on one schema that uses every flag, against what the
// legacy SDK plans.
#include <gtest/gtest.h>

#include "tests/pluginsdk/schema/example_provider.h"

namespace tarvenix::pluginsdk::schema::schematest {
namespace {

// The state the example resource has after create + read.
constexpr char kPrior[] = R"({"id":"t1","name":"a","arn":"arn:1","mode":"standard","size":10,"priority":-1,
  "description":"","enabled":false,"secret":"","user_data":"ABC","ports":[80],"tags":{"k":"v"},
  "rule":[{"protocol":"tcp","port":22,"note":""}],"check":[{"path":"/h","interval":30,"status":"ok"}],
  "zones":["z1"]})";
// The configuration that state came from.
constexpr char kConfig[] = R"({"name":"a","user_data":"abc","ports":[80],"tags":{"k":"v"},
  "rule":[{"protocol":"tcp","port":22}],"check":[{"path":"/h"}],"zones":["z1"]})";

// Merging works key by key in objects but replaces arrays whole. A patch of {"zones":["z1","z2"]}
// therefore gives the complete new list, and a null inside an array stays there instead of
// removing anything.
std::string patched(std::string const& base, std::string const& patch) {
  auto j = nlohmann::json::parse(base);
  if (!patch.empty()) j.merge_patch(nlohmann::json::parse(patch));  // null removes
  return j.dump();
}

// A case names only what differs from kPrior and kConfig. Attributes missing from want are not
// checked, but replace is compared even when empty, so a case that leaves it out demands that
// nothing is replaced. Designated initializers must follow the order of these fields.
struct PlanCase {
  std::string name;
  std::string priorPatch;   // merged over kPrior; "create" plans from a null prior
  std::string configPatch;  // merged over kConfig
  bool noChange = false;    // planned state is the prior state, byte for byte
  std::vector<std::pair<std::string, std::string>> want;  // attribute -> rendering
  std::string replace;      // requires_replace paths, sorted
  std::string privateHas;   // a text the planned private data contains
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in place of the
// struct's raw bytes.
void PrintTo(PlanCase const& c, std::ostream* os) { *os << c.name; }

// The parameterized suite is registered as Cases/Plan, so it can stand beside the plain TEST(Plan,
// ...) tests below, which do not use this fixture.
class Plan : public ::testing::TestWithParam<PlanCase> {};

// Builds prior and configuration from the case, plans once through HostDriver, then checks only
// what the case asks for, apart from the diagnostics and the replacement paths, which are compared
// each time.
TEST_P(Plan, AsTheLegacySDK) {
  auto const& c = GetParam();
  HostDriver host(std::make_shared<Store>());
  bool create = c.priorPatch == "create";
  // The create case must be picked out before patching, because the word "create" is not JSON and
  // parsing it would throw.
  Value prior = create ? Value::Null(host.type()) : host.J(patched(kPrior, c.priorPatch));
  Value config = host.J(patched(kConfig, c.configPatch));

  auto plan = host.PlanChange(prior, config);

  ASSERT_TRUE(plan.diagnostics.empty()) << DiagsText(plan.diagnostics);
  if (c.noChange) {
    EXPECT_EQ(plan.planned, prior) << Text(plan.planned);
    // Equal values can still differ in their encoding, so the request is repeated on the server
    // itself to get at the raw planned bytes and compare those with the encoded prior.
    auto again = host.server().PlanResourceChange({.typeName = "example_thing",
                                                   .priorState = DV(prior, host.type()),
                                                   .proposedNewState = DV(ProposedNew(host.block(), prior, config), host.type()),
                                                   .config = DV(config, host.type())});
    EXPECT_EQ(again.plannedState->msgpack, DV(prior, host.type()).msgpack);
  }
  // Comparing renderings lets a case write down unknown values and tell sets from lists, as in
  // set[80,443] against ["z1","z2"].
  for (auto const& [attr, text] : c.want) EXPECT_EQ(Text(plan.planned.GetAttr(attr)), text) << attr;
  EXPECT_EQ(plan.requiresReplace, c.replace);
  if (!c.privateHas.empty()) EXPECT_NE(plan.plannedPrivate.find(c.privateHas), std::string::npos) << plan.plannedPrivate;
}

// The cases work against each other's baseline. User data "xyz" is planned as "XYZ" with the
// configured text kept in the private data, while "aBc" comes to the stored "ABC" and so changes
// nothing. A stored size of 5 with none configured is planned as 10. Where a change forces
// replacement, id is listed beside the attribute that caused it, yet its planned value stays "t1"
// unless the prior is null. Each name becomes part of a test name, so it must be unique and hold
// only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, Plan,
    ::testing::Values(
        PlanCase{.name = "NewResource",
                 .priorPatch = "create",
                 .want = {{"id", "<unknown>"},
                          {"arn", "<unknown>"},
                          {"mode", "<unknown>"},
                          {"size", "10"},
                          {"priority", "-1"},
                          {"description", "null"},
                          {"user_data", "\"ABC\""},
                          {"check", R"([{"interval":30,"path":"/h","status":<unknown>}])"},
                          {"rule", R"(set[{"note":"","port":22,"protocol":"tcp"}])"}},
                 .replace = "id name zones",
                 .privateHas = R"("_new_extra_shim":{"user_data":"abc"})"},
        PlanCase{.name = "NoChange", .noChange = true},
        PlanCase{.name = "Change",
                 .configPatch = R"({"description":"new"})",
                 .want = {{"description", "\"new\""}, {"arn", "\"arn:1\""}, {"id", "\"t1\""}}},
        PlanCase{.name = "RemovedOptional",
                 .priorPatch = R"({"description":"old"})",
                 .want = {{"description", "null"}}},
        PlanCase{.name = "ReplaceKeepsComputed",
                 .configPatch = R"({"name":"b"})",
                 .want = {{"name", "\"b\""}, {"arn", "\"arn:1\""}, {"id", "\"t1\""}},
                 .replace = "id name"},
        PlanCase{.name = "ReplaceOnForceNewList",
                 .configPatch = R"({"zones":["z1","z2"]})",
                 .want = {{"zones", R"(["z1","z2"])"}},
                 .replace = "id zones"},
        PlanCase{.name = "UnknownForceNew",
                 .configPatch = R"({"name":"${unknown}"})",
                 .want = {{"name", "<unknown>"}},
                 .replace = "id name"},
        PlanCase{.name = "SuppressedDiff",
                 .priorPatch = R"({"user_data":""})",
                 .configPatch = R"({"user_data":"-"})",
                 .noChange = true},
        PlanCase{.name = "StateFunc",
                 .configPatch = R"({"user_data":"xyz"})",
                 .want = {{"user_data", "\"XYZ\""}},
                 .privateHas = R"({"_new_extra_shim":{"user_data":"xyz"}})"},
        PlanCase{.name = "StateFuncSameStoredForm", .configPatch = R"({"user_data":"aBc"})", .noChange = true},
        PlanCase{.name = "DefaultWhenUnset", .priorPatch = R"({"size":5})", .want = {{"size", "10"}}},
        PlanCase{.name = "ComputedSetInConfig", .configPatch = R"({"mode":"fast"})", .want = {{"mode", "\"fast\""}}},
        PlanCase{.name = "UnknownValue",
                 .configPatch = R"({"description":"${unknown}"})",
                 .want = {{"description", "<unknown>"}, {"arn", "\"arn:1\""}}},
        PlanCase{.name = "SetElementAdded", .configPatch = R"({"ports":[80,443]})", .want = {{"ports", "set[80,443]"}}},
        PlanCase{.name = "SetElementRemoved",
                 .priorPatch = R"({"ports":[80,443]})",
                 .want = {{"ports", "set[80]"}}},
        PlanCase{.name = "SetRemovedWhole", .configPatch = R"({"ports":null})", .want = {{"ports", "set[]"}}},
        PlanCase{.name = "UnknownSet", .configPatch = R"({"ports":"${unknown}"})", .want = {{"ports", "<unknown>"}}},
        PlanCase{.name = "SetBlockElementChanged",
                 .configPatch = R"({"rule":[{"protocol":"tcp","port":22,"note":"ssh"}]})",
                 .want = {{"rule", R"(set[{"note":"ssh","port":22,"protocol":"tcp"}])"}}},
        // An unset field of a kept element reads as removed (null), of a new
        // element as empty.
        PlanCase{.name = "SetBlockElementAdded",
                 .configPatch = R"({"rule":[{"protocol":"tcp","port":22},{"protocol":"udp","port":53}]})",
                 .want = {{"rule", R"(set[{"note":"","port":22,"protocol":"tcp"},{"note":"","port":53,"protocol":"udp"}])"}}},
        PlanCase{.name = "SetBlockElementUnknownField",
                 .configPatch = R"({"rule":[{"protocol":"tcp","port":"${unknown}"}]})",
                 .want = {{"rule", R"(set[{"note":"","port":<unknown>,"protocol":"tcp"}])"}}},
        PlanCase{.name = "ListBlockChanged",
                 .configPatch = R"({"check":[{"path":"/x"}]})",
                 .want = {{"check", R"([{"interval":30,"path":"/x","status":"ok"}])"}}},
        PlanCase{.name = "ListBlockRemoved", .configPatch = R"({"check":null})", .want = {{"check", "[]"}}},
        // Outside create, a nested computed value nobody set stays null in the plan.
        PlanCase{.name = "ListBlockAdded",
                 .priorPatch = R"({"check":[]})",
                 .want = {{"check", R"([{"interval":30,"path":"/h","status":null}])"}}},
        PlanCase{.name = "MapChanged",
                 .configPatch = R"({"tags":{"k":"v2","n":"1"}})",
                 .want = {{"tags", R"(map{"k":"v2","n":"1"})"}}}),
    [](auto const& info) { return info.param.name; });

// A null proposed state is what marks a destroy. The request goes straight to the server so that
// the prior private data can be supplied with it.
TEST(Plan, DestroyReturnsProposedAndPriorPrivate) {
  HostDriver host(std::make_shared<Store>());
  Value prior = host.J(kPrior);
  auto resp = host.server().PlanResourceChange({.typeName = "example_thing",
                                                .priorState = DV(prior, host.type()),
                                                .proposedNewState = DV(Value::Null(host.type()), host.type()),
                                                .config = DV(Value::Null(host.type()), host.type()),
                                                .priorPrivate = "{\"x\":1}"});
  // 0xc0 is msgpack's nil, so the whole planned state is a single byte standing for null.
  EXPECT_EQ(resp.plannedState->msgpack, std::string("\xc0", 1));
  EXPECT_EQ(resp.plannedPrivate, "{\"x\":1}");
  EXPECT_TRUE(resp.requiresReplace.empty());
}

// The null survives the patch because arrays are replaced whole. The index in the reported path
// counts from zero, so zones[1] is the second element, the null itself.
TEST(Plan, NullInsideListIsAnError) {
  HostDriver host(std::make_shared<Store>());
  auto plan = host.PlanChange(host.J(kPrior), host.J(patched(kConfig, R"({"zones":["z1",null]})")));
  EXPECT_EQ(DiagsText(plan.diagnostics),
            "ERROR: Null value found in list\nNull values are not allowed for this attribute value. @zones[1]");
}

TEST(Plan, SamePlanTwice) {
  HostDriver host(std::make_shared<Store>());
  // Two rules give the set an order that could vary between runs. Encoded bytes are compared
  // below, so a different element order would fail even if the sets were equal.
  Value config = host.J(patched(kConfig, R"({"rule":[{"protocol":"tcp","port":22},{"protocol":"udp","port":53}]})"));
  auto a = host.PlanChange(Value::Null(host.type()), config);
  auto b = host.PlanChange(Value::Null(host.type()), config);
  EXPECT_EQ(value::EncodeMsgpack(a.planned, host.type()), value::EncodeMsgpack(b.planned, host.type()));
  EXPECT_EQ(a.plannedPrivate, b.plannedPrivate);
  EXPECT_EQ(a.requiresReplace, b.requiresReplace);
}

// A set element whose configured member is unknown at plan time, and turns
// out equal to the stored element at apply: the first plan holds the unset
// members in the form the final plan keeps them (their zero values).
TEST(Plan, SetElementWithAnUnknownMemberAllowsTheStoredElement) {
  using VT = ValueType;
  // The members differ in what a plan may do when they are left out: iops and encrypted are only
  // optional, while type is also computed and can be planned as unknown.
  Resource disk{.schema = {{"name", {.type = VT::kString, .required = true}},
                           {"size", {.type = VT::kInt, .optional = true}},
                           {"iops", {.type = VT::kInt, .optional = true}},
                           {"encrypted", {.type = VT::kBool, .optional = true}},
                           {"type", {.type = VT::kString, .optional = true, .computed = true}}}};
  // The handlers do nothing because this test only plans; the state it plans from is written out
  // by hand.
  Resource r{.schema = {{"disk", {.type = VT::kSet, .optional = true, .elem = disk}}},
             .createFunc = [](ResourceData&, Meta const&) -> Status { return {}; },
             .readFunc = [](ResourceData&, Meta const&) -> Status { return {}; },
             .updateFunc = [](ResourceData&, Meta const&) -> Status { return {}; },
             .deleteFunc = [](ResourceData&, Meta const&) -> Status { return {}; }};
  GRPCProviderServer server(Provider{.resourcesMap = {{"example_disks", r}}});
  CoreBlock const block = CoreConfigSchema(r);
  Type const type = block.ImpliedType();
  // Sends one plan request and decodes the result. EXPECT is used because an ASSERT returns
  // without a value and would not compile in a lambda that returns one.
  auto plan = [&](Value const& prior, Value const& config) {
    auto resp = server.PlanResourceChange({.typeName = "example_disks",
                                           .priorState = DV(prior, type),
                                           .proposedNewState = DV(ProposedNew(block, prior, config), type),
                                           .config = DV(config, type)});
    EXPECT_TRUE(resp.diagnostics.empty()) << DiagsText(resp.diagnostics);
    return Decoded(resp.plannedState, type);
  };
  // The stored element has every member filled in, including the zero values and a type that the
  // configurations below never mention.
  Value const prior = FromJSON(
      R"({"id":"d1","disk":[{"name":"a","size":8,"iops":0,"encrypted":false,"type":"gp2"}]})", type);

  // The configuration sets just name and an unknown size. The other members must appear as 0,
  // false and unknown; nulls for iops and encrypted would not match the element that the final
  // plan keeps.
  Value const first = plan(prior, FromJSON(R"({"id":null,"disk":[{"name":"a","size":"${unknown}"}]})", type));
  EXPECT_EQ(Text(first.GetAttr("disk")),
            R"(set[{"encrypted":false,"iops":0,"name":"a","size":<unknown>,"type":<unknown>}])");

  // At apply the member is known and equal: nothing changes.
  Value const final = plan(prior, FromJSON(R"({"id":null,"disk":[{"name":"a","size":8}]})", type));
  // With size 8 the configured members match the stored element, so the members left out are taken
  // from it, "gp2" included, and the whole state equals the prior.
  EXPECT_EQ(final, prior) << Text(final);
  // Known and different: a new element, in the same form.
  Value const other = plan(prior, FromJSON(R"({"id":null,"disk":[{"name":"a","size":9}]})", type));
  // Size 9 matches no stored element, so there is no type to take over and it stays unknown, while
  // iops and encrypted still get their zero values.
  EXPECT_EQ(Text(other.GetAttr("disk")), R"(set[{"encrypted":false,"iops":0,"name":"a","size":9,"type":<unknown>}])");
}

// A member of a set element the configuration leaves out has one form in the
// create's state, the read's and every plan. An update of another attribute
// plans the elements as stored, so that the host shows no element removed and
// added; the update's state, the read after it and the next plan agree. A
// member the update sets to its zero value is stored as set.
TEST(Plan, UpdateOfAnotherAttributeKeepsSetElementsAsStored) {
  using VT = ValueType;
  // This set lies inside a list block, so the rule is also checked for a set that is not at the
  // top level.
  Resource inner{.schema = {{"host", {.type = VT::kString, .required = true}},
                            {"port", {.type = VT::kInt, .optional = true}}}};
  Resource outer{.schema = {{"inner", {.type = VT::kSet, .optional = true, .elem = inner}}}};
  // No member is required, so an element may be configured through any one of them, as {"idle":60}
  // or {"draining":5}.
  Resource limits{.schema = {{"idle", {.type = VT::kInt, .optional = true}},
                             {"draining", {.type = VT::kInt, .optional = true}},
                             {"enabled", {.type = VT::kBool, .optional = true}}}};
  // The service answers every member, zero where unset.
  auto echo = [](ResourceData& d, Meta const&) -> Status {
    // The same function serves create, read and update, so the ID is assigned only while it is
    // empty and later calls leave it alone.
    if (d.Id().empty()) d.SetId("b1");
    // Writing back what Get returns puts each whole block through the conversion to handler values
    // and back, which is where a member left out could change its form.
    for (auto const* k : {"limits", "outer"})
      if (auto st = d.Set(k, d.Get(k)); !st) return st;
    return {};
  };
  Resource r{.schema = {{"name", {.type = VT::kString, .optional = true}},
                        {"limits", {.type = VT::kSet, .optional = true, .elem = limits}},
                        {"outer", {.type = VT::kList, .optional = true, .elem = outer, .maxItems = 1}}},
             .createFunc = echo,
             .readFunc = echo,
             .updateFunc = echo,
             .deleteFunc = [](ResourceData&, Meta const&) -> Status { return {}; }};
  // Here the driver is given its own provider and resource type in place of the Store that the
  // other tests pass.
  HostDriver host(Provider{.resourcesMap = {{"example_balancer", r}}}, "example_balancer");
  // Applies the plan, which the state must then hold.
  auto apply = [&](Value const& prior, Value const& config) {
    // Plans, applies that same plan with its private data, and returns the new state so that calls
    // can be chained. Only the two blocks are compared with the plan, as text; a null prior makes
    // it a create.
    auto plan = host.PlanChange(prior, config);
    EXPECT_TRUE(plan.diagnostics.empty()) << DiagsText(plan.diagnostics);
    auto applied = host.ApplyPlanned(prior, plan.planned, config, plan.plannedPrivate);
    EXPECT_TRUE(applied.diagnostics.empty()) << DiagsText(applied.diagnostics);
    for (auto const* k : {"limits", "outer"})
      EXPECT_EQ(Text(applied.state.GetAttr(k)), Text(plan.planned.GetAttr(k))) << "not as planned: " << k;
    return applied.state;
  };
  std::vector<std::string> const cases = {
      R"({"limits":[{"idle":60}]})",
      R"({"limits":[{"idle":60},{"draining":5,"enabled":true}]})",
      R"({"outer":[{"inner":[{"host":"a"},{"host":"b","port":8}]}]})",
  };
  for (auto const& blocks : cases) {
    SCOPED_TRACE(blocks);
    // Adds the name to the case's blocks, so two configurations made here differ in nothing but
    // that attribute.
    auto config = [&](std::string const& name) { return host.J(patched(blocks, R"({"name":")" + name + R"("})")); };
    // Reading after the create gives the form a refreshed state would have, and that is what the
    // update is planned from.
    Value const created = host.Read(apply(Value::Null(host.type()), config("a")));

    // Going from name "a" to "b" must leave both blocks rendered exactly as created. A null turned
    // into a zero, or the reverse, would show as a changed element.
    Value const planned = host.PlanChange(created, config("b")).planned;
    EXPECT_EQ(Text(planned.GetAttr("name")), R"("b")");
    for (auto const* k : {"limits", "outer"}) EXPECT_EQ(Text(planned.GetAttr(k)), Text(created.GetAttr(k))) << k;

    Value const updated = apply(created, config("b"));
    // Once updated, the state has to be stable: reading it changes nothing, and planning the same
    // configuration again returns it whole.
    EXPECT_EQ(Text(host.Read(updated)), Text(updated));
    EXPECT_EQ(host.PlanChange(updated, config("b")).planned, updated);
  }

  // Elements added and the middle one removed: every other element is planned
  // exactly as stored.
  auto withLimits = [&](std::string const& elems) { return host.J(R"({"name":"a","limits":[)" + elems + "]}"); };
  // Elements are compared exactly, so one that differs only by a null in place of a zero does not
  // count as stored.
  auto contains = [](Value const& set, Value const& e) {
    for (auto const& x : set.Elements())
      if (x == e) return true;
    return false;
  };
  struct Step {
    std::string elems;
    size_t asStored;  // planned elements equal to a stored one
  };
  // Each step starts from the state the one before it left. The first adds to {60} and keeps 1
  // element; the second adds a third and keeps 2; the last drops the draining element and keeps
  // the other 2.
  std::vector<Step> const steps = {{R"({"idle":60},{"draining":5})", 1},
                                   {R"({"idle":60},{"draining":5},{"enabled":true})", 2},
                                   {R"({"idle":60},{"enabled":true})", 2}};
  Value state = host.Read(apply(Value::Null(host.type()), withLimits(R"({"idle":60})")));
  for (auto const& step : steps) {
    SCOPED_TRACE(step.elems);
    Value const planned = host.PlanChange(state, withLimits(step.elems)).planned;
    size_t asStored = 0;
    // Each bool adds 0 or 1, counting the planned elements already present in the state.
    for (auto const& e : planned.GetAttr("limits").Elements()) asStored += contains(state.GetAttr("limits"), e);
    EXPECT_EQ(asStored, step.asStored) << Text(planned.GetAttr("limits"));
    // State moves on only after the count, which has to compare the plan with the elements stored
    // before this step.
    state = host.Read(apply(state, withLimits(step.elems)));
  }

  // Another attribute changed together with a member set to its zero value.
  Value const updated = apply(host.Read(apply(Value::Null(host.type()), withLimits(R"({"idle":60})"))),
                              host.J(R"({"name":"b","limits":[{"idle":60,"draining":0,"enabled":false}]})"));
  // The earlier state came from a configuration without draining and enabled. Now that they are
  // set explicitly, 0 and false must be stored as such, even though they are zero values and name
  // changes in the same update.
  EXPECT_EQ(Text(updated.GetAttr("limits")), R"(set[{"draining":0,"enabled":false,"idle":60}])");
}

TEST(Plan, UnknownResourceType) {
  HostDriver host(std::make_shared<Store>());
  // Only the type name is filled in, since looking it up has to fail before any state matters. The
  // failure comes back as a diagnostic in the response.
  auto resp = host.server().PlanResourceChange({.typeName = "example_other"});
  EXPECT_EQ(DiagsText(resp.diagnostics), "ERROR: unknown resource type: example_other");
}

}  // namespace
}  // namespace tarvenix::pluginsdk::schema::schematest
