// The strategy fields of `tarvenix_quarn_aws`: the grace period, the draining
// timeout, the spot percentage (-1: none), and whether reserved instances are
// used and on-demand instances taken when spot ones run out.
#pragma once

#include "plugin/commons/common_quarn_aws.h"
#include "plugin/commons/common_tarvenix_resource.h"

namespace tarvenix::plugin::quarn_aws_strategy {

// Registers the five fields.
void Setup(commons::FieldsMap<commons::AWSClusterWrapper>& fields);

}  // namespace tarvenix::plugin::quarn_aws_strategy
