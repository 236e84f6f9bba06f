// The `autoscaler` field of `tarvenix_quarn_aws`: whether the cluster's
// autoscaler runs and configures itself, its cooldown, the headroom it keeps
// free, caps on the whole cluster and how it scales down.
#pragma once

#include "apiclient/service/quarn/providers/aws/quarn.h"
#include "plugin/commons/common_quarn_aws.h"
#include "plugin/commons/common_tarvenix_resource.h"
#include "pluginsdk/schema/datum.h"

namespace tarvenix::plugin::quarn_aws_auto_scaling {

// Registers `autoscaler`.
void Setup(commons::FieldsMap<commons::AWSClusterWrapper>& fields);

// The autoscaler of an `autoscaler` value (the list of at most one block).
// Always sent: whether it is enabled (true by default) and whether it
// configures itself. Only when positive: the cooldown. The headroom
// percentage when positive, null at 0, nothing below. A sub-block that is
// given becomes its record, one that is not is left out.
apiclient::quarn::aws::AutoScaler expandAutoscaler(schema::List const& autoscaler);

// The one `autoscaler` block of a record; sub-blocks only for the records the
// answer holds.
schema::List flattenAutoscaler(apiclient::quarn::aws::AutoScaler const& autoScaler);

}  // namespace tarvenix::plugin::quarn_aws_auto_scaling
