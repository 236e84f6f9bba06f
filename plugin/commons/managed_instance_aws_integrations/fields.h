// The integrations of a managed instance: Route 53 records and load balancers, sent only (never read back).
#pragma once

#include "plugin/commons/common_managed_instance_aws.h"
#include "plugin/commons/common_tarvenix_resource.h"

namespace tarvenix::plugin::managed_instance_aws_integrations {

// Registers the package's attributes.
void Setup(commons::FieldsMap<commons::MangedInstanceAWSWrapper>& fields);

}  // namespace tarvenix::plugin::managed_instance_aws_integrations
