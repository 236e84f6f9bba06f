// The scheduled-task field of `tarvenix_dornetta_aws`: cron-driven capacity
// changes of one instance group, over the scaler's Scheduling record.
#pragma once

#include <vector>

#include "apiclient/service/dornetta/dornetta.h"
#include "common/result.h"
#include "plugin/commons/common_dornetta_aws.h"
#include "plugin/commons/common_tarvenix_resource.h"
#include "pluginsdk/schema/datum.h"

namespace tarvenix::plugin::dornetta_aws_scheduled_task {

// Registers `scheduled_task`.
void Setup(commons::FieldsMap<commons::DornettaAWSWrapper>& fields);

// One task per block; a capacity that is not a decimal integer fails the
// whole list with the parser's error (the plan-time check refuses any text
// but plain decimal first).
Result<std::vector<apiclient::dornetta::Task>> expandAWSGroupScheduledTasks(schema::List const& blocks);
// One block per task; the capacities only when the task has them.
schema::List flattenAWSGroupScheduledTasks(std::vector<apiclient::dornetta::Task> const& tasks);

}  // namespace tarvenix::plugin::dornetta_aws_scheduled_task
