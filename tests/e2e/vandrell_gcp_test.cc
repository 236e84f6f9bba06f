// `tarvenix_vandrell_gcp` end to end: the provider binary driven as Terraform
// drives it, against the fake API's stateful "/gcp/gce/group" collection.
#include <string>
#include <utility>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "tests/e2e/e2e_fixture.h"
#include "tests/e2e/vandrell_aws_configs.h"
#include "tests/e2e/vandrell_gcp_configs.h"
#include "tests/testing/host_core/gostring.h"

namespace tarvenix::e2e {
namespace {

using fake_api::Reply;
using host::GoString;
using json = nlohmann::json;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::StartsWith;
using vandrell_aws::Patched;
using vandrell_gcp::UpdateBody;

// This type name goes to the fixture's constructor and, in the import test, to RemoveState. The
// tests put a configuration of this type through the provider, then check two sides of the result:
// the requests the fake API recorded and the state left behind.
constexpr char kType[] = "tarvenix_vandrell_gcp";
// Creates are POSTs to this path itself. Reads and updates go to the path followed by "/" and the
// group's id, so a group "sig-1" would be read at "/gcp/gce/group/sig-1".
constexpr char kPath[] = "/gcp/gce/group";

// The narrower tests below lay one or two arguments over this base with Patched, so that a failure
// points at the argument under test.
constexpr char kMinimal[] = R"({"name": "web", "desired_capacity": 1})";

// The exact text of the create request, compared as a string and not as parsed JSON. Key order,
// the missing spaces and the final newline therefore all count. It also pins what goes out for
// arguments left unset: maximum and minimum as 0, the description as empty text, ipForwarding as
// false and tags as null, while the untouched parts are empty objects.
constexpr char kMinimalBody[] =
    R"({"group":{"capacity":{"maximum":0,"minimum":0,"target":1},"compute":{"instanceTypes":{},)"
    R"("launchSpecification":{"ipForwarding":false,"tags":null}},"description":"","name":"web","scaling":{},)"
    R"("scheduling":{},"strategy":{},"thirdPartiesIntegration":{}}})"
    "\n";

// Every argument of every field package but the GKE integration, with a
// plain-text shutdown script.
constexpr char kFull[] = R"({
  "name": "web", "description": "web tier", "max_size": 4, "min_size": 1, "desired_capacity": 2,
  "auto_healing": true, "health_check_grace_period": 300, "health_check_type": "HTTP", "unhealthy_duration": 120,
  "subnets": [{"region": "us-central1", "subnet_names": ["default"]}],
  "disk": [{"auto_delete": true, "boot": true, "device_name": "boot", "mode": "READ_WRITE", "type": "PERSISTENT",
            "initialize_params": [{"disk_size_gb": "20", "disk_type": "pd-ssd", "source_image": "debian-12"}]}],
  "gpu": [{"count": 1, "type": "nvidia-tesla-t4"}],
  "instance_types_ondemand": "n1-standard-1", "instance_types_preemptible": ["n1-standard-1", "n1-standard-2"],
  "instance_types_custom": [{"memory_gib": 16, "vcpu": 4}],
  "integration_docker_swarm": [{"master_host": "swarm.example", "master_port": 2376}],
  "backend_services": [{"service_name": "web-be", "location_type": "global", "scheme": "EXTERNAL",
                        "named_ports": [{"name": "http", "ports": ["80", "8080"]}]}],
  "labels": [{"key": "env", "value": "prod"}], "metadata": [{"key": "team", "value": "ops"}],
  "tags": ["http"], "startup_script": "#!/bin/sh\necho up", "shutdown_script": "#!/bin/sh\necho bye",
  "service_account": "svc@example.iam", "ip_forwarding": true,
  "network_interface": [{"network": "default", "access_configs": [{"name": "nat", "type": "ONE_TO_ONE_NAT"}],
                         "alias_ip_ranges": [{"ip_cidr_range": "10.1.0.0/24", "subnetwork_range_name": "pods"}]}],
  "scaling_up_policy": [{"policy_name": "up", "metric_name": "cpu", "namespace": "compute", "unit": "percent",
                         "threshold": 80, "action_type": "adjustment", "adjustment": 1, "operator": "gte",
                         "evaluation_periods": 2, "period": 300, "cooldown": 60, "source": "stackdriver",
                         "statistic": "average", "dimensions": [{"name": "zone", "value": "a"}]}],
  "scaling_down_policy": [{"policy_name": "down", "metric_name": "cpu", "namespace": "compute", "unit": "percent",
                           "threshold": 20}],
  "scheduled_task": [{"task_type": "setCapacity", "cron_expression": "0 1 * * *", "target_capacity": "3",
                      "min_capacity": "1", "max_capacity": "5"}],
  "draining_timeout": 120, "fallback_to_ondemand": true, "ondemand_count": 1, "preemptible_percentage": 80
})";

