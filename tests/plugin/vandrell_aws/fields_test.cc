// The core fields of `tarvenix_vandrell_aws`: what a create and an update
// write (nothing, a value or null), what a read writes back, the balancer
// list that three attributes feed whichever of their callbacks runs first,
// target-group names from ARNs, signals and revert to spot.
#include "plugin/vandrell_aws/fields.h"

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "apiclient/util/jsonutil/unmarshal.h"
#include "plugin/commons/common_vandrell_aws.h"
#include "pluginsdk/schema/testing.h"
#include "tests/plugin/vandrell_aws_fields.h"
#include "tests/plugin/test_support.h"

namespace tarvenix::plugin::vandrell_aws {
namespace {

using json = nlohmann::json;
using ::testing::StartsWith;

// Runs the group's field callbacks on JSON configurations and states and compares the records and
// states they produce. Most tests go through the adapter helpers of the fixture base; the balancer
// tests also run three callbacks directly in every order, because those write into one shared
// list. Expected records are built by laying members over the empty parts, so a case spells out
// only what differs. The tests at the end call the expansion, extraction and hash functions by
// themselves.
constexpr char kELB[] = "elastic_load_balancers";
constexpr char kTG[] = "target_group_arns";
constexpr char kTS[] = "lumexa_target_sets";
// Its name part is web, the text between targetgroup/ and the last slash, which kTargetGroupEntry
// below repeats as the expected name.
constexpr char kArn[] = "arn:aws:elasticloadbalancing:us-east-1:123456789012:targetgroup/web/abc123";

// The parts every record of the adapter holds, empty unless a callback wrote.
json const kEmptyParts = testing::UpdatedGroup("", json::object());

// The empty parts with the members given laid over them (nulls kept).
json record(json const& members) { return testing::LayOver(kEmptyParts, members); }

// Puts the list at its place in the record. A null argument stays null there, which is how the
// removal of the last balancer is expected to go out.
json balancers(json const& list) {
  return {{"compute", {{"launchSpecification", {{"loadBalancersConfig", {{"loadBalancers", list}}}}}}}};
}

// The entries expected for the three kinds. The balancer tests configure exactly these values and
// vary only their order and presence.
json const kClassicEntry = {{"type", "CLASSIC"}, {"name", "web-elb"}};
json const kTargetGroupEntry = {{"type", "TARGET_GROUP"}, {"arn", kArn}, {"name", "web"}};
json const kTargetSetEntry = {{"type", "LUMEXA_TARGET_SET"}, {"targetSetId", "ts-1"}, {"balancerId", "lb-1"}};

// Adds to the shared fixture a way to choose the callback order, which a run through the adapter
// does not offer.
class CoreFields : public testing::VandrellFields {
 protected:
  CoreFields() : VandrellFields(&vandrell_aws::Setup) {}

