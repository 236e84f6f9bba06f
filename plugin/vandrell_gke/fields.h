// The fields of the attributes of a group made from a GKE cluster (`tarvenix_vandrell_gke` only).
#pragma once

#include "plugin/commons/common_vandrell_gcp.h"

namespace tarvenix::plugin::vandrell_gke {

void Setup(commons::FieldsMap<commons::VandrellGCPWrapper>& fields);

// Run after every package has registered: the rules the shared GCP fields
// follow on a group made from a cluster. What the cluster's proposal fills
// and the configuration leaves out is Optional+Computed, so the read's
// values plan no removal (which would send null or 0 and change the group);
// the cluster and location of `integration_gke` are refused once the group
// is made, as `cluster_id` is.
void AdaptSharedFields(commons::FieldsMap<commons::VandrellGCPWrapper>& fields);

}  // namespace tarvenix::plugin::vandrell_gke