// What kFull has to turn into. Besides the renaming, some values change form: texts such as
// disk_size_gb "20", the ports "80" and "8080" and target_capacity "3" become numbers, the
// one-block lists gpu, initialize_params and named_ports become plain objects, and action_type and
// adjustment move into a nested action. The shutdown script is sent as base64 while the startup
// script stays plain text, and the task gains an isEnabled of true that the configuration never
// gave.
constexpr char kFullBody[] = R"({"group": {
  "name": "web", "description": "web tier",
  "capacity": {"maximum": 4, "minimum": 1, "target": 2},
  "compute": {
    "subnets": [{"region": "us-central1", "subnetNames": ["default"]}],
    "health": {"autoHealing": true, "gracePeriod": 300, "healthCheckType": "HTTP", "unhealthyDuration": 120},
    "gpu": {"count": 1, "type": "nvidia-tesla-t4"},
    "instanceTypes": {"ondemand": "n1-standard-1", "preemptible": ["n1-standard-1", "n1-standard-2"],
                      "custom": [{"memoryGiB": 16, "vCPU": 4}]},
    "launchSpecification": {
      "disks": [{"autoDelete": true, "boot": true, "deviceName": "boot", "mode": "READ_WRITE", "type": "PERSISTENT",
                 "initializeParams": {"diskSizeGb": 20, "diskType": "pd-ssd", "sourceImage": "debian-12"}}],
      "backendServiceConfig": {"backendServices": [{"backendServiceName": "web-be", "locationType": "global",
                                                    "scheme": "EXTERNAL",
                                                    "namedPorts": {"name": "http", "ports": [80, 8080]}}]},
      "labels": [{"key": "env", "value": "prod"}], "metadata": [{"key": "team", "value": "ops"}],
      "tags": ["http"], "startupScript": "#!/bin/sh\necho up", "shutdownScript": "IyEvYmluL3NoCmVjaG8gYnll",
      "serviceAccount": "svc@example.iam", "ipForwarding": true,
      "networkInterfaces": [{"network": "default", "accessConfigs": [{"name": "nat", "type": "ONE_TO_ONE_NAT"}],
                             "aliasIpRanges": [{"ipCidrRange": "10.1.0.0/24", "subnetworkRangeName": "pods"}]}]
    }
  },
  "scaling": {
    "up": [{"policyName": "up", "metricName": "cpu", "namespace": "compute", "unit": "percent", "threshold": 80,
            "action": {"type": "adjustment", "adjustment": 1}, "operator": "gte", "evaluationPeriods": 2,
            "period": 300, "cooldown": 60, "source": "stackdriver", "statistic": "average",
            "dimensions": [{"name": "zone", "value": "a"}]}],
    "down": [{"policyName": "down", "metricName": "cpu", "namespace": "compute", "unit": "percent", "threshold": 20}]
  },
  "scheduling": {"tasks": [{"isEnabled": true, "taskType": "setCapacity", "cronExpression": "0 1 * * *",
                            "targetCapacity": 3, "minCapacity": 1, "maxCapacity": 5}]},
  "strategy": {"drainingTimeout": 120, "fallbackToOd": true, "onDemandCount": 1, "preemptiblePercentage": 80},
  "thirdPartiesIntegration": {"dockerSwarm": {"masterHost": "swarm.example", "masterPort": 2376}}
}})";

// Adds two checks on the fake API's request record to the shared fixture. Both look at what was
// recorded since the last ClearRequests, so a test that creates more than once clears the record
// before each create.
class VandrellGCPE2E : public ResourceTest {
 protected:
  VandrellGCPE2E() : ResourceTest(kType) {}

