/*
 * Carries the `network_interface` list from the configuration to the launch spec. Setup registers
 * one field whose create and update share a single writer; that writer expands the blocks into
 * gcp::NetworkInterface values and hands the vector to the spec that LaunchSpecOf returns. The
 * nested access configs and alias ranges go through one template, told by pairs of attribute name
 * and setter what to fill.
 */
#include "plugin/vandrell_gcp_network_interface/fields.h"

#include <optional>
#include <utility>
#include <vector>

#include "plugin/commons/block_members.h"

namespace tarvenix::plugin::vandrell_gcp_network_interface {
namespace {

namespace gcp = apiclient::vandrell::gcp;
using commons::Client;
using W = commons::VandrellGCPWrapper;

constexpr char kAffinity[] = "Vandrell_GCP_Network_Interface";
constexpr char kNetworkInterface[] = "network_interface";

// One record per block of a nested set; each text set when not empty.
template <typename Record>
std::vector<Record> expandNested(schema::Datum const& set,
                                 std::initializer_list<std::pair<char const*, Record& (Record::*)(std::optional<std::string>)>> parts) {
  std::vector<Record> out;
  for (auto const& block : commons::Blocks(set)) {
    Record record;
    // The caller's pairs decide what is read, so a new text attribute needs a pair here as well as
    // an entry in the schema in Setup.
    for (auto const& [attribute, setter] : parts) {
      if (auto v = commons::NonEmptyText(block, attribute)) (record.*setter)(std::move(*v));
    }
    // Kept even when no setter ran: a block whose texts are all empty still yields a record.
    out.push_back(std::move(record));
  }
  return out;
}

std::optional<std::vector<gcp::NetworkInterface>> expandNetworkInterface(schema::List const& list) {
  // Only the first element is tested. An empty list, or one that starts with something other than
  // a map, gives nullopt and not an empty vector.
  if (list.empty() || !list.front().IsMap()) return std::nullopt;
  std::vector<gcp::NetworkInterface> out;
  for (auto const& block : commons::Blocks(list)) {
    gcp::NetworkInterface ni;
    if (auto v = commons::NonEmptyText(block, "network")) ni.SetNetwork(std::move(*v));
    // The key's presence decides, not its content: with no blocks under the key the setter still
    // gets an empty vector, while without the key the member stays untouched.
    if (block.contains("access_configs")) {
      ni.SetAccessConfigs(expandNested<gcp::AccessConfig>(
          commons::Member(block, "access_configs"),
          {{"name", &gcp::AccessConfig::SetName}, {"type", &gcp::AccessConfig::SetType}}));
    }
    if (block.contains("alias_ip_ranges")) {
      ni.SetAliasIPRanges(expandNested<gcp::AliasIPRange>(
          commons::Member(block, "alias_ip_ranges"),
          {{"subnetwork_range_name", &gcp::AliasIPRange::SetSubnetworkRangeName},
           {"ip_cidr_range", &gcp::AliasIPRange::SetIPCIDRRange}}));
    }
    out.push_back(std::move(ni));
  }
  return out;
}

// A configured list is sent; an emptied one sends nothing. Never read back.
Status writeNetworkInterfaces(W& w, schema::ResourceData& d, Client const&) {
  // Serves both create and update, so an update sends the whole list again, not just the
  // interfaces that changed.
  if (auto list = d.GetListIfSet(kNetworkInterface))
    commons::LaunchSpecOf(w.GetVandrell()).SetNetworkInterfaces(expandNetworkInterface(*list));
  return {};
}

schema::Schema optionalString() { return {.type = schema::ValueType::kString, .optional = true}; }
schema::Schema requiredString() { return {.type = schema::ValueType::kString, .required = true}; }

}  // namespace

void Setup(commons::FieldsMap<W>& fields) {
  fields.Add(commons::NewGenericField<W>(
      kAffinity, kNetworkInterface,
      {.type = schema::ValueType::kList,
       .optional = true,
       .elem = schema::Resource{
           .schema = {{"network", requiredString()},
                      {"access_configs",
                       {.type = schema::ValueType::kSet,
                        .optional = true,
                        .elem = schema::Resource{.schema = {{"name", optionalString()}, {"type", optionalString()}}}}},
                      {"alias_ip_ranges",
                       {.type = schema::ValueType::kSet,
                        .optional = true,
                        .elem = schema::Resource{.schema = {{"ip_cidr_range", requiredString()},
                                                            {"subnetwork_range_name", requiredString()}}}}}}}},
      commons::NothingToDo<W>, writeNetworkInterfaces, writeNetworkInterfaces));
}

}  // namespace tarvenix::plugin::vandrell_gcp_network_interface