  // The record after the named fields' create (no stored state) or update
  // callbacks ran in that order over a fresh wrapper.
  json inOrder(std::vector<std::string> const& order, std::string const& config, std::string const& storedState = "") {
    // A new wrapper for each call keeps entries of an earlier order out of the list, since the
    // create callbacks add to what they find.
    auto w = commons::NewVandrellWrapper();
    runInOrder(w, order, config, storedState);
    return wire(w.GetVandrell());
  }
};

// Members without the enclosing braces, so that further members can be appended before the object
// is closed.
std::string const kName = R"("name": "web", "product": "Linux/UNIX")";
// The comma is added only when something follows, because JSON allows none before the closing
// brace. With no argument the result is an object of just the name and the product.
std::string withName(std::string const& rest = "") { return "{" + kName + (rest.empty() ? "" : ", " + rest) + "}"; }

// The whole record is compared, so a member that should have been left out fails a case as surely
// as a missing one. Empty values are not treated alike: an empty description is dropped, but a
// tag's empty value is sent as an empty text.
TEST_F(CoreFields, CreateWritesWhatQualifies) {
  struct Case {
    std::string name;
    std::string config;
    json want;
  };
  // In the zone case a text is split at its colon: us-east-1a:subnet-1 gives a name and a subnet
  // id, and us-east-1b a name alone. In the signal case the name goes out in upper case, and its
  // timeout of 0 is left out.
  std::vector<Case> const cases = {
      // Unconfigured sizes go out as 0.
      {"Minimal", withName(),
       record({{"name", "web"},
               {"capacity", {{"maximum", 0}, {"minimum", 0}, {"target", 0}}},
               {"compute", {{"product", "Linux/UNIX"}}}})},
      {"Everything",
       withName(R"("description": "d", "region": "us-east-1", "max_size": 3, "min_size": 1, "desired_capacity": 2,
                  "capacity_unit": "weight", "health_check_grace_period": 300, "health_check_type": "ELB",
                  "health_check_unhealthy_duration_before_replacement": 60, "subnet_ids": ["s-1"],
                  "preferred_availability_zones": ["us-east-1a"], "elastic_ips": ["e-1"],
                  "tags": [{"key": "env", "value": ""}])"),
       record({{"name", "web"},
               {"description", "d"},
               {"region", "us-east-1"},
               {"capacity", {{"maximum", 3}, {"minimum", 1}, {"target", 2}, {"unit", "weight"}}},
               {"compute",
                {{"product", "Linux/UNIX"},
                 {"subnetIds", {"s-1"}},
                 {"preferredAvailabilityZones", {"us-east-1a"}},
                 {"elasticIps", {"e-1"}},
                 {"launchSpecification",
                  {{"healthCheckGracePeriod", 300},
                   {"healthCheckType", "ELB"},
                   {"healthCheckUnhealthyDurationBeforeReplacement", 60},
                   {"tags", {{{"tagKey", "env"}, {"tagValue", ""}}}}}}}}})},
      // A negative size, an empty text and a zero duration send nothing.
      {"NotQualifying",
       withName(R"("max_size": -1, "description": "", "health_check_grace_period": 0, "health_check_type": "")"),
       record({{"name", "web"}, {"capacity", {{"minimum", 0}, {"target", 0}}}, {"compute", {{"product", "Linux/UNIX"}}}})},
      {"Zones", withName(R"("availability_zones": ["us-east-1a:subnet-1", "us-east-1b"])"),
       record({{"name", "web"},
               {"capacity", {{"maximum", 0}, {"minimum", 0}, {"target", 0}}},
               {"compute",
                {{"product", "Linux/UNIX"},
                 {"availabilityZones", {{{"name", "us-east-1a"}, {"subnetId", "subnet-1"}}, {{"name", "us-east-1b"}}}}}}})},
      // Zones are not sent while the group is placed by subnets.
      {"ZonesBesideSubnets", withName(R"("subnet_ids": ["s-1"], "availability_zones": ["us-east-1a"])"),
       record({{"name", "web"},
               {"capacity", {{"maximum", 0}, {"minimum", 0}, {"target", 0}}},
               {"compute", {{"product", "Linux/UNIX"}, {"subnetIds", {"s-1"}}}}})},
      // A window without times sends them as null.
      {"SignalsAndRevertToSpot",
       withName(R"("signal": [{"name": "instance_ready", "timeout": 0}], "revert_to_spot": [{"perform_at": "always"}])"),
       record({{"name", "web"},
               {"capacity", {{"maximum", 0}, {"minimum", 0}, {"target", 0}}},
               {"compute", {{"product", "Linux/UNIX"}}},
               {"strategy",
                {{"signals", {{{"name", "INSTANCE_READY"}}}},
                 {"revertToSpot", {{"performAt", "always"}, {"timeWindows", nullptr}}}}}})},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    // The second call is evaluated only when the comparison fails, and prints the actual record in
    // indented form.
    EXPECT_EQ(created(c.config), c.want) << created(c.config).dump(2);
  }
}

TEST_F(CoreFields, TargetGroupWithoutANameFailsTheCreateAndTheUpdate) {
  // The account part has one digit. The name is taken only from an ARN with twelve, as the
  // TargetGroupArn cases show, so none can be found here.
  std::string const config = withName(R"("target_group_arns": ["arn:aws:elasticloadbalancing:x:1:targetgroup/web/a"])");
  EXPECT_EQ(createError(config), "cannot determine targret group name from target group arn");
  // The stored state has no target groups, so the configured one is a change and the update has to
  // expand it, which leads to the same error.
  EXPECT_EQ(updateError(R"({"id": "sig-1", "name": "web", "product": "Linux/UNIX"})", config),
            "cannot determine targret group name from target group arn");
}

// Removing an argument has three possible outcomes: null is sent, a change is planned but nothing
// is written, as for the subnets, or no change is planned at all, as for the region. The flag and
// the record are therefore both stated for each case.
TEST_F(CoreFields, UpdateSendsTheChangeNullOrNothing) {
  // Holds no sizes, so the capacity part stays empty until a case configures one.
  std::string const stored = R"({"id": "sig-1", "name": "web", "product": "Linux/UNIX", "description": "d",
    "region": "us-east-1", "subnet_ids": ["s-1"], "health_check_grace_period": 300, "health_check_type": "ELB",
    "preferred_availability_zones": ["us-east-1a"], "elastic_ips": ["e-1"], "tags": [{"key": "env", "value": "prod"}],
    "signal": [{"name": "INSTANCE_READY", "timeout": 0}], "revert_to_spot": [{"perform_at": "always"}]})";
  // The stored arguments as a configuration would give them. The signal has a lower-case name and
  // no timeout, which must count as equal to the stored upper-case name with timeout 0.
  std::string const kept = R"("description": "d", "region": "us-east-1", "subnet_ids": ["s-1"],
    "health_check_grace_period": 300, "health_check_type": "ELB", "preferred_availability_zones": ["us-east-1a"],
    "elastic_ips": ["e-1"], "tags": [{"key": "env", "value": "prod"}], "signal": [{"name": "instance_ready"}],
    "revert_to_spot": [{"perform_at": "always"}])";
  // The configuration without one of the stored arguments.
  auto without = [&](std::string const& attr) {
    // Works on the parsed object, because cutting a member out of the text would leave its comma
    // behind. The name and the product are added first and stay in place.
    json c = json::parse(withName(kept));
    c.erase(attr);
    return c.dump();
  };
  // A case holds its name, the new configuration, whether a change is expected and the record to
  // be sent. In the last one max_size 5 is new, and just the maximum goes out, without the zeros
  // for the other two sizes that a create sends.
  expectUpdates(stored, {
      // A signal named in lower case is the stored one.
      {"Unchanged", withName(kept), false, kEmptyParts},
      {"DescriptionRemoved", without("description"), true, record({{"description", nullptr}})},
      // Optional and computed: a removed region keeps the service's and plans nothing.
      {"RegionRemoved", without("region"), false, kEmptyParts},
      {"SubnetsRemoved", without("subnet_ids"), true, kEmptyParts},
      {"GracePeriodRemoved", without("health_check_grace_period"), true,
       record({{"compute", {{"launchSpecification", {{"healthCheckGracePeriod", nullptr}}}}}})},
      {"HealthCheckTypeRemoved", without("health_check_type"), true,
       record({{"compute", {{"launchSpecification", {{"healthCheckType", nullptr}}}}}})},
      {"PreferredZonesRemoved", without("preferred_availability_zones"), true,
       record({{"compute", {{"preferredAvailabilityZones", nullptr}}}})},
      {"ElasticIPsRemoved", without("elastic_ips"), true, record({{"compute", {{"elasticIps", nullptr}}}})},
      {"TagsRemoved", without("tags"), true, record({{"compute", {{"launchSpecification", {{"tags", nullptr}}}}}})},
      {"SignalsRemoved", without("signal"), true, record({{"strategy", {{"signals", nullptr}}}})},
      {"RevertToSpotRemoved", without("revert_to_spot"), true, record({{"strategy", {{"revertToSpot", nullptr}}}})},
      {"SizeChanged", withName(kept + R"(, "max_size": 5)"), true, record({{"capacity", {{"maximum", 5}}}})},
  });
}

