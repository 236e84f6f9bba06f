// The `network_interface` field of `tarvenix_vandrell_aws`.
#pragma once

#include "plugin/commons/common_tarvenix_resource.h"
#include "plugin/commons/common_vandrell_aws.h"

namespace tarvenix::plugin::vandrell_aws_network_interface {

// Registers the package's fields.
void Setup(commons::FieldsMap<commons::VandrellWrapper>& fields);

}  // namespace tarvenix::plugin::vandrell_aws_network_interface
