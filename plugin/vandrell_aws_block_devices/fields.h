// The block-device fields of `tarvenix_vandrell_aws`: the `ebs_block_device` and
// `ephemeral_block_device` sets, which share the launch specification's
// block-device list.
#pragma once

#include "plugin/commons/common_tarvenix_resource.h"
#include "plugin/commons/common_vandrell_aws.h"

namespace tarvenix::plugin::vandrell_aws_block_devices {

// Registers the package's fields.
void Setup(commons::FieldsMap<commons::VandrellWrapper>& fields);

}  // namespace tarvenix::plugin::vandrell_aws_block_devices
