// The instance-type fields of `tarvenix_vandrell_aws`: the on-demand type, the
// spot types, the preferred spot types and the weight of each type, copied to
// and from the compute part's instance types. The weights are sent but never
// read back: the state keeps what the configuration gave.
#pragma once

#include <vector>

#include "apiclient/service/vandrell/providers/aws/group.h"
#include "common/result.h"
#include "plugin/commons/common_tarvenix_resource.h"
#include "plugin/commons/common_vandrell_aws.h"
#include "pluginsdk/schema/datum.h"

namespace tarvenix::plugin::vandrell_aws_instance_types {

// Registers the four fields.
void Setup(commons::FieldsMap<commons::VandrellWrapper>& fields);

// One weight per block of an `instance_types_weights` value, in the order
// given (elements that are no block are skipped); a block without
// `instance_type` or `weight` fails the whole list.
Result<std::vector<apiclient::vandrell::aws::InstanceTypeWeight>> expandAWSGroupInstanceTypeWeights(
    schema::List const& weights);

}  // namespace tarvenix::plugin::vandrell_aws_instance_types
