// `tarvenix_quarn_aws_launch_spec` end to end: the provider binary driven as
// Terraform drives it, against the fake API's "/quarn/aws/k8s/launchSpec"
// collection. What it shares with the cluster is tested in quarn_aws_test.cc.
#include <algorithm>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "tests/e2e/e2e_fixture.h"
#include "tests/testing/host_core/gostring.h"

namespace tarvenix::e2e {
namespace {

using host::GoString;
using json = nlohmann::json;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::StartsWith;

constexpr char kType[] = "tarvenix_quarn_aws_launch_spec";
constexpr char kLaunchSpecs[] = "/quarn/aws/k8s/launchSpec";

class QuarnAWSLaunchSpecE2E : public ResourceTest {
 protected:
  QuarnAWSLaunchSpecE2E() : ResourceTest(kType) {}

  // The body of the one create sent so far.
  json created() {
    auto posts = fake().Api().RequestsTo("POST", kLaunchSpecs);
    EXPECT_EQ(posts.size(), 1u);
    return posts.empty() ? json() : posts[0].Json();
  }
};

// The launch spec names its profile but does not wait for it.
TEST_F(QuarnAWSLaunchSpecE2E, MinimalCreateSendsTheEmptyAutoScaleAtOnce) {
  constexpr char kConfig[] = R"({"quarn_id": "c-1", "instance_types": ["m5.large"], "iam_instance_profile": "p"})";
  auto state = create(kConfig);
  ASSERT_THAT(IdOf(state), StartsWith("qls-"));
  EXPECT_EQ(created(), json::parse(R"({"launchSpec":{"autoScale":{},"iamInstanceProfile":{"name":"p"},
    "instanceTypes":["m5.large"],"quarnId":"c-1"}})"));
  EXPECT_THAT(fake().Api().RequestsTo("GET", std::string(kLaunchSpecs) + "/" + IdOf(state)), ::testing::SizeIs(1));
  EXPECT_TRUE(expectNoChanges(kConfig));
}

// Every attribute: what goes out, and the state read back.
TEST_F(QuarnAWSLaunchSpecE2E, FullCreateSendsEveryAttributeAndReadsItBack) {
  constexpr char kConfig[] = R"({
    "quarn_id": "c-1", "image_id": "ami-1", "name": "gpu", "user_data": "#!/bin/sh\necho up\n",
    "labels": [{"key": "app", "value": "web"}], "tags": [{"key": "team", "value": "core"}],
    "elastic_ip_pool": [{"tag_selector": [{"tag_key": "pool"}]}],
    "block_device_mappings": [{"device_name": "/dev/xvda",
                               "ebs": [{"volume_size": 50, "volume_type": "gp3",
                                        "dynamic_volume_size": [{"base_size": 0, "resource": "CPU",
                                                                 "size_per_resource_unit": 2}]}]}],
    "resource_limits": [{"max_instance_count": 5}], "security_groups": ["sg-1"],
    "taints": [{"key": "dedicated", "value": "gpu", "effect": "NoSchedule"}],
    "autoscale_headrooms": [{"num_of_units": 2, "cpu_per_unit": 1024}],
    "subnet_ids": ["subnet-1"], "instance_types": ["p3.2xlarge"], "root_volume_size": 30,
    "strategy": [{"spot_percentage": 0}]
  })";
  std::string const id = IdOf(create(kConfig));
  ASSERT_THAT(id, StartsWith("qls-"));
  EXPECT_EQ(created(), json::parse(R"({"launchSpec": {
    "quarnId": "c-1", "imageId": "ami-1", "name": "gpu", "userData": "IyEvYmluL3NoCmVjaG8gdXAK",
    "labels": [{"key": "app", "value": "web"}], "tags": [{"tagKey": "team", "tagValue": "core"}],
    "elasticIpPool": {"tagSelector": {"tagKey": "pool"}},
    "blockDeviceMappings": [{"deviceName": "/dev/xvda",
                             "ebs": {"deleteOnTermination": false, "encrypted": false, "volumeSize": 50,
                                     "volumeType": "gp3",
                                     "dynamicVolumeSize": {"baseSize": 0, "resource": "CPU",
                                                           "sizePerResourceUnit": 2}}}],
    "resourceLimits": {"maxInstanceCount": 5}, "securityGroupIds": ["sg-1"],
    "taints": [{"key": "dedicated", "value": "gpu", "effect": "NoSchedule"}],
    "autoScale": {"headrooms": [{"cpuPerUnit": 1024, "gpuPerUnit": 0, "memoryPerUnit": 0, "numOfUnits": 2}]},
    "subnetIds": ["subnet-1"], "instanceTypes": ["p3.2xlarge"], "rootVolumeSize": 30,
    "strategy": {"spotPercentage": 0}}})"));

  // A headroom's members the configuration leaves out hold their zero value,
  // as the apply stored the set: the refresh changes nothing.
  auto refreshed = refresh();
  ASSERT_THAT(refreshed.diagnostics, IsEmpty()) << refreshed.Text();
  EXPECT_EQ(stored(), object(fmt::format(R"({{
    "id": "{}", "quarn_id": "c-1", "image_id": "ami-1", "name": "gpu", "user_data": "IyEvYmluL3NoCmVjaG8gdXAK",
    "labels": [{{"key": "app", "value": "web"}}], "tags": [{{"key": "team", "value": "core"}}],
    "elastic_ip_pool": [{{"tag_selector": [{{"tag_key": "pool", "tag_value": ""}}]}}],
    "block_device_mappings": [{{"device_name": "/dev/xvda", "no_device": "", "virtual_name": "",
      "ebs": [{{"delete_on_termination": false, "encrypted": false, "iops": 0, "kms_key_id": "", "snapshot_id": "",
               "volume_size": 50, "volume_type": "gp3",
               "dynamic_volume_size": [{{"base_size": 0, "resource": "CPU", "size_per_resource_unit": 2}}]}}]}}],
    "resource_limits": [{{"max_instance_count": 5}}], "security_groups": ["sg-1"],
    "taints": [{{"key": "dedicated", "value": "gpu", "effect": "NoSchedule"}}], "iam_instance_profile": "",
    "autoscale_headrooms": [{{"cpu_per_unit": 1024, "gpu_per_unit": 0, "memory_per_unit": 0,
                              "num_of_units": 2}}],
    "subnet_ids": ["subnet-1"], "instance_types": ["p3.2xlarge"], "root_volume_size": 30,
    "strategy": [{{"spot_percentage": 0}}]
  }})",
                                         id)))
      << GoString(stored());
  EXPECT_TRUE(expectNoChanges(kConfig));
}

