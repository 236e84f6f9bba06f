// Through the real CLI, the rules every resource type follows: a refused
// update is shown again by the next plan and sent by the next apply; members
// the service fills into set elements plan nothing; a set element unknown at
// plan time and equal at apply applies without a change; an update of another
// attribute shows no unchanged set block removed and added. Ctrl-C in every
// wait is the table of interrupts_test.cc.
#include <algorithm>
#include <fstream>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "tests/acceptance/acceptance_fixture.h"
#include "tests/testing/fake_api/aws_groups.h"
#include "tests/testing/fake_api/group_sub_paths.h"

namespace tarvenix::acceptance {
namespace {

using fake_api::Reply;
using json = nlohmann::json;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

constexpr char kGroupAddress[] = "tarvenix_vandrell_aws.main";

// An AWS group; `extra` goes inside its block.
std::string group(std::string const& extra = "") {
  return R"(resource "tarvenix_vandrell_aws" "main" {
  name                    = "web"
  product                 = "Linux/UNIX"
  desired_capacity        = 1
  max_size                = 2
  security_groups         = ["sg-1"]
  instance_types_ondemand = "m5.large"
  instance_types_spot     = ["m5.large"]
  orientation             = "balanced"
  fallback_to_ondemand    = true
)" + extra + "}\n";
}

// A Beanstalk environment taken over as a group; `extra` goes inside its block.
std::string beanstalk(std::string const& maintenance, std::string const& extra = "") {
  return R"(resource "tarvenix_vandrell_aws_beanstalk" "main" {
  name                     = "web"
  region                   = "us-west-2"
  product                  = "Linux/UNIX"
  min_size                 = 1
  max_size                 = 4
  desired_capacity         = 2
  instance_types_spot      = ["m5.large"]
  beanstalk_environment_id = "e-1"
  maintenance              = ")" + maintenance + "\"\n" + extra + "}\n";
}

class ProviderRules : public AcceptanceTest {
 protected:
  void SetUp() override {
    AcceptanceTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    groups_ = &fake_api::MountAwsGroups(fake().Api(), fake().Store());
  }

  static std::string groupPath(std::string const& id) { return std::string(fake_api::kAwsGroupsPath) + "/" + id; }

  fake_api::Collection* groups_ = nullptr;
};

// ---- a refused update ---------------------------------------------------------------

struct RefusedUpdate {
  std::string name;
  std::string address;
  bool beanstalk = false;  // serve the Beanstalk environment "e-1"
  std::string create;
  std::string update;
  // The request the service refuses once, by method and the end of its path.
  std::string method;
  std::string pathSuffix;
  // In the body of that request when the next apply sends it again.
  std::string bodyHas;
};

void PrintTo(RefusedUpdate const& c, std::ostream* os) { *os << c.name; }

class RefusedUpdates : public ProviderRules, public ::testing::WithParamInterface<RefusedUpdate> {
 protected:
  std::shared_ptr<fake_api::FakeBeanstalk> beanstalk_;
};

