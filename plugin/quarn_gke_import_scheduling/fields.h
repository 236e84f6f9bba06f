// The `scheduled_task` field of `tarvenix_quarn_gke_import`: one block with
// the cluster's scheduled tasks and its shutdown hours, copied to and from the
// cluster's `scheduling`.
#pragma once

#include <optional>

#include "apiclient/service/quarn/providers/gcp/quarn.h"
#include "plugin/commons/common_quarn_gke_import.h"
#include "plugin/commons/common_tarvenix_resource.h"
#include "pluginsdk/schema/datum.h"

namespace tarvenix::plugin::quarn_gke_import_scheduling {

// Registers `scheduled_task`.
void Setup(commons::FieldsMap<commons::GKEImportClusterWrapper>& fields);

// The scheduling of a `scheduled_task` value (the set's elements): the tasks
// of its block in order (each with its switch and batch size, 0 included; an
// empty list is left out) and its shutdown hours (the switch always, the
// non-empty time windows, none as null).
apiclient::quarn::gcp::Scheduling expandScheduledTasks(schema::List const& scheduledTask);

// The one block a read stores, or none when the scheduling has neither tasks
// nor shutdown hours.
std::optional<schema::List> flattenScheduledTasks(apiclient::quarn::gcp::Scheduling const& scheduling);

}  // namespace tarvenix::plugin::quarn_gke_import_scheduling
