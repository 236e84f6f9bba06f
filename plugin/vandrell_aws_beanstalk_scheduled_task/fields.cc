/*
 * Adds the shared AWS scheduled-task field to the Beanstalk resource, supplying the affinity name
 * and the function that finds the group inside this resource's wrapper.
 */
#include "plugin/vandrell_aws_beanstalk_scheduled_task/fields.h"

#include "apiclient/service/vandrell/providers/aws/group.h"
#include "plugin/vandrell_aws_scheduled_task/fields.h"

namespace tarvenix::plugin::vandrell_aws_beanstalk_scheduled_task {

void Setup(commons::FieldsMap<commons::VandrellAWSBeanstalkWrapper>& fields) {
  fields.Add(vandrell_aws_scheduled_task::NewScheduledTaskField<commons::VandrellAWSBeanstalkWrapper>(
      "VandrellAWSBeanstalk_Scheduled_Task",
      [](commons::VandrellAWSBeanstalkWrapper& w) -> apiclient::vandrell::aws::Group& {
        // Handed out by reference, so the shared callbacks work on this group itself.
        return w.GetVandrellAWSBeanstalk();
      }));
}

}  // namespace tarvenix::plugin::vandrell_aws_beanstalk_scheduled_task