// What the service never reports back is not recorded as applied when the
// update fails: the next plan shows it again, and the next apply sends it.
TEST_P(RefusedUpdates, PlanShowsTheChangeAgainAndTheNextApplySendsIt) {
  auto const& c = GetParam();
  if (c.beanstalk) {
    auto env = fake_api::FakeBeanstalk::Mount(fake().Api(), fake().Store(), std::string(fake_api::kAwsGroupsPath));
    env->AddEnvironment({.id = "e-1",
                         .name = "web-env",
                         .region = "us-west-2",
                         .group = json::parse(R"({"name": "web-env", "region": "us-west-2",
                           "compute": {"instanceTypes": {"ondemand": "m5.large"}, "subnetIds": ["subnet-1"]}})")});
    beanstalk_ = std::move(env);
  }
  write(c.create);
  ASSERT_TRUE(init());
  ASSERT_TRUE(expectExit({"apply"}, 0));
  auto const id = stateAttribute(c.address, "id");
  ASSERT_TRUE(id && id->starts_with("sig-")) << stateShow(c.address);
  std::string const path = groupPath(*id) + c.pathSuffix;

  write(c.update);
  fake().Api().Script(c.method, path, 1,
                      Reply::ApiErrors(400, {{"INVALID_PARAMETER", "the service refuses this change", ""}}));
  auto refused = terraform({"apply"});
  EXPECT_EQ(refused.ExitCode(), 1) << refused.Text();
  EXPECT_THAT(refused.Flat(), HasSubstr("the service refuses this change")) << refused.Text();
  EXPECT_EQ(stateAttribute(c.address, "id"), id);

  EXPECT_TRUE(expectExit({"plan", "-detailed-exitcode"}, 2)) << "the refused change is not planned again";
  fake().Api().ClearRequests();
  ASSERT_TRUE(expectExit({"apply"}, 0));
  auto sent = requestsTo(c.method, path);
  ASSERT_EQ(sent.size(), 1u) << "the next apply did not send the change";
  EXPECT_THAT(sent[0].body, HasSubstr(c.bodyHas));
  EXPECT_TRUE(expectExit({"plan", "-detailed-exitcode"}, 0)) << "the plan after the apply is not empty";
}

INSTANTIATE_TEST_SUITE_P(
    WriteOnlyAttributes, RefusedUpdates,
    ::testing::Values(
        RefusedUpdate{.name = "VandrellAwsIntegration",
                      .address = kGroupAddress,
                      .create = group(),
                      .update = group("  integration_gitlab {\n    runner {\n      is_enabled = true\n    }\n  }\n"),
                      .method = "PUT",
                      .pathSuffix = "",
                      .bodyHas = R"("gitlab":{"runner":{"isEnabled":true}})"},
        RefusedUpdate{.name = "VandrellAwsAvailabilityZones",
                      .address = kGroupAddress,
                      .create = group(),
                      .update = group("  availability_zones = [\"us-west-2a\"]\n"),
                      .method = "PUT",
                      .pathSuffix = "",
                      .bodyHas = R"("availabilityZones":[{"name":"us-west-2a"}])"},
        RefusedUpdate{.name = "BeanstalkMaintenance",
                      .address = "tarvenix_vandrell_aws_beanstalk.main",
                      .beanstalk = true,
                      .create = beanstalk("STATUS"),
                      .update = beanstalk("START"),
                      .method = "PUT",
                      .pathSuffix = "/beanstalk/maintenance/start",
                      .bodyHas = ""},
        RefusedUpdate{.name = "BeanstalkManagedActions",
                      .address = "tarvenix_vandrell_aws_beanstalk.main",
                      .beanstalk = true,
                      .create = beanstalk("STATUS"),
                      .update = beanstalk("STATUS", R"(  managed_actions {
    platform_update {
      perform_at   = "timeWindow"
      time_window  = "Mon:23:50-Tue:00:20"
      update_level = "minorAndPatch"
    }
  }
)"),
                      .method = "PUT",
                      .pathSuffix = "",
                      .bodyHas = R"("managedActions":{"platformUpdate":{)"}),
    [](auto const& info) { return info.param.name; });

// ---- set elements ---------------------------------------------------------------------

constexpr char kSetElements[] = R"(
  scaling_up_policy {
    policy_name = "cpu-high"
    metric_name = "CPUUtilization"
    namespace   = "AWS/EC2"
    threshold   = 80
    action_type = "adjustment"
    adjustment  = "1"
  }

  network_interface {
    device_index                = "0"
    associate_public_ip_address = true
  }
)";

std::string ebsDevice(std::string const& members) {
  return "\n  ebs_block_device {\n    device_name = \"/dev/xvdb\"\n" + members + "  }\n";
}

