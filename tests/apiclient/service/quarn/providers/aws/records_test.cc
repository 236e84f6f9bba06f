// The cluster records on the wire: odd keys, setters that record the field's
// own name, present zero vs absent vs null, the load balancer's plain form,
// and what answers decode into.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "apiclient/service/quarn/providers/aws/operations.h"
#include "apiclient/util/jsonutil/jsonutil.h"
#include "tests/apiclient/service/wire_cases.h"

namespace tarvenix::apiclient::quarn::aws {
namespace {

using servicetest::ExpectWire;
using servicetest::Of;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

using Strings = std::vector<std::string>;

// Keys that do not follow from the member's name, each set through its setter.
TEST(QuarnRecordsTest, OddKeysGoOutAsTheServiceSpellsThem) {
  // Each row gives a name, a record built through its setters and the exact text expected for it.
  // Most of these keys cannot be worked out from the setter: SetFallbackToOnDemand writes
  // fallbackToOd, and SetType on a task writes taskType. The last two rows differ only in one
  // letter: Roll spells the switch disableLaunchSpecAutoscaling and RollSpec spells it
  // disableLaunchSpecAutoScaling, so the two records cannot share one key.
  ExpectWire({
      {"FallbackToOd", Of(Strategy{}.SetFallbackToOnDemand(false)), R"({"fallbackToOd":false})"},
      {"TaskType", Of(Task{}.SetType("scale")), R"({"taskType":"scale"})"},
      {"EcsTaskType", Of(ECSTask{}.SetType("clusterRoll")), R"({"taskType":"clusterRoll"})"},
      {"TagKeyValue", Of(Tag{}.SetKey("Env").SetValue("prod")), R"({"tagKey":"Env","tagValue":"prod"})"},
      {"TagSelector", Of(TagSelector{}.SetTagKey("pool").SetTagValue("a")), R"({"tagKey":"pool","tagValue":"a"})"},
      {"ResourceLimits", Of(AutoScalerResourceLimits{}.SetMaxVCPU(8).SetMaxMemoryGiB(32)),
       R"({"maxMemoryGib":32,"maxVCpu":8})"},
      {"InstanceProfileUnderItsOwnKey",
       Of(LaunchSpecification{}.SetIAMInstanceProfile(IAMInstanceProfile{}.SetArn("arn:x"))),
       R"({"iamInstanceProfile":{"arn":"arn:x"}})"},
      {"ElasticIpPool", Of(LaunchSpec{}.SetElasticIPPool(ElasticIPPool{}.SetTagSelector(TagSelector{}))),
       R"({"elasticIpPool":{"tagSelector":{}}})"},
      {"EcsStrategyKey", Of(ECSCluster{}.SetECSStrategy(ECSStrategy{}.SetDrainingTimeout(0))),
       R"({"strategy":{"drainingTimeout":0}})"},
      {"RollAutoscalingLowerCase", Of(Roll{}.SetDisableLaunchSpecAutoscaling(true)),
       R"({"disableLaunchSpecAutoscaling":true})"},
      {"RollSpecAutoScalingUpperCase", Of(RollSpec{}.SetDisableLaunchSpecAutoScaling(true)),
       R"({"disableLaunchSpecAutoScaling":true})"},
  });
}

// Setters whose names differ from their fields still record the field's own
// name, so the null goes out under the right key.
TEST(QuarnRecordsTest, IrregularSettersRecordTheFieldsName) {
  // A setter given std::nullopt has to leave a note in nullFields, or the field would look merely
  // absent and its key would be dropped. The note is matched to a field when the record is
  // written, so a setter that notes the wrong name would lose the null or put it under another
  // key.
  ExpectWire({
      {"ClusterSetId", Of(Cluster{}.SetId(std::nullopt)), R"({"id":null})"},
      {"SetControllerClusterId", Of(Cluster{}.SetControllerClusterId(std::nullopt)), R"({"controllerClusterId":null})"},
      {"SetImageId", Of(LaunchSpecification{}.SetImageId(std::nullopt)), R"({"imageId":null})"},
      {"SetQuarnId", Of(LaunchSpec{}.SetQuarnId(std::nullopt)), R"({"quarnId":null})"},
      {"SetKMSKeyId", Of(EBS{}.SetKMSKeyId(std::nullopt)), R"({"kmsKeyId":null})"},
      {"EcsSetSnapshotId", Of(ECSEBS{}.SetSnapshotId(std::nullopt)), R"({"snapshotId":null})"},
      {"SetTagKey", Of(ElasticIPPool{}.SetTagSelector(TagSelector{}.SetTagKey(std::nullopt))),
       R"({"tagSelector":{"tagKey":null}})"},
      {"SetECSStrategy", Of(ECSCluster{}.SetECSStrategy(std::nullopt)), R"({"strategy":null})"},
      {"EcsAttributeValue", Of(ECSAttribute{}.SetValue(std::nullopt)), R"({"value":null})"},
  });
  // The list holds the member's name, not the setter's and not the wire key:
  // SetControllerClusterId notes ControllerClusterID, while the text above carries
  // controllerClusterId.
  EXPECT_THAT(Cluster{}.SetControllerClusterId(std::nullopt).nullFields, ElementsAre("ControllerClusterID"));
  EXPECT_THAT(Strategy{}.SetFallbackToOnDemand(std::nullopt).nullFields, ElementsAre("FallbackToOnDemand"));
  EXPECT_THAT(IAMInstanceProfile{}.SetArn(std::nullopt).nullFields, ElementsAre("ARN"));
  // Here the setter and the member differ by a whole word: SetTagKey fills Key, so Key is what
  // must be noted.
  EXPECT_THAT(TagSelector{}.SetTagKey(std::nullopt).nullFields, ElementsAre("Key"));
  EXPECT_THAT(ECSCluster{}.SetECSStrategy(std::nullopt).nullFields, ElementsAre("Strategy"));
}

// A field can be absent (no key), noted as null (key with null) or present (key with its value,
// even false, 0 or empty text). Lists break the pattern: a present but empty list is left out just
// as an absent one is.
TEST(QuarnRecordsTest, PresentZeroAbsentAndNullAreThreeStates) {
  // To clear a list on the service a caller must pass std::nullopt: SetSubnetIDs(Strings{}) yields
  // {}, whereas SetSubnetIDs(std::nullopt) yields a null subnetIds. An empty sub-record is
  // different again and goes out as {}. The last row sets quarnId before name and still expects
  // name first, so the order of the setter calls does not reach the text.
  ExpectWire({
      {"OnlyName", Of(Cluster{}.SetName("k8s")), R"({"name":"k8s"})"},
      {"NullName", Of(Cluster{}.SetName(std::nullopt)), R"({"name":null})"},
      {"FalseIsSent", Of(LaunchSpecification{}.SetMonitoring(false)), R"({"monitoring":false})"},
      {"ZeroIsSent", Of(LaunchSpecification{}.SetRootVolumeSize(0)), R"({"rootVolumeSize":0})"},
      {"EmptyTextIsSent", Of(Cluster{}.SetControllerClusterId("")), R"({"controllerClusterId":""})"},
      {"EmptyListLeftOut", Of(Compute{}.SetSubnetIDs(Strings{})), "{}"},
      {"NoListIsNull", Of(Compute{}.SetSubnetIDs(std::nullopt)), R"({"subnetIds":null})"},
      {"EmptySubRecordIsSent", Of(Compute{}.SetLaunchSpecification(LaunchSpecification{})),
       R"({"launchSpecification":{}})"},
      {"SpotPercentageWholeNumber", Of(Strategy{}.SetSpotPercentage(50)), R"({"spotPercentage":50})"},
      {"EmptyEbs", Of(BlockDeviceMapping{}.SetDeviceName("/dev/xvda").SetEBS(EBS{})),
       R"({"deviceName":"/dev/xvda","ebs":{}})"},
      {"EcsEncryptedFalse", Of(ECSEBS{}.SetEncrypted(false)), R"({"encrypted":false})"},
      {"EcsInstanceTypesNoWhitelist", Of(ECSInstanceTypes{}.SetWhitelist(std::nullopt)), R"({"whitelist":null})"},
      {"EcsInstanceTypesEmptyWhitelist", Of(ECSInstanceTypes{}.SetWhitelist(Strings{})), "{}"},
      {"EmptyAttributesLeftOut", Of(ECSLaunchSpec{}.SetAttributes(std::vector<ECSAttribute>{})), "{}"},
      {"LaunchSpecKeysSorted", Of(LaunchSpec{}.SetQuarnId("c-1").SetName("n")), R"({"name":"n","quarnId":"c-1"})"},
  });
}

// A load balancer is written by the ordinary rules: members in their order,
// absent ones left out, present ones (the empty text too) written, its null
// list never read.
TEST(QuarnRecordsTest, LoadBalancersAreWrittenInTheirPlainForm) {
  // The setters run in the order type, arn, name, yet the text must read name, arn, type. Sorted
  // keys would give arn, name, type, so this row tells member order from both other orders. The
  // same value is used again inside a launch specification, whose own keys do come out sorted.
  auto named = LoadBalancer{}.SetType("TARGET_GROUP").SetArn("arn:tg").SetName("tg");
  ExpectWire({
      {"ArnOnly", Of(LoadBalancer{}.SetArn("arn:tg")), R"({"arn":"arn:tg"})"},
      {"AllThreeInTheirOrder", Of(named), R"({"name":"tg","arn":"arn:tg","type":"TARGET_GROUP"})"},
      {"NoNameLeavesTheKeyOut", Of(LoadBalancer{}.SetName(std::nullopt).SetType("CLASSIC")), R"({"type":"CLASSIC"})"},
      {"EmptyNameIsWritten", Of(LoadBalancer{}.SetName("")), R"({"name":""})"},
      {"InsideTheLaunchSpecification",
       Of(LaunchSpecification{}.SetLoadBalancers(std::vector<LoadBalancer>{named}).SetKeyPair("k")),
       R"({"keyPair":"k","loadBalancers":[{"name":"tg","arn":"arn:tg","type":"TARGET_GROUP"}]})"},
  });
  // The setter still notes the null as other records' setters do; it is the writing that passes
  // over it, as the NoNameLeavesTheKeyOut row shows.
  EXPECT_THAT(LoadBalancer{}.SetName(std::nullopt).nullFields, ElementsAre("Name"));
}

// A setter given a value does not take back an earlier null note, so the record then says both
// "null" and "has a value". That contradiction surfaces as an error when the record is written,
// not when the setter is called.
TEST(QuarnRecordsTest, SetterGivenNoValueThenAValueFailsTheRecord) {
  auto cluster = Cluster{}.SetName(std::nullopt).SetName("k8s");
  auto got = jsonutil::MarshalJSON(cluster);
  ASSERT_FALSE(got.has_value());
  EXPECT_EQ(got.error().message(), "field \"Name\" in `nullFields` has non-empty value");

  // The same clash one level down: the record sits inside an operation's input, and the failure
  // must travel up through the outer Marshal. Only a part of the message is compared, so text
  // around it is left open.
  auto spec = LaunchSpec{}.SetTags(std::nullopt).SetTags(std::vector<Tag>{Tag{}.SetKey("k")});
  auto body = jsonutil::Marshal(CreateLaunchSpecInput{.LaunchSpec = spec});
  ASSERT_FALSE(body.has_value());
  EXPECT_THAT(body.error().message(), HasSubstr("field \"Tags\" in `nullFields` has non-empty value"));
}

// Decoding goes by the wire keys, skips unknown ones and leaves a field absent when its key is
// null.
TEST(QuarnRecordsTest, AnswersDecodeByTheirKeys) {
  // The text mixes nested records, lists, fractions, a key that no record knows (unknownKey) and a
  // null (region), so that one decode shows how they behave side by side.
  auto cluster = jsonutil::UnmarshalText<Cluster>(
      R"({"id":"c-1","controllerClusterId":"ctl","strategy":{"spotPercentage":12.5,"fallbackToOd":true},
          "scheduling":{"tasks":[{"taskType":"clusterRoll","cronExpression":"0 1 * * *"}]},
          "compute":{"launchSpecification":{"tags":[{"tagKey":"Env","tagValue":"prod"}],
                                            "loadBalancers":[{"type":"CLASSIC","name":"lb"}]}},
          "autoScaler":{"down":{"maxScaleDownPercentage":10.5}},
          "createdAt":"2024-01-01T00:00:00Z","unknownKey":1,"region":null})");
  ASSERT_TRUE(cluster.has_value()) << cluster.error().message();
  EXPECT_EQ(cluster->ControllerClusterID, "ctl");
  EXPECT_FALSE(cluster->Region.has_value());
  // 12.5 and 10.5 are exact in binary floating point, which is why plain equality is enough here
  // and below.
  EXPECT_EQ(cluster->Strategy->SpotPercentage, 12.5);
  EXPECT_EQ(cluster->Strategy->FallbackToOnDemand, true);
  EXPECT_EQ(cluster->Scheduling->Tasks->at(0).Type, "clusterRoll");
  auto const& spec = *cluster->Compute->LaunchSpecification;
  EXPECT_EQ(spec.Tags->at(0).Key, "Env");
  EXPECT_EQ(spec.Tags->at(0).Value, "prod");
  EXPECT_EQ(spec.LoadBalancers->at(0).Name, "lb");
  EXPECT_EQ(cluster->AutoScaler->Down->MaxScaleDownPercentage, 10.5);
  EXPECT_EQ(cluster->CreatedAt, "2024-01-01T00:00:00Z");
  // The null region was read as absent and not noted in nullFields. Writing the decoded cluster
  // again would therefore leave region out rather than send a null that clears it.
  EXPECT_TRUE(cluster->nullFields.empty());

