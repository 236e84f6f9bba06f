// The product and instance types of a managed instance; the product cannot change once the instance exists.
#pragma once

#include "plugin/commons/common_managed_instance_aws.h"
#include "plugin/commons/common_tarvenix_resource.h"

namespace tarvenix::plugin::managed_instance_aws_compute_instance_type {

// Registers the package's attributes.
void Setup(commons::FieldsMap<commons::MangedInstanceAWSWrapper>& fields);

}  // namespace tarvenix::plugin::managed_instance_aws_compute_instance_type