// The service fills in the Optional+Computed members the configuration leaves
// out; the stored elements keep them, and no plan shows a change for them.
TEST_F(ProviderRules, MembersTheServiceFillsIntoSetElementsPlanNothing) {
  groups_->FillElementDefaults("/scaling/up",
                               {{"operator", "gte"}, {"period", 300}, {"evaluationPeriods", 1}, {"source", "cloudWatch"}});
  groups_->FillElementDefaults("/compute/launchSpecification/blockDeviceMappings",
                               {{"ebs", {{"deleteOnTermination", true}, {"encrypted", true}, {"volumeType", "gp2"}}}});
  groups_->FillElementDefaults("/compute/launchSpecification/networkInterfaces", {{"deleteOnTermination", true}});
  write(group(kSetElements + ebsDevice("    volume_size = 20\n")));
  ASSERT_TRUE(init());
  ASSERT_TRUE(expectExit({"apply"}, 0));
  auto const id = stateAttribute(kGroupAddress, "id");
  ASSERT_TRUE(id && id->starts_with("sig-")) << stateShow(kGroupAddress);
  auto const stored = groups_->Get(*id);
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->value(json::json_pointer("/scaling/up/0/operator"), json()), "gte");
  EXPECT_THAT(stateShow(kGroupAddress), HasSubstr("volume_type           = \"gp2\""));

  EXPECT_TRUE(expectExit({"plan", "-detailed-exitcode"}, 0)) << "the first plan after the apply is not empty";
  EXPECT_TRUE(expectExit({"plan", "-detailed-exitcode"}, 0)) << "the second plan after the apply is not empty";

  // A member the configuration sets still changes its element, in place.
  write(group(kSetElements + ebsDevice("    volume_size = 20\n    volume_type = \"gp3\"\n")));
  fake().Api().ClearRequests();
  ASSERT_TRUE(expectExit({"apply"}, 0));
  auto puts = requestsTo("PUT", groupPath(*id));
  ASSERT_EQ(puts.size(), 1u);
  EXPECT_EQ(puts[0].Json().value(json::json_pointer("/group/compute/launchSpecification/blockDeviceMappings/0/ebs/volumeType"),
                                 json()),
            "gp3");
  EXPECT_TRUE(expectExit({"plan", "-detailed-exitcode"}, 0)) << "the plan after the update is not empty";
}

// A set element whose member is unknown while planning (the seed is being
// replaced) and equal to the stored one at apply: the apply succeeds and
// sends nothing to the group.
TEST_F(ProviderRules, SetElementUnknownAtPlanAndEqualAtApply) {
  mount({.basePath = "/healthCheck",
         .wrapperKey = "healthCheck",
         .idPrefix = "hc-",
         .options = {.notFoundCode = "HEALTH_CHECK_DOESNT_EXIST"}});
  write(R"(resource "tarvenix_health_check" "seed" {
  name          = "seed"
  resource_id   = "sig-1"
  proxy_address = "http://proxy.example"
}

)" + group(ebsDevice("    volume_size = length(tarvenix_health_check.seed.id)\n")));
  ASSERT_TRUE(init());
  ASSERT_TRUE(expectExit({"apply"}, 0));
  auto const id = stateAttribute(kGroupAddress, "id");
  ASSERT_TRUE(id && id->starts_with("sig-")) << stateShow(kGroupAddress);
  EXPECT_TRUE(expectExit({"plan", "-detailed-exitcode"}, 0)) << "the plan after the create is not empty";

  fake().Api().ClearRequests();
  bool const canReplace = cli().major > 0 || cli().minor >= 15;
  if (!canReplace) {
    ASSERT_TRUE(expectExit({"taint", "tarvenix_health_check.seed"}, 0));
  }
  auto applied = canReplace ? terraform({"apply", "-replace=tarvenix_health_check.seed"}) : terraform({"apply"});
  EXPECT_EQ(applied.ExitCode(), 0) << applied.Text();
  EXPECT_THAT(applied.Flat(), Not(HasSubstr("inconsistent final plan"))) << applied.Text();
  EXPECT_THAT(requestsTo("PUT", groupPath(*id)), IsEmpty()) << "the group was sent a change";
  EXPECT_EQ(requestsTo("POST", "/healthCheck").size(), 1u) << "the seed was not replaced";
  EXPECT_TRUE(expectExit({"plan", "-detailed-exitcode"}, 0)) << "the plan after the apply is not empty";
}

// ---- unchanged set blocks on an update of another attribute ---------------------------

struct SetBlocksKept {
  std::string name;
  std::string type;  // the fault table's row it starts from
  Edit create;       // edits of the row's create
  Edit update;       // the unrelated change, an edit of the row's create
};

void PrintTo(SetBlocksKept const& c, std::ostream* os) { *os << c.name; }

class SetBlocksOnUpdate : public FaultRowTest<SetBlocksKept> {};

