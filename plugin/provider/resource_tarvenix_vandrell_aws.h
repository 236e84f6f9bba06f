// The create, read and update steps of AWS groups, shared by every resource that
// manages one (the group itself, and the group taken over from a Beanstalk
// environment):
//
//   if (auto st = sendGroupCreate(*svc, std::move(group), d, "[ERROR] failed to create group: "); !st) return st;
//   auto group = readGroup(*svc, d, "failed to read group: ");   // none: gone
//   group.SetId(d.Id());
//   if (auto st = updateGroup(std::move(group), d, meta); !st) return st;
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "apiclient/service/vandrell/providers/aws/group.h"
#include "apiclient/service/vandrell/providers/aws/service.h"
#include "common/result.h"
#include "plugin/provider/client.h"
#include "pluginsdk/schema/resource_data.h"

namespace tarvenix::plugin::provider {

// Sends the group's create, trying again for up to 60 s while the service
// refuses an instance profile it cannot see yet (the refusing entry is the
// last error then); any other refusal is final. The new group's id goes
// into the resource data at once, and stays there when the group's times
// then fail their check. A failure, and an answer without the created group
// or its id, is told as `failure` followed by the reason.
Status sendGroupCreate(apiclient::vandrell::aws::Service& svc, apiclient::vandrell::aws::Group group,
                       pluginsdk::schema::ResourceData& resourceData, std::string_view failure);

// Reads the group of the resource id. None, with the id cleared so that the
// host drops the resource, when the service holds no such group (its code
// "GROUP_DOESNT_EXIST", or an answer without a group); any other failure is
// told as `failure` followed by the error.
Result<std::optional<apiclient::vandrell::aws::Group>> readGroup(apiclient::vandrell::aws::Service& svc,
                                                                 pluginsdk::schema::ResourceData& resourceData,
                                                                 std::string_view failure);

// Sends the group (which must carry the id of the resource data) as one
// update, then rolls it when the data's `update_policy` asks for a roll, or
// else waits for healthy capacity when `wait_for_capacity`,
// `desired_capacity` and `wait_for_capacity_timeout` all hold values. Data
// without those attributes reads them as not present: one update, no roll,
// no wait. What the configuration alone shows to be wrong (a roll without
// its configuration or its wait, a wait above the desired capacity) fails
// before the update is sent. Until the service accepts the roll, the
// update, its roll and its wait are one change: when any of them fails it
// commits nothing (the host's partial mode), so the next plan shows what the
// service does not report back, and the next apply sends the update again
// and rolls or waits again. A roll the service accepted is applied, and so
// is the update before it: when the wait for its progress then fails (the
// status read fails, the time runs out, Terraform asks the provider to
// stop) the whole change is committed and the error names the group and the
// roll: "[ERROR] Group [<id>] roll [<roll id>] was accepted: ...".
Status updateGroup(apiclient::vandrell::aws::Group group, pluginsdk::schema::ResourceData& resourceData,
                   Client const& meta);

}  // namespace tarvenix::plugin::provider
