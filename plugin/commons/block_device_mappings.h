// The `block_device_mappings` attribute of the cluster service's launch specs
// (Kubernetes and ECS): per device its name, an optional EBS volume
// (optionally sized per unit of a resource) and the no-device and
// virtual-name settings. The two families' records have the same members, so
// one expansion and one flattening serve both:
//
//   .schema = commons::BlockDeviceMappingsSchema(),
//   spec.SetBlockDeviceMappings(commons::ExpandBlockDeviceMappings<aws::ECSBlockDeviceMapping>(list));
//   d.Set("block_device_mappings", commons::FlattenBlockDeviceMappings(*spec.BlockDeviceMappings));
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "pluginsdk/schema/datum.h"
#include "pluginsdk/schema/schema.h"

namespace tarvenix::plugin::commons {

// A list of mapping blocks in the user's order; each with at most one `ebs`
// block, which holds at most one `dynamic_volume_size` block. The volume's
// switches and type are computed: the service fills them.
pluginsdk::schema::Schema BlockDeviceMappingsSchema();

namespace block_devices {
// The non-empty text under key; none for an empty or missing one.
std::optional<std::string> NonEmptyText(pluginsdk::schema::Datum const& block, char const* key);
// The first block of a block list; nil when there is none.
pluginsdk::schema::Datum const& FirstBlock(pluginsdk::schema::Datum const& list);
}  // namespace block_devices

// A dynamic volume size from its block list: none without a block; its two
// numbers go out from 0, only a negative one is left out.
template <typename DynamicVolumeSize>
std::optional<DynamicVolumeSize> ExpandDynamicVolumeSize(pluginsdk::schema::Datum const& list) {
  if (list.ListOr().empty()) return std::nullopt;
  DynamicVolumeSize size;
  auto const& block = block_devices::FirstBlock(list);
  if (!block.IsMap()) return size;
  if (int64_t v = block["base_size"].IntOr(-1); v >= 0) size.SetBaseSize(v);
  if (auto resource = block_devices::NonEmptyText(block, "resource")) size.SetResource(std::move(*resource));
  if (int64_t v = block["size_per_resource_unit"].IntOr(-1); v >= 0) size.SetSizePerResourceUnit(v);
  return size;
}

// A volume from its `ebs` block list; always a record, an empty one without a
// block. Its two switches go out whenever the block is there, false included;
// `iops` and `volume_size` only above 0.
template <typename EBS>
EBS ExpandEbs(pluginsdk::schema::Datum const& list) {
  EBS ebs;
  auto const& block = block_devices::FirstBlock(list);
  if (!block.IsMap()) return ebs;
  if (block["delete_on_termination"].IsBool()) ebs.SetDeleteOnTermination(block["delete_on_termination"].AsBool());
  if (block["encrypted"].IsBool()) ebs.SetEncrypted(block["encrypted"].AsBool());
  if (int64_t v = block["iops"].IntOr(); v > 0) ebs.SetIOPS(v);
  if (auto v = block_devices::NonEmptyText(block, "kms_key_id")) ebs.SetKMSKeyId(std::move(*v));
  if (auto v = block_devices::NonEmptyText(block, "snapshot_id")) ebs.SetSnapshotId(std::move(*v));
  if (int64_t v = block["volume_size"].IntOr(); v > 0) ebs.SetVolumeSize(v);
  if (auto v = block_devices::NonEmptyText(block, "volume_type")) ebs.SetVolumeType(std::move(*v));
  using DynamicVolumeSize = typename decltype(EBS::DynamicVolumeSize)::value_type;
  if (auto size = ExpandDynamicVolumeSize<DynamicVolumeSize>(block["dynamic_volume_size"]))
    ebs.SetDynamicVolumeSize(std::move(*size));
  return ebs;
}

// The mappings of the attribute's value, in order; an element that is not a
// block is skipped. Every mapping carries a volume, {} when it has no `ebs`
// block.
template <typename Mapping>
std::vector<Mapping> ExpandBlockDeviceMappings(pluginsdk::schema::List const& mappings) {
  using EBS = typename decltype(Mapping::EBS)::value_type;
  std::vector<Mapping> out;
  for (auto const& item : mappings) {
    if (!item.IsMap()) continue;
    Mapping mapping;
    if (auto v = block_devices::NonEmptyText(item, "device_name")) mapping.SetDeviceName(std::move(*v));
    mapping.SetEBS(ExpandEbs<EBS>(item["ebs"]));
    if (auto v = block_devices::NonEmptyText(item, "no_device")) mapping.SetNoDevice(std::move(*v));
    if (auto v = block_devices::NonEmptyText(item, "virtual_name")) mapping.SetVirtualName(std::move(*v));
    out.push_back(std::move(mapping));
  }
  return out;
}

// The one `ebs` block of a volume, every member written (0, false or "" where
// the volume has none).
template <typename EBS>
pluginsdk::schema::List FlattenEbs(EBS const& ebs) {
  namespace schema = pluginsdk::schema;
  schema::Map block{
      {"delete_on_termination", ebs.DeleteOnTermination.value_or(false)},
      {"encrypted", ebs.Encrypted.value_or(false)},
      {"iops", ebs.IOPS.value_or(0)},
      {"volume_size", ebs.VolumeSize.value_or(0)},
      {"kms_key_id", ebs.KMSKeyID.value_or("")},
      {"snapshot_id", ebs.SnapshotID.value_or("")},
      {"volume_type", ebs.VolumeType.value_or("")},
  };
  if (auto const& size = ebs.DynamicVolumeSize) {
    block["dynamic_volume_size"] = schema::List{schema::Map{
        {"base_size", size->BaseSize.value_or(0)},
        {"resource", size->Resource.value_or("")},
        {"size_per_resource_unit", size->SizePerResourceUnit.value_or(0)},
    }};
  }
  return schema::List{std::move(block)};
}

// One block per mapping. A volume without any member is the one that a
// mapping without `ebs` sent, so it reads back as no `ebs` block: else every
// plan after the apply would remove the block the read put there.
template <typename Mapping>
pluginsdk::schema::List FlattenBlockDeviceMappings(std::vector<Mapping> const& mappings) {
  namespace schema = pluginsdk::schema;
  schema::List out;
  out.reserve(mappings.size());
  for (auto const& m : mappings) {
    schema::Map block{
        {"device_name", m.DeviceName.value_or("")},
        {"no_device", m.NoDevice.value_or("")},
        {"virtual_name", m.VirtualName.value_or("")},
    };
    auto const& ebs = m.EBS;
    bool const anyMember = ebs && (ebs->DeleteOnTermination || ebs->Encrypted || ebs->KMSKeyID || ebs->SnapshotID ||
                                   ebs->VolumeType || ebs->IOPS || ebs->VolumeSize || ebs->DynamicVolumeSize);
    if (anyMember) block["ebs"] = FlattenEbs(*ebs);
    out.emplace_back(std::move(block));
  }
  return out;
}

}  // namespace tarvenix::plugin::commons