// The create stores the set blocks with the members the configuration leaves
// out unset; the update of another attribute plans them as stored: the plan
// shows no block removed and added, the apply sends one PUT, and the next
// plan is empty.
TEST_P(SetBlocksOnUpdate, PlanShowsNoBlockRemovedAndAdded) {
  auto const& c = GetParam();
  write(WithEdit(row_->create, row_->address, c.create));
  ASSERT_TRUE(init());
  ASSERT_TRUE(expectExit({"apply"}, 0));
  ASSERT_TRUE(stateAttribute(row_->address, "id")) << stateShow(row_->address);

  write(WithEdit(row_->create, row_->address, c.update));
  auto plan = terraform({"plan"});
  ASSERT_EQ(plan.ExitCode(), 0) << plan.Text();
  EXPECT_THAT(plan.Flat(), HasSubstr("Plan: 0 to add, 1 to change, 0 to destroy.")) << plan.Text();
  std::smatch block;
  std::string const planned = plan.Flat();
  EXPECT_FALSE(std::regex_search(planned, block, std::regex(R"([-+] [a-z0-9_]+ \{)")))
      << "the plan shows a block removed or added: " << block.str() << "\n" << plan.Text();

  fake().Api().ClearRequests();
  ASSERT_TRUE(expectExit({"apply"}, 0));
  std::vector<std::string> writes;
  for (auto const& r : requests())
    if (r.method != "GET") writes.push_back(r.method + " " + r.path);
  ASSERT_EQ(writes.size(), 1u) << ::testing::PrintToString(writes);
  EXPECT_TRUE(writes[0].starts_with("PUT ")) << writes[0];
  EXPECT_TRUE(expectExit({"plan", "-detailed-exitcode"}, 0)) << "the plan after the update is not empty";
}

// Without auto_weight, which the service answers false.
constexpr char kAzureLoadBalancer[] = R"(
  load_balancers {
    type          = "MULTAI_TARGET_SET"
    balancer_id   = "lb-1"
    target_set_id = "ts-1"
  }
)";

// A record set without its two flags.
constexpr char kRoute53[] = R"(
  integration_route53 {
    domains {
      hosted_zone_id = "z-1"

      record_sets {
        name = "mi.example.com"
      }
    }
  }
)";

INSTANTIATE_TEST_SUITE_P(
    UnsetMembers, SetBlocksOnUpdate,
    ::testing::Values(
        // connection_timeouts { idle = 60 }, draining left out.
        SetBlocksKept{.name = "LumexaBalancerConnectionTimeouts",
                      .type = "LumexaBalancer",
                      .update = {.replace = {{"\"web\"", "\"web-2\""}}}},
        // network_interface without its private address or delete flag.
        SetBlocksKept{.name = "ManagedInstanceAwsNetworkInterface",
                      .type = "ManagedInstanceAws",
                      .update = {.replace = {{"one instance", "one instance, second"}}}},
        SetBlocksKept{.name = "ManagedInstanceAwsRoute53RecordSets",
                      .type = "ManagedInstanceAws",
                      .create = {.add = kRoute53},
                      .update = {.replace = {{"one instance", "one instance, second"}}, .add = kRoute53}},
        // autoscale_headrooms { num_of_units = 2 }, the three sizes left out.
        SetBlocksKept{.name = "QuarnGkeLaunchSpecAutoscaleHeadrooms",
                      .type = "QuarnGkeLaunchSpec",
                      .update = {.replace = {{"\"img-1\"", "\"img-2\""}}}},
        SetBlocksKept{.name = "VandrellAzureLoadBalancers",
                      .type = "VandrellAzure",
                      .create = {.add = kAzureLoadBalancer},
                      .update = {.replace = {{"\"web\"", "\"web-2\""}}, .add = kAzureLoadBalancer}}),
    [](auto const& info) { return info.param.name; });

// ---- set elements added and removed ----------------------------------------------------

struct SetElementSteps {
  std::string name;
  std::string type;   // the fault table's row it starts from
  std::string block;  // the set of blocks
  Edit create;        // edits of the row's create, which then holds one element of `block`
  std::string second, third;  // the elements added next, in that order
};

void PrintTo(SetElementSteps const& c, std::ostream* os) { *os << c.name; }

class SetElementChanges : public FaultRowTest<SetElementSteps> {};

// How often `text` holds `needle`.
size_t occurrences(std::string const& text, std::string const& needle) {
  size_t n = 0;
  for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + needle.size())) ++n;
  return n;
}

