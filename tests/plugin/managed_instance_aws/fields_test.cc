// The fields of `tarvenix_managed_instance_aws` where their rules differ
// from the plain copy of a value: what a create sends, what a read stores.
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "plugin/commons/common_managed_instance_aws.h"
#include "plugin/commons/field_rules.h"
#include "plugin/commons/managed_instance_aws_compute/fields.h"
#include "plugin/commons/managed_instance_aws_integrations/fields.h"
#include "plugin/commons/managed_instance_aws_launch_specification/fields.h"
#include "plugin/commons/managed_instance_aws_network_interfaces/fields.h"
#include "plugin/commons/managed_instance_scheduling/fields.h"
#include "plugin/commons/managed_instance_strategy/fields.h"
#include "tests/plugin/fields_fixture.h"

namespace tarvenix::plugin {
namespace {

namespace aws = apiclient::managedinstance::aws;
using json = nlohmann::json;
using ::testing::HasSubstr;

// Puts six field groups into one map, so the tests run the rules of all six together. An attribute
// whose group is not registered here would have no rule for the tests to exercise.
void setupFields(commons::FieldsMap<commons::MangedInstanceAWSWrapper>& fields) {
  managed_instance_aws_compute::Setup(fields);
  managed_instance_strategy::Setup(fields);
  managed_instance_aws_integrations::Setup(fields);
  managed_instance_scheduling::Setup(fields);
  managed_instance_aws_network_interfaces::Setup(fields);
  managed_instance_aws_launch_specification::Setup(fields);
}

// Ties the shared fixture to the wrapper that the field rules work on and to the resource that
// holds the schema. The tests go through its helpers: created gives the body of a create,
// createError the text of its failure, and readBack the state after a service record has been read
// over a stored one.
class ManagedInstanceFields
    : public testing::FieldsFixture<commons::MangedInstanceAWSWrapper, commons::ManagedInstanceTerraformResource> {
 protected:
  ManagedInstanceFields() : FieldsFixture(&setupFields, &commons::NewManagedInstanceResource) {}
};

// JSON pointer to the part of the body where the launch attributes land. The table wraps it in
// std::string before adding a suffix, because two character arrays cannot be joined with a plus
// sign.
constexpr char kSpec[] = "/compute/launchSpecification";

// A row gives its title, the attributes it adds to the base configuration, a JSON pointer into the
// body and the value expected there. The value std::nullopt means that nothing may stand at that
// pointer.
TEST_F(ManagedInstanceFields, CreateSendsEachAttributeByItsRule) {
  // "echo hi" has 7 bytes, so its Base64 fills three groups of four characters and ends in two
  // padding signs; text that already has this form must not be encoded a second time. False flags
  // differ by place: a network interface sends both as false even when they are not configured,
  // while a record set leaves out use_public_ip when it is false.
  expectCreatedParts(json::parse(R"({"image_id": "ami-1"})"),
                     {
                         {"plain user data goes as its Base64", {{"user_data", "echo hi"}},
                          std::string(kSpec) + "/userData", "ZWNobyBoaQ=="},
                         {"Base64 user data goes as it is", {{"shutdown_script", "ZWNobyBoaQ=="}},
                          std::string(kSpec) + "/shutdownScript", "ZWNobyBoaQ=="},
                         {"a profile ARN goes as the ARN",
                          {{"iam_instance_profile", "x-arn:aws:iam::123456789012:instance-profile/p"}},
                          std::string(kSpec) + "/iamRole",
                          json{{"arn", "x-arn:aws:iam::123456789012:instance-profile/p"}}},
                         {"a profile name goes as the name", {{"iam_instance_profile", "p"}},
                          std::string(kSpec) + "/iamRole", json{{"name", "p"}}},
                         {"a device index goes as a number, both flags false",
                          {{"network_interface", {{{"device_index", "0"}}}}},
                          std::string(kSpec) + "/networkInterfaces",
                          json::parse(R"([{"deviceIndex": 0, "associatePublicIpAddress": false,
                                           "associateIpv6Address": false}])")},
                         {"a record set sends its name and its true flags only",
                          {{"integration_route53",
                            {{{"domains",
                               {{{"hosted_zone_id", "z-1"},
                                 {"record_sets",
                                  {{{"name", "mi"}, {"use_public_ip", false}, {"use_public_dns", true}}}}}}}}}}},
                          "/integrations/route53",
                          json::parse(R"({"domains": [{"hostedZoneId": "z-1",
                                                       "recordSets": [{"name": "mi", "usePublicDns": true}]}]})")},
                         {"a task without is_enabled is enabled",
                          {{"scheduled_task", {{{"task_type", "pause"}, {"cron_expression", "0 1 * * *"}}}}},
                          "/scheduling/tasks",
                          json::parse(R"([{"isEnabled": true, "taskType": "pause", "cronExpression": "0 1 * * *"}])")},
                         {"no network interface sends no list", json::object(),
                          std::string(kSpec) + "/networkInterfaces", std::nullopt},
                     });
}

