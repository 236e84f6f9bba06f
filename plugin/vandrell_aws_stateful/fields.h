// The stateful fields of `tarvenix_vandrell_aws`: persistence of the root
// device, block devices and private addresses, the private-address list and
// the deallocation settings used on delete.
#pragma once

#include "plugin/commons/common_tarvenix_resource.h"
#include "plugin/commons/common_vandrell_aws.h"

namespace tarvenix::plugin::vandrell_aws_stateful {

// Registers the package's fields.
void Setup(commons::FieldsMap<commons::VandrellWrapper>& fields);

}  // namespace tarvenix::plugin::vandrell_aws_stateful
