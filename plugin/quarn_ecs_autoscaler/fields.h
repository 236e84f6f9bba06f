// The `autoscaler` field of `tarvenix_quarn_ecs`: one block with the cluster's
// autoscaling settings, copied to and from the cluster's `autoScaler`.
#pragma once

#include "apiclient/service/quarn/providers/aws/quarn_ecs.h"
#include "plugin/commons/common_quarn_ecs.h"
#include "plugin/commons/common_tarvenix_resource.h"
#include "pluginsdk/schema/datum.h"

namespace tarvenix::plugin::quarn_ecs_autoscaler {

// Registers `autoscaler`.
void Setup(commons::FieldsMap<commons::ECSClusterWrapper>& fields);

// The autoscaler of an `autoscaler` value (the list the resource data holds).
// Both switches always go out, false included; a cooldown only above 0. Each
// nested block that is configured goes out as a record, with its own
// threshold: headroom values from 0, resource limits above 0, the scale-down
// percentage above 0. An empty list gives an empty record.
apiclient::quarn::aws::ECSAutoScaler expandAutoscaler(schema::List const& autoscaler);

// The one block a read stores; nested blocks only for the parts the
// autoscaler has.
schema::List flattenAutoscaler(apiclient::quarn::aws::ECSAutoScaler const& autoscaler);

}  // namespace tarvenix::plugin::quarn_ecs_autoscaler
