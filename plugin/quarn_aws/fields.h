// The general fields of `tarvenix_quarn_aws`: the cluster's name, controller
// id and region, its three capacity figures, its subnets, the tags of its
// nodes, and the update policy that the update handler reads for a roll.
#pragma once

#include "plugin/commons/common_quarn_aws.h"
#include "plugin/commons/common_tarvenix_resource.h"

namespace tarvenix::plugin::quarn_aws {

// Registers the nine fields.
void Setup(commons::FieldsMap<commons::AWSClusterWrapper>& fields);

}  // namespace tarvenix::plugin::quarn_aws
