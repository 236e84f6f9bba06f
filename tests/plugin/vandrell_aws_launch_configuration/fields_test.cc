// The launch-configuration fields of `tarvenix_vandrell_aws` through the
// group adapter: the launch specification a create sends, the partial one of
// an update, and the state a group read back gives.
#include "plugin/vandrell_aws_launch_configuration/fields.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "apiclient/service/vandrell/providers/aws/group.h"
#include "plugin/commons/common_vandrell_aws.h"
#include "tests/plugin/fields_fixture.h"

namespace tarvenix::plugin::vandrell_aws_launch_configuration {
namespace {

namespace aws = apiclient::vandrell::aws;
using json = nlohmann::json;

// "echo hi" and the Base64 of it.
constexpr char kScript[] = "echo hi";
constexpr char kScript64[] = "ZWNobyBoaQ==";
constexpr char kProfileARN[] = "arn:aws:iam::123456789012:instance-profile/web";

class LaunchConfigurationFields
    : public testing::FieldsFixture<commons::VandrellWrapper, commons::VandrellTerraformResource> {
 protected:
  LaunchConfigurationFields()
      : FieldsFixture(&vandrell_aws_launch_configuration::Setup, &commons::NewVandrellResource) {}

  // The launch specification a create of the configuration sends.
  json createdSpec(json const& config) { return created(config.dump())["compute"]["launchSpecification"]; }

  // The group an update sends: the empty parts every update carries, with
  // these members in its launch specification.
  static json updateWith(json const& spec) {
    json group = json::parse(R"({"capacity": {}, "compute": {"instanceTypes": {}, "launchSpecification":
        {"loadBalancersConfig": {}}}, "scaling": {}, "scheduling": {}, "strategy": {"persistence": {}},
        "thirdPartiesIntegration": {}})");
    group["compute"]["launchSpecification"].update(spec);
    return group;
  }
};

// A configuration of every attribute, as the state also holds it.
json const kFull = {
    {"image_id", "ami-1"},
    {"iam_instance_profile", "web-profile"},
    {"key_name", "key-1"},
    {"security_groups", {"sg-1", "sg-2"}},
    {"user_data", kScript64},
    {"shutdown_script", kScript64},
    {"enable_monitoring", true},
    {"ebs_optimized", true},
    {"placement_tenancy", "dedicated"},
    {"cpu_credits", "standard"},
    {"metadata_options", {{{"http_tokens", "required"}, {"http_put_response_hop_limit", 2}}}},
};

json with(json base, json const& patch) {
  base.update(patch);
  return base;
}

struct CreateCase {
  std::string name;
  json config;
  json want;  // the launch specification sent
};

