// The AWS group records on the wire: odd keys, setters that record the field's
// own name, present zero vs absent vs null, embedded autoscaler parts, the
// empty sub-records of a fresh group, and a recorded answer read and written back.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "apiclient/service/vandrell/providers/aws/group.h"
#include "apiclient/service/vandrell/providers/aws/operations.h"
#include "apiclient/service/vandrell/providers/aws/product.h"
#include "apiclient/util/jsonutil/jsonutil.h"
#include "tests/apiclient/service/vandrell/providers/aws/group_fixture.h"
#include "tests/apiclient/service/wire_cases.h"

namespace tarvenix::apiclient::vandrell::aws {
namespace {

using ::testing::HasSubstr;

using servicetest::ExpectWire;
using servicetest::Of;

// Keys that do not follow from the member's name, each set through its setter.
TEST(AwsRecordsTest, OddKeysGoOutAsTheServiceSpellsThem) {
  // A row pairs a record with the exact text it must marshal to. Two kinds of row are easy to
  // misread: an Integration that is present but empty still goes out as {}, and an Action takes
  // its adjustment as text, "2", although a ScalingPolicy keeps its numbers as numbers.
  ExpectWire({
      {"TaskType", Of(Task{}.SetType("scale")), R"({"taskType":"scale"})"},
      {"FallbackToOd", Of(Strategy{}.SetFallbackToOnDemand(false)), R"({"fallbackToOd":false})"},
      {"PersistPrivateIp", Of(Persistence{}.SetShouldPersistPrivateIP(true)), R"({"shouldPersistPrivateIp":true})"},
      {"IamRoleArnOnly", Of(LaunchSpecification{}.SetIAMInstanceProfile(IAMInstanceProfile{}.SetArn("arn:x"))),
       R"({"iamRole":{"arn":"arn:x"}})"},
      {"TagKeyValue", Of(Tag{}.SetKey("Env").SetValue("prod")), R"({"tagKey":"Env","tagValue":"prod"})"},
      {"NetworkInterface", Of(NetworkInterface{}.SetId("eni-1").SetSecurityGroupsIDs(std::vector<std::string>{"sg-1"})),
       R"({"groups":["sg-1"],"networkInterfaceId":"eni-1"})"},
      {"AzAwareness", Of(LoadBalancer{}.SetZoneAwareness(true)), R"({"azAwareness":true})"},
      {"WeightedCapacity", Of(InstanceTypeWeight{}.SetInstanceType("m5.large").SetWeight(2)),
       R"({"instanceType":"m5.large","weightedCapacity":2})"},
      {"OnDemandIsOneType", Of(InstanceTypes{}.SetOnDemand("m5.large")), R"({"ondemand":"m5.large"})"},
      {"LumexaRuntime", Of(Integration{}.SetLumexa(LumexaIntegration{}.SetDeploymentId("dep-1"))),
       R"({"zqvRuntime":{"deploymentId":"dep-1"}})"},
      {"GroupIntegration", Of(Group{}.SetIntegration(Integration{})), R"({"thirdPartiesIntegration":{}})"},
      {"ApiServer", Of(KubernetesIntegration{}.SetServer("https://k")), R"({"apiServer":"https://k"})"},
      {"ChefServerAndVersion", Of(ChefIntegration{}.SetServer("c").SetVersion("12")),
       R"({"chefServer":"c","chefVersion":"12"})"},
      {"SuspensionTtl", Of(Suspension{}.SetName("AUTO_SCALE").SetTTLInMinutes(30)),
       R"({"name":"AUTO_SCALE","ttlInMinutes":30})"},
      {"ActionNumbersAreText", Of(Action{}.SetAdjustment("2")), R"({"adjustment":"2"})"},
  });
}

// Setters whose names differ from their fields still record the field's own
// name, so the null goes out under the right key.
TEST(AwsRecordsTest, IrregularSettersRecordTheFieldsName) {
  // A setter given std::nullopt stores a member name, and the marshaller turns that name into the
  // JSON key. For a network interface, SetId has to end up as networkInterfaceId, which works only
  // if the stored name is the one the marshaller knows.
  ExpectWire({
      {"GroupSetId", Of(Group{}.SetId(std::nullopt)), R"({"id":null})"},
      {"ZoneSetSubnetId", Of(AvailabilityZone{}.SetSubnetId(std::nullopt)), R"({"subnetId":null})"},
      {"LaunchSpecSetImageId", Of(LaunchSpecification{}.SetImageId(std::nullopt)), R"({"imageId":null})"},
      {"BalancerSetBalancerId", Of(LoadBalancer{}.SetBalancerId(std::nullopt)), R"({"balancerId":null})"},
      {"BalancerSetTargetSetId", Of(LoadBalancer{}.SetTargetSetId(std::nullopt)), R"({"targetSetId":null})"},
      {"InterfaceSetId", Of(NetworkInterface{}.SetId(std::nullopt)), R"({"networkInterfaceId":null})"},
      {"InterfaceSetSubnetId", Of(NetworkInterface{}.SetSubnetId(std::nullopt)), R"({"subnetId":null})"},
      {"EbsSetSnapshotId", Of(EBS{}.SetSnapshotId(std::nullopt)), R"({"snapshotId":null})"},
      {"LumexaSetDeploymentId", Of(LumexaIntegration{}.SetDeploymentId(std::nullopt)), R"({"deploymentId":null})"},
      {"NomadSetAclToken", Of(NomadIntegration{}.SetAclToken(std::nullopt)), R"({"aclToken":null})"},
      {"OpsWorksSetLayerId", Of(OpsWorksIntegration{}.SetLayerId(std::nullopt)), R"({"layerId":null})"},
      {"SuspensionSetTTLInMinutes", Of(Suspension{}.SetTTLInMinutes(std::nullopt)), R"({"ttlInMinutes":null})"},
  });
  // Looks at the list itself as well: it must hold ID and ACLToken, not the Id and AclToken found
  // in the setters' names.
  EXPECT_THAT(Group{}.SetId(std::nullopt).nullFields, ::testing::ElementsAre("ID"));
  EXPECT_THAT(NomadIntegration{}.SetAclToken(std::nullopt).nullFields, ::testing::ElementsAre("ACLToken"));
}

TEST(AwsRecordsTest, PresentZeroAbsentAndNullAreThreeStates) {
  // After the reset the id has no value and nullFields doesn't name it, so the key is left out.
  // SetId(std::nullopt) would have sent {"id":null} instead.
  Group cleared = Group{}.SetId("sig-1");
  cleared.ID.reset();  // plain assignment, as the update operation does
  // Presence decides for single values: 0, false and "" are sent once set. Lists go by content: an
  // empty one is left out, and only std::nullopt gives null. A sub-record that is present but
  // empty, like Predictive, is sent as {}. A whole number in a fractional field is written without
  // a decimal part, so a target of 70 goes out as 70 and not 70.0.
  ExpectWire({
      {"ZeroMinimumIsSent", Of(Capacity{}.SetMinimum(0)), R"({"minimum":0})"},
      {"AbsentMinimumIsLeftOut", Of(Capacity{}.SetMaximum(3)), R"({"maximum":3})"},
      {"NullMinimum", Of(Capacity{}.SetMinimum(std::nullopt)), R"({"minimum":null})"},
      {"FalseFlagIsSent", Of(EBS{}.SetEncrypted(false)), R"({"encrypted":false})"},
      {"ZeroDeviceIndexIsSent", Of(NetworkInterface{}.SetDeviceIndex(0)), R"({"deviceIndex":0})"},
      {"EmptyTextIsSent", Of(Group{}.SetDescription("")), R"({"description":""})"},
      {"IdClearedByAssignmentIsLeftOut", Of(cleared), "{}"},
      {"EmptySpotListIsLeftOut", Of(InstanceTypes{}.SetSpot(std::vector<std::string>{})), "{}"},
      {"NoSpotListIsNull", Of(InstanceTypes{}.SetSpot(std::nullopt)), R"({"spot":null})"},
      {"EmptyTagsLeftOut", Of(LaunchSpecification{}.SetTags(std::vector<Tag>{})), "{}"},
      {"NoTagsIsNull", Of(LaunchSpecification{}.SetTags(std::nullopt)), R"({"tags":null})"},
      {"EmptyDomainsLeftOut", Of(Route53Integration{}.SetDomains(std::vector<Domain>{})), "{}"},
      {"NoDomainsIsNull", Of(Route53Integration{}.SetDomains(std::nullopt)), R"({"domains":null})"},
      {"DimensionNulls", Of(Dimension{}.SetName(std::nullopt).SetValue(std::nullopt)), R"({"name":null,"value":null})"},
      {"ScalingNoUpListIsNull", Of(Scaling{}.SetUp(std::nullopt)), R"({"up":null})"},
      {"ScalingEmptyUpListIsEmptyObject", Of(Scaling{}.SetUp(std::vector<ScalingPolicy>{})), "{}"},
      {"NumbersStayNumbers", Of(ScalingPolicy{}.SetThreshold(0.5).SetTarget(70)), R"({"target":70,"threshold":0.5})"},
      {"EmptyPredictive", Of(ScalingPolicy{}.SetPredictive(Predictive{})), R"({"predictive":{}})"},
      {"KeysSortedWhateverTheOrder", Of(Task{}.SetIsEnabled(true).SetCronExpression("* * * * *")),
       R"({"cronExpression":"* * * * *","isEnabled":true})"},
      {"EmptyBalancerList", Of(LoadBalancersConfig{}.SetLoadBalancers(std::vector<LoadBalancer>{})), "{}"},
      {"NoBalancerList", Of(LoadBalancersConfig{}.SetLoadBalancers(std::nullopt)), R"({"loadBalancers":null})"},
      {"AttributesWithKeyOnly", Of(AutoScaleECS{}.SetAttributes(std::vector<AutoScaleAttributes>{{.Key = "k"}})),
       R"({"attributes":[{"key":"k"}]})"},
  });
}

TEST(AwsRecordsTest, SetterGivenNoValueThenAValueFailsTheRecord) {
  // The first call puts Target in nullFields and the second sets a value without taking the name
  // out again, so the record asks for null and for 2 at once. Marshalling refuses that instead of
  // picking one.
  auto capacity = Capacity{}.SetTarget(std::nullopt).SetTarget(2);
  auto got = jsonutil::MarshalJSON(capacity);
  ASSERT_FALSE(got.has_value());
  EXPECT_EQ(got.error().message(), "field \"Target\" in `nullFields` has non-empty value");

  // Inside a group, the failure names the sub-record's type.
  auto group = Group{}.SetCapacity(capacity);
  auto body = jsonutil::Marshal(CreateGroupInput{.Group = group});
  ASSERT_FALSE(body.has_value());
  // Matches parts of the message, so the wording that wraps the inner error can change as long as
  // the type and the original cause remain in it.
  EXPECT_THAT(body.error().message(), HasSubstr("aws.Capacity"));
  EXPECT_THAT(body.error().message(), HasSubstr("field \"Target\" in `nullFields` has non-empty value"));
}

// The autoscaler part is embedded: its keys stand in the embedding object, in
// one sorted order, and its own lists decide its nulls.
TEST(AwsRecordsTest, EmbeddedAutoScalePartIsFlattened) {
  // SetAttributes and SetConstraints fill fields of the outer record, while SetCooldown works on
  // the embedded AutoScale. The two sorts are mixed here so that the output has to merge them.
  AutoScaleECS ecs;
  ecs.SetIsEnabled(true).SetCooldown(300);
  ecs.SetAttributes(std::vector<AutoScaleAttributes>{{.Key = "a", .Value = "b"}});
  AutoScaleNomad nomad;
  nomad.SetCooldown(std::nullopt);
  nomad.SetConstraints(std::vector<AutoScaleConstraint>{AutoScaleConstraint{}.SetKey("${meta.role}")});
  AutoScaleKubernetes kubernetes;
  kubernetes.SetHeadroom(AutoScaleHeadroom{}.SetNumOfUnits(0)).SetDown(AutoScaleDown{}.SetMaxScaleDownPercentage(12.5));
  // In the Ecs row, attributes comes from the outer record and cooldown from the embedded part,
  // yet they share one object sorted as a whole. No "autoScale" key appears at that level; it
  // shows up only in the last row, where the integration holds the record as a field.
  ExpectWire({
      {"Ecs", Of(ecs), R"({"attributes":[{"key":"a","value":"b"}],"cooldown":300,"isEnabled":true})"},
      {"NomadNullCooldown", Of(nomad), R"({"constraints":[{"key":"${meta.role}"}],"cooldown":null})"},
      {"KubernetesSubRecords", Of(kubernetes),
       R"({"down":{"maxScaleDownPercentage":12.5},"headroom":{"numOfUnits":0}})"},
      {"EmptyDockerSwarm", Of(AutoScaleDockerSwarm{}), "{}"},
      {"InsideIntegration", Of(Integration{}.SetNomad(NomadIntegration{}.SetMasterPort(4646).SetAutoScale(nomad))),
       R"({"nomad":{"autoScale":{"constraints":[{"key":"${meta.role}"}],"cooldown":null},"masterPort":4646}})"},
  });
  EXPECT_TRUE(nomad.nullFields.empty()) << "the embedded part keeps its own list";
  // The outer list hides the base's list of the same name, so the qualified name is needed to
  // reach the one that SetCooldown filled.
  EXPECT_THAT(nomad.AutoScale::nullFields, ::testing::ElementsAre("Cooldown"));

  AutoScaleDockerSwarm broken;
  // Same contradiction as with the capacity target, but inside the embedded part, so the message
  // is prefixed with the part it came from.
  broken.SetCooldown(std::nullopt).SetCooldown(60);
  auto got = jsonutil::MarshalJSON(broken);
  ASSERT_FALSE(got.has_value());
  EXPECT_EQ(got.error().message(),
            "failed to marshal anonymous field \"AutoScale\": field \"Cooldown\" in `nullFields` has non-empty value");
}

// A group as the resource's adapter starts it: the pre-built sub-records are
// present and empty, so each goes out as {}.
TEST(AwsRecordsTest, FreshGroupSendsItsEmptySubRecords) {
  Group group;
  // Plain assignment makes a sub-record present without naming anything in nullFields or
  // forceSendFields, so presence alone must be enough to send it.
  group.Scaling = Scaling{};
  group.Scheduling = Scheduling{};
  group.Integration = Integration{};
  group.Capacity = Capacity{};
  group.Compute = Compute{};
  // The order matters: Compute and then LaunchSpecification must hold a value before the arrow can
  // reach inside them, since going through an empty optional is undefined.
  group.Compute->LaunchSpecification = LaunchSpecification{};
  group.Compute->LaunchSpecification->LoadBalancersConfig = LoadBalancersConfig{};
  group.Compute->InstanceTypes = InstanceTypes{};
  group.Strategy = Strategy{};
  group.Strategy->Persistence = Persistence{};
  group.SetName("web");

  auto body = jsonutil::Marshal(CreateGroupInput{.Group = group});
  ASSERT_TRUE(body.has_value()) << body.error().message();
  // LaunchSpecification is not quite empty, as it holds an empty loadBalancersConfig. Parts that
  // were never assigned don't appear at all.
  EXPECT_EQ(
      *body,
      R"({"group":{"capacity":{},"compute":{"instanceTypes":{},"launchSpecification":{"loadBalancersConfig":{}}},)"
      R"("name":"web","scaling":{},"scheduling":{},"strategy":{"persistence":{}},"thirdPartiesIntegration":{}}})");
}

TEST(AwsRecordsTest, RecordedGroupReadAndWrittenBackIsTheSameJson) {
  auto answer = nlohmann::json::parse(testing::kRecordedGroup);
  auto group = jsonutil::Unmarshal<Group>(answer);
  ASSERT_TRUE(group.has_value()) << group.error().message();
  // An answer sets values but asks for no nulls, so writing the record back can't turn a missing
  // key into null.
  EXPECT_TRUE(group->nullFields.empty());

  auto written = jsonutil::MarshalJSON(*group);
  ASSERT_TRUE(written.has_value()) << written.error().message();
  // Both sides are parsed, so key order and spacing don't matter. A dropped false or 0, a key the
  // records don't know, or a changed number makes the two differ.
  EXPECT_EQ(nlohmann::json::parse(*written), answer);

  // A few members that depend on odd keys or the embedded part.
  ASSERT_TRUE(group->Strategy && group->Strategy->Persistence);
  // Comparing an optional with a plain value needs no dereference: an empty optional is simply
  // unequal, so a missing member fails the check.
  EXPECT_EQ(group->Strategy->FallbackToOnDemand, true);
  EXPECT_EQ(group->Strategy->SpinUpTime, 45);
  EXPECT_EQ(group->Strategy->Risk, 70.5);
  EXPECT_EQ(group->Strategy->Persistence->ShouldPersistPrivateIP, true);
  // The && chain tests from the outside in and stops at the first empty optional, which makes the
  // access below valid.
  ASSERT_TRUE(group->Integration && group->Integration->EC2ContainerService &&
              group->Integration->EC2ContainerService->AutoScale);
  // Cooldown belongs to the embedded part, so this shows that flattened keys are read back into
  // it. The 300 is the ecs value; the kubernetes section has 180.
  EXPECT_EQ(group->Integration->EC2ContainerService->AutoScale->Cooldown, 300);
  EXPECT_EQ(group->CreatedAt, "2024-03-01T10:20:30Z");
}

TEST(AwsRecordsTest, AnswerWhoseTypesDoNotMatchFailsToDecode) {
  struct Case {
    std::string name;
    std::string item;
  };
  // Values are not coerced to fit: a target of 1.5 is not cut to 1, and a lone "subnet-1" is not
  // wrapped into a list of one.
  std::vector<Case> cases = {
      {"OnDemandAsList", R"({"compute":{"instanceTypes":{"ondemand":["m5.large"]}}})"},
      {"FractionInInteger", R"({"capacity":{"target":1.5}})"},
      {"TextWhereListExpected", R"({"compute":{"subnetIds":"subnet-1"}})"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(jsonutil::UnmarshalText<Group>(c.item).has_value());
  }
  // Null and unknown keys leave the record as if they were missing.
  auto group = jsonutil::UnmarshalText<Group>(R"({"name":null,"unknownKey":1,"capacity":{"minimum":0}})");
  ASSERT_TRUE(group.has_value()) << group.error().message();
  EXPECT_FALSE(group->Name.has_value());
  // A null that was read isn't remembered as one to send: name is missing from the output, as is
  // unknownKey, while the minimum of 0 survives.
  EXPECT_EQ(*jsonutil::MarshalJSON(*group), R"({"capacity":{"minimum":0}})");
}

TEST(AwsProductTest, NamesAndValues) {
  EXPECT_EQ(String(Product::kLinuxUnix), "Linux/UNIX");
  EXPECT_EQ(String(Product::kSUSELinuxVPC), "SUSE Linux (Amazon VPC)");
  // Values without a name give empty text, on both sides of the range.
  EXPECT_EQ(String(static_cast<Product>(7)), "");
  EXPECT_EQ(String(static_cast<Product>(-1)), "");
  // Asserted first because at() throws when the key is missing.
  ASSERT_TRUE(ProductValue().contains("Linux/UNIX"));
  EXPECT_EQ(ProductValue().at("Linux/UNIX"), Product::kLinuxUnix);
  EXPECT_EQ(ProductValue().at("Windows (Amazon VPC)"), Product::kWindowsVPC);
  // Lookup is by exact text, so a different case is not found.
  EXPECT_FALSE(ProductValue().contains("linux/unix"));
}

}  // namespace
}  // namespace tarvenix::apiclient::vandrell::aws
