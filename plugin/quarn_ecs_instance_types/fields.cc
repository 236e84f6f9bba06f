/*
 * Binds the `whitelist` string list to the instance-types record inside the cluster's compute
 * part; the shared StringListField does the copying, and the accessors here tell it where the
 * record is.
 */
#include "plugin/quarn_ecs_instance_types/fields.h"

#include <string_view>

#include "plugin/commons/field_makers.h"

namespace tarvenix::plugin::quarn_ecs_instance_types {
namespace {

using commons::Client;
using W = commons::ECSClusterWrapper;

constexpr std::string_view kAffinity = "Quarn_ECS_Instance_Types";
constexpr char kAttribute[] = "whitelist";

using InstanceTypes = apiclient::quarn::aws::ECSInstanceTypes;

commons::RecordPart<W, InstanceTypes> const kInstanceTypes{
    .fill = [](W& w) -> InstanceTypes& { return commons::InstanceTypesOf(w.GetECSCluster()); },
    .read = [](W const& w) -> InstanceTypes const* {
      // Both levels are optional, so the outer one is tested before the inner one is reached. Null
      // tells the caller there is no record, and the const wrapper keeps a read from creating one.
      auto const& compute = w.GetECSCluster().Compute;
      return compute && compute->InstanceTypes ? &*compute->InstanceTypes : nullptr;
    },
};

}  // namespace

void Setup(commons::FieldsMap<W>& fields) {
  fields.Add(commons::StringListField<W>(
      kAffinity, kAttribute, {.type = schema::ValueType::kList, .optional = true, .elem = schema::ValueType::kString},
      kInstanceTypes, &InstanceTypes::Whitelist, &InstanceTypes::SetWhitelist));
}

}  // namespace tarvenix::plugin::quarn_ecs_instance_types
