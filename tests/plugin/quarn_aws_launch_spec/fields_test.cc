// The fields of `tarvenix_quarn_aws_launch_spec` through its adapter: the
// launch spec that a configuration makes (as it goes on the wire), the
// partial launch spec of an update, and the state that one read back gives.
#include "plugin/quarn_aws_launch_spec/fields.h"

#include <optional>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "apiclient/service/quarn/providers/aws/launch_spec.h"
#include "plugin/commons/common_quarn_aws_launch_spec.h"
#include "tests/plugin/fields_fixture.h"

namespace tarvenix::plugin::quarn_aws_launch_spec {
namespace {

namespace aws = apiclient::quarn::aws;
using json = nlohmann::json;

// Ties the shared fixture to the launch spec's wrapper and resource types. Unlike the cluster, a
// single Setup function registers all the fields used here.
class LaunchSpecFields
    : public testing::FieldsFixture<commons::LaunchSpecWrapper, commons::QuarnAWSLaunchSpecTerraformResource> {
 protected:
  LaunchSpecFields() : FieldsFixture(&quarn_aws_launch_spec::Setup, &commons::NewQuarnAWSLaunchSpecResource) {}
};

TEST_F(LaunchSpecFields, CreateSendsWhatEachRuleLetsThrough) {
  // Each row holds a name, the members to configure, a JSON pointer and the value expected there;
  // the empty pointer of the first row compares the whole launch spec. Zero is treated differently
  // from field to field: spot_percentage 0 and base_size 0 are sent, max_instance_count 0 goes out
  // as null just like an unset one, and a zero iops, volume_size or root_volume_size is left out.
  // The EBS flags are sent as false even when not configured.
  std::vector<CreatePartCase> const cases = {
      {"OnlyTheClusterAndOneType",
       {{"instance_types", {"m5.large"}}},
       "",
       json{{"autoScale", json::object()}, {"instanceTypes", {"m5.large"}}, {"quarnId", "qc-1"}}},
      {"ZeroSpotPercentage", {{"strategy", {{{"spot_percentage", 0}}}}}, "/strategy", json{{"spotPercentage", 0}}},
      {"StrategyWithoutSpotPercentage",
       {{"strategy", {json::object()}}},
       "/strategy",
       json{{"spotPercentage", nullptr}}},
      {"ZeroInstanceCountIsNull",
       {{"resource_limits", {{{"max_instance_count", 0}}}}},
       "/resourceLimits",
       json{{"maxInstanceCount", nullptr}}},
      {"UnsetInstanceCountIsNull",
       {{"resource_limits", {json::object()}}},
       "/resourceLimits",
       json{{"maxInstanceCount", nullptr}}},
      {"EbsWithZeroSizes",
       {{"block_device_mappings", {{{"device_name", "/dev/xvda"}, {"ebs", {{{"iops", 0}, {"volume_size", 0}}}}}}}},
       "/blockDeviceMappings/0/ebs",
       json{{"deleteOnTermination", false}, {"encrypted", false}}},
      {"MappingWithoutEbs",
       {{"block_device_mappings", {{{"device_name", "/dev/xvda"}}}}},
       "/blockDeviceMappings",
       json{{{"deviceName", "/dev/xvda"}, {"ebs", json::object()}}}},
      {"DynamicSizeOfBaseZero",
       {{"block_device_mappings",
         {{{"device_name", "/dev/xvda"},
           {"ebs",
            {{{"dynamic_volume_size", {{{"base_size", 0}, {"resource", "CPU"}, {"size_per_resource_unit", 3}}}}}}}}}}},
       "/blockDeviceMappings/0/ebs/dynamicVolumeSize",
       json{{"baseSize", 0}, {"resource", "CPU"}, {"sizePerResourceUnit", 3}}},
      {"SelectorWithoutValue",
       {{"elastic_ip_pool", {{{"tag_selector", {{{"tag_key", "pool"}}}}}}}},
       "/elasticIpPool",
       json{{"tagSelector", {{"tagKey", "pool"}}}}},
      {"HeadroomFiguresAllSent",
       {{"autoscale_headrooms", {{{"num_of_units", 3}}}}},
       "/autoScale",
       json{{"headrooms", {{{"cpuPerUnit", 0}, {"gpuPerUnit", 0}, {"memoryPerUnit", 0}, {"numOfUnits", 3}}}}}},
      {"EmptyUserDataLeftOut", {{"user_data", ""}}, "/userData", std::nullopt},
      {"ProfileNameOfAPlainValue", {{"iam_instance_profile", "nodes"}}, "/iamInstanceProfile", json{{"name", "nodes"}}},
      {"ZeroRootVolumeLeftOut", {{"root_volume_size", 0}}, "/rootVolumeSize", std::nullopt},
  };
  // The base is the cluster's id alone, which is why quarnId appears in the first case although
  // its members do not name it.
  expectCreatedParts({{"quarn_id", "qc-1"}}, cases);
}

// The taint hash covers the effect, and the text it hashes cannot be read two
// ways; labels and tags keep the key/value hash.
TEST(TaintHash, CoversTheEffect) {
  // Builds one element in the form the hash function receives, so the hash is tested without a set
  // around it.
  auto taint = [](std::string k, std::string v, std::string e) {
    return schema::Datum(schema::Map{{"key", k}, {"value", v}, {"effect", e}});
  };
  EXPECT_NE(hashTaint(taint("k", "v", "NoSchedule")), hashTaint(taint("k", "v", "NoExecute")));
  // A plain join with dashes would give k-a-b-c for both taints, and the set would take two
  // different taints for one.
  EXPECT_NE(hashTaint(taint("k", "a-b", "c")), hashTaint(taint("k", "a", "b-c")));
  // The same check for the boundary between key and value: joined with dashes, both would read
  // k--v-e.
  EXPECT_NE(hashTaint(taint("k-", "v", "e")), hashTaint(taint("k", "-v", "e")));
  // Equal taints built separately must hash alike, or an unchanged taint would show up as a
  // difference.
  EXPECT_EQ(hashTaint(taint("k", "v", "e")), hashTaint(taint("k", "v", "e")));
}

constexpr char kStored[] = R"({"id": "ls-1", "quarn_id": "qc-1", "image_id": "ami-1", "name": "a",
  "user_data": "aGk=", "iam_instance_profile": "p", "root_volume_size": 20, "security_groups": ["sg-1"],
  "strategy": [{"spot_percentage": 10}], "subnet_ids": ["s-1"], "instance_types": ["m5.large"]})";

