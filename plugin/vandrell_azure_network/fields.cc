/*
 * Maps the group's `network` block to the launch specification and back. On create the block is
 * expanded, with its additional IP configurations, into a network record; on read
 * flattenAzureGroupNetwork rebuilds the block from the service's answer. Both directions must
 * agree on the attribute names and on the upper-cased IP version, or a read would show a change
 * where there is none. An update is refused outright, so the expansion runs on create alone.
 */
#include "plugin/vandrell_azure_network/fields.h"

#include <utility>

#include "apiclient/util/stringutil/strings.h"
#include "plugin/commons/vandrell_azure_parts.h"

namespace tarvenix::plugin::vandrell_azure_network {
namespace {

namespace azure = apiclient::vandrell::azure;
using W = commons::VandrellAzureWrapper;
using commons::Client;

constexpr char kNetwork[] = "network";

// Both "ipv4" and "IPv4" are kept as "IPV4", so a difference in case plans no change. A value that
// is no string becomes "".
std::string upperCase(schema::Datum const& value) { return apiclient::stringutil::ToUpper(value.StringOr()); }

// Derives `optional` from `required`, so that exactly one of the two is set.
schema::Schema text(bool required) {
  return {.type = schema::ValueType::kString, .optional = !required, .required = required};
}

// The inner resource is built first because it is moved into the outer block as the element of
// `additional_ip_configs`.
schema::Schema networkSchema() {
  schema::Resource additional{.schema = {
                                  {"name", text(true)},
                                  {"private_ip_version",
                                   {.type = schema::ValueType::kString, .optional = true, .stateFunc = upperCase}},
                              }};
  schema::Resource block{.schema = {
                             {"virtual_network_name", text(true)},
                             {"subnet_name", text(true)},
                             {"resource_group_name", text(true)},
                             {"assign_public_ip", {.type = schema::ValueType::kBool, .optional = true}},
                             {"additional_ip_configs",
                              {.type = schema::ValueType::kList, .optional = true, .elem = std::move(additional)}},
                         }};
  return {.type = schema::ValueType::kList, .required = true, .elem = std::move(block), .maxItems = 1};
}

}  // namespace

Result<azure::Network> expandAzureGroupNetwork(schema::List const& blocks) {
  azure::Network network;
  auto const* block = commons::AzureFirstBlock(blocks);
  // No block is not an error here: the result is a network with nothing set.
  if (!block) return network;
  if (auto v = commons::AzureBlockText(*block, "virtual_network_name")) network.SetVirtualNetworkName(*v);
  if (auto v = commons::AzureBlockText(*block, "subnet_name")) network.SetSubnetName(*v);
  if (auto v = commons::AzureBlockText(*block, "resource_group_name")) network.SetResourceGroupName(*v);
  // A configured false is set as well, since the test is only for a boolean value.
  if (auto const& v = commons::AzureBlockValue(*block, "assign_public_ip"); v.IsBool())
    network.SetAssignPublicIP(v.AsBool());
  // The key is looked up directly so that a missing key and an empty list stay apart: the first
  // leaves the configurations unset, the second sets an empty list.
  if (auto it = block->find("additional_ip_configs"); it != block->end()) {
    auto configs = expandAzureGroupAddlConfigs(it->second.ListOr());
    if (!configs) return std::move(configs).error();
    network.SetAdditionalIPConfigs(std::move(*configs));
  }
  return network;
}

Result<std::vector<azure::AdditionalIPConfigs>> expandAzureGroupAddlConfigs(schema::List const& blocks) {
  std::vector<azure::AdditionalIPConfigs> out;
  for (auto const& item : blocks) {
    // The result can be shorter than the input: of three elements with one null, two
    // configurations remain.
    if (!item.IsMap()) continue;
    azure::AdditionalIPConfigs config;
    if (auto v = commons::AzureBlockText(item.AsMap(), "name")) config.SetName(*v);
    if (auto v = commons::AzureBlockText(item.AsMap(), "private_ip_version")) config.SetPrivateIPAddressVersion(*v);
    out.push_back(std::move(config));
  }
  return out;
}

// Values the service left out are stored as "" or false, so the four basic attributes are present
// in the block whatever the answer holds.
schema::List flattenAzureGroupNetwork(azure::Network const& network) {
  schema::Map block{
      {"virtual_network_name", network.VirtualNetworkName.value_or("")},
      {"subnet_name", network.SubnetName.value_or("")},
      {"resource_group_name", network.ResourceGroupName.value_or("")},
      {"assign_public_ip", network.AssignPublicIP.value_or(false)},
  };
  // With no configurations the key is left out of the block altogether, whether the service sent
  // an empty list or none.
  if (network.AdditionalIPConfigs && !network.AdditionalIPConfigs->empty()) {
    schema::List configs;
    for (auto const& config : *network.AdditionalIPConfigs) {
      // The version is upper-cased here too, since the service's spelling does not pass through
      // the schema's state function on this path: "IPv6" is stored as "IPV6".
      configs.emplace_back(schema::Map{
          {"name", config.Name.value_or("")},
          {"private_ip_version", apiclient::stringutil::ToUpper(config.PrivateIPAddressVersion.value_or(""))},
      });
    }
    block.emplace("additional_ip_configs", std::move(configs));
  }
  return {schema::Datum(std::move(block))};
}

void Setup(commons::FieldsMap<W>& fields) {
  fields.Add(commons::NewGenericField<W>({
      .resourceAffinity = kAffinity,
      .name = kNetwork,
      .schema = networkSchema(),
      .onRead = [](W& w, schema::ResourceData& d, Client const&) -> Status {
        // An answer without a launch specification or a network stores an empty list, which
        // removes the block from the state.
        auto const* spec = commons::FindAzureLaunchSpec(w.GetVandrell());
        return commons::SetOrFail(d, kNetwork,
                                  spec && spec->Network ? flattenAzureGroupNetwork(*spec->Network) : schema::List{});
      },
      .onCreate = [](W& w, schema::ResourceData& d, Client const&) -> Status {
        // The attribute is required, so the list is taken directly, with no test for an unset
        // value. The launch specification is written once the expansion has succeeded.
        auto network = expandAzureGroupNetwork(d.GetList(kNetwork));
        if (!network) return std::move(network).error();
        commons::AzureLaunchSpecOf(w.GetVandrell()).SetNetwork(std::move(*network));
        return {};
      },
      .onUpdate = [](W&, schema::ResourceData&, Client const&) -> Status { return commons::FieldImmutable(kNetwork); },
  }));
}

}  // namespace tarvenix::plugin::vandrell_azure_network
