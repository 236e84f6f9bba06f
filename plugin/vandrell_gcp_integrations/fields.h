// The fields of the Docker Swarm and GKE integrations.
#pragma once

#include "plugin/commons/common_vandrell_gcp.h"

namespace tarvenix::plugin::vandrell_gcp_integrations {

void Setup(commons::FieldsMap<commons::VandrellGCPWrapper>& fields);

// The GKE integration of an `integration_gke` list (its first block): the
// flags always, the other members when set; "invalid GKE label: key missing"
// (or "value missing") for a label block without one.
Result<apiclient::vandrell::gcp::GKEIntegration> ExpandGCPGroupGKEIntegration(pluginsdk::schema::List const& list);

}  // namespace tarvenix::plugin::vandrell_gcp_integrations