TEST_F(LaunchSpecFields, UpdateSendsTheChangedMembersBesideTheEmptyAutoScale) {
  // The configuration side has no id; kStored keeps it for the state.
  json const stored = testing::WithMembers(json::parse(kStored), {{"id", nullptr}});
  auto config = [&](json const& changes) { return testing::WithMembers(stored, changes).dump(); };
  // The empty autoScale goes out with every update. A flat update() is enough here because no case
  // changes a member inside autoScale; one that did would replace the object. body({}) passes a
  // null value, which update() would refuse, hence the check.
  auto body = [](json const& members) {
    json b = {{"autoScale", json::object()}};
    if (!members.is_null()) b.update(members);
    return b;
  };
  // Each row holds a name, the new configuration, whether the update counts as a change, and the
  // body. A removed or emptied value is sent as null, so that the service can tell it from a
  // member that did not change. This differs from a create: there root_volume_size 0 is left out,
  // while here, going from 20 to 0, it sends null. Security groups set to an empty list also send
  // null, not [].
  std::vector<UpdateCase> const cases = {
      {"NothingChanged", config({}), false, body({})},
      // Optional and computed: removed, they keep the service's values and plan nothing.
      {"RemovedImageAndNameAreNoChange", config({{"image_id", nullptr}, {"name", nullptr}}), false, body({})},
      {"EmptiedUserDataAndProfileSendNull", config({{"user_data", nullptr}, {"iam_instance_profile", nullptr}}), true,
       body({{"userData", nullptr}, {"iamInstanceProfile", nullptr}})},
      {"ZeroRootVolumeIsNull", config({{"root_volume_size", 0}}), true, body({{"rootVolumeSize", nullptr}})},
      {"StrategyRemovedIsNull", config({{"strategy", nullptr}}), true, body({{"strategy", nullptr}})},
      {"SubnetsAndTypesRemovedAreNull", config({{"subnet_ids", nullptr}, {"instance_types", nullptr}}), true,
       body({{"subnetIds", nullptr}, {"instanceTypes", nullptr}})},
      {"EmptiedSecurityGroupsAreNull", config({{"security_groups", json::array()}}), true,
       body({{"securityGroupIds", nullptr}})},
      {"ClusterChanged", config({{"quarn_id", "qc-2"}}), true, body({{"quarnId", "qc-2"}})},
  };
  expectUpdates(kStored, cases);
}

struct ReadCase {
  std::string name;
  // The launch spec as the service answers it; the state before the read is the same kHeld for
  // every case.
  std::string answer;
  json want;  // attribute -> value after the read
};