TEST_F(CoreFields, ProductAndCapacityUnitCannotChange) {
  std::string const stored = R"({"id": "sig-1", "name": "web", "product": "Linux/UNIX", "capacity_unit": "weight"})";
  // The unit is the same on both sides, so the product is the only difference and must be the
  // field named. The next check swaps the roles.
  EXPECT_EQ(updateError(stored, R"({"name": "web", "product": "Windows", "capacity_unit": "weight"})"),
            "field [product] is immutable, cannot be changed post creation");
  EXPECT_EQ(updateError(stored, R"({"name": "web", "product": "Linux/UNIX", "capacity_unit": "instance"})"),
            "field [capacity_unit] is immutable, cannot be changed post creation");
  // An unconfigured unit keeps the computed one: no change.
  EXPECT_EQ(updateError(stored, R"({"name": "web", "product": "Linux/UNIX"})"), "");
}

// The stored tags, revert to spot and both zone lists are there to be kept or replaced. An absent
// list and an empty one differ: without tags in the answer the stored tag stays, while an empty
// tag list clears it.
TEST_F(CoreFields, ReadWritesBackWhatTheServiceHolds) {
  std::string const stored = R"({"id": "sig-1", "name": "web", "tags": [{"key": "env", "value": "prod"}],
    "revert_to_spot": [{"perform_at": "always"}], "availability_zones": ["us-east-1a"],
    "preferred_availability_zones": ["us-east-1b"]})";
  // The service's group, from its JSON.
  auto group = [](std::string_view text) {
    // The lambda returns a value, so it cannot use ASSERT. Text that does not parse is recorded as
    // a failure and an empty group takes its place, which avoids dereferencing the failed result.
    auto g = apiclient::jsonutil::UnmarshalText<aws::Group>(text);
    EXPECT_TRUE(g) << g.error().message();
    return g ? *g : aws::Group();
  };
  // A case names the attributes it checks after the read. For the empty group the stored name web
  // becomes an empty text. Among the balancers, a CLASSIC entry without a name still gives an
  // element, an empty one, while the lower-case target_group and lumexa_target_set entries are
  // skipped, which leaves just y and ts-1.
  expectReads(stored, {
      // Nothing of the group: the lists the service did not send stay as stored.
      {"EmptyGroup", group("{}"),
       {{"name", ""}, {"max_size", 0}, {"capacity_unit", ""}, {"health_check_type", ""},
        {"subnet_ids", json::array()}, {"elastic_ips", json::array()}, {"tags", {{{"key", "env"}, {"value", "prod"}}}},
        {"signal", json::array()}, {"revert_to_spot", {{{"perform_at", "always"}, {"time_windows", json::array()}}}},
        {"elastic_load_balancers", json::array()}, {"availability_zones", {"us-east-1a"}},
        {"preferred_availability_zones", {"us-east-1b"}}}},
      {"EmptyTagList", group(R"({"compute": {"launchSpecification": {"tags": []}}})"), {{"tags", json::array()}}},
      // Classic balancers are told by their type in any case; the other
      // kinds only by the exact one.
      {"Balancers",
       group(R"({"compute": {"launchSpecification": {"loadBalancersConfig": {"loadBalancers": [
            {"type": "classic", "name": "a"}, {"type": "CLASSIC"}, {"type": "target_group", "arn": "x"},
            {"type": "TARGET_GROUP", "arn": "y"}, {"type": "LUMEXA_TARGET_SET", "targetSetId": "ts-1"},
            {"type": "lumexa_target_set", "targetSetId": "ts-2"}]}}}})"),
       {{"elastic_load_balancers", {"a", ""}},
        {"target_group_arns", {"y"}},
        {"lumexa_target_sets", {{{"target_set_id", "ts-1"}, {"balancer_id", ""}}}}}},
      {"Strategy", group(R"({"strategy": {"signals": [{"name": "INSTANCE_READY"}], "revertToSpot": {"timeWindows": ["w"]}}})"),
       {{"signal", {{{"name", "INSTANCE_READY"}, {"timeout", 0}}}},
        {"revert_to_spot", {{{"perform_at", ""}, {"time_windows", {"w"}}}}}}},
  });
}

