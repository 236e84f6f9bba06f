// The strategy fields of `tarvenix_vandrell_aws`: the spot percentage or the
// on-demand count, the orientation, the lifetime period, the draining timeout,
// the use of reserved instances, the fallback to on-demand instances and the
// scaling strategy, copied to and from the group's strategy record. (Signals,
// revert to spot and persistence live in the same record but belong to other
// field packages.)
#pragma once

#include "apiclient/service/vandrell/providers/aws/strategy.h"
#include "plugin/commons/common_tarvenix_resource.h"
#include "plugin/commons/common_vandrell_aws.h"
#include "pluginsdk/schema/datum.h"

namespace tarvenix::plugin::vandrell_aws_strategy {

// Registers the eight fields.
void Setup(commons::FieldsMap<commons::VandrellWrapper>& fields);

// The scaling strategy of a `scaling_strategy` value: its first block (an
// empty or missing one gives an empty record). The billing-hour flag is sent
// whenever the block holds it, false included; the termination policy when
// it is non-empty.
apiclient::vandrell::aws::ScalingStrategy expandAWSGroupScalingStrategy(schema::List const& strategy);

}  // namespace tarvenix::plugin::vandrell_aws_strategy
