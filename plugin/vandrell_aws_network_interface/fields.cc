/*
 * Moves the group's network interfaces between one set attribute and the list in the launch spec.
 * On create and update each block is expanded into a record and the finished list replaces the one
 * in the spec; on read the records are flattened back into blocks. Device index and secondary
 * address count are integers in the records but decimal text in the configuration, so they are
 * parsed on the way out and printed on the way in. A block that fails to expand stops the write
 * with an error before the spec is touched.
 */
#include "plugin/vandrell_aws_network_interface/fields.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "apiclient/util/stringutil/strings.h"
#include "plugin/commons/task_numbers.h"
#include "plugin/commons/vandrell_aws_parts.h"

namespace tarvenix::plugin::vandrell_aws_network_interface {
namespace {

namespace aws = apiclient::vandrell::aws;
using commons::Client;
using W = commons::VandrellWrapper;

constexpr std::string_view kAffinity = "Vandrell_AWS_Network_Interface";

constexpr char kNetworkInterface[] = "network_interface";
constexpr char kNetworkInterfaceID[] = "network_interface_id";
constexpr char kDeviceIndex[] = "device_index";
constexpr char kDescription[] = "description";
constexpr char kSecondaryPrivateIPAddressCount[] = "secondary_private_ip_address_count";
constexpr char kAssociatePublicIPAddress[] = "associate_public_ip_address";
constexpr char kAssociateIPV6Address[] = "associate_ipv6_address";
constexpr char kDeleteOnTermination[] = "delete_on_termination";
constexpr char kPrivateIPAddress[] = "private_ip_address";

// Optional is derived from required, so exactly one of the two holds.
schema::Schema text(bool required = false) {
  return {.type = schema::ValueType::kString, .optional = !required, .required = required};
}
// Computed is asked for by delete_on_termination alone; the other two flags are plain optional
// ones.
schema::Schema flag(bool computed = false) {
  return {.type = schema::ValueType::kBool, .optional = true, .computed = computed};
}

schema::Resource interfaceBlock() {
  return schema::Resource{.schema = {
                              {kNetworkInterfaceID, text()},
                              // Numbers as text, in the plain decimal the read writes back.
                              {kDeviceIndex,
                               {.type = schema::ValueType::kString,
                                .required = true,
                                .validateFunc = commons::WholeNumberText()}},
                              {kDescription, text()},
                              {kSecondaryPrivateIPAddressCount, commons::WholeNumberTextSchema()},
                              {kAssociatePublicIPAddress, flag()},
                              {kAssociateIPV6Address, flag()},
                              {kDeleteOnTermination, flag(true)},
                              {kPrivateIPAddress, text()},
                          }};
}

// The expander takes a "" from this as not given and then leaves the member unset.
std::string memberText(schema::Datum const& member, std::string_view key) { return member[key].StringOr(); }
bool memberFlag(schema::Datum const& member, std::string_view key) { return member[key].BoolOr(); }

// A count as the configuration writes it: decimal text.
Result<int64_t> parseCount(std::string const& text) {
  // ParseInt reports through its status and writes the number into value, which is returned only
  // if the parse succeeded.
  int64_t value = 0;
  if (auto st = apiclient::stringutil::ParseInt(text, value); !st) return std::move(st).error();
  return value;
}

Result<aws::NetworkInterface> expandInterface(schema::Datum const& member) {
  aws::NetworkInterface out;
  if (auto id = memberText(member, kNetworkInterfaceID); !id.empty()) {
    // Only a true flag is refused beside an interface id, because a false one can't be told from
    // an absent one here. An id with the flag true gives the error; an id with it false sets the
    // id and leaves the flag out of the record.
    if (memberFlag(member, kAssociatePublicIPAddress)) {
      return Error(
          "invalid Network interface: associate_public_ip_address must be undefined when using "
          "network_interface_id");
    }
    out.SetId(std::move(id));
  } else {
    // Without an id the flag is always set, false included.
    out.SetAssociatePublicIPAddress(memberFlag(member, kAssociatePublicIPAddress));
  }
  if (auto description = memberText(member, kDescription); !description.empty()) {
    out.SetDescription(std::move(description));
  }
  // The test for empty text keeps a missing index away from the parser. An index of "0" is not
  // empty, so it is parsed and sent as 0.
  if (auto index = memberText(member, kDeviceIndex); !index.empty()) {
    auto n = parseCount(index);
    if (!n) return std::move(n).error();
    out.SetDeviceIndex(*n);
  }
  // A missing count stays unset, which differs from "0", sent as the number 0.
  if (auto count = memberText(member, kSecondaryPrivateIPAddressCount); !count.empty()) {
    auto n = parseCount(count);
    if (!n) return std::move(n).error();
    out.SetSecondaryPrivateIPAddressCount(*n);
  }
  // Set for every interface, with or without an id, so false goes out as a value; the same holds
  // for the IPv6 flag below.
  out.SetDeleteOnTermination(memberFlag(member, kDeleteOnTermination));
  if (auto address = memberText(member, kPrivateIPAddress); !address.empty()) {
    out.SetPrivateIPAddress(std::move(address));
  }
  out.SetAssociateIPV6Address(memberFlag(member, kAssociateIPV6Address));
  return out;
}

Status readInterfaces(W& w, schema::ResourceData& d, Client const&) {
  auto const* spec = commons::FindLaunchSpec(w.GetVandrell());
  // Stays empty when there is no spec or no list in it, and is still written, so interfaces gone
  // from the service also leave the state.
  schema::List members;
  if (spec && spec->NetworkInterfaces) members = flattenAWSGroupNetworkInterfaces(*spec->NetworkInterfaces);
  return commons::SetOrFail(d, kNetworkInterface, members);
}

Status createInterfaces(W& w, schema::ResourceData& d, Client const&) {
  auto members = d.GetListIfSet(kNetworkInterface);
  if (!members) return {};
  auto interfaces = expandAWSGroupNetworkInterfaces(*members);
  // The error returns before LaunchSpecOf is called, so a bad block leaves the spec as it was.
  if (!interfaces) return std::move(interfaces).error();
  commons::LaunchSpecOf(w.GetVandrell()).SetNetworkInterfaces(std::move(*interfaces));
  return {};
}

// Removing every interface sends the list as null.
Status updateInterfaces(W& w, schema::ResourceData& d, Client const& meta) {
  // Set interfaces are sent again as a full list, so changing one block resends all of them.
  if (d.GetListIfSet(kNetworkInterface)) return createInterfaces(w, d, meta);
  commons::LaunchSpecOf(w.GetVandrell()).SetNetworkInterfaces(std::nullopt);
  return {};
}

}  // namespace

// All or nothing: the first block that fails ends the loop with its error, and the records built
// so far are dropped. On success there is one record per block, in the order given.
Result<std::vector<aws::NetworkInterface>> expandAWSGroupNetworkInterfaces(schema::List const& members) {
  std::vector<aws::NetworkInterface> out;
  out.reserve(members.size());
  for (auto const& member : members) {
    auto one = expandInterface(member);
    if (!one) return std::move(one).error();
    out.push_back(std::move(*one));
  }
  return out;
}

schema::List flattenAWSGroupNetworkInterfaces(std::vector<aws::NetworkInterface> const& interfaces) {
  schema::List out;
  out.reserve(interfaces.size());
  for (auto const& ni : interfaces) {
    // Flags and texts the service leaves out are filled with false and "", so these six keys are
    // present in each block.
    schema::Map member{
        {kAssociatePublicIPAddress, ni.AssociatePublicIPAddress.value_or(false)},
        {kAssociateIPV6Address, ni.AssociateIPV6Address.value_or(false)},
        {kDeleteOnTermination, ni.DeleteOnTermination.value_or(false)},
        {kDescription, ni.Description.value_or("")},
        {kNetworkInterfaceID, ni.ID.value_or("")},
        {kPrivateIPAddress, ni.PrivateIPAddress.value_or("")},
    };
    // The two numbers are printed as text to fit the schema, 1 becoming "1". An absent one leaves
    // its key out, because a "0" in its place would be sent as a real 0 by the expander.
    if (ni.DeviceIndex) member[kDeviceIndex] = std::to_string(*ni.DeviceIndex);
    if (ni.SecondaryPrivateIPAddressCount) {
      member[kSecondaryPrivateIPAddressCount] = std::to_string(*ni.SecondaryPrivateIPAddressCount);
    }
    out.emplace_back(std::move(member));
  }
  return out;
}

// The whole set is one field, so its callbacks handle all interfaces together and never a single
// one.
void Setup(commons::FieldsMap<W>& fields) {
  fields.Add(commons::NewGenericField<W>({
      .resourceAffinity = kAffinity,
      .name = kNetworkInterface,
      .schema = {.type = schema::ValueType::kSet, .optional = true, .elem = interfaceBlock()},
      .onRead = readInterfaces,
      .onCreate = createInterfaces,
      .onUpdate = updateInterfaces,
  }));
}

}  // namespace tarvenix::plugin::vandrell_aws_network_interface