// Whatever order the create callbacks run in, each kind's entries go in
// front of what the others wrote, so the kind that ran last comes first.
TEST_F(CoreFields, CreateBalancersInEveryOrder) {
  // The empty balancer name is there to be skipped: a single classic entry is expected from the
  // two texts.
  std::string const config = withName(std::string(R"("elastic_load_balancers": ["", "web-elb"],
    "target_group_arns": [")") + kArn + R"("], "lumexa_target_sets": [{"target_set_id": "ts-1", "balancer_id": "lb-1"}])");
  // Finds the expected entry by attribute name, so the wanted list can be put together from the
  // order being tried.
  std::map<std::string, json> const entry = {{kELB, kClassicEntry}, {kTG, kTargetGroupEntry}, {kTS, kTargetSetEntry}};
  std::vector<std::string> order = {kELB, kTG, kTS};
  // next_permutation ends after the last order in sorting sequence, so the loop reaches all six
  // only from the sorted start. The list as written above is the second of them, and starting
  // there would miss one.
  std::sort(order.begin(), order.end());
  do {
    SCOPED_TRACE(order[0] + ", " + order[1] + ", " + order[2]);
    // The reverse of the running order. If the callbacks run as elastic_load_balancers,
    // lumexa_target_sets, target_group_arns, the list reads target group, target set, classic.
    json want = {entry.at(order[2]), entry.at(order[1]), entry.at(order[0])};
    EXPECT_EQ(inOrder(order, config), record(balancers(want)));
  } while (std::next_permutation(order.begin(), order.end()));
}