TEST_F(LaunchSpecFields, ReadWritesWhatTheAnswerHoldsAndKeepsTheRest) {
  // Every block that a case expects to be kept has content here, so a read that wrongly cleared it
  // would be noticed.
  constexpr char kHeld[] = R"({"id": "ls-1", "quarn_id": "qc-1",
    "labels": [{"key": "app", "value": "web"}], "taints": [{"key": "k", "value": "v", "effect": "NoSchedule"}],
    "elastic_ip_pool": [{"tag_selector": [{"tag_key": "pool", "tag_value": ""}]}],
    "block_device_mappings": [{"device_name": "/dev/xvda", "no_device": "", "virtual_name": "", "ebs": []}],
    "resource_limits": [{"max_instance_count": 3}], "strategy": [{"spot_percentage": 10}],
    "autoscale_headrooms": [{"cpu_per_unit": 0, "gpu_per_unit": 0, "memory_per_unit": 0, "num_of_units": 1}]})";
  json const heldLabels = {{{"key", "app"}, {"value", "web"}}};
  json const heldTaints = {{{"key", "k"}, {"value", "v"}, {"effect", "NoSchedule"}}};
  // Missing members split into two groups. Scalars and security groups are reset, even quarn_id,
  // which goes from qc-1 to an empty text; labels, taints and the nested blocks keep the held
  // value. A part that is present but lacks its member, such as "strategy": {}, also keeps the
  // state. An empty list does hold an answer: "labels": [] and "headrooms": [] clear their
  // attributes.
  std::vector<ReadCase> const cases = {
      {"TaintsWithoutLabels",
       R"({"taints": [{"key": "k2", "value": "v2", "effect": "NoExecute"}]})",
       {{"labels", heldLabels}, {"taints", {{{"key", "k2"}, {"value", "v2"}, {"effect", "NoExecute"}}}}}},
      {"EmptyLabelListClears", R"({"labels": []})", {{"labels", json::array()}, {"taints", heldTaints}}},
      {"PartsWithoutTheirMembersKeepTheState",
       R"({"elasticIpPool": {}, "blockDeviceMappings": [], "resourceLimits": {}, "strategy": {}, "autoScale": {}})",
       {{"elastic_ip_pool", {{{"tag_selector", {{{"tag_key", "pool"}, {"tag_value", ""}}}}}}},
        {"resource_limits", {{{"max_instance_count", 3}}}},
        {"strategy", {{{"spot_percentage", 10}}}},
        {"autoscale_headrooms",
         {{{"cpu_per_unit", 0}, {"gpu_per_unit", 0}, {"memory_per_unit", 0}, {"num_of_units", 1}}}}}},
      {"AbsentScalars",
       R"({})",
       {{"user_data", ""},
        {"root_volume_size", 0},
        {"iam_instance_profile", ""},
        {"security_groups", json::array()},
        {"quarn_id", ""},
        {"image_id", ""},
        {"name", ""}}},
      {"EmptyHeadroomListClears", R"({"autoScale": {"headrooms": []}})", {{"autoscale_headrooms", json::array()}}},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    json got = readBack(kHeld, fromWire<aws::LaunchSpec>(c.answer));
    // got is not const, so a missing attribute yields null and fails against the expected value
    // instead of breaking the precondition of the const operator[].
    for (auto const& [attribute, value] : c.want.items()) EXPECT_EQ(got[attribute], value) << attribute;
  }
}

// The configuration's empty texts are never sent: a held list that differs
// from the service's only by them stays as it is; another list replaces it.
TEST_F(LaunchSpecFields, ReadKeepsListsThatDifferOnlyByEmptyTexts) {
  // One list has its empty text at the end and the other at the start, so the comparison cannot
  // depend on where it stands.
  constexpr char kHeld[] = R"({"id": "ls-1", "subnet_ids": ["s-1", ""], "instance_types": ["", "m5.large"]})";
  json kept = readBack(kHeld, fromWire<aws::LaunchSpec>(R"({"subnetIds": ["s-1"], "instanceTypes": ["m5.large"]})"));
  // Without its empty text the held list equals the answer's ["s-1"], so it stays, empty text
  // included. The braces make an array because the two items are plain strings; a further pair
  // around them would turn the value into an object with the key s-1.
  EXPECT_EQ(kept["subnet_ids"], json({"s-1", ""}));
  EXPECT_EQ(kept["instance_types"], json({"", "m5.large"}));
  // An empty answer is still an answer: the held instance types contain m5.large, which the
  // service no longer lists, so the list is replaced by an empty one.
  json replaced = readBack(kHeld, fromWire<aws::LaunchSpec>(R"({"subnetIds": ["s-2"], "instanceTypes": []})"));
  EXPECT_EQ(replaced["subnet_ids"], json({"s-2"}));
  EXPECT_EQ(replaced["instance_types"], json::array());
}

// An empty EBS record is what a mapping without `ebs` sends; only one that
// holds something reads back as a block.
TEST(BlockDeviceMappings, EmptyEbsReadsBackAsNoBlock) {
  auto mapping = [](aws::EBS ebs) {
    return aws::BlockDeviceMapping{}.SetDeviceName("/dev/xvda").SetEBS(std::move(ebs));
  };
  // What counts is whether a member is set, not its value: the second record holds only encrypted
  // as false, and that is enough to make it a block.
  auto flat = flattenBlockDeviceMappings({mapping(aws::EBS{}), mapping(aws::EBS{}.SetEncrypted(false))});
  ASSERT_EQ(flat.size(), 2u);
  EXPECT_TRUE(flat[0]["ebs"].IsNil());
  ASSERT_EQ(flat[1]["ebs"].AsList().size(), 1u);
  EXPECT_FALSE(flat[1]["ebs"].AsList()[0]["encrypted"].AsBool());
  // A member missing from a record that does become a block is written as an empty text.
  EXPECT_EQ(flat[1]["ebs"].AsList()[0]["volume_type"].AsString(), "");
}

}  // namespace
}  // namespace tarvenix::plugin::quarn_aws_launch_spec
