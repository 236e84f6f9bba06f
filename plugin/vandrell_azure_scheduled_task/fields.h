// `scheduled_task` of `tarvenix_vandrell_azure`: tasks the service runs on
// the group by cron expression. The task numbers are text in the attribute
// and whole numbers on the wire (commons/task_numbers.h). Nothing is read
// back: the state keeps the configured tasks.
#pragma once

#include <string_view>
#include <vector>

#include "apiclient/service/vandrell/providers/azure/scaling.h"
#include "common/result.h"
#include "plugin/commons/common_vandrell_azure.h"
#include "pluginsdk/schema/datum.h"

namespace tarvenix::plugin::vandrell_azure_scheduled_task {

inline constexpr std::string_view kAffinity = "Vandrell_Azure_Scheduled_Task";

void Setup(commons::FieldsMap<commons::VandrellAzureWrapper>& fields);

// One task per block, in the set's order; the first number that does not
// convert fails the whole list with the conversion's error.
Result<std::vector<apiclient::vandrell::azure::ScheduledTask>> expandAzureGroupScheduledTasks(
    pluginsdk::schema::List const& blocks);

}  // namespace tarvenix::plugin::vandrell_azure_scheduled_task
