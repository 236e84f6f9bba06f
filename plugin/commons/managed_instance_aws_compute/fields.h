// The network placement of a managed instance: subnets, VPC, elastic and private IP.
#pragma once

#include "plugin/commons/common_managed_instance_aws.h"
#include "plugin/commons/common_tarvenix_resource.h"

namespace tarvenix::plugin::managed_instance_aws_compute {

// Registers the package's attributes.
void Setup(commons::FieldsMap<commons::MangedInstanceAWSWrapper>& fields);

}  // namespace tarvenix::plugin::managed_instance_aws_compute
