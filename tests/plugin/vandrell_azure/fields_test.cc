// The fields of `tarvenix_vandrell_azure`, all twelve packages set up as the
// resource sets them up: what they register, what a create and an update
// send, and what a read stores.
#include <algorithm>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "apiclient/service/vandrell/providers/azure/group.h"
#include "plugin/commons/common_vandrell_azure.h"
#include "plugin/provider/resource_tarvenix_vandrell_azure.h"
#include "tests/plugin/fields_fixture.h"

namespace tarvenix::plugin::commons {
namespace {

namespace azure = apiclient::vandrell::azure;
using json = nlohmann::json;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// What every configuration below requires.
json const kRequired = json::parse(R"({"name": "web", "region": "eastus", "product": "Linux",
  "resource_group_name": "rg-1", "od_sizes": ["a1"], "low_priority_sizes": ["a2"], "strategy": [{"od_count": 1}],
  "network": [{"virtual_network_name": "vn", "subnet_name": "sn", "resource_group_name": "rg-1"}]})");

// Members replace whole top-level entries of the copy and are not merged into them: passing
// "od_sizes": ["kept"] gives exactly that list, not ["a1", "kept"]. kRequired itself stays
// unchanged between tests.
std::string config(json const& members = json::object()) {
  json c = kRequired;
  c.update(members);
  return c.dump();
}

class VandrellAzureFields : public testing::FieldsFixture<VandrellAzureWrapper, VandrellAzureTerraformResource> {
 protected:
  // The base fixture gets the same setup function and factory for every test here. The tests then
  // reach the registered callbacks through adapter_ and the schema through resource_.
  VandrellAzureFields() : FieldsFixture(&provider::setupVandrellAzureFields, &NewVandrellAzureResource) {}

  // A function that returns a value cannot use ASSERT_NE, so a missing name is recorded as a
  // failure and the test goes on with a field that has no callbacks. That field is static because
  // a reference to it is returned.
  GenericField<VandrellAzureWrapper> const& field(std::string const& name) {
    auto const* f = adapter_.GetField(name);
    EXPECT_NE(f, nullptr) << name;
    static GenericField<VandrellAzureWrapper> const none({});
    return f ? *f : none;
  }
};

// The schema map is keyed by attribute name, so the size must change together with any attribute
// added or dropped. The strings checked here are names that configurations and other code refer
// to.
TEST_F(VandrellAzureFields, RegistersEachAttributeOnceWithTheCallbacksItHas) {
  auto const schema = adapter_.GetSchemaMap();
  EXPECT_EQ(schema.size(), 25u);
  EXPECT_EQ(adapter_.GetName(), "tarvenix_vandrell_azure");

  auto const& policy = field("update_policy");
  // No callback means that update_policy never puts anything into the group's body.
  // UpdateSendsOnlyTheChangedAttribute relies on this when a policy change alone gives an empty
  // body.
  EXPECT_FALSE(policy.OnRead() || policy.OnCreate() || policy.OnUpdate());
  for (auto const* name : {"image", "integration_kubernetes", "managed_service_identities", "load_balancers"}) {
    SCOPED_TRACE(name);
    // These four are written to the service on create and update but have no callback that would
    // store the service's answer in the state.
    EXPECT_FALSE(field(name).OnRead());
    EXPECT_TRUE(field(name).OnCreate() && field(name).OnUpdate());
  }
  EXPECT_TRUE(field("custom_data").OnRead());
  EXPECT_TRUE(field("scheduled_task").OnRead());
  EXPECT_EQ(field("health_check").GetResourceAffinity(), "Vandrell_Azure_Health_Check");
  EXPECT_EQ(field("load_balancers").GetResourceAffinity(), "Vandrell_Azure_Load_Balancers");

  // Removal of these sends nothing, so the service's value is kept.
  for (auto const* name : {"desired_capacity", "login", "min_size", "max_size"}) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(schema.at(name).optional && schema.at(name).computed);
  }
  // The password sits inside the login block, so the flag has to be on the nested schema. It is
  // what keeps the value out of Terraform's plan output.
  EXPECT_TRUE(schema.at("login").elem.resource()->schema.at("password").sensitive);
  // One block each: only the first was ever used.
  auto const& image = schema.at("image");
  EXPECT_EQ(image.maxItems, 1);
  EXPECT_EQ(image.elem.resource()->schema.at("marketplace").maxItems, 1);
  EXPECT_EQ(image.elem.resource()->schema.at("custom").maxItems, 1);
}