// "NoSchedule" and "NoExecute" of one key and value are two taints.
TEST_F(QuarnAWSLaunchSpecE2E, TaintsThatDifferOnlyInTheirEffectBothGoOut) {
  constexpr char kConfig[] = R"({"quarn_id": "c-1", "taints": [
    {"key": "dedicated", "value": "gpu", "effect": "NoSchedule"},
    {"key": "dedicated", "value": "gpu", "effect": "NoExecute"}]})";
  auto state = create(kConfig);
  auto taints = created()["launchSpec"]["taints"];
  std::vector<std::string> effects;
  for (auto const& t : taints) effects.push_back(t["effect"]);
  std::sort(effects.begin(), effects.end());
  EXPECT_THAT(effects, ElementsAre("NoExecute", "NoSchedule"));
  EXPECT_EQ(state.GetAttr("taints").Length(), 2u) << GoString(state);
  EXPECT_TRUE(expectNoChanges(kConfig));
}

// A strategy block without a spot percentage sends null for it; the service
// then holds none, and the next plan changes nothing.
TEST_F(QuarnAWSLaunchSpecE2E, StrategyWithoutSpotPercentageSendsNull) {
  constexpr char kConfig[] = R"({"quarn_id": "c-1", "strategy": [{}]})";
  create(kConfig);
  EXPECT_EQ(created()["launchSpec"]["strategy"], json::parse(R"({"spotPercentage": null})"));
  EXPECT_TRUE(expectNoChanges(kConfig));
}

// A mapping without `ebs` still sends an empty one, which the service gives
// back: read back as no `ebs` block, it plans nothing.
TEST_F(QuarnAWSLaunchSpecE2E, MappingWithoutEbsPlansNothingAfterApply) {
  constexpr char kConfig[] = R"({"quarn_id": "c-1", "block_device_mappings": [{"device_name": "/dev/xvdb",
    "virtual_name": "ephemeral0"}]})";
  create(kConfig);
  EXPECT_EQ(created()["launchSpec"]["blockDeviceMappings"],
            json::parse(R"([{"deviceName": "/dev/xvdb", "virtualName": "ephemeral0", "ebs": {}}])"));
  ASSERT_THAT(refresh().diagnostics, IsEmpty());
  EXPECT_TRUE(expectNoChanges(kConfig));
}

// Updates send the changed members beside the empty "autoScale"; emptied
// security groups go out as null, so that the service drops them.
TEST_F(QuarnAWSLaunchSpecE2E, UpdatesCarryAutoScaleAndNullForEmptiedLists) {
  std::string const id = IdOf(create(R"({"quarn_id": "c-1", "name": "a", "security_groups": ["sg-1"],
    "labels": [{"key": "app", "value": "web"}], "autoscale_headrooms": [{"num_of_units": 1}]})"));
  ASSERT_FALSE(id.empty());
  std::vector<UpdateStep> const steps = {
      {"Name",
       R"({"quarn_id": "c-1", "name": "b", "security_groups": ["sg-1"], "labels": [{"key": "app", "value": "web"}],
           "autoscale_headrooms": [{"num_of_units": 1}]})",
       json::parse(R"({"autoScale": {}, "name": "b"})")},
      {"SecurityGroupsEmptied",
       R"({"quarn_id": "c-1", "name": "b", "security_groups": [], "labels": [{"key": "app", "value": "web"}],
           "autoscale_headrooms": [{"num_of_units": 1}]})",
       json::parse(R"({"autoScale": {}, "securityGroupIds": null})")},
      {"LabelsRemoved", R"({"quarn_id": "c-1", "name": "b", "autoscale_headrooms": [{"num_of_units": 1}]})",
       json::parse(R"({"autoScale": {}, "labels": null})")},
      {"HeadroomsRemoved", R"({"quarn_id": "c-1", "name": "b"})", json::parse(R"({"autoScale": {"headrooms": null}})")},
      {"QuarnIdChanged", R"({"quarn_id": "c-2", "name": "b"})", json::parse(R"({"autoScale": {}, "quarnId": "c-2"})")},
  };
  auto state = applyUpdates(id, steps);
  EXPECT_EQ(state.GetAttr("security_groups").Length(), 0u) << GoString(state);
  EXPECT_EQ(store().Get(id).value_or(json()).count("securityGroupIds"), 0u);
}

}  // namespace
}  // namespace tarvenix::e2e
