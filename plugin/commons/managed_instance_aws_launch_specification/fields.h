// The launch-specification fields of `tarvenix_managed_instance_aws`: image, key pair, scripts, instance profile, security groups, tags and the like.
#pragma once

#include "plugin/commons/common_managed_instance_aws.h"
#include "plugin/commons/common_tarvenix_resource.h"

namespace tarvenix::plugin::managed_instance_aws_launch_specification {

// Registers the package's attributes.
void Setup(commons::FieldsMap<commons::MangedInstanceAWSWrapper>& fields);

}  // namespace tarvenix::plugin::managed_instance_aws_launch_specification
