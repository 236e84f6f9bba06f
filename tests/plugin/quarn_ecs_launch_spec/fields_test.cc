// The fields of `tarvenix_quarn_ecs_launch_spec` through its adapter: what a
// configuration puts into the launch spec, what an update sends, and what a
// read of the service's answer stores, for the rules the end-to-end tests
// leave out.
#include "plugin/quarn_ecs_launch_spec/fields.h"

#include <string>
#include <utility>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "plugin/commons/common_quarn_ecs_launch_spec.h"
#include "tests/plugin/fields_fixture.h"

namespace tarvenix::plugin::quarn_ecs_launch_spec {
namespace {

namespace aws = apiclient::quarn::aws;
using json = nlohmann::json;

// One setup function covers this resource, so the fixture takes it directly, with no helper to
// combine groups.
class QuarnECSLaunchSpecFields
    : public testing::FieldsFixture<commons::ECSLaunchSpecWrapper, commons::QuarnECSLaunchSpecTerraformResource> {
 protected:
  QuarnECSLaunchSpecFields() : FieldsFixture(&quarn_ecs_launch_spec::Setup, &commons::NewQuarnECSLaunchSpecResource) {}
};

// The cluster id is a parameter because one update case moves the spec to `c-2`; the other callers
// keep `c-1`. Members are raw JSON text without a leading comma, so pieces joined by a caller need
// their own commas between them.
std::string config(std::string const& members, std::string const& quarnId = "c-1") {
  return R"({"quarn_id": ")" + quarnId + R"(", "name": "ls")" + (members.empty() ? "" : ", " + members) + "}";
}

// An empty pointer stands for the whole record, so those cases also pin what is not sent. They
// show that `autoScale` goes out as `{}` even when no autoscaling attribute is configured.
TEST_F(QuarnECSLaunchSpecFields, CreateRecord) {
  json const base = json::parse(config(""));
  // Empty handling differs by level: an empty image or user data is left out, but an attribute
  // with an empty value keeps it. In a volume, `deleteOnTermination` and `encrypted` go out as
  // false when not configured, while `iops` and `volumeSize` need a value above 0. Plain user data
  // is encoded on the way out, so `echo hi` becomes `ZWNobyBoaQ==`.
  std::vector<CreatePartCase> const cases = {
      {"EmptyListsAndTextsSendNothing", {{"security_group_ids", json::array()}, {"image_id", ""}, {"user_data", ""}}, "",
       json::parse(R"({"autoScale": {}, "name": "ls", "quarnId": "c-1"})")},
      {"ProfileAndUserData",
       {{"iam_instance_profile", "arn:aws:iam::123456789012:instance-profile/ls"},
        {"user_data", "echo hi"},
        {"attributes", json::parse(R"([{"key": "os", "value": ""}])")}},
       "",
       json::parse(R"({"autoScale": {}, "name": "ls", "quarnId": "c-1", "userData": "ZWNobyBoaQ==",
                       "iamInstanceProfile": {"arn": "arn:aws:iam::123456789012:instance-profile/ls"},
                       "attributes": [{"key": "os", "value": ""}]})")},
      // Zero iops and volume size are left out; the dynamic size's numbers
      // go out from 0.
      {"VolumeThresholds",
       {{"block_device_mappings",
         json::parse(R"([{"device_name": "/dev/xvda", "virtual_name": "ephemeral0",
             "ebs": [{"delete_on_termination": true, "iops": 0, "volume_size": 0, "volume_type": "gp3",
                      "kms_key_id": "k", "snapshot_id": "snap-1",
                      "dynamic_volume_size": [{"base_size": 0, "resource": "CPU", "size_per_resource_unit": 0}]}]}])")}},
       "/blockDeviceMappings",
       json::parse(R"([{"deviceName": "/dev/xvda", "virtualName": "ephemeral0",
            "ebs": {"deleteOnTermination": true, "encrypted": false, "volumeType": "gp3", "kmsKeyId": "k",
                    "snapshotId": "snap-1",
                    "dynamicVolumeSize": {"baseSize": 0, "resource": "CPU", "sizePerResourceUnit": 0}}}])")},
      {"DynamicVolumeSize",
       {{"block_device_mappings",
         json::parse(R"([{"device_name": "/dev/xvda", "ebs": [{"iops": 3000, "volume_size": 20,
             "dynamic_volume_size": [{"base_size": 30, "resource": "CPU", "size_per_resource_unit": 20}]}]}])")}},
       "/blockDeviceMappings",
       json::parse(R"([{"deviceName": "/dev/xvda",
            "ebs": {"deleteOnTermination": false, "encrypted": false, "iops": 3000, "volumeSize": 20,
                    "dynamicVolumeSize": {"baseSize": 30, "resource": "CPU", "sizePerResourceUnit": 20}}}])")},
  };
  expectCreatedParts(base, cases);
}