// The elements of `from` that `to` does not hold.
size_t missingFrom(json const& from, json const& to) {
  size_t n = 0;
  for (auto const& e : from)
    if (std::find(to.begin(), to.end(), e) == to.end()) ++n;
  return n;
}

// Created with one element, a second added, a third added, the second
// removed: each plan marks exactly the element added or removed, in its text
// and in its JSON form (where review tools compare the elements before and
// after), the others are planned as stored, and the plan after each apply is
// empty.
TEST_P(SetElementChanges, EachPlanChangesOnlyThatElement) {
  auto const& c = GetParam();
  // A saved plan's JSON holds the provider block's constant expressions: the
  // token comes from a file instead, so that no output shows it.
  std::ofstream(workDir() / "token") << kToken;
  auto write = [&](std::string const& elements) {
    Edit edit = c.create;
    edit.add += elements;
    AcceptanceTest::write(WithEdit(row_->create, row_->address, edit),
                          fmt::format("  token   = trimspace(file(\"${{path.module}}/token\"))\n  account = \"{}\"\n",
                                      kAccount));
  };
  write("");
  ASSERT_TRUE(init());
  ASSERT_TRUE(expectExit({"apply"}, 0));

  struct Step {
    std::string name, elements;
    size_t added, removed;
  };
  std::vector<Step> const steps = {{"SecondAdded", c.second, 1, 0},
                                   {"ThirdAdded", c.second + c.third, 1, 0},
                                   {"MiddleRemoved", c.third, 0, 1}};
  for (auto const& step : steps) {
    SCOPED_TRACE(step.name);
    write(step.elements);
    auto plan = terraform({"plan", "-out=tfplan"});
    ASSERT_EQ(plan.ExitCode(), 0) << plan.Text();
    EXPECT_THAT(plan.Flat(), HasSubstr("Plan: 0 to add, 1 to change, 0 to destroy.")) << plan.Text();
    EXPECT_EQ(occurrences(plan.Flat(), "+ " + c.block + " {"), step.added) << plan.Text();
    EXPECT_EQ(occurrences(plan.Flat(), "- " + c.block + " {"), step.removed) << plan.Text();

    auto shown = terraform({"show", "-json", "tfplan"});
    ASSERT_EQ(shown.ExitCode(), 0) << shown.Text();
    json const planJson = json::parse(shown.result.out, nullptr, false);
    ASSERT_FALSE(planJson.is_discarded()) << shown.Text();
    json change;
    for (auto const& rc : planJson.value("resource_changes", json::array()))
      if (rc.value("address", "") == row_->address) change = rc["change"];
    ASSERT_TRUE(change.is_object()) << shown.Text();
    json const before = change["before"][c.block];
    json const after = change["after"][c.block];
    EXPECT_EQ(missingFrom(after, before), step.added) << "before: " << before.dump() << "\nafter: " << after.dump();
    EXPECT_EQ(missingFrom(before, after), step.removed) << "before: " << before.dump() << "\nafter: " << after.dump();

    ASSERT_TRUE(expectExit({"apply", "tfplan"}, 0));
    EXPECT_TRUE(expectExit({"plan", "-detailed-exitcode"}, 0)) << "the plan after the apply is not empty";
  }
}

std::string scheduledTask(std::string const& cron) {
  return "\n  scheduled_task {\n    task_type       = \"pause\"\n    cron_expression = \"" + cron + "\"\n  }\n";
}

std::string managedLoadBalancer(std::string const& id) {
  return "\n  load_balancers {\n    type        = \"MULTAI_TARGET_SET\"\n    balancer_id = \"lb-" + id +
         "\"\n    target_set_id = \"ts-" + id + "\"\n  }\n";
}

std::string groupInterface(std::string const& index) {
  return "\n  network_interface {\n    device_index = \"" + index + "\"\n  }\n";
}

std::string backendService(std::string const& name) {
  return "\n  backend_services {\n    service_name = \"" + name + "\"\n  }\n";
}

