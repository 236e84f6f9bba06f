// The launch settings of `tarvenix_quarn_ecs`: image, instance profile,
// security groups, user data, key pair and three switches, each a top-level
// attribute copied to and from the cluster's `compute.launchSpecification`.
#pragma once

#include "plugin/commons/common_quarn_ecs.h"
#include "plugin/commons/common_tarvenix_resource.h"

namespace tarvenix::plugin::quarn_ecs_launch_specification {

// Registers the eight fields.
void Setup(commons::FieldsMap<commons::ECSClusterWrapper>& fields);

}  // namespace tarvenix::plugin::quarn_ecs_launch_specification
