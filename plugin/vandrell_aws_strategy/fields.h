// The strategy fields of `tarvenix_vandrell_aws`: spot percentage, on-demand
// count, availability versus cost, draining, utilisation, fallback, lifetime,
// revert to spot and the scaling strategy.
#pragma once

#include "plugin/commons/common_tarvenix_resource.h"
#include "plugin/commons/common_vandrell_aws.h"

namespace tarvenix::plugin::vandrell_aws_strategy {

// Registers the package's fields.
void Setup(commons::FieldsMap<commons::VandrellWrapper>& fields);

}  // namespace tarvenix::plugin::vandrell_aws_strategy
