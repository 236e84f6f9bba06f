// The Azure group records on the wire: odd keys, setters that record the
// member's own name, present zero vs absent vs null, and a recorded answer
// read and written back.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "apiclient/service/vandrell/providers/azure/group.h"
#include "apiclient/service/vandrell/providers/azure/operations.h"
#include "apiclient/util/jsonutil/jsonutil.h"
#include "tests/apiclient/service/wire_cases.h"

namespace tarvenix::apiclient::vandrell::azure {
namespace {

using ::testing::HasSubstr;
using servicetest::ExpectWire;
using servicetest::Of;

// Each row pairs a record built through its setters with the JSON expected for it. Three states
// must stay apart: a member never set has no key, a setter given nullopt writes null, and a zero
// or false is written as a value. `SetTarget(0)` beside a null minimum therefore gives
// `{"minimum":null,"target":0}`, with no `maximum` at all.
TEST(AzureRecordsTest, KeysAndNullsGoOutAsTheServiceSpellsThem) {
  // Lists have their own rule: a filled list is written, nullopt gives null, but an empty list
  // drops the key, as `SetLowPriority({})` and the empty task list show. An empty record inside a
  // list still counts as an element, so `up` with one unset policy gives `[{}]`. Several keys
  // differ from the setter's name, such as `SetRollID` writing `id` and `SetOnDemand` writing
  // `odSizes`.
  ExpectWire({
      {"LumexaRuntime", Of(Integration{}.SetLumexa(LumexaIntegration{}.SetDeploymentId("dep-1"))),
       R"({"zqvRuntime":{"deploymentId":"dep-1"}})"},
      {"VMSizes", Of(VMSizes{}.SetOnDemand(std::vector<std::string>{"a"}).SetLowPriority(std::vector<std::string>{})),
       R"({"odSizes":["a"]})"},
      {"VMSizesNull", Of(VMSizes{}.SetOnDemand(std::nullopt)), R"({"odSizes":null})"},
      {"AdditionalIPConfigs",
       Of(Network{}.SetAdditionalIPConfigs(
           std::vector<AdditionalIPConfigs>{AdditionalIPConfigs{}.SetPrivateIPAddressVersion("IPv4")})),
       R"({"additionalIpConfigurations":[{"privateIpAddressVersion":"IPv4"}]})"},
      {"StorageAccount", Of(Storage{}.SetAccountName("st")), R"({"storageAccountName":"st"})"},
      {"MarketPlaceNull", Of(Image{}.SetMarketPlaceImage(std::nullopt)), R"({"marketplace":null})"},
      {"GroupIdNull", Of(Group{}.SetId(std::nullopt)), R"({"id":null})"},
      {"BalancerIdsNull", Of(LoadBalancer{}.SetBalancerId(std::nullopt).SetTargetSetId(std::nullopt)),
       R"({"balancerId":null,"targetSetId":null})"},
      {"DeploymentIdNull", Of(LumexaIntegration{}.SetDeploymentId(std::nullopt)), R"({"deploymentId":null})"},
      {"TargetZeroAndNull", Of(Capacity{}.SetTarget(0).SetMinimum(std::nullopt)), R"({"minimum":null,"target":0})"},
      {"ActionNumbersAreText", Of(Action{}.SetType("adjustment").SetAdjustment("3")),
       R"({"adjustment":"3","type":"adjustment"})"},
      {"ThresholdZero", Of(ScalingPolicy{}.SetThreshold(0.0)), R"({"threshold":0})"},
      {"ScheduledTask", Of(ScheduledTask{}.SetIsEnabled(false).SetCronExpression(std::nullopt)),
       R"({"cronExpression":null,"isEnabled":false})"},
      {"EmptyTaskList", Of(Scheduling{}.SetTasks(std::vector<ScheduledTask>{})), R"({})"},
      {"DownNull", Of(Scaling{}.SetUp(std::vector<ScalingPolicy>{ScalingPolicy{}}).SetDown(std::nullopt)),
       R"({"down":null,"up":[{}]})"},
      {"RollStatusId", Of(RollStatus{}.SetRollID("r-1")), R"({"id":"r-1"})"},
  });
}

// A setter given no value and then a value cannot be written.
TEST(AzureRecordsTest, NullThenValueFailsToMarshal) {
  Group group;
  // The first call puts the member on the record's null list and the second stores a value without
  // taking it off, so the record now says both things at once.
  group.SetName(std::nullopt).SetName("web");
  auto written = jsonutil::MarshalJSON(group);
  // Setters return the record for chaining and cannot report the clash, so it surfaces only when
  // the record is written.
  ASSERT_FALSE(written.has_value());
  // The message quotes the member's name, `Name`, and not its wire key `name`, because the null
  // list holds member names.
  EXPECT_THAT(written.error().message(), HasSubstr("field \"Name\" in `nullFields` has non-empty value"));
}

// What the service answers is written back as it came: every record of the
// tree, the odd keys and the times.
TEST(AzureRecordsTest, RecordedGroupReadAndWrittenBackIsTheSameJson) {
  // The sample is full of zeros and falses (`minimum`, `gracePeriod`, `onDemandCount`,
  // `autoHealing`), which would vanish if a zero were taken for an absent member. Numbers inside
  // `action` are strings, while the policy around it has a plain number for its own `adjustment`.
  // The second time carries a fraction and an offset, so turning it into another form of the same
  // instant would fail the comparison.
  auto const answer = nlohmann::json::parse(R"({
    "id": "sig-1", "name": "web", "resourceGroupName": "rg-1", "description": "d", "region": "eastus",
    "capacity": {"minimum": 0, "maximum": 4, "target": 2},
    "compute": {
      "region": "eastus", "product": "Linux", "resourceGroupName": "rg-1",
      "vmSizes": {"odSizes": ["a1"], "lowPrioritySizes": ["a2", "a3"]},
      "health": {"healthCheckType": "INSTANCE_STATE", "autoHealing": false, "gracePeriod": 0},
      "launchSpecification": {
        "loadBalancersConfig": {"loadBalancers": [{"type": "T", "balancerId": "lb", "targetSetId": "ts",
                                                   "autoWeight": false}]},
        "image": {"marketplace": {"publisher": "p", "offer": "o", "sku": "s"},
                  "custom": {"resourceGroupName": "rg", "imageName": "img"}},
        "userData": "dQ==", "shutdownScript": "cw==", "customData": "Yw==",
        "storage": {"storageAccountName": "st"},
        "network": {"virtualNetworkName": "vn", "subnetName": "sn", "resourceGroupName": "rg-1",
                    "assignPublicIp": true,
                    "additionalIpConfigurations": [{"name": "x", "privateIpAddressVersion": "IPV4"}]},
        "login": {"userName": "u", "sshPublicKey": "k", "password": "p"},
        "managedServiceIdentities": [{"resourceGroupName": "rg", "name": "id"}]}},
    "strategy": {"lowPriorityPercentage": 100, "onDemandCount": 0, "drainingTimeout": 60,
                 "signals": [{"name": "vmReady", "timeout": 30}]},
    "scaling": {"up": [{"policyName": "up", "metricName": "CPU", "statistic": "avg", "unit": "percent",
                        "threshold": 80.5, "adjustment": 1, "minTargetCapacity": 1, "maxTargetCapacity": 3,
                        "namespace": "ns", "evaluationPeriods": 2, "period": 60, "cooldown": 60, "operator": "gte",
                        "dimensions": [{"name": "d", "value": "v"}],
                        "action": {"type": "adjustment", "adjustment": "1", "minTargetCapacity": "1",
                                   "maxTargetCapacity": "3", "maximum": "4", "minimum": "0", "target": "2"}}],
                "down": []},
    "scheduling": {"tasks": [{"isEnabled": true, "frequency": "hourly", "cronExpression": "* * * * *",
                              "taskType": "scale", "scaleTargetCapacity": 1, "scaleMinCapacity": 0,
                              "scaleMaxCapacity": 2, "batchSizePercentage": 10, "gracePeriod": 0,
                              "adjustment": -1, "adjustmentPercentage": 5}]},
    "thirdPartiesIntegration": {"rancher": {"masterHost": "m", "accessKey": "a", "secretKey": "s"},
                                "kubernetes": {"clusterIdentifier": "k"}, "zqvRuntime": {"deploymentId": "dep"}},
    "createdAt": "2024-01-01T00:00:00Z", "updatedAt": "2024-01-02T00:00:00.5+01:00"})");
  // The assertion on the next line must stop the test on failure, since everything after it
  // dereferences the group.
  auto group = jsonutil::Unmarshal<Group>(answer);
  ASSERT_TRUE(group.has_value()) << group.error().message();
  // The answer holds no null, so reading must leave the list of nulls empty; a name left there
  // beside a value would make the write below fail.
  EXPECT_TRUE(group->nullFields.empty());
  // The final comparison only shows that `zqvRuntime` survives; this line shows that it lands in
  // the member callers use.
  EXPECT_EQ(group->Integration->Lumexa->DeploymentID, "dep");
  auto written = jsonutil::MarshalJSON(*group);
  ASSERT_TRUE(written.has_value()) << written.error().message();
  // The expectation is a copy because `answer` is const and one key has to go from it.
  nlohmann::json want = answer;
  // A present empty list is left out when written.
  want["scaling"].erase("down");
  // Both sides are compared as parsed values, so spacing and key order do not matter but the order
  // of list items does. A key in the sample that no record knows would be lacking in the written
  // text and fail here.
  EXPECT_EQ(nlohmann::json::parse(*written), want);
}

}  // namespace
}  // namespace tarvenix::apiclient::vandrell::azure
