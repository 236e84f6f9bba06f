// The fields of `tarvenix_quarn_gke_launch_spec`: one per attribute, whose
// callbacks copy it between the resource data and the wrapper's GKE
// launch-spec record.
#pragma once

#include <vector>

#include "apiclient/service/quarn/providers/gcp/launch_spec.h"
#include "plugin/commons/common_quarn_gke_launch_spec.h"
#include "plugin/commons/common_tarvenix_resource.h"
#include "pluginsdk/schema/datum.h"

namespace tarvenix::plugin::quarn_gke_launch_spec {

// Registers the six fields.
void Setup(commons::FieldsMap<commons::LaunchSpecGKEWrapper>& fields);

// The headrooms of an `autoscale_headrooms` value: all four numbers of each,
// 0 where the block gives none.
std::vector<apiclient::quarn::gcp::AutoScaleHeadroom> expandHeadrooms(schema::List const& headrooms);

}  // namespace tarvenix::plugin::quarn_gke_launch_spec
