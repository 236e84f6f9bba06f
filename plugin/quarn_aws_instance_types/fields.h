// The instance-type fields of `tarvenix_quarn_aws`: `whitelist`, the types the
// cluster's nodes may use, and `blacklist`, those they must not use. Both may
// be set at once.
#pragma once

#include "plugin/commons/common_quarn_aws.h"
#include "plugin/commons/common_tarvenix_resource.h"

namespace tarvenix::plugin::quarn_aws_instance_types {

// Registers `whitelist` and `blacklist`.
void Setup(commons::FieldsMap<commons::AWSClusterWrapper>& fields);

}  // namespace tarvenix::plugin::quarn_aws_instance_types
