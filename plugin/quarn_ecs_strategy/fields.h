// The strategy fields of `tarvenix_quarn_ecs`: `draining_timeout` and
// `utilize_reserved_instances`, copied to and from the cluster's `strategy`.
#pragma once

#include "plugin/commons/common_quarn_ecs.h"
#include "plugin/commons/common_tarvenix_resource.h"

namespace tarvenix::plugin::quarn_ecs_strategy {

// Registers the two fields.
void Setup(commons::FieldsMap<commons::ECSClusterWrapper>& fields);

}  // namespace tarvenix::plugin::quarn_ecs_strategy
