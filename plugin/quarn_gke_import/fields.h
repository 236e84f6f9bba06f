// The core fields of `tarvenix_quarn_gke_import`: the GKE cluster to import
// (`location`, `cluster_name`), the allowed machine types, the backend
// services, the node-count limits and the controller id the service reports.
#pragma once

#include <vector>

#include "apiclient/service/quarn/providers/gcp/quarn.h"
#include "common/result.h"
#include "plugin/commons/common_quarn_gke_import.h"
#include "plugin/commons/common_tarvenix_resource.h"
#include "pluginsdk/schema/datum.h"

namespace tarvenix::plugin::quarn_gke_import {

// Registers the eight fields.
void Setup(commons::FieldsMap<commons::GKEImportClusterWrapper>& fields);

// The backend services of a `backend_services` value, in the set's order
// (never absent): a location type other than "regional" brings the named
// ports (an empty record without a `named_ports` block); without a location
// type neither goes out (a configuration that sets named ports then is
// refused at plan time). A port that is no decimal integer is the error.
Result<std::vector<apiclient::quarn::gcp::BackendService>> expandServices(schema::List const& services);

// The one named-ports record of a `named_ports` value: the last member's
// ports, the last non-empty name.
Result<apiclient::quarn::gcp::NamedPorts> expandNamedPorts(schema::List const& namedPorts);

}  // namespace tarvenix::plugin::quarn_gke_import
