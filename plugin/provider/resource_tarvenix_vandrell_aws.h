// The update step of AWS groups, shared by every resource that manages one
// (the group itself, and the group taken over from a Beanstalk environment):
//
//   group.SetId(d.Id());
//   if (auto st = updateGroup(std::move(group), d, meta); !st) return st;
#pragma once

#include "apiclient/service/vandrell/providers/aws/group.h"
#include "common/result.h"
#include "plugin/provider/client.h"
#include "pluginsdk/schema/resource_data.h"

namespace tarvenix::plugin::provider {

// Sends the group (which must carry the id of the resource data) as one
// update, then rolls it when the data's `update_policy` asks for a roll, or
// else waits for healthy capacity when `wait_for_capacity`,
// `desired_capacity` and `wait_for_capacity_timeout` all hold values. Data
// without those attributes reads them as not present: one update, no roll,
// no wait. What the configuration alone shows to be wrong (a roll without
// its configuration or its wait, a wait above the desired capacity) fails
// before the update is sent.
Status updateGroup(apiclient::vandrell::aws::Group group, pluginsdk::schema::ResourceData& resourceData,
                   Client const& meta);

}  // namespace tarvenix::plugin::provider
