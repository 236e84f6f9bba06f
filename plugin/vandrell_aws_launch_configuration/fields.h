// The launch-configuration fields of `tarvenix_vandrell_aws`: image, profile, key,
// security groups, user data, shutdown script, monitoring, EBS optimisation,
// placement tenancy, CPU credits and the health-check settings.
#pragma once

#include "plugin/commons/common_tarvenix_resource.h"
#include "plugin/commons/common_vandrell_aws.h"

namespace tarvenix::plugin::vandrell_aws_launch_configuration {

// Registers the package's fields.
void Setup(commons::FieldsMap<commons::VandrellWrapper>& fields);

}  // namespace tarvenix::plugin::vandrell_aws_launch_configuration
