// The `scheduled_task` attribute of `tarvenix_vandrell_aws_beanstalk`: the AWS
// group's scheduled tasks over the Beanstalk group. On create the tasks that
// the import proposed stay unless blocks are configured.
#pragma once

#include "plugin/commons/common_tarvenix_resource.h"
#include "plugin/commons/common_vandrell_aws_beanstalk.h"

namespace tarvenix::plugin::vandrell_aws_beanstalk_scheduled_task {

// Registers `scheduled_task` with the affinity "VandrellAWSBeanstalk_Scheduled_Task".
void Setup(commons::FieldsMap<commons::VandrellAWSBeanstalkWrapper>& fields);

}  // namespace tarvenix::plugin::vandrell_aws_beanstalk_scheduled_task