TEST_F(LaunchConfigurationFields, CreateSendsTheLaunchSpecification) {
  json const minimal = {{"security_groups", {"sg-1"}}};
  std::vector<CreateCase> const cases = {
      // Monitoring defaults to off and the unset EBS optimisation goes out as
      // false; nothing else is sent.
      {"Minimal", minimal, json::parse(R"({"ebsOptimized": false, "loadBalancersConfig": {}, "monitoring": false,
                       "securityGroupIds": ["sg-1"]})")},
      {"Full", kFull, json::parse(R"({"imageId": "ami-1", "iamRole": {"name": "web-profile"}, "keyPair": "key-1",
                       "securityGroupIds": ["sg-1", "sg-2"], "userData": "ZWNobyBoaQ==",
                       "shutdownScript": "ZWNobyBoaQ==", "monitoring": true, "ebsOptimized": true,
                       "tenancy": "dedicated", "creditSpecification": {"cpuCredits": "standard"},
                       "metadataOptions": {"httpTokens": "required", "httpPutResponseHopLimit": 2},
                       "loadBalancersConfig": {}})")},
      // Plain scripts go out as their Base64; Base64 wrapped over lines goes
      // out unchanged, line breaks included.
      {"PlainScriptsEncoded", with(minimal, {{"user_data", kScript}, {"shutdown_script", "abc"}}),
       json::parse(R"({"ebsOptimized": false, "loadBalancersConfig": {}, "monitoring": false,
                       "securityGroupIds": ["sg-1"], "userData": "ZWNobyBoaQ==", "shutdownScript": "YWJj"})")},
      {"WrappedBase64Kept", with(minimal, {{"user_data", "ZWNo\r\nbyBo\naQ=="}}),
       json::parse(R"({"ebsOptimized": false, "loadBalancersConfig": {}, "monitoring": false,
                       "securityGroupIds": ["sg-1"], "userData": "ZWNo\r\nbyBo\naQ=="})")},
      // A profile ARN, also behind other text, goes out whole as the ARN; an
      // ARN whose account is not 12 digits is a name.
      {"ProfileARN", with(minimal, {{"iam_instance_profile", kProfileARN}}),
       json::parse(R"({"ebsOptimized": false, "loadBalancersConfig": {}, "monitoring": false,
                       "securityGroupIds": ["sg-1"],
                       "iamRole": {"arn": "arn:aws:iam::123456789012:instance-profile/web"}})")},
      {"ProfileARNAfterText", with(minimal, {{"iam_instance_profile", std::string("x/") + kProfileARN}}),
       json::parse(R"({"ebsOptimized": false, "loadBalancersConfig": {}, "monitoring": false,
                       "securityGroupIds": ["sg-1"],
                       "iamRole": {"arn": "x/arn:aws:iam::123456789012:instance-profile/web"}})")},
      {"ShortAccountIsAName",
       with(minimal, {{"iam_instance_profile", "arn:aws:iam::12345678901:instance-profile/web"}}),
       json::parse(R"({"ebsOptimized": false, "loadBalancersConfig": {}, "monitoring": false,
                       "securityGroupIds": ["sg-1"],
                       "iamRole": {"name": "arn:aws:iam::12345678901:instance-profile/web"}})")},
      // A block without a hop limit sends 0; a negative one is sent as null.
      {"HopLimitUnset", with(minimal, {{"metadata_options", {{{"http_tokens", "optional"}}}}}),
       json::parse(R"({"ebsOptimized": false, "loadBalancersConfig": {}, "monitoring": false,
                       "securityGroupIds": ["sg-1"],
                       "metadataOptions": {"httpTokens": "optional", "httpPutResponseHopLimit": 0}})")},
      {"HopLimitNegative",
       with(minimal, {{"metadata_options", {{{"http_tokens", "optional"}, {"http_put_response_hop_limit", -1}}}}}),
       json::parse(R"({"ebsOptimized": false, "loadBalancersConfig": {}, "monitoring": false,
                       "securityGroupIds": ["sg-1"],
                       "metadataOptions": {"httpTokens": "optional", "httpPutResponseHopLimit": null}})")},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(createdSpec(c.config), c.want);
  }
}

TEST_F(LaunchConfigurationFields, UpdateSendsChangedMembersAndNullForCleared) {
  std::string const stored = with(kFull, {{"id", "sig-1"}}).dump();
  auto cleared = [](char const* attribute) {
    json config = kFull;
    config[attribute] = nullptr;
    return config.dump();
  };
  std::vector<UpdateCase> const cases = {
      {"NothingChanged", kFull.dump(), false, updateWith(json::object())},
      // Clearing the image sends nothing: the service keeps its image.
      {"ImageCleared", cleared("image_id"), true, updateWith(json::object())},
      // A cleared key pair is dropped at the service, so the read that ends
      // the update agrees with the configuration.
      {"KeyCleared", cleared("key_name"), true, updateWith({{"keyPair", nullptr}})},
      {"ProfileCleared", cleared("iam_instance_profile"), true, updateWith({{"iamRole", nullptr}})},
      {"UserDataCleared", cleared("user_data"), true, updateWith({{"userData", nullptr}})},
      {"ShutdownScriptCleared", cleared("shutdown_script"), true, updateWith({{"shutdownScript", nullptr}})},
      {"TenancyCleared", cleared("placement_tenancy"), true, updateWith({{"tenancy", nullptr}})},
      {"CreditsCleared", cleared("cpu_credits"), true, updateWith({{"creditSpecification", nullptr}})},
      {"MetadataOptionsRemoved", cleared("metadata_options"), true, updateWith({{"metadataOptions", nullptr}})},
      {"ImageChanged", with(kFull, {{"image_id", "ami-2"}}).dump(), true, updateWith({{"imageId", "ami-2"}})},
      {"ProfileToARN", with(kFull, {{"iam_instance_profile", kProfileARN}}).dump(), true,
       updateWith({{"iamRole", {{"arn", kProfileARN}}}})},
      {"UserDataToPlainText", with(kFull, {{"user_data", "abc"}}).dump(), true, updateWith({{"userData", "YWJj"}})},
      {"CreditsChanged", with(kFull, {{"cpu_credits", "unlimited"}}).dump(), true,
       updateWith({{"creditSpecification", {{"cpuCredits", "unlimited"}}}})},
      {"FlagsOff", with(kFull, {{"enable_monitoring", false}, {"ebs_optimized", false}}).dump(), true,
       updateWith({{"monitoring", false}, {"ebsOptimized", false}})},
      {"SecurityGroupsChanged", with(kFull, {{"security_groups", {"sg-3"}}}).dump(), true,
       updateWith({{"securityGroupIds", {"sg-3"}}})},
      {"HopLimitChanged",
       with(kFull, {{"metadata_options", {{{"http_tokens", "required"}, {"http_put_response_hop_limit", 3}}}}}).dump(),
       true, updateWith({{"metadataOptions", {{"httpTokens", "required"}, {"httpPutResponseHopLimit", 3}}}})},
  };
  expectUpdates(stored, cases);
}