TEST_F(QuarnECSLaunchSpecFields, UpdateRecord) {
  // The user data is stored encoded while the configurations below give it as `echo hi`. Both
  // stand for the same content, so no case that keeps it may send `userData`. The two mappings
  // cover a device with a volume and one without.
  std::string const stored = R"({"id": "ls-1", "quarn_id": "c-1", "name": "ls", "image_id": "ami-1",
      "user_data": "ZWNobyBoaQ==", "attributes": [{"key": "os", "value": "linux"}],
      "block_device_mappings": [{"device_name": "/dev/xvda", "no_device": "", "virtual_name": "",
          "ebs": [{"delete_on_termination": true, "encrypted": false, "iops": 0, "volume_size": 20,
                   "volume_type": "gp3", "kms_key_id": "", "snapshot_id": "", "dynamic_volume_size": []}]},
                                {"device_name": "/dev/xvdb", "no_device": "x", "virtual_name": "", "ebs": []}]})";
  // The stored mappings with their default values left out. Cases that use this text must not send
  // `blockDeviceMappings`, which shows that an omitted `encrypted` or `iops` equals the stored
  // false or 0.
  std::string const mappings = R"("block_device_mappings": [
      {"device_name": "/dev/xvda", "ebs": [{"delete_on_termination": true, "volume_size": 20, "volume_type": "gp3"}]},
      {"device_name": "/dev/xvdb", "no_device": "x"}])";
  // Removal again depends on the attribute: user data and attributes become null, but a removed
  // image sends nothing, so that case is a change just because of the user data. In the resent
  // list, the mapping without a volume carries an empty `ebs` object, which the read below has to
  // turn back into no block.
  std::vector<UpdateCase> const cases = {
      // The launch spec moves to another cluster in place.
      {"QuarnIDChanged",
       config(R"("image_id": "ami-1", "user_data": "echo hi", "attributes": [{"key": "os", "value": "linux"}], )" +
                  mappings,
              "c-2"),
       true, json::parse(R"({"autoScale": {}, "quarnId": "c-2"})")},
      {"ImageRemovedSendsNothingUserDataRemovedSendsNull",
       config(R"("attributes": [{"key": "os", "value": "linux"}], )" + mappings), true,
       json::parse(R"({"autoScale": {}, "userData": null})")},
      {"AttributesRemoved", config(R"("image_id": "ami-1", "user_data": "echo hi", )" + mappings), true,
       json::parse(R"({"autoScale": {}, "attributes": null})")},
      // One value of one mapping changed: the whole list goes out again.
      {"OneVolumeSizeChanged",
       config(R"("image_id": "ami-1", "user_data": "echo hi", "attributes": [{"key": "os", "value": "linux"}],
                 "block_device_mappings": [
                   {"device_name": "/dev/xvda", "ebs": [{"delete_on_termination": true, "volume_size": 30,
                                                          "volume_type": "gp3"}]},
                   {"device_name": "/dev/xvdb", "no_device": "x"}])"),
       true,
       json::parse(R"({"autoScale": {}, "blockDeviceMappings": [
           {"deviceName": "/dev/xvda",
            "ebs": {"deleteOnTermination": true, "encrypted": false, "volumeSize": 30, "volumeType": "gp3"}},
           {"deviceName": "/dev/xvdb", "ebs": {}, "noDevice": "x"}]})")},
  };
  // The records are given whole, `autoScale` included, since it goes out empty with each of these
  // updates.
  expectUpdates(stored, cases);
}

// There is no stored state per case: all of them start from the same `held` text in the test.
struct ReadCase {
  std::string name;
  std::string answer;
  json want;  // the attributes named, as the state then holds them
};

