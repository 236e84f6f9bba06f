/*
 * Builds the mapping schema from the innermost block outwards, since each finished attribute map
 * is moved into the block around it. The two readers below serve the expansion templates in the
 * header, turning absent or oddly typed input into "none" or nil.
 */
#include "plugin/commons/block_device_mappings.h"

namespace tarvenix::plugin::commons {
namespace {

namespace schema = pluginsdk::schema;

schema::Schema optional(schema::ValueType type, bool computed = false) {
  return {.type = type, .optional = true, .computed = computed};
}
schema::Schema required(schema::ValueType type) { return {.type = type, .required = true}; }
schema::Schema blocks(schema::SchemaMap attributes, int maxItems) {
  return {.type = schema::ValueType::kList,
          .optional = true,
          .elem = schema::Resource{.schema = std::move(attributes)},
          .maxItems = maxItems};
}

}  // namespace

schema::Schema BlockDeviceMappingsSchema() {
  schema::SchemaMap dynamicVolumeSize{
      {"base_size", required(schema::ValueType::kInt)},
      {"resource", required(schema::ValueType::kString)},
      {"size_per_resource_unit", required(schema::ValueType::kInt)},
  };
  schema::SchemaMap ebs{
      {"delete_on_termination", optional(schema::ValueType::kBool, /*computed=*/true)},
      {"encrypted", optional(schema::ValueType::kBool, /*computed=*/true)},
      {"iops", optional(schema::ValueType::kInt)},
      {"kms_key_id", optional(schema::ValueType::kString)},
      {"snapshot_id", optional(schema::ValueType::kString)},
      {"volume_size", optional(schema::ValueType::kInt)},
      {"volume_type", optional(schema::ValueType::kString, /*computed=*/true)},
      {"dynamic_volume_size", blocks(std::move(dynamicVolumeSize), 1)},
  };
  // Devices may repeat, so the outer list passes 0 where the nested blocks pass 1 to be held to a
  // single block.
  return blocks(
      {
          {"device_name", required(schema::ValueType::kString)},
          {"ebs", blocks(std::move(ebs), 1)},
          {"no_device", optional(schema::ValueType::kString)},
          {"virtual_name", optional(schema::ValueType::kString)},
      },
      0);
}

namespace block_devices {

// A value that is not a string counts as none, just like "", so the expansions leave the record's
// member unset instead of sending an empty text.
std::optional<std::string> NonEmptyText(schema::Datum const& block, char const* key) {
  auto const& v = block[key];
  if (v.IsString() && !v.AsString().empty()) return v.AsString();
  return std::nullopt;
}

// The result refers into `list`, which must outlive it; the static nil gives the empty case
// something lasting to refer to. The first element is returned whatever its kind, so callers test
// IsMap() before reading members.
schema::Datum const& FirstBlock(schema::Datum const& list) {
  static schema::Datum const kNone;
  if (!list.IsList() || list.AsList().empty()) return kNone;
  return list.AsList().front();
}

}  // namespace block_devices
}  // namespace tarvenix::plugin::commons
