// The market strategy fields of `tarvenix_managed_instance_aws`, copied to and from its `strategy`.
#pragma once

#include "plugin/commons/common_managed_instance_aws.h"
#include "plugin/commons/common_tarvenix_resource.h"

namespace tarvenix::plugin::managed_instance_strategy {

// Registers the package's attributes.
void Setup(commons::FieldsMap<commons::MangedInstanceAWSWrapper>& fields);

}  // namespace tarvenix::plugin::managed_instance_strategy