TEST_F(LaunchConfigurationFields, EmptyScriptAndTheDigestOfEmptyInputAreNoChange) {
  std::string const digest = "da39a3ee5e6b4b0d3255bfef95601890afd80709";
  expectUpdates(with(kFull, {{"id", "sig-1"}, {"user_data", digest}, {"shutdown_script", ""}}).dump(),
                {
                    {"BothWays", with(kFull, {{"user_data", ""}, {"shutdown_script", digest}}).dump(), false,
                     updateWith(json::object())},
                    // Any other text against the digest is a change.
                    {"OtherText", with(kFull, {{"user_data", kScript64}, {"shutdown_script", digest}}).dump(), true,
                     updateWith({{"userData", kScript64}})},
                });
}

struct ReadCase {
  std::string name;
  json state;  // the stored attributes before the read
  aws::Group record;
  json want;  // the attributes of this package after it
};

aws::Group withSpec(aws::LaunchSpecification spec) {
  aws::Compute compute;
  compute.SetLaunchSpecification(std::move(spec));
  aws::Group group;
  group.SetCompute(std::move(compute));
  return group;
}

TEST_F(LaunchConfigurationFields, ReadWritesTheLaunchSpecification) {
  aws::LaunchSpecification full;
  full.SetImageId("ami-9")
      .SetKeyPair("key-9")
      .SetSecurityGroupIDs(std::vector<std::string>{"sg-9"})
      .SetUserData(kScript64)
      .SetShutdownScript("YWJj")
      .SetMonitoring(true)
      .SetEBSOptimized(true)
      .SetTenancy("default")
      .SetIAMInstanceProfile(aws::IAMInstanceProfile{}.SetName("web").SetArn(kProfileARN))
      .SetCreditSpecification(aws::CreditSpecification{}.SetCPUCredits("unlimited"))
      .SetMetadataOptions(aws::MetadataOptions{}.SetHTTPTokens("required"));
  json const emptyRead = {
      {"image_id", ""},
      {"iam_instance_profile", ""},
      {"key_name", ""},
      {"security_groups", json::array()},
      {"user_data", ""},
      {"shutdown_script", ""},
      {"enable_monitoring", false},
      {"ebs_optimized", false},
      {"placement_tenancy", ""},
      {"cpu_credits", ""},
  };
  aws::LaunchSpecification plainOnly;
  plainOnly.SetUserData("WVdKag==");  // the Base64 of "YWJj", itself Base64
  std::vector<ReadCase> const cases = {
      // An instance profile with both reads back as the ARN; a hop limit the
      // service does not report reads as 0.
      {"Imported",
       {{"id", "sig-1"}},
       withSpec(full),
       {{"image_id", "ami-9"},
        {"iam_instance_profile", kProfileARN},
        {"key_name", "key-9"},
        {"security_groups", {"sg-9"}},
        {"user_data", kScript64},
        {"shutdown_script", "YWJj"},
        {"enable_monitoring", true},
        {"ebs_optimized", true},
        {"placement_tenancy", "default"},
        {"cpu_credits", "unlimited"},
        {"metadata_options", {{{"http_tokens", "required"}, {"http_put_response_hop_limit", 0}}}}}},
      // Without a compute part everything reads empty, and the metadata
      // options the service does not report stay as they were.
      {"NoCompute", with(kFull, {{"id", "sig-1"}}), aws::Group{},
       with(emptyRead, {{"metadata_options", kFull["metadata_options"]}})},
      // A stored script that is plain text: the service's value is decoded
      // first, and the decoded text, itself Base64, is what the state keeps.
      {"PlainStoredScript",
       {{"id", "sig-1"}, {"user_data", "plain"}},
       withSpec(plainOnly),
       with(emptyRead, {{"user_data", "YWJj"}, {"metadata_options", json::array()}})},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    json got = readBack(c.state.dump(), c.record);
    json mine;
    for (auto const& [key, _] : c.want.items()) mine[key] = got[key];
    EXPECT_EQ(mine, c.want);
  }
}

}  // namespace
}  // namespace tarvenix::plugin::vandrell_aws_launch_configuration