  // The configuration fails to create with a message holding `want`, and
  // nothing is sent.
  void expectCreateRefused(std::string const& config, std::string const& want) {
    // Cleared first so that the final check sees this apply alone. The caller must hold no group
    // at this point, because instance() is expected to be null afterwards; the tests that create
    // groups beforehand destroy them before calling this.
    fake().Api().ClearRequests();
    auto created = apply(config);
    EXPECT_THAT(created.Text(), HasSubstr(want));
    EXPECT_TRUE(created.HasErrors());
    EXPECT_EQ(instance(), nullptr);
    EXPECT_THAT(requestLines(), IsEmpty());
  }

  // The body of the only create so far.
  json createBody() {
    // Counts the POSTs to the collection since the last clear and fails the test unless there was
    // exactly one. With none, a null value comes back in place of an access past the end of the
    // list.
    auto posts = requestBodies("POST", kPath);
    EXPECT_EQ(posts.size(), 1u);
    return posts.empty() ? json() : posts[0];
  }
};

TEST_F(VandrellGCPE2E, MinimalCreateSendsTheEmptyParts) {
  auto state = create(kMinimal);
  ASSERT_THAT(IdOf(state), StartsWith("sig-"));
  auto posts = fake().Api().RequestsTo("POST", kPath);
  ASSERT_EQ(posts.size(), 1u);
  // The raw body is compared here, so a change in how the provider writes its JSON fails this test
  // even when the meaning is the same. FullCreateSendsEveryPart compares parsed values and does
  // not depend on key order.
  EXPECT_EQ(posts[0].body, kMinimalBody);
  // A create is one POST followed by one read of the new group. The order counts, since the GET
  // needs the id that the POST's reply brought.
  EXPECT_THAT(requestLines(), ElementsAre(std::string("POST ") + kPath, "GET " + std::string(kPath) + "/" + IdOf(state)));
  EXPECT_TRUE(expectNoChanges(kMinimal)) << log();
}

TEST_F(VandrellGCPE2E, FullCreateSendsEveryPart) {
  auto state = create(kFull);
  ASSERT_THAT(IdOf(state), StartsWith("sig-"));
  EXPECT_EQ(createBody(), json::parse(kFullBody)) << createBody().dump(2);
  // The state keeps the shutdown script in the encoded form that was sent, not as configured,
  // while the startup script stays as written. The closing expectNoChanges shows that the plain
  // text in kFull is still taken as equal to the encoded state.
  EXPECT_EQ(state.GetAttr("shutdown_script").AsString(), "IyEvYmluL3NoCmVjaG8gYnll");
  EXPECT_EQ(state.GetAttr("startup_script").AsString(), "#!/bin/sh\necho up");
  auto refreshed = refresh();
  ASSERT_THAT(refreshed.diagnostics, IsEmpty()) << refreshed.Text();
  EXPECT_TRUE(expectNoChanges(kFull)) << log();
}

// Only the changed members travel beside the empty parts, never the id.
TEST_F(VandrellGCPE2E, UpdateSendsOnlyTheChangedMembers) {
  std::string config = kMinimal;
  std::string const id = IdOf(create(config));
  ASSERT_FALSE(id.empty());
  config = Patched(config, {{"desired_capacity", 2}});
  // Raising desired_capacity from 1 to 2 has to give {"capacity": {"target": 2}} with every other
  // part empty. Neither the name nor the unchanged minimum and maximum may appear.
  applyUpdates(id, {{"DesiredCapacity", config, UpdateBody({{"capacity", {{"target", 2}}}})}});

  // Nothing changed: no PUT, one read.
  fake().Api().ClearRequests();
  // The same configuration is applied a second time. The record was cleared just above, so the PUT
  // of the first update cannot be mistaken for one sent now.
  auto again = apply(config);
  EXPECT_THAT(again.diagnostics, IsEmpty()) << again.Text();
  for (auto const& line : requestLines()) EXPECT_THAT(line, StartsWith("GET ")) << line;
}

