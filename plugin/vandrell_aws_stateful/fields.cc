/*
 * Connects attributes to the persistence and compute parts of an AWS group. The persistence flags
 * share persistField, while the block device mode and the private addresses have their own create,
 * update and read functions. For those two, update hands over to create when a value is set and
 * otherwise stores null. Reads use the Find helpers and allow for a null result; writes go through
 * commons::PersistenceOf or commons::ComputeOf. The deallocation block is registered with a schema
 * alone.
 */
#include "plugin/vandrell_aws_stateful/fields.h"

#include <optional>
#include <string_view>
#include <utility>

#include "plugin/commons/vandrell_aws_parts.h"

namespace tarvenix::plugin::vandrell_aws_stateful {
namespace {

namespace aws = apiclient::vandrell::aws;
using commons::Client;
using W = commons::VandrellWrapper;

constexpr std::string_view kAffinity = "Vandrell_AWS_Stateful";

constexpr char kPersistRootDevice[] = "persist_root_device";
constexpr char kPersistBlockDevices[] = "persist_block_devices";
constexpr char kPersistPrivateIP[] = "persist_private_ip";
constexpr char kBlockDevicesMode[] = "block_devices_mode";
constexpr char kPrivateIPs[] = "private_ips";
constexpr char kStatefulDeallocation[] = "stateful_deallocation";

using PersistFlag = std::optional<bool> aws::Persistence::*;
using SetPersistFlag = aws::Persistence& (aws::Persistence::*)(std::optional<bool>);

schema::Schema optionalFlag() { return {.type = schema::ValueType::kBool, .optional = true}; }

// A persistence flag: sent at every create, false included, and at every
// update that changes it.
commons::GenericField<W> persistField(std::string_view name, PersistFlag member, SetPersistFlag store) {
  // An owned copy for the callbacks to capture, so that they do not depend on the text behind
  // `name` staying alive.
  std::string key(name);
  // One lambda serves create and update because a flag has no unset case: GetBool gives a plain
  // bool, so the member always ends up holding a value and is never stored as null.
  auto write = [key, store](W& w, schema::ResourceData& d, Client const&) -> Status {
    (commons::PersistenceOf(w.GetVandrell()).*store)(d.GetBool(key));
    return {};
  };
  return commons::NewGenericField<W>({
      .resourceAffinity = kAffinity,
      .name = name,
      .schema = optionalFlag(),
      .onRead = [key, member](W& w, schema::ResourceData& d, Client const&) -> Status {
        auto const* persistence = commons::FindPersistence(w.GetVandrell());
        // A missing persistence part and an unset flag both read as false.
        return commons::SetOrFail(d, key, persistence ? (persistence->*member).value_or(false) : false);
      },
      .onCreate = write,
      .onUpdate = write,
  });
}

Status createBlockDevicesMode(W& w, schema::ResourceData& d, Client const&) {
  // The persistence part is reached only when there is a mode to store; otherwise the group is
  // left alone.
  if (auto v = d.GetStringIfSet(kBlockDevicesMode)) commons::PersistenceOf(w.GetVandrell()).SetBlockDevicesMode(*v);
  return {};
}

Status updateBlockDevicesMode(W& w, schema::ResourceData& d, Client const& meta) {
  // Create ignores an absent mode, so only the set case can be passed on; a removed mode is
  // cleared below.
  if (d.GetStringIfSet(kBlockDevicesMode)) return createBlockDevicesMode(w, d, meta);
  commons::PersistenceOf(w.GetVandrell()).SetBlockDevicesMode(std::nullopt);
  return {};
}

Status readBlockDevicesMode(W& w, schema::ResourceData& d, Client const&) {
  auto const* persistence = commons::FindPersistence(w.GetVandrell());
  // An unreported mode is written as an empty text, unlike the private addresses, whose attribute
  // is then left untouched.
  return commons::SetOrFail(d, kBlockDevicesMode, persistence ? persistence->BlockDevicesMode.value_or("") : "");
}

Status createPrivateIPs(W& w, schema::ResourceData& d, Client const&) {
  if (auto v = d.GetListIfSet(kPrivateIPs))
    commons::ComputeOf(w.GetVandrell()).SetPrivateIPs(expandAWSGroupPrivateIPs(*v));
  return {};
}

Status updatePrivateIPs(W& w, schema::ResourceData& d, Client const& meta) {
  // Same split as for the mode: create would skip a removed list, so the null is stored here.
  if (d.GetListIfSet(kPrivateIPs)) return createPrivateIPs(w, d, meta);
  commons::ComputeOf(w.GetVandrell()).SetPrivateIPs(std::nullopt);
  return {};
}

// Addresses the service does not report leave the attribute as it is.
Status readPrivateIPs(W& w, schema::ResourceData& d, Client const&) {
  auto const* compute = commons::FindCompute(w.GetVandrell());
  // Both tests are needed before the dereference, since the compute part may be missing or may
  // hold no address list. A list that is reported but empty passes them and is written.
  if (!compute || !compute->PrivateIPs) return {};
  return commons::SetOrFail(d, kPrivateIPs, *compute->PrivateIPs);
}

// The four flags are independent and optional. Setup wraps this block in a list of at most one
// item, so a configuration can hold a single set of them.
schema::Resource deallocationBlock() {
  return schema::Resource{.schema = {
                              {"should_delete_images", optionalFlag()},
                              {"should_delete_network_interfaces", optionalFlag()},
                              {"should_delete_volumes", optionalFlag()},
                              {"should_delete_snapshots", optionalFlag()},
                          }};
}

}  // namespace

std::vector<std::string> expandAWSGroupPrivateIPs(schema::List const& ips) { return schema::ToStrings(ips); }

// For each flag the member pointer and the setter must name the same property. The compiler cannot
// catch a mix-up, because the three pairs have identical types, and a flag would then be written
// to one member and read from another.
void Setup(commons::FieldsMap<W>& fields) {
  fields.Add(persistField(kPersistRootDevice, &aws::Persistence::ShouldPersistRootDevice,
                          &aws::Persistence::SetShouldPersistRootDevice));
  fields.Add(persistField(kPersistBlockDevices, &aws::Persistence::ShouldPersistBlockDevices,
                          &aws::Persistence::SetShouldPersistBlockDevices));
  fields.Add(persistField(kPersistPrivateIP, &aws::Persistence::ShouldPersistPrivateIP,
                          &aws::Persistence::SetShouldPersistPrivateIP));
  fields.Add(commons::NewGenericField<W>({
      .resourceAffinity = kAffinity,
      .name = kBlockDevicesMode,
      .schema = {.type = schema::ValueType::kString, .optional = true},
      .onRead = readBlockDevicesMode,
      .onCreate = createBlockDevicesMode,
      .onUpdate = updateBlockDevicesMode,
  }));
  // `elem` is a Schema here, not a Resource as for the deallocation block, so the list holds plain
  // strings and not nested blocks.
  fields.Add(commons::NewGenericField<W>({
      .resourceAffinity = kAffinity,
      .name = kPrivateIPs,
      .schema = {.type = schema::ValueType::kList,
                 .optional = true,
                 .elem = schema::Schema{.type = schema::ValueType::kString}},
      .onRead = readPrivateIPs,
      .onCreate = createPrivateIPs,
      .onUpdate = updatePrivateIPs,
  }));
  // Read by the delete handler only: no callbacks, so a change sends nothing.
  fields.Add(commons::NewGenericField<W>({
      .resourceAffinity = kAffinity,
      .name = kStatefulDeallocation,
      .schema = {.type = schema::ValueType::kList, .optional = true, .elem = deallocationBlock(), .maxItems = 1},
  }));
}

}  // namespace tarvenix::plugin::vandrell_aws_stateful
