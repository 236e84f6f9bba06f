// The `whitelist` field of `tarvenix_quarn_ecs`: the instance types the
// cluster may launch, copied to and from `compute.instanceTypes`.
#pragma once

#include "plugin/commons/common_quarn_ecs.h"
#include "plugin/commons/common_tarvenix_resource.h"

namespace tarvenix::plugin::quarn_ecs_instance_types {

// Registers `whitelist`.
void Setup(commons::FieldsMap<commons::ECSClusterWrapper>& fields);

}  // namespace tarvenix::plugin::quarn_ecs_instance_types
