// The block-device fields of `tarvenix_vandrell_aws`: the EBS set hash, the
// one block-device list that both attributes feed (whichever of their
// callbacks runs first), and the read that splits it by kind.
#include "plugin/vandrell_aws_block_devices/fields.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "apiclient/service/vandrell/providers/aws/group.h"
#include "pluginsdk/hashcode/hashcode.h"
#include "pluginsdk/schema/testing.h"
#include "tests/plugin/vandrell_aws_fields.h"

namespace tarvenix::plugin::vandrell_aws_block_devices {
namespace {

namespace aws = apiclient::vandrell::aws;
using json = nlohmann::json;

// The EBS and the ephemeral attribute share one list in the launch specification, so neither
// callback can be tested by itself. The helpers here run them in a chosen order and return that
// list as it would be sent.
class BlockDeviceFields : public testing::VandrellFields {
 protected:
  BlockDeviceFields() : VandrellFields(&vandrell_aws_block_devices::Setup) {}

  // The block-device list after the callbacks of the named fields ran in
  // that order over a fresh wrapper (create, or update from a stored state).
  json runInOrder(std::vector<std::string> const& order, std::string const& config,
                  std::string const& storedState = "") {
    auto w = commons::NewVandrellWrapper();
    // The base name is spelled out because this method hides the one it calls; unqualified, the
    // call would not find the base version.
    FieldsFixture::runInOrder(w, order, config, storedState);
    // Indexing creates null for a part that is missing, and `contains` is false on null, so a
    // wrapper without a launch specification ends as "absent" instead of failing.
    json spec = wire(w.GetVandrell())["compute"]["launchSpecification"];
    // The marker keeps two results apart that are easily confused: "absent" when no callback
    // touched the list, and null when the list was emptied and the removal itself has to be sent.
    return spec.contains("blockDeviceMappings") ? spec["blockDeviceMappings"] : json("absent");
  }

  // The two ephemeral devices of the tests, as sent, in the order the host
  // lists the members of the set.
  json ephemeralPair();

