// The `scheduled_task` field of `tarvenix_quarn_aws`: the cluster's scheduled
// tasks and its shutdown hours, as one block.
#pragma once

#include "apiclient/service/quarn/providers/aws/quarn.h"
#include "plugin/commons/common_quarn_aws.h"
#include "plugin/commons/common_tarvenix_resource.h"
#include "pluginsdk/schema/datum.h"

namespace tarvenix::plugin::quarn_aws_scheduling {

// Registers `scheduled_task`.
void Setup(commons::FieldsMap<commons::AWSClusterWrapper>& fields);

// The scheduling record of a `scheduled_task` value (its one block; none:
// an empty record). Tasks keep their order; a task type or cron expression
// left empty is left out. Shutdown hours always send whether they are
// enabled; their empty time windows are dropped, and no windows at all go
// out as null.
apiclient::quarn::aws::Scheduling expandScheduledTasks(schema::List const& scheduledTask);

// The `scheduled_task` blocks of a record: none when it holds neither tasks
// nor shutdown hours.
schema::List flattenScheduledTasks(apiclient::quarn::aws::Scheduling const& scheduling);

}  // namespace tarvenix::plugin::quarn_aws_scheduling
