// The `network_interface` field of `tarvenix_vandrell_aws`: the interfaces a
// create or an update sends, the faults that stop them, and the read-back.
#include "plugin/vandrell_aws_network_interface/fields.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "apiclient/service/vandrell/providers/aws/group.h"
#include "tests/plugin/vandrell_aws_fields.h"

namespace tarvenix::plugin::vandrell_aws_network_interface {
namespace {

namespace aws = apiclient::vandrell::aws;
using json = nlohmann::json;

using testing::GroupWithSpec;
using testing::UpdatedGroup;

// Handing this package's Setup to the shared base is all the wiring the tests need: created,
// createError, updateError, expectUpdates and readBack below come from that base.
class NetworkInterfaceFields : public testing::VandrellFields {
 protected:
  NetworkInterfaceFields() : VandrellFields(&vandrell_aws_network_interface::Setup) {}
};

// A member with only a device index, patched.
json member(json const& patch = json::object()) {
  // The index is text, not a number, because the attribute takes text and the adapter parses it.
  // The patch overwrites keys of the same name, so member({{"device_index", "2"}}) replaces the
  // "0" here. A null in the patch would stay as a null member and not remove the key.
  json m = {{"device_index", "0"}};
  m.update(patch);
  return m;
}

// A configuration of these members; none is an empty set, as the host
// gives a configuration without any block.
std::string config(std::vector<json> const& members) { return json{{"network_interface", members}}.dump(); }

// Each case puts one member in the set and compares the whole interface sent, so a member sent
// beyond the wanted ones fails the test as much as one left out.
TEST_F(NetworkInterfaceFields, CreateSendsEachInterface) {
  struct Case {
    std::string name;
    json member;
    json want;  // the interface sent
  };
  // In the last case the texts "+1" and "2" go out as the numbers 1 and 2, so a leading plus sign
  // is accepted. That case sets no interface id, since an id together with a true public address
  // flag is refused.
  std::vector<Case> const cases = {
      // Without an interface id the public address flag is always sent.
      {"DeviceIndexOnly",
       member(),
       {{"deviceIndex", 0},
        {"associatePublicIpAddress", false},
        {"associateIpv6Address", false},
        {"deleteOnTermination", false}}},
      // With one, the flag is never sent.
      {"ExistingInterface",
       member({{"network_interface_id", "eni-1"}, {"associate_public_ip_address", false}}),
       {{"networkInterfaceId", "eni-1"},
        {"deviceIndex", 0},
        {"associateIpv6Address", false},
        {"deleteOnTermination", false}}},
      {"Full",
       member({{"device_index", "+1"},
               {"description", "web"},
               {"secondary_private_ip_address_count", "2"},
               {"associate_public_ip_address", true},
               {"associate_ipv6_address", true},
               {"delete_on_termination", true},
               {"private_ip_address", "10.0.0.5"}}),
       {{"deviceIndex", 1},
        {"description", "web"},
        {"secondaryPrivateIpAddressCount", 2},
        {"associatePublicIpAddress", true},
        {"associateIpv6Address", true},
        {"deleteOnTermination", true},
        {"privateIpAddress", "10.0.0.5"}}},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    // The list is compared as a whole, so exactly one interface must go out for one member.
    // json::array makes the one-element list explicit, where plain braces around a single json
    // value could be taken as a copy of it.
    EXPECT_EQ(created(config({c.member}))["compute"]["launchSpecification"]["networkInterfaces"],
              json::array({c.want}));
  }
  // A create with an empty set leaves the key out altogether. An update that empties the set sends
  // null instead, as there is something to clear by then.
  EXPECT_FALSE(created(config({}))["compute"]["launchSpecification"].contains("networkInterfaces"));
}

// The same faulty set goes through a create and an update, and both must fail with the same exact
// text, without a prefix that names the attribute or the member.
TEST_F(NetworkInterfaceFields, FaultyMemberStopsCreateAndUpdate) {
  struct Case {
    std::string name;
    json member;
    std::string want;
  };
  // The parser takes no trailing letters and no leading blank. 9223372036854775808 is one more
  // than the largest signed 64-bit integer, 9223372036854775807, so it is well formed but gives
  // the range error and not the syntax error.
  std::vector<Case> const cases = {
      {"PublicAddressWithInterfaceID",
       member({{"network_interface_id", "eni-1"}, {"associate_public_ip_address", true}}),
       "invalid Network interface: associate_public_ip_address must be undefined when using network_interface_id"},
      {"DeviceIndexNotAnInteger", member({{"device_index", "1a"}}), R"(parsing "1a": invalid syntax)"},
      {"DeviceIndexWithBlanks", member({{"device_index", " 1"}}), R"(parsing " 1": invalid syntax)"},
      {"CountNotAnInteger", member({{"secondary_private_ip_address_count", "two"}}),
       R"(parsing "two": invalid syntax)"},
      {"CountOutOfRange", member({{"secondary_private_ip_address_count", "9223372036854775808"}}),
       R"(parsing "9223372036854775808": value out of range)"},
  };
  // The stored member is a sound one that differs from the faulty set, so the update has a change
  // to send and the error can only come from the new configuration.
  std::string const stored = json{{"id", "sig-1"}, {"network_interface", {member()}}}.dump();
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    // A faulty member fails the whole list, also beside a sound one.
    std::string const faulty = config({member({{"description", "sound"}}), c.member});
    EXPECT_EQ(createError(faulty), c.want);
    EXPECT_EQ(updateError(stored, faulty), c.want);
  }
}

TEST_F(NetworkInterfaceFields, UpdateSendsTheSetOrNullWhenEmptied) {
  std::string const stored = json{{"id", "sig-1"}, {"network_interface", {member()}}}.dump();
  // Passing nullptr here gives a JSON null under networkInterfaces, which is how an update says
  // that the interfaces are to be cleared.
  auto with = [](json interfaces) {
    return UpdatedGroup("/compute/launchSpecification", {{"networkInterfaces", std::move(interfaces)}});
  };
  // The bool is whether a change is expected. In the last case only the index moves, from "0" to
  // "2", yet the interface goes out whole with its three false flags: the list is replaced as a
  // unit and not patched member by member.
  expectUpdates(stored, {
                            {"Unchanged", config({member()}), false, UpdatedGroup("", json::object())},
                            {"Removed", config({}), true, with(nullptr)},
                            {"Changed", config({member({{"device_index", "2"}})}), true,
                             with({{{"deviceIndex", 2},
                                    {"associatePublicIpAddress", false},
                                    {"associateIpv6Address", false},
                                    {"deleteOnTermination", false}}})},
                        });
}

TEST_F(NetworkInterfaceFields, ReadWritesTheInterfaces) {
  // The optional keeps two cases apart: nullopt gives a group that has a launch spec in which no
  // interfaces were set, while a bare aws::Group has no launch spec at all. Both must read back as
  // an empty set.
  auto group = [](std::optional<std::vector<aws::NetworkInterface>> interfaces) {
    aws::LaunchSpecification spec;
    if (interfaces) spec.SetNetworkInterfaces(std::move(*interfaces));
    return GroupWithSpec(std::move(spec));
  };
  // This interface has both an id and a public address, a pair that a configuration may not hold.
  // The read does not apply that check and writes both to the state. The index is set to 0 on
  // purpose: a reported 0 must read as "0", while an index that was not set reads as an empty
  // text.
  aws::NetworkInterface full;
  full.SetId("eni-1")
      .SetDeviceIndex(0)
      .SetDescription("web")
      .SetSecondaryPrivateIPAddressCount(3)
      .SetAssociatePublicIPAddress(true)
      .SetAssociateIPV6Address(true)
      .SetDeleteOnTermination(true)
      .SetPrivateIPAddress("10.0.0.5");
  // The stored member carries the description "old", which no case wants back, so a read that kept
  // or merged the stored set instead of replacing it would fail.
  std::string const stored = json{{"id", "sig-1"}, {"network_interface", {member({{"description", "old"}})}}}.dump();
  struct Case {
    std::string name;
    aws::Group record;
    json want;
  };
  std::vector<Case> const cases = {
      // Device index 0 reads back as "0".
      {"Full",
       group(std::vector{full}),
       {{{"network_interface_id", "eni-1"},
         {"device_index", "0"},
         {"description", "web"},
         {"secondary_private_ip_address_count", "3"},
         {"associate_public_ip_address", true},
         {"associate_ipv6_address", true},
         {"delete_on_termination", true},
         {"private_ip_address", "10.0.0.5"}}}},
      // Counts the service does not report read as empty texts.
      {"Bare",
       group(std::vector{aws::NetworkInterface{}}),
       {{{"network_interface_id", ""},
         {"device_index", ""},
         {"description", ""},
         {"secondary_private_ip_address_count", ""},
         {"associate_public_ip_address", false},
         {"associate_ipv6_address", false},
         {"delete_on_termination", false},
         {"private_ip_address", ""}}}},
      {"NoInterfaces", group(std::nullopt), json::array()},
      {"NoCompute", aws::Group{}, json::array()},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(readBack(stored, c.record)["network_interface"], c.want);
  }
}

}  // namespace
}  // namespace tarvenix::plugin::vandrell_aws_network_interface
