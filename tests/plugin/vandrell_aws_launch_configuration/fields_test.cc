// The launch-configuration fields of `tarvenix_vandrell_aws` through the
// group adapter: the launch spec a create sends, the partial one of
// an update, and the state a group read back gives.
#include "plugin/vandrell_aws_launch_configuration/fields.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "apiclient/service/vandrell/providers/aws/group.h"
#include "tests/plugin/vandrell_aws_fields.h"

namespace tarvenix::plugin::vandrell_aws_launch_configuration {
namespace {

namespace aws = apiclient::vandrell::aws;
using json = nlohmann::json;
using testing::GroupWithSpec;
using testing::Only;
using testing::UpdatedGroup;
using testing::With;

// "echo hi" and the Base64 of it.
constexpr char kScript[] = "echo hi";
constexpr char kScript64[] = "ZWNobyBoaQ==";
constexpr char kProfileARN[] = "arn:aws:iam::123456789012:instance-profile/web";

class LaunchConfigurationFields : public testing::VandrellFields {
 protected:
  LaunchConfigurationFields() : VandrellFields(&vandrell_aws_launch_configuration::Setup) {}

  // The launch spec a create of the configuration sends.
  json createdSpec(json const& config) { return created(config.dump())["compute"]["launchSpecification"]; }
  // The group an update sends, with these launch spec members.
  static json updateSpec(json const& members) { return UpdatedGroup("/compute/launchSpecification", members); }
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

struct CreateCase {
  std::string name;
  json config;
  json want;  // the launch spec sent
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
      {"PlainScriptsEncoded", With(minimal, {{"user_data", kScript}, {"shutdown_script", "abc"}}),
       json::parse(R"({"ebsOptimized": false, "loadBalancersConfig": {}, "monitoring": false,
                       "securityGroupIds": ["sg-1"], "userData": "ZWNobyBoaQ==", "shutdownScript": "YWJj"})")},
      {"WrappedBase64Kept", With(minimal, {{"user_data", "ZWNo\r\nbyBo\naQ=="}}),
       json::parse(R"({"ebsOptimized": false, "loadBalancersConfig": {}, "monitoring": false,
                       "securityGroupIds": ["sg-1"], "userData": "ZWNo\r\nbyBo\naQ=="})")},
      // A profile ARN, also behind other text, goes out whole as the ARN; an
      // ARN whose account is not 12 digits is a name.
      {"ProfileARN", With(minimal, {{"iam_instance_profile", kProfileARN}}),
       json::parse(R"({"ebsOptimized": false, "loadBalancersConfig": {}, "monitoring": false,
                       "securityGroupIds": ["sg-1"],
                       "iamRole": {"arn": "arn:aws:iam::123456789012:instance-profile/web"}})")},
      {"ProfileARNAfterText", With(minimal, {{"iam_instance_profile", std::string("x/") + kProfileARN}}),
       json::parse(R"({"ebsOptimized": false, "loadBalancersConfig": {}, "monitoring": false,
                       "securityGroupIds": ["sg-1"],
                       "iamRole": {"arn": "x/arn:aws:iam::123456789012:instance-profile/web"}})")},
      {"ShortAccountIsAName",
       With(minimal, {{"iam_instance_profile", "arn:aws:iam::12345678901:instance-profile/web"}}),
       json::parse(R"({"ebsOptimized": false, "loadBalancersConfig": {}, "monitoring": false,
                       "securityGroupIds": ["sg-1"],
                       "iamRole": {"name": "arn:aws:iam::12345678901:instance-profile/web"}})")},
      // A block without a hop limit sends 0; a negative one is sent as null.
      {"HopLimitUnset", With(minimal, {{"metadata_options", {{{"http_tokens", "optional"}}}}}),
       json::parse(R"({"ebsOptimized": false, "loadBalancersConfig": {}, "monitoring": false,
                       "securityGroupIds": ["sg-1"],
                       "metadataOptions": {"httpTokens": "optional", "httpPutResponseHopLimit": 0}})")},
      {"HopLimitNegative",
       With(minimal, {{"metadata_options", {{{"http_tokens", "optional"}, {"http_put_response_hop_limit", -1}}}}}),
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
  std::string const stored = With(kFull, {{"id", "sig-1"}}).dump();
  auto cleared = [](char const* attribute) {
    json config = kFull;
    config[attribute] = nullptr;
    return config.dump();
  };
  std::vector<UpdateCase> const cases = {
      {"NothingChanged", kFull.dump(), false, updateSpec(json::object())},
      // Clearing the image sends nothing: the service keeps its image.
      // Optional and computed: a removed image keeps the service's and plans nothing.
      {"ImageCleared", cleared("image_id"), false, updateSpec(json::object())},
      // A cleared key pair is dropped at the service, so the read that ends
      // the update agrees with the configuration.
      {"KeyCleared", cleared("key_name"), true, updateSpec({{"keyPair", nullptr}})},
      {"ProfileCleared", cleared("iam_instance_profile"), true, updateSpec({{"iamRole", nullptr}})},
      {"UserDataCleared", cleared("user_data"), true, updateSpec({{"userData", nullptr}})},
      {"ShutdownScriptCleared", cleared("shutdown_script"), true, updateSpec({{"shutdownScript", nullptr}})},
      {"TenancyCleared", cleared("placement_tenancy"), true, updateSpec({{"tenancy", nullptr}})},
      {"CreditsCleared", cleared("cpu_credits"), true, updateSpec({{"creditSpecification", nullptr}})},
      {"MetadataOptionsRemoved", cleared("metadata_options"), true, updateSpec({{"metadataOptions", nullptr}})},
      {"ImageChanged", With(kFull, {{"image_id", "ami-2"}}).dump(), true, updateSpec({{"imageId", "ami-2"}})},
      {"ProfileToARN", With(kFull, {{"iam_instance_profile", kProfileARN}}).dump(), true,
       updateSpec({{"iamRole", {{"arn", kProfileARN}}}})},
      {"UserDataToPlainText", With(kFull, {{"user_data", "abc"}}).dump(), true, updateSpec({{"userData", "YWJj"}})},
      {"CreditsChanged", With(kFull, {{"cpu_credits", "unlimited"}}).dump(), true,
       updateSpec({{"creditSpecification", {{"cpuCredits", "unlimited"}}}})},
      {"FlagsOff", With(kFull, {{"enable_monitoring", false}, {"ebs_optimized", false}}).dump(), true,
       updateSpec({{"monitoring", false}, {"ebsOptimized", false}})},
      {"SecurityGroupsChanged", With(kFull, {{"security_groups", {"sg-3"}}}).dump(), true,
       updateSpec({{"securityGroupIds", {"sg-3"}}})},
      {"HopLimitChanged",
       With(kFull, {{"metadata_options", {{{"http_tokens", "required"}, {"http_put_response_hop_limit", 3}}}}}).dump(),
       true, updateSpec({{"metadataOptions", {{"httpTokens", "required"}, {"httpPutResponseHopLimit", 3}}}})},
  };
  expectUpdates(stored, cases);
}

TEST_F(LaunchConfigurationFields, EmptyScriptAndTheDigestOfEmptyInputAreNoChange) {
  std::string const digest = "da39a3ee5e6b4b0d3255bfef95601890afd80709";
  expectUpdates(With(kFull, {{"id", "sig-1"}, {"user_data", digest}, {"shutdown_script", ""}}).dump(),
                {
                    {"BothWays", With(kFull, {{"user_data", ""}, {"shutdown_script", digest}}).dump(), false,
                     updateSpec(json::object())},
                    // Any other text against the digest is a change.
                    {"OtherText", With(kFull, {{"user_data", kScript64}, {"shutdown_script", digest}}).dump(), true,
                     updateSpec({{"userData", kScript64}})},
                });
}

struct StoredReadCase {
  std::string name;
  json state;  // the stored attributes before the read
  aws::Group record;
  json want;  // the attributes of this package after it
};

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
  std::vector<StoredReadCase> const cases = {
      // An instance profile with both reads back as the ARN; a hop limit the
      // service does not report reads as 0.
      {"Imported",
       {{"id", "sig-1"}},
       GroupWithSpec(full),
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
      {"NoCompute", With(kFull, {{"id", "sig-1"}}), aws::Group{},
       With(emptyRead, {{"metadata_options", kFull["metadata_options"]}})},
      // A stored script that is plain text: the service's value is decoded
      // first, and the decoded text, itself Base64, is what the state keeps.
      {"PlainStoredScript",
       {{"id", "sig-1"}, {"user_data", "plain"}},
       GroupWithSpec(plainOnly),
       With(emptyRead, {{"user_data", "YWJj"}, {"metadata_options", json::array()}})},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    json got = readBack(c.state.dump(), c.record);
    EXPECT_EQ(Only(got, c.want), c.want);
  }
}

}  // namespace
}  // namespace tarvenix::plugin::vandrell_aws_launch_configuration
