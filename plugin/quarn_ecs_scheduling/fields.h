// The `scheduled_task` field of `tarvenix_quarn_ecs`: one block with the
// cluster's scheduled tasks and its shutdown hours, copied to and from the
// cluster's `scheduling`.
#pragma once

#include <optional>
#include <vector>

#include "apiclient/service/quarn/providers/aws/quarn_ecs.h"
#include "plugin/commons/common_quarn_ecs.h"
#include "plugin/commons/common_tarvenix_resource.h"
#include "pluginsdk/schema/datum.h"

namespace tarvenix::plugin::quarn_ecs_scheduling {

// Registers `scheduled_task`.
void Setup(commons::FieldsMap<commons::ECSClusterWrapper>& fields);

// The scheduling of a `scheduled_task` value (the set's elements): the tasks
// and shutdown hours of its one block. An empty task list is left out of the
// request; shutdown hours always carry `isEnabled`, and their time windows
// only the non-empty texts (an empty list as null).
apiclient::quarn::aws::ECSScheduling expandScheduledTasks(schema::List const& scheduledTask);

// The one block a read stores, or none when the scheduling has neither tasks
// nor shutdown hours.
std::optional<schema::List> flattenScheduledTasks(apiclient::quarn::aws::ECSScheduling const& scheduling);

}  // namespace tarvenix::plugin::quarn_ecs_scheduling