// Removing an argument sends null where the service would keep its value,
// the empty text for the service account, and nothing for disks and
// network interfaces; removing an argument the read fills in plans nothing.
TEST_F(VandrellGCPE2E, RemovalsSendNullOrNothing) {
  std::string config = kFull;
  std::string const id = IdOf(create(config));
  ASSERT_FALSE(id.empty());
  // A null means different things in the two JSON members. In patch it takes the argument out of
  // the configuration; in changed it is a value that must really appear in the request body.
  struct Step {
    std::string name;
    json patch;
    json changed;
  };
  // The order matters because removals add up: each row starts from the configuration the row
  // before it left. By the time "Gpu" runs, the labels, metadata, tags, scripts, backend services
  // and service account are already gone, so its expected body names the gpu alone.
  std::vector<Step> const table = {
      {"Labels", {{"labels", nullptr}}, {{"compute", {{"launchSpecification", {{"labels", nullptr}}}}}}},
      {"Metadata", {{"metadata", nullptr}}, {{"compute", {{"launchSpecification", {{"metadata", nullptr}}}}}}},
      {"Tags", {{"tags", nullptr}}, {{"compute", {{"launchSpecification", {{"tags", nullptr}}}}}}},
      {"Scripts",
       {{"startup_script", nullptr}, {"shutdown_script", nullptr}},
       {{"compute", {{"launchSpecification", {{"startupScript", nullptr}, {"shutdownScript", nullptr}}}}}}},
      {"BackendServices",
       {{"backend_services", nullptr}},
       {{"compute", {{"launchSpecification", {{"backendServiceConfig", nullptr}}}}}}},
      {"ServiceAccount", {{"service_account", nullptr}}, {{"compute", {{"launchSpecification", {{"serviceAccount", ""}}}}}}},
      {"Gpu", {{"gpu", nullptr}}, {{"compute", {{"gpu", nullptr}}}}},
      {"Subnets", {{"subnets", nullptr}}, {{"compute", {{"subnets", nullptr}}}}},
      {"Tasks", {{"scheduled_task", nullptr}}, {{"scheduling", {{"tasks", nullptr}}}}},
      {"DownPolicy", {{"scaling_down_policy", nullptr}}, {{"scaling", {{"down", nullptr}}}}},
      {"CustomShapes",
       {{"instance_types_custom", nullptr}},
       {{"compute", {{"instanceTypes", {{"custom", nullptr}}}}}}},
      {"Integration",
       {{"integration_docker_swarm", nullptr}},
       {{"thirdPartiesIntegration", {{"dockerSwarm", nullptr}}}}},
  };
  std::vector<UpdateStep> steps;
  for (auto const& step : table) {
    // The running configuration is overwritten, not copied afresh from kFull, while the expected
    // body is built from this row's change alone. Starting again from kFull would put back the
    // arguments removed earlier, and they would then show up in the request.
    config = Patched(config, step.patch);
    steps.push_back({step.name, config, UpdateBody(step.changed)});
  }
  applyUpdates(id, steps);

  // Disks and interfaces: the state forgets them, the service keeps them.
  config = Patched(config, {{"disk", nullptr}, {"network_interface", nullptr}});
  // The updates above sent PUTs to the same path, so the record has to be emptied before exactly
  // one PUT can be expected below.
  fake().Api().ClearRequests();
  auto updated = apply(config);
  ASSERT_THAT(updated.diagnostics, IsEmpty()) << updated.Text();
  auto puts = fake().Api().RequestsTo("PUT", std::string(kPath) + "/" + id);
  ASSERT_EQ(puts.size(), 1u);
  // Removing both blocks does lead to a PUT, but its body holds just the empty parts under
  // "group", with no null for either block.
  EXPECT_EQ(puts[0].Json(), json({{"group", UpdateBody(json::object())}}));
  EXPECT_TRUE(expectNoChanges(config));

  // Values the read fills in stay when removed from the configuration.
  std::string const computed = Patched(config, {{"availability_zones", nullptr},
                                                {"instance_types_ondemand", nullptr},
                                                {"instance_types_preemptible", nullptr},
                                                {"min_size", nullptr},
                                                {"max_size", nullptr}});
  // This plan runs against the state left by all the steps above. The minimum of 1 and maximum of
  // 4 set by kFull stay in force without being configured, so leaving them out must not read as a
  // change back to 0.
  EXPECT_TRUE(expectNoChanges(computed)) << log();
}

// The deprecated zones are sent as configured; removing them plans nothing
// and the service keeps them.
TEST_F(VandrellGCPE2E, AvailabilityZones) {
  std::string const config = Patched(kMinimal, {{"availability_zones", {"us-central1-a"}}});
  // Plain apply is used so that the diagnostics can be read. The deprecation notice is itself a
  // diagnostic, so the test rules out errors and not an empty list.
  auto created = apply(config);
  ASSERT_FALSE(created.HasErrors()) << created.Text();
  EXPECT_THAT(created.Text(), HasSubstr("This field will soon be handled by Region in Subnets"));
  EXPECT_EQ(createBody()["group"]["compute"]["availabilityZones"], json({"us-central1-a"}));
  EXPECT_TRUE(expectNoChanges(kMinimal)) << log();
}

