// The core fields of `tarvenix_quarn_ecs`: the cluster's names and region, its
// capacity, subnets, update policy and the tags of its launch spec.
// `update_policy` has no callbacks: only the update and roll steps read it.
#pragma once

#include <string>
#include <vector>

#include "common/result.h"
#include "plugin/commons/common_quarn_ecs.h"
#include "plugin/commons/common_tarvenix_resource.h"
#include "pluginsdk/schema/datum.h"

namespace tarvenix::plugin::quarn_ecs {

// Registers the nine fields.
void Setup(commons::FieldsMap<commons::ECSClusterWrapper>& fields);

}  // namespace tarvenix::plugin::quarn_ecs