// A fresh group holds exactly the parts the callbacks write into, empty.
TEST_F(VandrellAzureFields, FreshGroupHoldsTheEmptyParts) {
  auto fresh = NewVandrellAzureWrapper();
  // Empty parts are sent as {} and not dropped. The update test lays its expected changes over
  // this same body, so a part added to the fresh group shows up there too.
  EXPECT_EQ(wire(fresh.GetVandrell()),
            json::parse(R"({"capacity": {}, "compute": {"launchSpecification": {"loadBalancersConfig": {}},
                            "vmSizes": {}}, "scaling": {}, "scheduling": {}, "strategy": {},
                            "thirdPartiesIntegration": {}})"));
}

// Each member of the group is written by one attribute, so the order in
// which the create callbacks run does not change what is sent.
TEST_F(VandrellAzureFields, CreateCallbacksInAnyOrderSendOneBody) {
  // Together with kRequired this sets 24 of the 25 attributes, all but update_policy, so each
  // create callback has a value to write. The strategy given here replaces the one in kRequired.
  // An attribute missing from this text would take part in the reordering without showing a
  // conflict.
  std::string const full = config(json::parse(R"({"min_size": 1, "max_size": 3, "desired_capacity": 2,
    "strategy": [{"low_priority_percentage": 50, "od_count": 1, "draining_timeout": 60}],
    "login": [{"user_name": "u", "password": "p"}], "user_data": "u", "shutdown_script": "s", "custom_data": "c",
    "health_check": [{"health_check_type": "INSTANCE_STATE"}],
    "image": [{"custom": [{"image_name": "i", "resource_group_name": "rg"}]}],
    "load_balancers": [{"type": "T", "auto_weight": false}],
    "managed_service_identities": [{"resource_group_name": "", "name": "id"}],
    "integration_kubernetes": [{"cluster_identifier": "k"}], "integration_lumexa_runtime": [{"deployment_id": "d"}],
    "scheduled_task": [{"task_type": "scale", "cron_expression": "* * * * *", "adjustment": "1"}],
    "scaling_up_policy": [{"policy_name": "up", "metric_name": "m", "namespace": "n", "threshold": 1,
                           "action_type": "adjustment", "adjustment": "1"}],
    "scaling_down_policy": [{"policy_name": "down", "metric_name": "m", "namespace": "n", "threshold": 1}]})"));
  std::vector<std::string> names;
  for (auto const& [name, f] : adapter_.GetSchemaMap()) names.push_back(name);
  // This body is the reference for the reordered runs. Comparing with it proves only that the
  // order does not matter, so the checks just below pin some of its contents to literal values.
  json const want = created(full);
  // want is const, and the const operator[] of nlohmann::json must not be asked for a missing key,
  // so the test stops here if no body came back.
  ASSERT_TRUE(want.is_object());
  // Only health_check_type is configured. The two members left unset are sent all the same, as
  // false and 0.
  EXPECT_EQ(want["compute"]["health"], json::parse(R"({"healthCheckType": "INSTANCE_STATE", "autoHealing": false,
                                                       "gracePeriod": 0})"));
  // An empty resource_group_name is sent as an empty string and not left out.
  EXPECT_EQ(want["compute"]["launchSpecification"]["managedServiceIdentities"],
            json::parse(R"([{"resourceGroupName": "", "name": "id"}])"));
  for (int turn = 0; turn < 3; ++turn) {
    SCOPED_TRACE(turn);
    // Each turn starts from the same names. The reversal puts every pair of callbacks in the
    // opposite order, and the rotations move the starting point.
    std::vector<std::string> order = names;
    if (turn == 0) std::reverse(order.begin(), order.end());
    // With 25 names, this runs those at index 7 to 24 first and then 0 to 6. Both offsets must
    // stay within the number of names, or begin() + 13 would pass the end.
    if (turn == 1) std::rotate(order.begin(), order.begin() + 7, order.end());
    if (turn == 2) std::rotate(order.begin(), order.begin() + 13, order.end());
    // update_policy has no create callback that could be run, so it has to go before runInOrder
    // gets the list.
    order.erase(std::remove(order.begin(), order.end(), "update_policy"), order.end());
    // A new wrapper for each turn keeps values written in an earlier order from hiding one that
    // this order fails to write.
    auto wrapper = NewVandrellAzureWrapper();
    runInOrder(wrapper, order, full);
    EXPECT_EQ(wire(wrapper.GetVandrell()), want);
  }
}

