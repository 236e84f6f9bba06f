// The `scheduled_task` attribute of an AWS group: a set of task blocks that
// becomes the group's scheduling tasks. The service keeps the task numbers as
// integers; the attribute holds every number as text.
//
// One implementation serves every resource whose wrapper holds an AWS group
// (the group resource and the Beanstalk group): NewScheduledTaskField takes
// the wrapper type and how to reach its group.
//
//   fields.Add(vandrell_aws_scheduled_task::NewScheduledTaskField<BeanstalkWrapper>(
//       "VandrellAWSBeanstalk_Scheduled_Task",
//       [](BeanstalkWrapper& w) -> aws::Group& { return w.GetVandrellAWSBeanstalk(); }));
#pragma once

#include <string_view>
#include <utility>
#include <vector>

#include "apiclient/service/vandrell/providers/aws/group.h"
#include "common/result.h"
#include "plugin/commons/common_tarvenix_resource.h"
#include "plugin/commons/common_vandrell_aws.h"
#include "pluginsdk/schema/datum.h"

namespace tarvenix::plugin::vandrell_aws_scheduled_task {

inline constexpr std::string_view kScheduledTask = "scheduled_task";

// Registers `scheduled_task` for the AWS group, with the affinity
// "Vandrell_AWS_Scheduled_Task".
void Setup(commons::FieldsMap<commons::VandrellWrapper>& fields);

// The tasks of the attribute's blocks, in the set's order. A number given as
// an empty text is not sent; one that is not a decimal integer fails the whole
// list with the conversion's error. Tasks of type "statefulUpdateCapacity"
// carry `target_capacity`, `min_capacity` and `max_capacity`; all others the
// scale capacities and adjustments instead.
Result<std::vector<apiclient::vandrell::aws::Task>> expandAWSGroupScheduledTasks(schema::List const& blocks);

// One block per task: the numbers the task holds as decimal text, the others
// left out of the block.
schema::List flattenAWSGroupScheduledTasks(std::vector<apiclient::vandrell::aws::Task> const& tasks);

// The attribute's schema and its three callbacks over the group.
schema::Schema ScheduledTaskSchema();
// The group's task list, or an empty set when it has none.
Status ReadScheduledTasks(apiclient::vandrell::aws::Group const& group, schema::ResourceData& resourceData);
// When blocks are configured, they replace the group's tasks.
Status CreateScheduledTasks(apiclient::vandrell::aws::Group& group, schema::ResourceData& resourceData);
// As create; with no block left, the task list goes out as null.
Status UpdateScheduledTasks(apiclient::vandrell::aws::Group& group, schema::ResourceData& resourceData);

// The `scheduled_task` field of a resource whose wrapper W holds an AWS group;
// groupOf(W&) gives that group. Create and update expect the group to hold a
// scheduling part.
template <class W, class GroupOf>
commons::GenericField<W> NewScheduledTaskField(std::string_view affinity, GroupOf groupOf) {
  return commons::NewGenericField<W>({
      .resourceAffinity = affinity,
      .name = kScheduledTask,
      .schema = ScheduledTaskSchema(),
      .onRead = [groupOf](W& w, schema::ResourceData& d,
                          commons::Client const&) { return ReadScheduledTasks(groupOf(w), d); },
      .onCreate = [groupOf](W& w, schema::ResourceData& d,
                            commons::Client const&) { return CreateScheduledTasks(groupOf(w), d); },
      .onUpdate = [groupOf](W& w, schema::ResourceData& d,
                            commons::Client const&) { return UpdateScheduledTasks(groupOf(w), d); },
  });
}

}  // namespace tarvenix::plugin::vandrell_aws_scheduled_task
