/*
 * Converts the network_interface set between its configured blocks and the interface list of the
 * launch specification, and registers the attribute that carries it. Create and update expand the
 * whole set into records and replace the list in one call, while the read flattens the service's
 * list back into blocks. Expansion can fail on a device index, so the record is written only once
 * every block has converted.
 */
#include "plugin/commons/managed_instance_aws_network_interfaces/fields.h"

#include <fmt/format.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "apiclient/util/stringutil/strings.h"
#include "plugin/commons/managed_instance_aws_parts.h"
#include "plugin/commons/task_numbers.h"

namespace tarvenix::plugin::managed_instance_aws_network_interfaces {
namespace {

namespace aws = apiclient::managedinstance::aws;
using commons::Client;
using W = commons::MangedInstanceAWSWrapper;

constexpr std::string_view kAffinity = "Managed_Instance_AWS_Network_Interfaces";
constexpr char kAttribute[] = "network_interface";

// One block per interface; `device_index` as decimal text, only when the
// service gave one.
schema::List flattenAWSManagedInstanceNetworkInterfaces(std::vector<aws::NetworkInterface> const& interfaces) {
  schema::List out;
  out.reserve(interfaces.size());
  for (auto const& ni : interfaces) {
    // A flag that the service left out is stored as false, so every block has both flag keys.
    schema::Map block{
        {"associate_public_ip_address", ni.AssociatePublicIPAddress.value_or(false)},
        {"associate_ipv6_address", ni.AssociateIPV6Address.value_or(false)},
    };
    // The test is on the optional and not on the number, so index 0 is kept and stored as "0".
    if (ni.DeviceIndex) block.emplace("device_index", fmt::format("{}", *ni.DeviceIndex));
    out.emplace_back(std::move(block));
  }
  return out;
}

// Both flags always go out, false included. The device index is checked at
// plan time (plain decimal, the form the read writes back); one that still
// does not convert fails the whole list.
Result<std::vector<aws::NetworkInterface>> expandAWSManagedInstanceNetworkInterfaces(schema::Datum const& set) {
  std::vector<aws::NetworkInterface> out;
  for (auto const& item : set.ListOr()) {
    // An element that is not a block is skipped without an error, so the result can be shorter
    // than the set.
    if (!item.IsMap()) continue;
    aws::NetworkInterface ni;
    ni.SetAssociatePublicIPAddress(item["associate_public_ip_address"].BoolOr());
    // An empty text leaves the index unset and the interface goes out without one; "0" is not
    // empty and sends 0.
    if (auto text = item["device_index"].StringOr(); !text.empty()) {
      int64_t index = 0;
      if (auto st = apiclient::stringutil::ParseInt(text, index); !st) return std::move(st).error();
      ni.SetDeviceIndex(index);
    }
    ni.SetAssociateIPV6Address(item["associate_ipv6_address"].BoolOr());
    out.push_back(std::move(ni));
  }
  return out;
}

Status createInterfaces(W& w, schema::ResourceData& d, Client const&) {
  auto set = d.GetListIfSet(kAttribute);
  if (!set) return {};
  auto interfaces = expandAWSManagedInstanceNetworkInterfaces(*set);
  // Returning here leaves the record untouched, since the launch specification is first reached,
  // and made if missing, on the next line.
  if (!interfaces) return std::move(interfaces).error();
  commons::MILaunchSpecOf(w).SetNetworkInterfaces(std::move(*interfaces));
  return {};
}

Status updateInterfaces(W& w, schema::ResourceData& d, Client const& meta) {
  if (d.GetListIfSet(kAttribute)) return createInterfaces(w, d, meta);
  // Reached when no interface is configured any more. Create writes nothing in that case, but an
  // update has to send an explicit null for the earlier list to go.
  commons::MILaunchSpecOf(w).SetNetworkInterfaces(std::nullopt);
  return {};
}

Status readInterfaces(W& w, schema::ResourceData& d, Client const&) {
  auto const* spec = commons::MIFindLaunchSpec(w);
  // Stays empty when the answer lacks the launch specification or its list, and is stored all the
  // same, so interfaces gone from the service also leave the state.
  schema::List interfaces;
  if (spec && spec->NetworkInterfaces) interfaces = flattenAWSManagedInstanceNetworkInterfaces(*spec->NetworkInterfaces);
  return commons::SetOrFail(d, kAttribute, interfaces);
}

}  // namespace

void Setup(commons::FieldsMap<W>& fields) {
  schema::Resource block{.schema = {
                             {"device_index",
                              {.type = schema::ValueType::kString,
                               .required = true,
                               .validateFunc = commons::WholeNumberText()}},
                             {"associate_public_ip_address", {.type = schema::ValueType::kBool, .optional = true}},
                             {"associate_ipv6_address", {.type = schema::ValueType::kBool, .optional = true}},
                         }};
  fields.Add(commons::NewGenericField<W>(kAffinity, kAttribute,
                                         {.type = schema::ValueType::kSet, .optional = true, .elem = std::move(block)},
                                         readInterfaces, createInterfaces, updateInterfaces));
}

}  // namespace tarvenix::plugin::managed_instance_aws_network_interfaces