// Whichever of the update callbacks runs first rebuilds the whole list from
// all three attributes; the others then leave it alone.
TEST_F(CoreFields, UpdateBalancersInEveryOrder) {
  // Holds one balancer of each kind, so a case can change or remove a kind and still show what
  // happens to the others.
  std::string const stored = std::string(R"({"id": "sig-1", "name": "web", "product": "Linux/UNIX",
    "elastic_load_balancers": ["web-elb"], "target_group_arns": [")") + kArn + R"("],
    "lumexa_target_sets": [{"target_set_id": "ts-1", "balancer_id": "lb-1"}]})";
  struct Case {
    std::string name;
    std::string config;
    json want;
  };
  // The wanted list is the same for all orders, unlike on create: target sets first, then target
  // groups, then classic balancers. A removed kind just drops out of it, and with all three gone
  // the list is sent as null, not as an empty list.
  std::vector<Case> const cases = {
      {"TargetGroupChanged",
       withName(R"("elastic_load_balancers": ["web-elb"], "target_group_arns": ["arn:aws:elasticloadbalancing:us-east-1:123456789012:targetgroup/api/x"],
                  "lumexa_target_sets": [{"target_set_id": "ts-1", "balancer_id": "lb-1"}])"),
       balancers({kTargetSetEntry,
                  {{"type", "TARGET_GROUP"},
                   {"arn", "arn:aws:elasticloadbalancing:us-east-1:123456789012:targetgroup/api/x"},
                   {"name", "api"}},
                  kClassicEntry})},
      {"ClassicRemoved",
       withName(std::string(R"("target_group_arns": [")") + kArn +
                R"("], "lumexa_target_sets": [{"target_set_id": "ts-1", "balancer_id": "lb-1"}])"),
       balancers({kTargetSetEntry, kTargetGroupEntry})},
      {"AllRemoved", withName(), balancers(nullptr)},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> order = {kELB, kTG, kTS};
    // Sorted for the same reason as in the create test: the loop has to begin at the first
    // permutation to cover them all.
    std::sort(order.begin(), order.end());
    do {
      SCOPED_TRACE(order[0] + ", " + order[1] + ", " + order[2]);
      // All three callbacks run here, changed or not. If a later one added its entries again, the
      // list would hold duplicates and differ from the expected one.
      EXPECT_EQ(inOrder(order, c.config, stored), record(c.want));
    } while (std::next_permutation(order.begin(), order.end()));
    // The adapter runs only the callbacks of what changed.
    expectUpdates(stored, {{"Adapter", c.config, true, record(c.want)}});
  }
}

