// The fields of `tarvenix_vandrell_aws_suspension`: `group_id`, the group whose
// scaling processes are suspended, and `suspension`, one block per process.
#pragma once

#include <string>
#include <vector>

#include "apiclient/service/vandrell/providers/aws/operations.h"
#include "common/result.h"
#include "plugin/commons/common_tarvenix_resource.h"
#include "plugin/commons/common_vandrell_aws_suspend_processes.h"
#include "pluginsdk/schema/datum.h"

namespace tarvenix::plugin::vandrell_aws_suspend_processes {

// Registers `group_id` and `suspension`.
void Setup(commons::FieldsMap<commons::SuspendProcessesWrapper>& fields);

// One suspension per block of the list, in list order, named when the
// block's name is not empty (a block with an empty name is an entry without
// a name). Never fails.
Result<std::vector<apiclient::vandrell::aws::Suspension>> expandSuspensions(schema::Datum const& value);

// One block per suspension, an absent name as "".
schema::List flattenSuspensions(std::vector<apiclient::vandrell::aws::Suspension> const& suspensions);

// The listed suspensions in the order the state holds their names (`held`),
// each held name taking the first listed suspension of that name; the ones
// the state does not name follow in listed order. The service need not keep a
// new name where the configuration put it, nor does a reordered configuration
// send anything, so the listed order alone would differ from the
// configuration on every plan.
std::vector<apiclient::vandrell::aws::Suspension> inHeldOrder(
    std::vector<apiclient::vandrell::aws::Suspension> listed, std::vector<std::string> const& held);

}  // namespace tarvenix::plugin::vandrell_aws_suspend_processes
