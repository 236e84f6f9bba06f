// What the service persists of a managed instance: its `persistence` fields.
#pragma once

#include "plugin/commons/common_managed_instance_aws.h"
#include "plugin/commons/common_tarvenix_resource.h"

namespace tarvenix::plugin::managed_instance_persistence {

// Registers the package's attributes.
void Setup(commons::FieldsMap<commons::MangedInstanceAWSWrapper>& fields);

}  // namespace tarvenix::plugin::managed_instance_persistence
