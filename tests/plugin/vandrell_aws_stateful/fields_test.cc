// The stateful fields of `tarvenix_vandrell_aws`: persistence settings and
// private addresses as a create and an update send them and as a read
// writes them back; the deletion options send nothing.
#include "plugin/vandrell_aws_stateful/fields.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "apiclient/service/vandrell/providers/aws/group.h"
#include "plugin/commons/common_vandrell_aws.h"
#include "tests/plugin/fields_fixture.h"

namespace tarvenix::plugin::vandrell_aws_stateful {
namespace {

namespace aws = apiclient::vandrell::aws;
using json = nlohmann::json;

class StatefulFields : public testing::FieldsFixture<commons::VandrellWrapper, commons::VandrellTerraformResource> {
 protected:
  StatefulFields() : FieldsFixture(&vandrell_aws_stateful::Setup, &commons::NewVandrellResource) {}

  // The group an update sends: the empty parts every update carries, with
  // these persistence members and compute members.
  static json updateWith(json const& persistence, json const& compute = json::object()) {
    json group = json::parse(R"({"capacity": {}, "compute": {"instanceTypes": {}, "launchSpecification":
        {"loadBalancersConfig": {}}}, "scaling": {}, "scheduling": {}, "strategy": {"persistence": {}},
        "thirdPartiesIntegration": {}})");
    group["strategy"]["persistence"].update(persistence);
    group["compute"].update(compute);
    return group;
  }
};

json const kFull = {
    {"persist_root_device", true},
    {"persist_block_devices", true},
    {"persist_private_ip", true},
    {"block_devices_mode", "reattach"},
    {"private_ips", {"10.0.0.1", "10.0.0.2"}},
    {"stateful_deallocation", {{{"should_delete_volumes", true}}}},
};

json with(json base, json const& patch) {
  base.update(patch);
  return base;
}

TEST_F(StatefulFields, CreateSendsEveryPersistenceFlag) {
  // Flags not configured go out as false.
  json group = created("{}");
  EXPECT_EQ(group["strategy"]["persistence"],
            json::parse(R"({"shouldPersistBlockDevices": false, "shouldPersistPrivateIp": false,
                            "shouldPersistRootDevice": false})"));
  EXPECT_FALSE(group["compute"].contains("privateIps"));
  EXPECT_FALSE(
      created(json{{"block_devices_mode", ""}}.dump())["strategy"]["persistence"].contains("blockDevicesMode"));

  group = created(kFull.dump());
  EXPECT_EQ(group["strategy"]["persistence"],
            json::parse(R"({"shouldPersistBlockDevices": true, "shouldPersistPrivateIp": true,
                            "shouldPersistRootDevice": true, "blockDevicesMode": "reattach"})"));
  EXPECT_EQ(group["compute"]["privateIps"], json({"10.0.0.1", "10.0.0.2"}));
}

TEST(ExpandPrivateIPs, KeepsEveryTextInOrder) {
  EXPECT_EQ(expandAWSGroupPrivateIPs({"10.0.0.2", schema::Datum(), "", 5, "10.0.0.1"}),
            (std::vector<std::string>{"10.0.0.2", "", "10.0.0.1"}));
}

TEST_F(StatefulFields, UpdateSendsChangedSettingsAndNullForRemoved) {
  std::string const stored = with(kFull, {{"id", "sig-1"}}).dump();
  auto without = [](char const* attribute) {
    json config = kFull;
    config[attribute] = nullptr;
    return config.dump();
  };
  expectUpdates(
      stored,
      {
          {"NothingChanged", kFull.dump(), false, updateWith(json::object())},
          {"PrivateIPNoLongerKept", with(kFull, {{"persist_private_ip", false}}).dump(), true,
           updateWith({{"shouldPersistPrivateIp", false}})},
          {"RootDeviceRemoved", without("persist_root_device"), true, updateWith({{"shouldPersistRootDevice", false}})},
          {"ModeRemoved", without("block_devices_mode"), true, updateWith({{"blockDevicesMode", nullptr}})},
          {"ModeChanged", with(kFull, {{"block_devices_mode", "onLaunch"}}).dump(), true,
           updateWith({{"blockDevicesMode", "onLaunch"}})},
          {"PrivateIPsRemoved", without("private_ips"), true, updateWith(json::object(), {{"privateIps", nullptr}})},
          {"PrivateIPsChanged", with(kFull, {{"private_ips", {"10.0.0.3"}}}).dump(), true,
           updateWith(json::object(), {{"privateIps", {"10.0.0.3"}}})},
          // Read by the delete handler only: no update.
          {"DeallocationChanged", with(kFull, {{"stateful_deallocation", {{{"should_delete_images", true}}}}}).dump(),
           false, updateWith(json::object())},
      });
}

TEST_F(StatefulFields, ReadWritesThePersistenceAndKeepsUnreportedAddresses) {
  aws::Persistence persistence;
  persistence.SetShouldPersistRootDevice(true).SetShouldPersistPrivateIP(true).SetBlockDevicesMode("onLaunch");
  aws::Strategy strategy;
  strategy.SetPersistence(persistence);
  aws::Compute compute;
  compute.SetPrivateIPs(std::vector<std::string>{"10.0.0.9"});
  aws::Group full;
  full.SetStrategy(strategy).SetCompute(compute);
  aws::Group noPersistence;
  noPersistence.SetStrategy(aws::Strategy{}).SetCompute(aws::Compute{});
  struct Case {
    std::string name;
    aws::Group record;
    json want;
  };
  std::vector<Case> const cases = {
      {"Full",
       full,
       {{"persist_root_device", true},
        {"persist_block_devices", false},
        {"persist_private_ip", true},
        {"block_devices_mode", "onLaunch"},
        {"private_ips", {"10.0.0.9"}}}},
      {"NoPersistenceNoAddresses",
       noPersistence,
       {{"persist_root_device", false},
        {"persist_block_devices", false},
        {"persist_private_ip", false},
        {"block_devices_mode", ""},
        {"private_ips", kFull["private_ips"]}}},
      {"NothingReported",
       aws::Group{},
       {{"persist_root_device", false},
        {"persist_block_devices", false},
        {"persist_private_ip", false},
        {"block_devices_mode", ""},
        {"private_ips", kFull["private_ips"]}}},
  };
  std::string const stored = with(kFull, {{"id", "sig-1"}}).dump();
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    json got = readBack(stored, c.record);
    json mine;
    for (auto const& [key, _] : c.want.items()) mine[key] = got[key];
    EXPECT_EQ(mine, c.want);
    EXPECT_EQ(got["stateful_deallocation"][0]["should_delete_volumes"], true);
  }
}

}  // namespace
}  // namespace tarvenix::plugin::vandrell_aws_stateful