// Every text of the list gives an element, empty ones included.
TEST(Placement, ElasticIPsAndZonesKeepEveryText) {
  // Mixes one, two, three and four parts, a missing first part, an empty text and a number. The
  // number is not a text, so neither expansion gives an element for it.
  schema::List const list{"us-east-1a:subnet-1:pg-1", "us-east-1b", ":subnet-2", "", "a:b:c:d", 7};
  EXPECT_EQ(expandAWSGroupElasticIPs(list),
            (std::vector<std::string>{"us-east-1a:subnet-1:pg-1", "us-east-1b", ":subnet-2", "", "a:b:c:d"}));
  json zones = json::array();
  // Each zone is compared as JSON, where a part that was not given is absent, so an empty part and
  // a missing one look the same.
  for (auto const& zone : expandAvailabilityZonesSlice(list)) {
    auto text = apiclient::jsonutil::MarshalJSON(zone);
    ASSERT_TRUE(text) << text.error().message();
    zones.push_back(json::parse(*text));
  }
  // The parts are name, subnet id and placement group name in that order. An empty first part
  // leaves the name out, the empty text gives an empty object, and the fourth part of a:b:c:d is
  // ignored.
  EXPECT_EQ(zones, json::parse(R"([{"name": "us-east-1a", "subnetId": "subnet-1", "placementGroupName": "pg-1"},
    {"name": "us-east-1b"}, {"subnetId": "subnet-2"}, {}, {"name": "a", "subnetId": "b", "placementGroupName": "c"}])"));
}

// The cases also fix what surrounds the name: text in front of the ARN is accepted, but an account
// of 11 or 13 digits is not, and there must be a further slash after the name.
TEST(TargetGroupArn, NameLiesBetweenTheResourceTypeAndTheLastSlash) {
  struct Case {
    std::string arn;
    // An empty text can serve as the marker because an empty name is itself an error, as the case
    // with two slashes in a row shows.
    std::string want;  // empty: no name can be taken
  };
  // The name reaches to the last slash, not the next one: targetgroup/a/b/c gives a/b. With
  // targetgroup/web there is no slash behind the name, so nothing can be taken.
  std::vector<Case> const cases = {
      {"arn:aws:elasticloadbalancing:us-east-1:123456789012:targetgroup/web/abc123", "web"},
      {"arn:aws:elasticloadbalancing:us-east-1:123456789012:targetgroup/a/b/c", "a/b"},
      {"prefix arn:aws:elasticloadbalancing:us-east-1:123456789012:targetgroup/web/abc123", "web"},
      {"arn:aws:elasticloadbalancing:us-east-1:12345678901:targetgroup/web/abc123", ""},
      {"arn:aws:elasticloadbalancing:us-east-1:1234567890123:targetgroup/web/abc123", ""},
      {"arn:aws:elasticloadbalancing:us-east-1:123456789012:targetgroup/web", ""},
      {"arn:aws:elasticloadbalancing:us-east-1:123456789012:targetgroup//abc123", ""},
      {"web", ""},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.arn);
    auto name = extractTargetGroupFromArn(c.arn);
    if (c.want.empty()) {
      // Has to stop the test, because the error may be read only from a failed result. The other
      // branch guards the value in the same way.
      ASSERT_FALSE(name);
      EXPECT_EQ(name.error().message(), "cannot determine targret group name from target group arn");
    } else {
      ASSERT_TRUE(name) << name.error().message();
      EXPECT_EQ(*name, c.want);
    }
  }
}

// The name's letter case makes no second signal: the hash and the state
// both take it upper-cased.
TEST(Signals, NameInAnyCaseIsOneSignal) {
  // The two maps differ in nothing but the letter case of the name, so equal hashes can only mean
  // that the case is ignored.
  schema::Map lower{{"name", "instance_ready"}, {"timeout", 300}};
  schema::Map upper{{"name", "INSTANCE_READY"}, {"timeout", 300}};
  EXPECT_EQ(hashSignal(lower), hashSignal(upper));
  // A timeout of 301 instead of 300, and below it a name one letter shorter, must change the hash.
  // Without these checks a hash that ignored its input would pass.
  EXPECT_NE(hashSignal(lower), hashSignal(schema::Map{{"name", "instance_ready"}, {"timeout", 301}}));
  EXPECT_NE(hashSignal(lower), hashSignal(schema::Map{{"name", "INSTANCE_READ"}, {"timeout", 300}}));
}

}  // namespace
}  // namespace tarvenix::plugin::vandrell_aws