  // The launch spec's spot share is an integer, unlike the cluster's.
  EXPECT_FALSE(jsonutil::UnmarshalText<LaunchSpec>(R"({"strategy":{"spotPercentage":12.5}})").has_value());
  // The counterpart of the refusal above: 40 is a whole number and fits the integer field, so it
  // was the fraction in 12.5 that made the other text fail.
  auto whole = jsonutil::UnmarshalText<LaunchSpec>(R"({"strategy":{"spotPercentage":40}})");
  ASSERT_TRUE(whole.has_value()) << whole.error().message();
  EXPECT_EQ(whole->Strategy->SpotPercentage, 40);

  // An ECS headroom has no GPU: the key is dropped, and nothing goes out again.
  auto ecs = jsonutil::UnmarshalText<ECSLaunchSpec>(R"({"autoScale":{"headrooms":[{"gpuPerUnit":1}]}})");
  ASSERT_TRUE(ecs.has_value()) << ecs.error().message();
  // The headroom item itself survives as {}, because dropping its unknown key does not drop the
  // list entry around it.
  EXPECT_EQ(*jsonutil::MarshalJSON(*ecs), R"({"autoScale":{"headrooms":[{}]}})");

  // A null item is a record with nothing in it.
  auto empty = jsonutil::UnmarshalText<LaunchSpec>("null");
  ASSERT_TRUE(empty.has_value()) << empty.error().message();
  EXPECT_EQ(*jsonutil::MarshalJSON(*empty), "{}");
}

}  // namespace
}  // namespace tarvenix::apiclient::quarn::aws