// Task numbers are whole numbers in plain decimal; any other text is refused
// at plan time, before anything is sent.
TEST_F(VandrellGCPE2E, TaskNumbers) {
  struct Case {
    std::string name;
    std::string text;
    json want;  // the "targetCapacity" sent; null: none
  };
  // "Empty" checks that an empty text counts as unset and is not turned into 0. "Minus" shows that
  // negative numbers are allowed here, unlike for disk sizes.
  for (auto const& c : std::vector<Case>{{"Plain", "3", 3}, {"Minus", "-1", -1}, {"Empty", "", nullptr}}) {
    SCOPED_TRACE(c.name);
    // createBody accepts a single POST, so each round drops the record of the one before. The
    // destroy at the end of the round does the same for the group itself, which leaves the next
    // create and the refusals after the loop with nothing in place.
    fake().Api().ClearRequests();
    std::string const config =
        Patched(kMinimal, {{"scheduled_task", {{{"task_type", "setCapacity"}, {"target_capacity", c.text}}}}});
    create(config);
    json const task = createBody()["group"]["scheduling"]["tasks"][0];
    // value() gives the null default when the member is missing, so one comparison serves both the
    // numbers and the case where nothing is sent.
    EXPECT_EQ(task.value("targetCapacity", json()), c.want) << task.dump();
    EXPECT_EQ(task["isEnabled"], true);
    EXPECT_TRUE(expectNoChanges(config)) << log();
    ASSERT_THAT(destroy().diagnostics, IsEmpty());
  }
  // These texts cover a fraction, a leading plus and a leading zero. A lenient parser would read
  // "+3" and "03" as 3, but here both are refused, and the message has to quote the text as it was
  // typed.
  for (char const* text : {"1.5", "+3", "03"})
    expectCreateRefused(Patched(kMinimal, {{"scheduled_task", {{{"task_type", "setCapacity"}, {"min_capacity", text}}}}}),
                        std::string("min_capacity to be a whole number in plain decimal, such as \"3\" or \"-1\", got \"") +
                            text + "\"");
}

TEST_F(VandrellGCPE2E, NamedPorts) {
  // Builds a configuration with one backend service. A null location leaves location_type out
  // altogether, which is a different case from giving it a value.
  auto service = [](char const* location, json ports) {
    json s = {{"service_name", "be"}, {"named_ports", {{{"name", "http"}, {"ports", std::move(ports)}}}}};
    if (location) s["location_type"] = location;
    return Patched(kMinimal, {{"backend_services", {s}}});
  };
  struct Case {
    std::string name;
    std::string config;
    json wantPorts;  // null: none sent
  };
  // Ports are sent for a "global" service alone. With "regional", or with no location type, they
  // are left out of the request, and the plan afterwards must still show no difference although
  // the configuration lists them.
  for (auto const& c : std::vector<Case>{{"Regional", service("regional", {"80"}), nullptr},
                                         {"Global", service("global", {"80", "8080"}), {{"name", "http"}, {"ports", {80, 8080}}}},
                                         {"NoLocation", service(nullptr, {"80"}), nullptr}}) {
    SCOPED_TRACE(c.name);
    fake().Api().ClearRequests();
    create(c.config);
    json const be = createBody()["group"]["compute"]["launchSpecification"]["backendServiceConfig"]["backendServices"][0];
    EXPECT_EQ(be.value("namedPorts", json()), c.wantPorts) << be.dump();
    EXPECT_TRUE(expectNoChanges(c.config));
    ASSERT_THAT(destroy().diagnostics, IsEmpty());
  }
  // The location has to be global here, as that is the case in which ports are sent and so have to
  // become numbers.
  expectCreateRefused(service("global", {"http"}), "parsing \"http\": invalid syntax");
}

// Shapes without memory or processors go without them; memory below 10 GiB
// is refused at plan time.
TEST_F(VandrellGCPE2E, CustomShapes) {
  std::string const config = Patched(kMinimal, {{"instance_types_custom", {{{"memory_gib", 0}, {"vcpu", 0}},
                                                                           {{"memory_gib", 10}, {"vcpu", 2}}}}});
  create(config);
  // A shape of zeros keeps its place in the list as an empty object. Two configured shapes give
  // two entries, and the second is not moved to the front.
  EXPECT_EQ(createBody()["group"]["compute"]["instanceTypes"]["custom"], json::parse(R"([{}, {"memoryGiB": 10, "vCPU": 2}])"));
  EXPECT_TRUE(expectNoChanges(config));
  // The value 9 sits just under the limit, while 0 passed above because it stands for no memory
  // given. Planning is enough to reach the check, and the group created above is left as it was.
  auto planned = plan(Patched(kMinimal, {{"instance_types_custom", {{{"memory_gib", 9}, {"vcpu", 2}}}}}));
  EXPECT_THAT(planned.Text(), HasSubstr("memory_gib must be 0 or at least 10"));
}

