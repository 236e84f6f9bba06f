// The stateful fields of `tarvenix_vandrell_aws`: persistence settings and
// private addresses as a create and an update send them and as a read
// writes them back; the deletion options send nothing.
#include "plugin/vandrell_aws_stateful/fields.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "apiclient/service/vandrell/providers/aws/group.h"
#include "tests/plugin/vandrell_aws_fields.h"

namespace tarvenix::plugin::vandrell_aws_stateful {
namespace {

namespace aws = apiclient::vandrell::aws;
using json = nlohmann::json;
using testing::Only;
using testing::UpdatedGroup;
using testing::With;

// Registers just the stateful fields with the shared fixture. Their values travel to two parts of
// the group: the flags and the device mode to `strategy.persistence`, the addresses to
// `compute.privateIps`. The tests therefore have to look at both.
class StatefulFields : public testing::VandrellFields {
 protected:
  StatefulFields() : VandrellFields(&vandrell_aws_stateful::Setup) {}

  // The group an update sends, with these persistence and compute members.
  static json updateWith(json const& persistence, json const& compute = json::object()) {
    // UpdatedGroup places the persistence members at the given JSON pointer, so a case spells out
    // just the settings it expects to be sent.
    json group = UpdatedGroup("/strategy/persistence", persistence);
    // Merges into the compute part instead of replacing it. With the default argument nothing is
    // added.
    group["compute"].update(compute);
    return group;
  }
};

// Every stateful attribute set to a non-empty value, so that each can be removed or changed alone.
// The triple braces of stateful_deallocation are, from the inside, a name and value, the block
// holding them, and the list of blocks.
json const kFull = {
    {"persist_root_device", true},
    {"persist_block_devices", true},
    {"persist_private_ip", true},
    {"block_devices_mode", "reattach"},
    {"private_ips", {"10.0.0.1", "10.0.0.2"}},
    {"stateful_deallocation", {{{"should_delete_volumes", true}}}},
};

// The three flags are sent whether configured or not, whereas the device mode and the addresses
// are sent only when they hold something. Comparing the whole persistence object also catches
// members that should not be there.
TEST_F(StatefulFields, CreateSendsEveryPersistenceFlag) {
  // Flags not configured go out as false.
  json group = created("{}");
  EXPECT_EQ(group["strategy"]["persistence"],
            json::parse(R"({"shouldPersistBlockDevices": false, "shouldPersistPrivateIp": false,
                            "shouldPersistRootDevice": false})"));
  EXPECT_FALSE(group["compute"].contains("privateIps"));
  // An explicitly empty mode counts as unset: the key is left out rather than sent as an empty
  // text.
  EXPECT_FALSE(
      created(json{{"block_devices_mode", ""}}.dump())["strategy"]["persistence"].contains("blockDevicesMode"));

  group = created(kFull.dump());
  EXPECT_EQ(group["strategy"]["persistence"],
            json::parse(R"({"shouldPersistBlockDevices": true, "shouldPersistPrivateIp": true,
                            "shouldPersistRootDevice": true, "blockDevicesMode": "reattach"})"));
  EXPECT_EQ(group["compute"]["privateIps"], json({"10.0.0.1", "10.0.0.2"}));
}

TEST(ExpandPrivateIPs, KeepsEveryTextInOrder) {
  // Five entries go in and three come out: the null datum and the number 5 are skipped, the empty
  // text is kept. The higher address comes first to show that the result is not sorted.
  EXPECT_EQ(expandAWSGroupPrivateIPs({"10.0.0.2", schema::Datum(), "", 5, "10.0.0.1"}),
            (std::vector<std::string>{"10.0.0.2", "", "10.0.0.1"}));
}

// What a removal sends depends on the member: a flag goes out as false, while the mode and the
// address list go out as null. A change sends just the member concerned, not the whole persistence
// part.
TEST_F(StatefulFields, UpdateSendsChangedSettingsAndNullForRemoved) {
  // The state is the full configuration plus an id, so configuring kFull again is the no-change
  // case and each other row differs in one attribute.
  std::string const stored = With(kFull, {{"id", "sig-1"}}).dump();
  // Works on a copy, as kFull is shared by the tests, and writes null instead of erasing the key;
  // null is how a configuration leaves an attribute unset.
  auto without = [](char const* attribute) {
    json config = kFull;
    config[attribute] = nullptr;
    return config.dump();
  };
  expectUpdates(
      stored,
      {
          {"NothingChanged", kFull.dump(), false, updateWith(json::object())},
          {"PrivateIPNoLongerKept", With(kFull, {{"persist_private_ip", false}}).dump(), true,
           updateWith({{"shouldPersistPrivateIp", false}})},
          {"RootDeviceRemoved", without("persist_root_device"), true, updateWith({{"shouldPersistRootDevice", false}})},
          {"ModeRemoved", without("block_devices_mode"), true, updateWith({{"blockDevicesMode", nullptr}})},
          {"ModeChanged", With(kFull, {{"block_devices_mode", "onLaunch"}}).dump(), true,
           updateWith({{"blockDevicesMode", "onLaunch"}})},
          {"PrivateIPsRemoved", without("private_ips"), true, updateWith(json::object(), {{"privateIps", nullptr}})},
          {"PrivateIPsChanged", With(kFull, {{"private_ips", {"10.0.0.3"}}}).dump(), true,
           updateWith(json::object(), {{"privateIps", {"10.0.0.3"}}})},
          // Read by the delete handler only: no update.
          {"DeallocationChanged", With(kFull, {{"stateful_deallocation", {{{"should_delete_images", true}}}}}).dump(),
           false, updateWith(json::object())},
      });
}

TEST_F(StatefulFields, ReadWritesThePersistenceAndKeepsUnreportedAddresses) {
  aws::Persistence persistence;
  // shouldPersistBlockDevices is left unset here, so the Full case also covers a flag that is
  // missing from a persistence part that is present: it reads as false.
  persistence.SetShouldPersistRootDevice(true).SetShouldPersistPrivateIP(true).SetBlockDevicesMode("onLaunch");
  aws::Strategy strategy;
  strategy.SetPersistence(persistence);
  aws::Compute compute;
  compute.SetPrivateIPs(std::vector<std::string>{"10.0.0.9"});
  aws::Group full;
  full.SetStrategy(strategy).SetCompute(compute);
  // Strategy and compute are present but hold nothing, in contrast to the bare `aws::Group{}` of
  // the last case. Both must read alike, so each level of nesting needs its own check for absence.
  aws::Group noPersistence;
  noPersistence.SetStrategy(aws::Strategy{}).SetCompute(aws::Compute{});
  // Without a list from the service the addresses stay as stored; the
  // deletion options are never read.
  json const unreported = {{"persist_root_device", false},
                           {"persist_block_devices", false},
                           {"persist_private_ip", false},
                           {"block_devices_mode", ""},
                           {"private_ips", kFull["private_ips"]},
                           {"stateful_deallocation",
                            {{{"should_delete_images", false},
                              {"should_delete_network_interfaces", false},
                              {"should_delete_snapshots", false},
                              {"should_delete_volumes", true}}}}};
  // Full names only what the service reported; the rest, such as should_delete_volumes, comes from
  // `unreported`.
  std::vector<ReadCase> const cases = {
      {"Full", full,
       With(unreported, {{"persist_root_device", true},
                         {"persist_private_ip", true},
                         {"block_devices_mode", "onLaunch"},
                         {"private_ips", {"10.0.0.9"}}})},
      {"NoPersistenceNoAddresses", noPersistence, unreported},
      {"NothingReported", aws::Group{}, unreported},
  };
  // All three flags are true in this state, so a false after the read shows that an unreported
  // flag is overwritten, while the unreported addresses keep their stored values.
  expectReads(With(kFull, {{"id", "sig-1"}}).dump(), cases);
}

}  // namespace
}  // namespace tarvenix::plugin::vandrell_aws_stateful
