// The launch-configuration fields of `tarvenix_quarn_aws`: how the cluster's
// nodes are launched (image, root volume, instance profile, key pair,
// security groups, user data, public addresses, load balancers, monitoring,
// EBS optimisation). All of them fill the launch spec of the
// cluster's compute part.
#pragma once

#include "plugin/commons/common_quarn_aws.h"
#include "plugin/commons/common_tarvenix_resource.h"

namespace tarvenix::plugin::quarn_aws_launch_configuration {

// Registers the ten fields.
void Setup(commons::FieldsMap<commons::AWSClusterWrapper>& fields);

}  // namespace tarvenix::plugin::quarn_aws_launch_configuration