TEST_F(ManagedInstanceFields, DeviceIndexThatIsNoNumberFailsTheCreate) {
  // The text starts with a digit, so a parser that stops at the first bad character would read it
  // as 1. The whole text has to be a number, and the error quotes it as written.
  EXPECT_THAT(createError(R"({"image_id": "ami-1", "network_interface": [{"device_index": "1a"}]})"),
              HasSubstr("parsing \"1a\": invalid syntax"));
}

// Key "a-" with value "b" and key "a" with value "-b" are two tags.
TEST_F(ManagedInstanceFields, TagsThatJoinToTheSameTextStayTwo) {
  // Joined directly, both pairs read "a-b", and with a dash between key and value both read
  // "a--b". Comparing tags by such a text would drop one of them as a duplicate.
  auto got = created(R"({"image_id": "ami-1", "tags": [{"key": "a-", "value": "b"}, {"key": "a", "value": "-b"}]})");
  EXPECT_EQ(got["compute"]["launchSpecification"]["tags"].size(), 2u) << got.dump();
}

// The read of user data decodes the service's text when the state holds
// plain text, and stores it by the state function.
TEST_F(ManagedInstanceFields, ReadStoresUserDataAsItsBase64) {
  auto record = fromWire<aws::ManagedInstance>(
      R"({"compute": {"launchSpecification": {"userData": "ZWNobyBoaQ==", "shutdownScript": "ZWNobyBieWU="}}})");
  // The two attributes start from different forms: user_data is stored as plain text and
  // shutdown_script as Base64. Both have to end as the Base64 text in the record, so the form held
  // before the read does not decide the form stored after it.
  auto state = readBack(R"({"id": "smi-1", "user_data": "echo hi", "shutdown_script": "ZWNobyBieWU="})", record);
  EXPECT_EQ(state["user_data"], "ZWNobyBoaQ==");
  EXPECT_EQ(state["shutdown_script"], "ZWNobyBieWU=");
}

// Empty subnets and windows are never sent; a stored list that differs from
// the service's only by them is kept, so the next plan is empty.
TEST_F(ManagedInstanceFields, ReadKeepsAListThatDiffersOnlyByEmptyTexts) {
  auto record = fromWire<aws::ManagedInstance>(R"({"compute": {"subnetIds": ["subnet-1", "subnet-2"]},
    "strategy": {"optimizationWindows": ["Mon:03:00-Wed:02:30"]}})");
  // A create drops the empty text and keeps the other subnets in their order, which is why the
  // service's list can lack an entry that the state has.
  EXPECT_EQ(created(R"({"subnet_ids": ["subnet-1", "", "subnet-2"]})")["compute"]["subnetIds"],
            json::parse(R"(["subnet-1", "subnet-2"])"));
  // The empty text stands in the middle of one list and at the front of the other, so the
  // comparison has to skip it wherever it is, not just trim the ends.
  auto state = readBack(R"({"id": "smi-1", "subnet_ids": ["subnet-1", "", "subnet-2"],
                            "optimization_windows": ["", "Mon:03:00-Wed:02:30"]})",
                        record);
  EXPECT_EQ(state["subnet_ids"], json::parse(R"(["subnet-1", "", "subnet-2"])"));
  EXPECT_EQ(state["optimization_windows"], json::parse(R"(["", "Mon:03:00-Wed:02:30"])"));
  // Here the lists differ by a real entry, so the stored one is not kept and the service's two
  // subnets replace subnet-3. Without this case, a read that never updated the list would pass.
  state = readBack(R"({"id": "smi-1", "subnet_ids": ["subnet-3"]})", record);
  EXPECT_EQ(state["subnet_ids"], json::parse(R"(["subnet-1", "subnet-2"])"));
}

// The suppress function gets the attribute name, the old value and the new one. The digest against
// an empty text counts as no change, but real user data against an empty text is a change, so
// removing a script still shows in the plan.
TEST_F(ManagedInstanceFields, EmptyDigestAndNoUserDataAreTheSame) {
  for (char const* name : {"user_data", "shutdown_script"}) {
    auto const& s = resource_.schema.at(name);
    // Stops here when the attribute has no suppress function, since the checks below call it.
    ASSERT_TRUE(s.diffSuppressFunc) << name;
    auto d = pluginsdk::schema::TestResourceDataFromJSON(resource_, "{}");
    ASSERT_TRUE(d);
    EXPECT_TRUE(s.diffSuppressFunc(name, std::string(commons::kEmptySHA1), "", *d)) << name;
    EXPECT_FALSE(s.diffSuppressFunc(name, "ZWNobyBoaQ==", "", *d)) << name;
  }
}

}  // namespace
}  // namespace tarvenix::plugin