// A policy without an action type reads back as configured; an adjustment
// without one is refused before anything is sent.
TEST_F(VandrellGCPE2E, PolicyWithoutActionType) {
  std::string const config = Patched(
      kMinimal, {{"scaling_up_policy", {{{"policy_name", "up"}, {"metric_name", "cpu"}, {"namespace", "compute"},
                                         {"unit", "percent"}, {"threshold", 80}, {"operator", "gte"}, {"period", 60}}}}});
  create(config);
  json const policy = createBody()["group"]["scaling"]["up"][0];
  // The whole action object must be missing, not present with an empty type inside it.
  EXPECT_FALSE(policy.contains("action")) << policy.dump();
  EXPECT_TRUE(expectNoChanges(config)) << log();
  ASSERT_THAT(destroy().diagnostics, IsEmpty());

  std::string const adjusted = Patched(
      kMinimal, {{"scaling_up_policy", {{{"policy_name", "up"}, {"metric_name", "cpu"}, {"namespace", "compute"},
                                         {"unit", "percent"}, {"threshold", 80}, {"adjustment", 2}}}}});
  // An adjustment is sent inside the action object, beside its type, as kFullBody shows. Without
  // an action_type it would have to be sent half filled or dropped silently, so the configuration
  // is turned down.
  expectCreateRefused(adjusted, "scaling_up_policy: adjustment set without action_type");
}

TEST_F(VandrellGCPE2E, ShutdownScriptKeptAsBase64) {
  struct Case {
    std::string name;
    std::string script;
    std::string want;
  };
  // Both rows want the same result. A plain script is encoded once, and a script that is already
  // base64 is passed on as it is, because encoding it again would change what the service
  // receives. Either way the state holds the encoded text and a further plan finds no difference.
  for (auto const& c : std::vector<Case>{{"Plain", "echo bye", "ZWNobyBieWU="}, {"Base64", "ZWNobyBieWU=", "ZWNobyBieWU="}}) {
    SCOPED_TRACE(c.name);
    fake().Api().ClearRequests();
    std::string const config = Patched(kMinimal, {{"shutdown_script", c.script}});
    auto state = create(config);
    EXPECT_EQ(createBody()["group"]["compute"]["launchSpecification"]["shutdownScript"], c.want);
    EXPECT_EQ(state.GetAttr("shutdown_script").AsString(), c.want);
    EXPECT_TRUE(expectNoChanges(config)) << log();
    ASSERT_THAT(destroy().diagnostics, IsEmpty());
  }
}