  // The same in both orders of the two fields; the result of the first.
  json inBothOrders(std::vector<std::string> const& fields, std::string const& config,
                    std::string const& storedState = "") {
    // The value is returned so that the caller can compare it with the expected list; this helper
    // checks only that the order makes no difference. With a single field both runs are the same,
    // and the check is that the result repeats.
    json first = runInOrder(fields, config, storedState);
    std::vector<std::string> reversed(fields.rbegin(), fields.rend());
    EXPECT_EQ(runInOrder(reversed, config, storedState), first);
    return first;
  }
};

std::string const kEBS(kEBSBlockDevice);
std::string const kEphemeral(kEphemeralBlockDevice);

// A complete member as a configuration holds it, with null for each attribute that is not set.
// Tests change single attributes through `patch`.
json ebsMember(std::string const& device, json const& patch = json::object()) {
  json m = {{"device_name", device}, {"delete_on_termination", true}, {"encrypted", false}, {"kms_key_id", nullptr},
            {"iops", nullptr},       {"snapshot_id", nullptr},        {"volume_size", 100}, {"volume_type", "gp3"}};
  // `update` overwrites with null where merge_patch would remove the key, so a patch such as
  // `{"volume_type", nullptr}` leaves the attribute present and unset.
  m.update(patch);
  return m;
}
json ephemeralMember(std::string const& device, std::string const& virtualName) {
  return {{"device_name", device}, {"virtual_name", virtualName}};
}

// Null for either argument leaves that attribute unset. The cases use it both for "not configured"
// on create and for "emptied" on update.
json config(json ebs, json ephemeral) { return {{kEBS, std::move(ebs)}, {kEphemeral, std::move(ephemeral)}}; }

json const kEphemeralB = {{"deviceName", "/dev/xvdc"}, {"virtualName", "ephemeral0"}};
json const kEphemeralC = {{"deviceName", "/dev/xvdd"}, {"virtualName", "ephemeral1"}};
// What the default `ebsMember("/dev/xvdb")` sends. Encryption is missing because false is not
// sent, and the attributes that are null leave no trace either.
json const kEBSB = {{"deviceName", "/dev/xvdb"},
                    {"ebs", {{"deleteOnTermination", true}, {"volumeSize", 100}, {"volumeType", "gp3"}}}};

// Members of a set are listed in an order that follows from their hashes and not from the
// configuration. Asking the resource data for that order keeps the expected lists right if the
// hash function changes.
json BlockDeviceFields::ephemeralPair() {
  auto d = schema::TestResourceDataFromJSON(
      resource_,
      json{{kEphemeral, {ephemeralMember("/dev/xvdc", "ephemeral0"), ephemeralMember("/dev/xvdd", "ephemeral1")}}}
          .dump());
  json out = json::array();
  for (auto const& m : d->GetList(kEphemeral)) {
    // There are just two devices, so a name other than /dev/xvdc has to be the second one.
    out.push_back(m["device_name"].AsString() == "/dev/xvdc" ? kEphemeralB : kEphemeralC);
  }
  return out;
}

// What the service fills in (`delete_on_termination`, `encrypted`,
// `volume_type`: Optional+Computed) takes no part in a device's identity.
TEST(EBSBlockDeviceHash, CoversTheDeviceAndItsVolumeButNotKeyOrWhatTheServiceFills) {
  json base = ebsMember("/dev/xvdb", {{"volume_type", nullptr}, {"iops", 0}, {"snapshot_id", ""}, {"kms_key_id", ""}});
  // Turns a JSON member into the map that the hash function takes. A null matches none of the
  // three type checks and is left out, so the `volume_type` of `base` does not reach the hash at
  // all.
  auto hash = [](json const& member) {
    schema::Map m;
    for (auto const& [k, v] : member.items()) {
      if (v.is_string()) m[k] = v.get<std::string>();
      if (v.is_boolean()) m[k] = v.get<bool>();
      if (v.is_number()) m[k] = v.get<int64_t>();
    }
    return hashAWSGroupEBSBlockDevice(m);
  };
  // The hashed text is the device, the snapshot, the size and the IOPS, each followed by a dash.
  // With an empty snapshot, "/dev/xvdb-", "-", "100-" and "0-" join to this string. The order and
  // the separators are fixed by this check, since changing them would give existing devices a new
  // identity.
  EXPECT_EQ(hash(base), pluginsdk::hashcode::String("/dev/xvdb--100-0-"));
  auto with = [&](json patch) {
    json m = base;
    m.update(patch);
    return hash(m);
  };
  // All four excluded attributes are changed at once, which is enough because the hash has to stay
  // exactly the same.
  EXPECT_EQ(with({{"kms_key_id", "key-1"}, {"volume_type", "io1"}, {"encrypted", true}, {"delete_on_termination", false}}),
            hash(base));
  // These are tried one at a time: in a joint change, one attribute could hide that another is
  // ignored.
  for (json const& patch : {json{{"snapshot_id", "snap-1"}}, json{{"volume_size", 200}}, json{{"iops", 3000}}}) {
    SCOPED_TRACE(patch.dump());
    EXPECT_NE(with(patch), hash(base));
  }
}

TEST_F(BlockDeviceFields, CreateWritesEachConfiguredDeviceOnceInEitherOrder) {
  // The order of the two ephemeral devices is asked for once, so that Both can name them in the
  // order in which the callbacks will meet them.
  json const pair = ephemeralPair();
  struct Case {
    std::string name;
    json config;
    std::vector<std::string> set;  // the attributes set, whose callbacks write
    json want;
  };
  // Ephemeral devices come before EBS ones in the list, whichever callback ran first. Both expects
  // three entries: a second callback that appended its devices again would give more.
  std::vector<Case> const cases = {
      {"Both",
       config({ebsMember("/dev/xvdb")},
              {ephemeralMember("/dev/xvdc", "ephemeral0"), ephemeralMember("/dev/xvdd", "ephemeral1")}),
       {kEBS, kEphemeral},
       {pair[0], pair[1], kEBSB}},
      {"EphemeralOnly", config(nullptr, {ephemeralMember("/dev/xvdc", "ephemeral0")}), {kEphemeral}, {kEphemeralB}},
      {"EBSOnly", config({ebsMember("/dev/xvdb")}, nullptr), {kEBS}, {kEBSB}},
      {"Neither", config(nullptr, nullptr), {}, "absent"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    // Every create callback runs; only that of a set attribute writes.
    EXPECT_EQ(inBothOrders({kEBS, kEphemeral}, c.config.dump()), c.want);
    // The same configuration goes through the complete create as well, where the adapter chooses
    // the callbacks. `value` needs an object to look in, so the launch specification must be
    // present even when no device is configured.
    EXPECT_EQ(created(c.config.dump())["compute"]["launchSpecification"].value("blockDeviceMappings", json("absent")),
              c.want);
  }
}

TEST_F(BlockDeviceFields, EBSMemberSendsOnlyWhatItHolds) {
  struct Case {
    std::string name;
    json member;
    json want;  // the mapping sent
  };
  // Deletion on termination is the exception among the flags: false is sent for it but not for
  // encryption, so leaving it out would lose an explicit choice. In ZerosAndFalse it is the one
  // member left in the EBS part, since size 0 and IOPS 0 count as not given.
  std::vector<Case> const cases = {
      {"Full",
       ebsMember("/dev/xvdb",
                 {{"encrypted", true}, {"kms_key_id", "key-1"}, {"iops", 3000}, {"snapshot_id", "snap-1"}}),
       {{"deviceName", "/dev/xvdb"},
        {"ebs",
         {{"deleteOnTermination", true},
          {"encrypted", true},
          {"kmsKeyId", "key-1"},
          {"iops", 3000},
          {"snapshotId", "snap-1"},
          {"volumeSize", 100},
          {"volumeType", "gp3"}}}}},
      // False encryption, zero size and IOPS send nothing; a false
      // delete-on-termination is sent. Every EBS member has its EBS part.
      {"ZerosAndFalse",
       {{"device_name", "/dev/xvdb"},
        {"delete_on_termination", false},
        {"encrypted", false},
        {"volume_size", 0},
        {"iops", 0}},
       {{"deviceName", "/dev/xvdb"}, {"ebs", {{"deleteOnTermination", false}}}}},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    // Only the EBS callback runs. `json::array` makes the list of one explicit, where plain braces
    // around a JSON value could also be read as a copy of it.
    EXPECT_EQ(runInOrder({kEBS}, config({c.member}, nullptr).dump()), json::array({c.want}));
  }
}

TEST_F(BlockDeviceFields, UpdateRebuildsTheWholeListOnceWhicheverChanged) {
  // The starting point of every case: one device of each kind, so that a change to either
  // attribute has something of the other kind to preserve.
  json const stored = config({ebsMember("/dev/xvdb")}, {ephemeralMember("/dev/xvdc", "ephemeral0")});
  json storedState = stored;
  storedState["id"] = "sig-1";
  json const kEphemeralD = {{"deviceName", "/dev/xvdd"}, {"virtualName", "ephemeral1"}};
  struct Case {
    std::string name;
    json config;
    std::vector<std::string> changed;  // the attributes whose update callbacks run
    json want;
  };
  // The list is sent whole, so each callback has to rebuild it from both attributes. In EBSChanged
  // only the volume size goes from 100 to 200, yet /dev/xvdc is sent again, since a list without
  // it would drop the device. When one kind is emptied the other remains, and when both are, the
  // expected value is null.
  std::vector<Case> const cases = {
      // Changing the ephemeral devices still sends the EBS ones, after them.
      {"EphemeralChanged",
       config({ebsMember("/dev/xvdb")}, {ephemeralMember("/dev/xvdd", "ephemeral1")}),
       {kEphemeral},
       {kEphemeralD, kEBSB}},
      {"EBSChanged",
       config({ebsMember("/dev/xvdb", {{"volume_size", 200}})}, {ephemeralMember("/dev/xvdc", "ephemeral0")}),
       {kEBS},
       {kEphemeralB,
        {{"deviceName", "/dev/xvdb"},
         {"ebs", {{"deleteOnTermination", true}, {"volumeSize", 200}, {"volumeType", "gp3"}}}}}},
      // Both callbacks run; the second leaves the list alone.
      {"BothChanged",
       config({ebsMember("/dev/xvdb", {{"volume_size", 200}})}, {ephemeralMember("/dev/xvdd", "ephemeral1")}),
       {kEBS, kEphemeral},
       {kEphemeralD,
        {{"deviceName", "/dev/xvdb"},
         {"ebs", {{"deleteOnTermination", true}, {"volumeSize", 200}, {"volumeType", "gp3"}}}}}},
      {"BothEmptied", config(nullptr, nullptr), {kEBS, kEphemeral}, nullptr},
      {"EBSEmptied", config(nullptr, {ephemeralMember("/dev/xvdc", "ephemeral0")}), {kEBS}, {kEphemeralB}},
      {"EphemeralEmptied", config({ebsMember("/dev/xvdb")}, nullptr), {kEphemeral}, {kEBSB}},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    // `changed` names just the callbacks that an update would run. Running an unchanged
    // attribute's callback as well would hide a callback that forgets the other kind.
    EXPECT_EQ(inBothOrders(c.changed, c.config.dump(), storedState.dump()), c.want);
    // Through the adapter, which runs the callbacks of the changed attributes.
    auto d = schema::TestResourceDataWithState(resource_, storedState.dump(), c.config.dump());
    ASSERT_TRUE(d) << d.error().message();
    auto update = adapter_.OnUpdate(*d, meta_);
    ASSERT_TRUE(update) << update.error().message();
    // The first part of the result says whether anything changed, the second is the partial group
    // to send.
    EXPECT_TRUE(update->first);
    // Indexing gives null for a missing list too, so for BothEmptied this line cannot tell a sent
    // null from no list. The direct run above does, through its "absent" marker.
    EXPECT_EQ(wire(update->second)["compute"]["launchSpecification"]["blockDeviceMappings"], c.want);
  }
}

TEST_F(BlockDeviceFields, ReadSplitsTheListByKind) {
  // Without mappings the list is left unset, which differs from setting an empty one. NoList uses
  // this to reach a launch specification that has no list at all.
  auto group = [](std::optional<std::vector<aws::BlockDeviceMapping>> mappings) {
    aws::LaunchSpecification spec;
    if (mappings) spec.SetBlockDeviceMappings(std::move(*mappings));
    return testing::GroupWithSpec(std::move(spec));
  };
  // The empty EBS part is what marks this mapping as an EBS device. Its unset members are expected
  // to read as false, 0 and empty strings, as `bareRead` spells out.
  aws::BlockDeviceMapping bare;  // an EBS volume without size, IOPS or flags
  bare.SetDeviceName("/dev/xvdf").SetEBS(aws::EBS{});
  aws::BlockDeviceMapping full;
  full.SetDeviceName("/dev/xvdb")
      .SetEBS(aws::EBS{}
                  .SetDeleteOnTermination(true)
                  .SetEncrypted(true)
                  .SetKmsKeyId("key-1")
                  .SetSnapshotId("snap-1")
                  .SetVolumeSize(100)
                  .SetIOPS(3000)
                  .SetVolumeType("io1"));
  aws::BlockDeviceMapping ephemeral;
  // A virtual name and no EBS part make this one ephemeral.
  ephemeral.SetDeviceName("/dev/xvdc").SetVirtualName("ephemeral0");
  json const fullRead = {{"device_name", "/dev/xvdb"},
                         {"delete_on_termination", true},
                         {"encrypted", true},
                         {"kms_key_id", "key-1"},
                         {"iops", 3000},
                         {"snapshot_id", "snap-1"},
                         {"volume_size", 100},
                         {"volume_type", "io1"}};
  json const bareRead = {{"device_name", "/dev/xvdf"},
                         {"delete_on_termination", false},
                         {"encrypted", false},
                         {"kms_key_id", ""},
                         {"iops", 0},
                         {"snapshot_id", ""},
                         {"volume_size", 0},
                         {"volume_type", ""}};
  struct Case {
    std::string name;
    aws::Group record;
    json ebs, ephemeral;
  };
  // Mixed lists the ephemeral device first and the EBS one second, and each must land in its own
  // attribute. With no list, or no compute part at all, both attributes read as empty lists.
  std::vector<Case> const cases = {
      {"Mixed",
       group(std::vector{ephemeral, full}),
       {fullRead},
       {{{"device_name", "/dev/xvdc"}, {"virtual_name", "ephemeral0"}}}},
      {"EBSOnly", group(std::vector{bare}), {bareRead}, json::array()},
      {"NoList", group(std::nullopt), json::array(), json::array()},
      {"NoCompute", aws::Group{}, json::array(), json::array()},
  };
  // The stored devices appear in none of the records, so one that survived the read would show up
  // in the comparison.
  json stored = config({ebsMember("/dev/xvdz")}, {ephemeralMember("/dev/xvdy", "ephemeral9")});
  stored["id"] = "sig-1";
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    // Every case starts again from the same stored state, so no read builds on the result of an
    // earlier one.
    json got = readBack(stored.dump(), c.record);
    EXPECT_EQ(got[kEBS], c.ebs);
    EXPECT_EQ(got[kEphemeral], c.ephemeral);
  }
}

}  // namespace
}  // namespace tarvenix::plugin::vandrell_aws_block_devices