// Each row holds a name, the members laid over kRequired, a JSON pointer into the body sent and
// the value wanted there. std::nullopt wants nothing at that pointer, which is different from a
// zero or an empty object.
TEST_F(VandrellAzureFields, CreateSendsWhatEachAttributeGives) {
  // Zero, negative and unset values are treated differently by attribute. An unset capacity is
  // sent as 0, while a target or od_count of -1 is left out. Task numbers are configured as text:
  // "0" is sent as 0, "-4" as -4, and "007" is read as decimal 7. In a scaling policy, a threshold
  // or cooldown of 0 is left out. User data that is already base64 goes out unchanged and is not
  // encoded a second time.
  expectCreatedParts(kRequired, {
      {"CapacityUnsetIsZero", json::object(), "/capacity", json::parse(R"({"minimum": 0, "maximum": 0, "target": 0})")},
      {"NegativeTargetNotSent", {{"desired_capacity", -1}}, "/capacity/target", std::nullopt},
      {"NegativeOnDemandCountNotSent", {{"strategy", json::parse(R"([{"od_count": -1}])")}}, "/strategy",
       json::parse(R"({"lowPriorityPercentage": 0, "drainingTimeout": 0})")},
      {"NoTasksNoKey", json::object(), "/scheduling/tasks", std::nullopt},
      {"TaskNumbers",
       {{"scheduled_task", json::parse(R"([{"task_type": "scale", "cron_expression": "c", "is_enabled": false,
                                            "scale_target_capacity": "0", "scale_max_capacity": "-4",
                                            "batch_size_percentage": "007"}])")}},
       "/scheduling/tasks",
       json::parse(R"([{"isEnabled": false, "taskType": "scale", "cronExpression": "c", "scaleTargetCapacity": 0,
                        "scaleMaxCapacity": -4, "batchSizePercentage": 7}])")},
      {"PolicyWithoutThresholdOrPeriods",
       {{"scaling_up_policy", json::parse(R"([{"policy_name": "up", "metric_name": "m", "namespace": "n",
                                               "threshold": 0, "cooldown": 0, "dimensions": [{"name": "d"}]}])")}},
       "/scaling/up",
       json::parse(R"([{"policyName": "up", "metricName": "m", "namespace": "n",
                        "dimensions": [{"name": "d", "value": ""}]}])")},
      {"BothImages",
       {{"image", json::parse(R"([{"marketplace": [{"publisher": "p", "offer": "o", "sku": "s"}],
                                   "custom": [{"image_name": "i", "resource_group_name": "rg"}]}])")}},
       "/compute/launchSpecification/image",
       json::parse(R"({"marketplace": {"publisher": "p", "offer": "o", "sku": "s"},
                       "custom": {"imageName": "i", "resourceGroupName": "rg"}})")},
      {"UserDataAlreadyBase64", {{"user_data", "ZWNobw=="}}, "/compute/launchSpecification/userData", "ZWNobw=="},
  });
}