INSTANTIATE_TEST_SUITE_P(
    UnsetMembers, SetElementChanges,
    ::testing::Values(
        // The instance is created with one scheduled task, "0 1 * * *".
        SetElementSteps{.name = "ManagedInstanceAwsScheduledTask",
                        .type = "ManagedInstanceAws",
                        .block = "scheduled_task",
                        .second = scheduledTask("0 2 * * *"),
                        .third = scheduledTask("0 3 * * *")},
        SetElementSteps{.name = "ManagedInstanceAwsLoadBalancers",
                        .type = "ManagedInstanceAws",
                        .block = "load_balancers",
                        .create = {.add = managedLoadBalancer("1")},
                        .second = managedLoadBalancer("2"),
                        .third = managedLoadBalancer("3")},
        SetElementSteps{.name = "VandrellAwsEbsBlockDevice",
                        .type = "VandrellAws",
                        .block = "ebs_block_device",
                        .create = {.add = ebsDevice("    volume_size = 10\n")},
                        .second = "\n  ebs_block_device {\n    device_name = \"/dev/xvdc\"\n    volume_size = 20\n  }\n",
                        .third = "\n  ebs_block_device {\n    device_name = \"/dev/xvdd\"\n  }\n"},
        SetElementSteps{.name = "VandrellAwsNetworkInterface",
                        .type = "VandrellAws",
                        .block = "network_interface",
                        .create = {.add = groupInterface("0")},
                        .second = groupInterface("1"),
                        .third = groupInterface("2")},
        SetElementSteps{.name = "VandrellGcpBackendServices",
                        .type = "VandrellGcp",
                        .block = "backend_services",
                        .create = {.add = backendService("svc-1")},
                        .second = backendService("svc-2"),
                        .third = backendService("svc-3")}),
    [](auto const& info) { return info.param.name; });

// ---- a member set to its zero value on an update of another attribute ----------------

struct ZeroMemberSet {
  std::string name;
  std::string type;    // the fault table's row it starts from
  Edit create;         // edits of the row's create
  Edit update;         // another attribute changed and a member set to 0 or false
  std::string output;  // an expression over the set's members
  std::string want;    // its value, as `terraform output -json` prints it
};

void PrintTo(ZeroMemberSet const& c, std::ostream* os) { *os << c.name; }

class ZeroMemberOnUpdate : public FaultRowTest<ZeroMemberSet> {};

// The state holds the member as configured, so that an output reading it gets
// 0 or false, whatever the element held before.
TEST_P(ZeroMemberOnUpdate, StateAndOutputHoldIt) {
  auto const& c = GetParam();
  std::string const output = "\noutput \"member\" {\n  value = " + c.output + "\n}\n";
  write(WithEdit(row_->create, row_->address, c.create) + output);
  ASSERT_TRUE(init());
  ASSERT_TRUE(expectExit({"apply"}, 0));

  write(WithEdit(row_->create, row_->address, c.update) + output);
  ASSERT_TRUE(expectExit({"apply"}, 0));
  auto shown = terraform({"output", "-json", "member"});
  ASSERT_EQ(shown.ExitCode(), 0) << shown.Text();
  EXPECT_EQ(json::parse(shown.result.out, nullptr, false), json::parse(c.want)) << shown.Text();
  EXPECT_TRUE(expectExit({"plan", "-detailed-exitcode"}, 0)) << "the plan after the update is not empty";
  EXPECT_TRUE(expectRefreshUnchanged());
}

INSTANTIATE_TEST_SUITE_P(
    UnsetMembers, ZeroMemberOnUpdate,
    ::testing::Values(
        // Created with connection_timeouts { idle = 60 }: renamed, and draining set to 0.
        ZeroMemberSet{.name = "LumexaBalancerDrainingZero",
                      .type = "LumexaBalancer",
                      .update = {.replace = {{"\"web\"", "\"web-2\""}, {"idle = 60", "idle = 60\n    draining = 0"}}},
                      .output = "[for t in tarvenix_lumexa_balancer.main.connection_timeouts : t.draining]",
                      .want = "[0]"},
        ZeroMemberSet{
            .name = "VandrellAwsPublicAddressFalse",
            .type = "VandrellAws",
            .create = {.add = groupInterface("0")},
            .update = {.replace = {{"web tier", "web tier, second"}},
                       .add = "\n  network_interface {\n    device_index = \"0\"\n"
                              "    associate_public_ip_address = false\n  }\n"},
            .output = "[for n in tarvenix_vandrell_aws.main.network_interface : n.associate_public_ip_address]",
            .want = "[false]"}),
    [](auto const& info) { return info.param.name; });

}  // namespace
}  // namespace tarvenix::acceptance
