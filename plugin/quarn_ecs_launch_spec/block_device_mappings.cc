// `block_device_mappings` of `tarvenix_quarn_ecs_launch_spec`, on the rules
// that both launch specs of the cluster service share.
#include <optional>
#include <vector>

#include "plugin/commons/block_device_mappings.h"
#include "plugin/quarn_ecs_launch_spec/fields.h"

namespace tarvenix::plugin::quarn_ecs_launch_spec {
namespace {

namespace aws = apiclient::quarn::aws;
using commons::Client;

constexpr char kAttribute[] = "block_device_mappings";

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
      .schema = commons::BlockDeviceMappingsSchema(),
      .onRead = readMappings,
      .onCreate = createMappings,
      .onUpdate = updateMappings,
  });
}

std::vector<aws::ECSBlockDeviceMapping> expandBlockDeviceMappings(schema::List const& mappings) {
  return commons::ExpandBlockDeviceMappings<aws::ECSBlockDeviceMapping>(mappings);
}

schema::List flattenBlockDeviceMappings(std::vector<aws::ECSBlockDeviceMapping> const& mappings) {
  return commons::FlattenBlockDeviceMappings(mappings);
}

}  // namespace tarvenix::plugin::quarn_ecs_launch_spec
