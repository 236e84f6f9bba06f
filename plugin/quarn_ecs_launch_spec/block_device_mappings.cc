// `block_device_mappings` of `tarvenix_quarn_ecs_launch_spec`: per device its
// name, an optional EBS volume (optionally sized per unit of a resource) and
// the no-device and virtual-name settings.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "plugin/quarn_ecs_launch_spec/fields.h"

namespace tarvenix::plugin::quarn_ecs_launch_spec {
namespace {

namespace aws = apiclient::quarn::aws;
using commons::Client;

constexpr char kAttribute[] = "block_device_mappings";

schema::Schema optional(schema::ValueType type, bool computed = false) {
  return {.type = type, .optional = true, .computed = computed};
}
schema::Schema required(schema::ValueType type) { return {.type = type, .required = true}; }

schema::Resource mappingBlock() {
  schema::Resource dynamicVolumeSize{.schema = {
                                         {"base_size", required(schema::ValueType::kInt)},
                                         {"resource", required(schema::ValueType::kString)},
                                         {"size_per_resource_unit", required(schema::ValueType::kInt)},
                                     }};
  schema::Resource ebs{.schema = {
                           {"delete_on_termination", optional(schema::ValueType::kBool, true)},
                           {"encrypted", optional(schema::ValueType::kBool, true)},
                           {"iops", optional(schema::ValueType::kInt)},
                           {"kms_key_id", optional(schema::ValueType::kString)},
                           {"snapshot_id", optional(schema::ValueType::kString)},
                           {"volume_size", optional(schema::ValueType::kInt)},
                           {"volume_type", optional(schema::ValueType::kString, true)},
                           {"dynamic_volume_size",
                            {.type = schema::ValueType::kList, .optional = true, .elem = dynamicVolumeSize, .maxItems = 1}},
                       }};
  return schema::Resource{.schema = {
                              {"device_name", required(schema::ValueType::kString)},
                              {"ebs", {.type = schema::ValueType::kList, .optional = true, .elem = ebs, .maxItems = 1}},
                              {"no_device", optional(schema::ValueType::kString)},
                              {"virtual_name", optional(schema::ValueType::kString)},
                          }};
}

std::optional<std::string> nonEmpty(schema::Datum const& v) {
  if (v.IsString() && !v.AsString().empty()) return v.AsString();
  return std::nullopt;
}

std::optional<aws::ECSDynamicVolumeSize> expandDynamicVolumeSize(schema::List const& list) {
  if (list.empty()) return std::nullopt;
  aws::ECSDynamicVolumeSize size;
  auto const& block = list.front();
  if (!block.IsMap()) return size;
  if (int64_t v = block["base_size"].IntOr(-1); v >= 0) size.SetBaseSize(v);
  if (auto resource = nonEmpty(block["resource"])) size.SetResource(std::move(*resource));
  if (int64_t v = block["size_per_resource_unit"].IntOr(-1); v >= 0) size.SetSizePerResourceUnit(v);
  return size;
}

aws::ECSEBS expandEbs(schema::List const& list) {
  aws::ECSEBS ebs;
  if (list.empty() || !list.front().IsMap()) return ebs;
  auto const& block = list.front();
  if (block["delete_on_termination"].IsBool()) ebs.SetDeleteOnTermination(block["delete_on_termination"].AsBool());
  if (block["encrypted"].IsBool()) ebs.SetEncrypted(block["encrypted"].AsBool());
  if (int64_t v = block["iops"].IntOr(); v > 0) ebs.SetIOPS(v);
  if (auto v = nonEmpty(block["kms_key_id"])) ebs.SetKMSKeyId(std::move(*v));
  if (auto v = nonEmpty(block["snapshot_id"])) ebs.SetSnapshotId(std::move(*v));
  if (int64_t v = block["volume_size"].IntOr(); v > 0) ebs.SetVolumeSize(v);
  if (auto v = nonEmpty(block["volume_type"])) ebs.SetVolumeType(std::move(*v));
  if (auto const& dynamic = block["dynamic_volume_size"]; !dynamic.IsNil()) {
    if (auto size = expandDynamicVolumeSize(dynamic.ListOr())) ebs.SetDynamicVolumeSize(std::move(*size));
  }
  return ebs;
}

// True when the volume holds any member.
bool hasMembers(aws::ECSEBS const& ebs) {
  return ebs.DeleteOnTermination || ebs.Encrypted || ebs.KMSKeyID || ebs.SnapshotID || ebs.VolumeType || ebs.IOPS ||
         ebs.VolumeSize || ebs.DynamicVolumeSize;
}

schema::Map flattenEbs(aws::ECSEBS const& ebs) {
  schema::Map out{
      {"delete_on_termination", ebs.DeleteOnTermination.value_or(false)},
      {"encrypted", ebs.Encrypted.value_or(false)},
      {"iops", ebs.IOPS.value_or(0)},
      {"volume_size", ebs.VolumeSize.value_or(0)},
      {"kms_key_id", ebs.KMSKeyID.value_or("")},
      {"snapshot_id", ebs.SnapshotID.value_or("")},
      {"volume_type", ebs.VolumeType.value_or("")},
  };
  if (auto const& size = ebs.DynamicVolumeSize) {
    out["dynamic_volume_size"] = schema::List{schema::Map{
        {"base_size", size->BaseSize.value_or(0)},
        {"resource", size->Resource.value_or("")},
        {"size_per_resource_unit", size->SizePerResourceUnit.value_or(0)},
    }};
  }
  return out;
}

// Without mappings in the answer the stored list stays as it is.
Status readMappings(W& w, schema::ResourceData& d, Client const&) {
  auto const& mappings = w.GetLaunchSpec().BlockDeviceMappings;
  if (!mappings || mappings->empty()) return {};
  return commons::SetOrFail(d, kAttribute, flattenBlockDeviceMappings(*mappings));
}

Status createMappings(W& w, schema::ResourceData& d, Client const&) {
  if (auto list = d.GetListIfSet(kAttribute)) w.GetLaunchSpec().SetBlockDeviceMappings(expandBlockDeviceMappings(*list));
  return {};
}

// Any change sends the whole list again; removing every mapping sends null.
Status updateMappings(W& w, schema::ResourceData& d, Client const& meta) {
  if (d.GetListIfSet(kAttribute)) return createMappings(w, d, meta);
  w.GetLaunchSpec().SetBlockDeviceMappings(std::nullopt);
  return {};
}

}  // namespace

commons::GenericField<W> blockDeviceMappingsField() {
  return commons::NewGenericField<W>({
      .resourceAffinity = "Quarn_ECS_Launch_Spec",
      .name = kAttribute,
      .schema = {.type = schema::ValueType::kList, .optional = true, .elem = mappingBlock()},
      .onRead = readMappings,
      .onCreate = createMappings,
      .onUpdate = updateMappings,
  });
}

std::vector<aws::ECSBlockDeviceMapping> expandBlockDeviceMappings(schema::List const& mappings) {
  std::vector<aws::ECSBlockDeviceMapping> out;
  for (auto const& item : mappings) {
    if (!item.IsMap()) continue;
    aws::ECSBlockDeviceMapping mapping;
    if (auto v = nonEmpty(item["device_name"])) mapping.SetDeviceName(std::move(*v));
    // Every mapping carries a volume, {} when it has no `ebs` block.
    mapping.SetEBS(expandEbs(item["ebs"].ListOr()));
    if (auto v = nonEmpty(item["no_device"])) mapping.SetNoDevice(std::move(*v));
    if (auto v = nonEmpty(item["virtual_name"])) mapping.SetVirtualName(std::move(*v));
    out.push_back(std::move(mapping));
  }
  return out;
}

schema::List flattenBlockDeviceMappings(std::vector<aws::ECSBlockDeviceMapping> const& mappings) {
  schema::List out;
  out.reserve(mappings.size());
  for (auto const& m : mappings) {
    schema::Map block{
        {"device_name", m.DeviceName.value_or("")},
        {"no_device", m.NoDevice.value_or("")},
        {"virtual_name", m.VirtualName.value_or("")},
    };
    if (m.EBS && hasMembers(*m.EBS)) block["ebs"] = schema::List{flattenEbs(*m.EBS)};
    out.emplace_back(std::move(block));
  }
  return out;
}

}  // namespace tarvenix::plugin::quarn_ecs_launch_spec