// What the configuration alone rules out fails the create with its reason.
TEST_F(VandrellAzureFields, CreateRefusesWhatCannotBeSent) {
  struct Case {
    std::string name;
    json members;
    std::string want;
  };
  // The first value has twenty digits and does not fit into 64 bits. In the second row both
  // numbers are bad, and the error names "y" because batch_size_percentage is converted before
  // adjustment. Reordering the conversions would change the message.
  std::vector<Case> const cases = {
      {"TaskNumberOutOfRange",
       {{"scheduled_task",
         json::parse(R"([{"task_type": "s", "cron_expression": "c", "grace_period": "99999999999999999999"}])")}},
       "ParseInt: parsing \"99999999999999999999\": value out of range"},
      // The first number in the conversion order fails first.
      {"FirstBadNumberDecides",
       {{"scheduled_task", json::parse(R"([{"task_type": "s", "cron_expression": "c", "adjustment": "x",
                                            "batch_size_percentage": "y"}])")}},
       "ParseInt: parsing \"y\": invalid syntax"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    // The whole message is compared, so any added prefix or changed wording fails the case.
    EXPECT_EQ(createError(config(c.members)), c.want);
  }
  // An action value without `action_type`: the create refuses what was
  // unknown at plan time with the message the plan's check gives.
  for (std::string const attribute : {"adjustment", "min_target_capacity", "max_target_capacity", "minimum",
                                      "maximum", "target"}) {
    SCOPED_TRACE(attribute);
    // The policy is built anew for each attribute, so exactly one action value is present and the
    // message can name only that one.
    json policy = json::parse(R"({"policy_name": "down", "metric_name": "m", "namespace": "n", "threshold": 1})");
    policy[attribute] = "1";
    std::string const configured = config({{"scaling_down_policy", json::array({policy})}});
    // For "target" this reads "target set without action_type: ..." and ends in "remove target".
    std::string const want = attribute +
                             " set without action_type: a scaling action is sent only with its action_type; set "
                             "action_type or remove " +
                             attribute;
    EXPECT_EQ(createError(configured), "scaling_down_policy: " + want);
    // Exactly one diagnostic is wanted, with the same text as the create error. If validation
    // gives no list, value_or supplies an empty one and the matcher reports the mismatch.
    EXPECT_THAT(pluginsdk::schema::TestValidateConfig(resource_, configured).value_or(std::vector<std::string>{}),
                ElementsAre("scaling_down_policy: " + want));
  }
}

// A read stores what the service holds; parts the answer lacks empty their
// attribute, or, for the VM sizes, leave it alone.
TEST_F(VandrellAzureFields, ReadStoresTheServicesValues) {
  // The stored values differ from the answer on purpose: od_sizes must survive because the answer
  // has no vmSizes, while the policy "old" must give way to "up".
  std::string const stored = config(json::parse(R"({"id": "sig-1", "od_sizes": ["kept"],
    "scaling_up_policy": [{"policy_name": "old", "metric_name": "m", "namespace": "n", "threshold": 1}]})"));
  json const state = readBack(stored, fromWire<azure::Group>(R"({"id": "sig-1", "name": "web",
    "compute": {"launchSpecification": {"network": {"virtualNetworkName": "vn",
                 "additionalIpConfigurations": [{"name": "x", "privateIpAddressVersion": "ipv6"}]},
                 "login": {"userName": "u"}}},
    "scaling": {"up": [{"policyName": "up", "metricName": "m", "namespace": "n", "threshold": 5,
                        "operator": "gte", "period": 60, "evaluationPeriods": 2}]}})"));
  EXPECT_EQ(state["od_sizes"], json::parse(R"(["kept"])"));
  // The answer has no capacity part, and min_size is then stored as 0, not as null.
  EXPECT_EQ(state["min_size"], 0);
  // The lists below become empty because their parts are missing from the answer. For strategy
  // this clears a block that the stored state did have.
  EXPECT_EQ(state["health_check"], json::array());
  EXPECT_EQ(state["integration_lumexa_runtime"], json::array());
  EXPECT_EQ(state["strategy"], json::array());
  // The stored state has no login, so there is no password to keep and the field ends up empty.
  EXPECT_EQ(state["login"], json::parse(R"([{"user_name": "u", "password": "", "ssh_public_key": ""}])"));
  // The service answers "ipv6" in lower case, and the read stores it in upper case.
  EXPECT_EQ(state["network"][0]["additional_ip_configs"],
            json::parse(R"([{"name": "x", "private_ip_version": "IPV6"}])"));
  // A flag the answer leaves out is read as false.
  EXPECT_EQ(state["network"][0]["assign_public_ip"], false);
  // Without an action the policy's own numbers and operator are still read.
  ASSERT_EQ(state["scaling_up_policy"].size(), 1u);
  auto const& policy = state["scaling_up_policy"][0];
  // The value comes from the answer's policy; the stored one had a threshold of 1.
  EXPECT_EQ(policy["threshold"], 5);
  EXPECT_EQ(policy["operator"], "gte");
  EXPECT_EQ(policy["period"], 60);
  EXPECT_EQ(policy["evaluation_periods"], 2);
  EXPECT_EQ(policy["action_type"], "");
}

// The service need not show the login password: an answer without one keeps
// the password the state holds (after an import there is none), one with a
// password stores it.
TEST_F(VandrellAzureFields, ReadKeepsTheLoginPasswordTheAnswerLeavesOut) {
  struct Case {
    std::string name;
    json stored;  // the state's login
    std::string answered;
    json want;
  };
  std::vector<Case> const cases = {
      {"LeftOut", json::parse(R"([{"user_name": "u", "password": "p"}])"), R"({"userName": "u"})", "p"},
      {"Answered", json::parse(R"([{"user_name": "u", "password": "p"}])"), R"({"userName": "u", "password": "q"})",
       "q"},
      {"Imported", json::array(), R"({"userName": "u"})", ""},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    // The answered login closes its own object, and the three braces after it close
    // launchSpecification, compute and the group. An empty stored list stands for the state after
    // an import.
    json const state = readBack(config({{"id", "sig-1"}, {"login", c.stored}}),
                                fromWire<azure::Group>(R"({"id": "sig-1", "compute": {"launchSpecification": {"login": )" +
                                                       c.answered + "}}}"));
    EXPECT_EQ(state["login"][0]["password"], c.want);
  }
}

// The configuration lines show the login password and the Rancher secret
// key masked; the record itself keeps them for the request.
TEST(VandrellAzureConfigurationLine, MasksCredentials) {
  azure::Group group;
  azure::LaunchSpecification spec;
  // The parts are filled from the inside out, since each one is moved into its parent and the
  // local variable must not be used afterwards.
  spec.SetLogin(azure::Login{}.SetUserName("admin").SetPassword("Pa55-w0rd"));
  azure::Compute compute;
  compute.SetLaunchSpecification(std::move(spec));
  group.SetCompute(std::move(compute));
  group.SetIntegration(azure::Integration{}.SetRancher(azure::RancherIntegration{}.SetSecretKey("s3cret")));
  auto line = ToJson(group);
  ASSERT_TRUE(line) << line.error().message();
  EXPECT_THAT(*line, ::testing::Not(::testing::HasSubstr("Pa55-w0rd")));
  EXPECT_THAT(*line, ::testing::Not(::testing::HasSubstr("s3cret")));
  // The user name stays readable, so masking covers the credentials and not the whole block. The
  // space after the colon is part of the match and depends on how ToJson lays out its text.
  EXPECT_THAT(*line, ::testing::HasSubstr("\"userName\": \"admin\""));
  EXPECT_EQ(group.Compute->LaunchSpecification->Login->Password, "Pa55-w0rd");
}

TEST_F(VandrellAzureFields, UpdateSendsOnlyTheChangedAttribute) {
  // The rows below repeat min_size 1 and max_size 2, so that these count as unchanged and only the
  // attribute under test differs.
  std::string const stored = config(json::parse(R"({"id": "sig-1", "max_size": 2, "min_size": 1,
    "low_priority_sizes": ["a2"], "update_policy": []})"));
  json const empty = wire(NewVandrellAzureWrapper().GetVandrell());
  // An expected body is the fresh group's empty parts with the change laid over them, because an
  // update sends those parts as well.
  auto with = [&](json const& changed) { return testing::LayOver(empty, changed); };
  // The flag in each row tells whether there is anything to update. In the last row vmSizes holds
  // lowPrioritySizes alone: od_sizes did not change, so it is not repeated.
  expectUpdates(stored, {
      {"Nothing", config(json::parse(R"({"max_size": 2, "min_size": 1})")), false, empty},
      {"UpdatePolicyOnly",
       config(json::parse(R"({"max_size": 2, "min_size": 1, "update_policy": [{"should_roll": false}]})")), false,
       empty},
      {"LowPrioritySizesAlone", config(json::parse(R"({"max_size": 2, "min_size": 1, "low_priority_sizes": ["b"]})")),
       true, with(json::parse(R"({"compute": {"vmSizes": {"lowPrioritySizes": ["b"]}}})"))},
  });
}

}  // namespace
}  // namespace tarvenix::plugin::commons