TEST_F(QuarnECSLaunchSpecFields, ReadStoresTheAnswer) {
  // Each list holds one entry, so a list that is kept can be told from one that is cleared.
  std::string const held = R"({"id": "ls-1", "quarn_id": "c-1", "name": "ls",
      "attributes": [{"key": "os", "value": "linux"}], "tags": [{"key": "team", "value": "a"}],
      "autoscale_headrooms": [{"cpu_per_unit": 0, "memory_per_unit": 0, "num_of_units": 2}],
      "block_device_mappings": [{"device_name": "/dev/xvda", "no_device": "", "virtual_name": "", "ebs": []}]})";
  // Absent and empty lists differ. Attributes, tags and headrooms stay when the answer lacks them
  // and clear when it has them empty; block device mappings stay in both cases. Security groups,
  // the image and the profile are emptied when absent. A volume with one member set becomes a full
  // block with defaults for the rest: `{"encrypted": true}` gives `iops` 0 and an empty
  // `volume_type`. A dynamic size with just a resource likewise gets 0 for both numbers.
  std::vector<ReadCase> const cases = {
      {"AnswerWithoutLists", R"({"id": "ls-1", "quarnId": "c-1", "name": "ls"})",
       json::parse(R"({"attributes": [{"key": "os", "value": "linux"}], "tags": [{"key": "team", "value": "a"}],
                       "autoscale_headrooms": [{"cpu_per_unit": 0, "memory_per_unit": 0, "num_of_units": 2}],
                       "block_device_mappings": [{"device_name": "/dev/xvda", "no_device": "", "virtual_name": "",
                                                  "ebs": []}],
                       "security_group_ids": [], "image_id": "", "iam_instance_profile": ""})")},
      {"EmptyListsClear",
       R"({"attributes": [], "tags": [], "autoScale": {"headrooms": []}, "blockDeviceMappings": [],
           "iamInstanceProfile": {"name": "p"}})",
       json::parse(R"({"attributes": [], "tags": [], "autoscale_headrooms": [],
                       "block_device_mappings": [{"device_name": "/dev/xvda", "no_device": "", "virtual_name": "",
                                                  "ebs": []}],
                       "iam_instance_profile": "p"})")},
      // A volume with no member is the one a mapping without `ebs` sent.
      {"Volumes",
       R"({"blockDeviceMappings": [{"deviceName": "/dev/xvda", "ebs": {}}, {"deviceName": "/dev/xvdb"},
                                   {"deviceName": "/dev/xvdc", "ebs": {"encrypted": true}},
                                   {"deviceName": "/dev/xvdd", "ebs": {"dynamicVolumeSize": {"resource": "CPU"}}}]})",
       json::parse(R"({"block_device_mappings": [
           {"device_name": "/dev/xvda", "no_device": "", "virtual_name": "", "ebs": []},
           {"device_name": "/dev/xvdb", "no_device": "", "virtual_name": "", "ebs": []},
           {"device_name": "/dev/xvdc", "no_device": "", "virtual_name": "",
            "ebs": [{"delete_on_termination": false, "encrypted": true, "iops": 0, "volume_size": 0,
                     "volume_type": "", "kms_key_id": "", "snapshot_id": "", "dynamic_volume_size": []}]},
           {"device_name": "/dev/xvdd", "no_device": "", "virtual_name": "",
            "ebs": [{"delete_on_termination": false, "encrypted": false, "iops": 0, "volume_size": 0,
                     "volume_type": "", "kms_key_id": "", "snapshot_id": "",
                     "dynamic_volume_size": [{"base_size": 0, "resource": "CPU", "size_per_resource_unit": 0}]}]}]})")},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    // The read starts from `held` anew for each answer, so the order of the cases does not matter.
    json const got = readBack(held, fromWire<aws::ECSLaunchSpec>(c.answer));
    // The loop follows the expected names, so attributes that a case leaves out, such as `name` in
    // `Volumes`, go unchecked.
    for (auto const& [key, want] : c.want.items()) EXPECT_EQ(got.value(key, json()), want) << key;
  }
}

}  // namespace
}  // namespace tarvenix::plugin::quarn_ecs_launch_spec
