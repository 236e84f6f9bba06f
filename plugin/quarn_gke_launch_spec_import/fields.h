// The fields of `tarvenix_quarn_gke_launch_spec_import`: the cluster and the
// node pool whose proposed launch spec is created. Both reach the service
// through the import only, and a change of either replaces the launch spec.
#pragma once

#include "plugin/commons/common_quarn_gke_launch_spec_import.h"
#include "plugin/commons/common_tarvenix_resource.h"

namespace tarvenix::plugin::quarn_gke_launch_spec_import {

// Registers `quarn_id` and `node_pool_name`.
void Setup(commons::FieldsMap<commons::GKELaunchSpecImportWrapper>& fields);

}  // namespace tarvenix::plugin::quarn_gke_launch_spec_import
