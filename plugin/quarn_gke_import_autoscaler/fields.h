// The `autoscaler` field of `tarvenix_quarn_gke_import`: one block with the
// settings of the cluster's autoscaler, copied to and from its `autoScaler`.
#pragma once

#include "apiclient/service/quarn/providers/gcp/quarn.h"
#include "plugin/commons/common_quarn_gke_import.h"
#include "plugin/commons/common_tarvenix_resource.h"
#include "pluginsdk/schema/datum.h"

namespace tarvenix::plugin::quarn_gke_import_autoscaler {

// Registers `autoscaler`.
void Setup(commons::FieldsMap<commons::GKEImportClusterWrapper>& fields);

// The autoscaler of an `autoscaler` value: the two switches always, a
// cooldown and an automatic headroom percentage above 0 (else null), and the
// headroom, scale-down and resource-limit parts of the block (null when it
// has none).
apiclient::quarn::gcp::AutoScaler expandAutoscaler(schema::List const& autoscaler);

// The one block a read stores.
schema::List flattenAutoscaler(apiclient::quarn::gcp::AutoScaler const& autoscaler);

}  // namespace tarvenix::plugin::quarn_gke_import_autoscaler