// The service reports an empty script as the digest of empty input: no
// difference from a configuration without one.
TEST_F(VandrellGCPE2E, ShutdownScriptDigestOfNothingIsNoScript) {
  std::string const id = IdOf(create(kMinimal));
  ASSERT_FALSE(id.empty());
  // Changes the group inside the fake service directly, without the provider knowing, to imitate a
  // service that reports this value by itself. The refresh that follows is what brings it into the
  // state.
  ASSERT_TRUE(store().Update(id, [](json& group) {
    group["compute"]["launchSpecification"]["shutdownScript"] = "da39a3ee5e6b4b0d3255bfef95601890afd80709";
  }));
  auto refreshed = refresh();
  ASSERT_THAT(refreshed.diagnostics, IsEmpty()) << refreshed.Text();
  // The digest is stored as reported and not cleaned up on reading. The absence of a difference
  // below therefore comes from how the plan compares the values, not from a changed state.
  EXPECT_EQ(stored().GetAttr("shutdown_script").AsString(), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
  EXPECT_TRUE(expectNoChanges(kMinimal)) << log();
}

TEST_F(VandrellGCPE2E, DiskSize) {
  auto disk = [](char const* size) {
    return Patched(kMinimal, {{"disk", {{{"initialize_params", {{{"source_image", "debian-12"}, {"disk_size_gb", size}}}}}}}});
  };
  struct Case {
    std::string name;
    std::string size;
    json want;
  };
  // Zero and empty are kept apart: "0" is sent as the number 0, while "" sends no size at all and
  // leaves the source image alone in the block.
  for (auto const& c : std::vector<Case>{{"Size", "20", 20}, {"Zero", "0", 0}, {"Empty", "", nullptr}}) {
    SCOPED_TRACE(c.name);
    fake().Api().ClearRequests();
    create(disk(c.size.c_str()));
    json const params = createBody()["group"]["compute"]["launchSpecification"]["disks"][0]["initializeParams"];
    EXPECT_EQ(params.value("diskSizeGb", json()), c.want) << params.dump();
    EXPECT_EQ(params["sourceImage"], "debian-12");
    ASSERT_THAT(destroy().diagnostics, IsEmpty());
  }
  // The two refusals come from separate rules. "20GB" is not a number at all; "-1" is a
  // well-formed number, and fails on the lower bound of 0.
  expectCreateRefused(disk("20GB"), "disk_size_gb to be a whole number in plain decimal");
  expectCreateRefused(disk("-1"), "disk_size_gb to be at least (0), got -1");
}

TEST_F(VandrellGCPE2E, OneBlockOfWhatTheServiceHoldsOnce) {
  // In the request body each of these is a single object, as kFullBody shows, so a second block
  // would have nowhere to go. The plan has to fail and name the block at fault.
  for (auto const& [name, patch] : std::vector<std::pair<std::string, json>>{
           {"gpu", {{"gpu", {{{"count", 1}, {"type", "a"}}, {{"count", 2}, {"type", "b"}}}}}},
           {"initialize_params",
            {{"disk", {{{"initialize_params", {{{"source_image", "a"}}, {{"source_image", "b"}}}}}}}}},
           {"named_ports",
            {{"backend_services",
              {{{"service_name", "be"}, {"named_ports", {{{"name", "a"}, {"ports", {"1"}}}, {{"name", "b"}, {"ports", {"2"}}}}}}}}}},
       }) {
    SCOPED_TRACE(name);
    auto planned = plan(Patched(kMinimal, patch));
    EXPECT_TRUE(planned.HasErrors()) << planned.Text();
    EXPECT_THAT(planned.Text(), HasSubstr(name));
  }
}

// With a GKE integration, emptying or zeroing a suppressed argument shows no
// difference; without one, it does.
TEST_F(VandrellGCPE2E, SuppressedWhileImportedFromGKE) {
  std::string const withGKE = Patched(kMinimal, {{"integration_gke", {{{"cluster_id", "c-1"}}}},
                                                {"ip_forwarding", true},
                                                {"service_account", "svc@example"}});
  create(withGKE);
  json const gke = createBody()["group"]["thirdPartiesIntegration"]["gke"];
  // Naming the cluster is enough to send the automatic settings too, each as an explicit false.
  EXPECT_EQ(gke, json::parse(R"({"clusterIdentifier": "c-1", "autoUpdate": false,
                                "autoScale": {"isEnabled": false, "isAutoConfig": false}})"));
  EXPECT_TRUE(expectNoChanges(Patched(withGKE, {{"ip_forwarding", false}, {"service_account", nullptr}}))) << log();

  auto planned = plan(Patched(withGKE, {{"integration_gke", nullptr}, {"ip_forwarding", false}}));
  EXPECT_EQ(planned.change.action, host::Action::kUpdate) << planned.Text();
}

// Labels whose key and value would read as one text stay two.
TEST_F(VandrellGCPE2E, LabelsWhoseTextsRunTogetherStayTwo) {
  // Joined together, "a-" with "b" and "a" with "-b" both give "a-b". If labels were told apart by
  // such a joined text, one would swallow the other and the length checked below would be 1.
  std::string const config =
      Patched(kMinimal, {{"labels", json::parse(R"([{"key": "a-", "value": "b"}, {"key": "a", "value": "-b"}])")}});
  auto state = create(config);
  EXPECT_EQ(state.GetAttr("labels").Length(), 2u) << GoString(state);
  EXPECT_TRUE(expectNoChanges(config));
}

TEST_F(VandrellGCPE2E, ImportByIdThenNoChanges) {
  std::string const id = IdOf(create(kFull));
  ASSERT_FALSE(id.empty());
  // Forgets the group on the Terraform side while the service still holds it, which is the
  // situation an import starts from.
  workspace().RemoveState(kType, kName);
  auto imported = importId(id);
  ASSERT_THAT(imported.diagnostics, IsEmpty()) << imported.Text() << log();
  // What is never read back is left out of the configuration.
  std::string const config = Patched(kFull, {{"scheduled_task", {{{"task_type", "setCapacity"},
                                                                  {"cron_expression", "0 1 * * *"},
                                                                  {"target_capacity", "3"},
                                                                  {"min_capacity", "1"},
                                                                  {"max_capacity", "5"}}}}});
  // The arguments set to null here are the ones an import leaves empty. Whatever stays in the
  // configuration, such as labels, scripts, policies and the task, must plan no change against the
  // imported state.
  EXPECT_TRUE(expectNoChanges(Patched(config, {{"subnets", nullptr}, {"disk", nullptr}, {"gpu", nullptr},
                                              {"integration_docker_swarm", nullptr}, {"backend_services", nullptr},
                                              {"network_interface", nullptr}})))
      << log();
}

TEST_F(VandrellGCPE2E, RefreshDropsOnlyAGroupTheServiceDoesNotHold) {
  create(kMinimal);
  // The flag at the end of each row tells whether the group leaves the state. GROUP_DOESNT_EXIST
  // counts even as the second error in the list, and so does a reply without items. The code in
  // lower case, another code or a bare 404 page does not prove the group gone, so those must keep
  // it; dropping it would make the next apply create a second group.
  expectRefreshes("failed to read group: ",
                  {{"NotFoundSecond",
                    Reply::ApiErrors(400, {{"GROUP_LOCKED", "busy"}, {"GROUP_DOESNT_EXIST", "no such group"}}), true},
                   {"NoItems", Reply::Ok(json::array()), true},
                   {"LowerCase", Reply::ApiErrors(400, {{"group_doesnt_exist", "no such group"}}), false},
                   {"OtherCode", Reply::ApiErrors(400, {{"GROUP_LOCKED", "busy"}}), false},
                   {"Html404", Reply::Raw(404, "<html>not found</html>"), false}});
}

TEST_F(VandrellGCPE2E, DeleteFailureKeepsTheGroup) {
  // The group has to exist first, since a refused delete must leave it in the state for a later
  // destroy to find.
  create(kMinimal);
  expectRefusedThenDeleted("[ERROR] onDelete() -> Failed to delete group: ");
}

TEST_F(VandrellGCPE2E, RejectedCreateSendsOnePostAndKeepsNoId) {
  // The last two replies are successes in form but bring no usable id: one has no item, the other
  // an item with just a name. Without an id the group could not be read, updated or deleted later,
  // so both must count as failed creates.
  for (auto const& [name, reply, want] : std::vector<std::tuple<std::string, Reply, std::string>>{
           {"Refused", Reply::ApiErrors(400, {{"INVALID_GROUP", "bad group"}}), "[ERROR] failed to create group: POST "},
           {"NoGroup", Reply::Ok(json::array()), "[ERROR] failed to create group: the service answered"},
           {"NoId", Reply::Ok(json::array({{{"name", "web"}}})), "[ERROR] failed to create group: the service answered"},
       }) {
    SCOPED_TRACE(name);
    fake().Api().ClearRequests();
    fake().Api().Script("POST", kPath, 1, reply);
    auto created = apply(kMinimal);
    EXPECT_THAT(FirstError(created.diagnostics), StartsWith(want));
    EXPECT_EQ(instance(), nullptr);
    // Exactly one POST means that the create is not tried again, which could leave a second group
    // behind, and that no read follows it.
    EXPECT_THAT(requestLines(), ElementsAre(std::string("POST ") + kPath));
  }
}

TEST_F(VandrellGCPE2E, ImportOfAPathSegmentSendsNothing) {
  // As the last part of a URL path these two are navigation, not names: "/gcp/gce/group/."
  // resolves to the collection and "/gcp/gce/group/.." to its parent. A read would then reach
  // something other than a group, so the id is refused before any request.
  for (std::string id : {".", ".."}) {
    fake().Api().ClearRequests();
    auto imported = importId(id);
    EXPECT_TRUE(imported.HasErrors()) << imported.Text();
    EXPECT_EQ(instance(), nullptr);
    EXPECT_THAT(requestLines(), IsEmpty());
  }
}

}  // namespace
}  // namespace tarvenix::e2e
