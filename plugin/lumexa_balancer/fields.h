// The attributes of `tarvenix_lumexa_balancer`: their schemas and the callbacks that
// copy them between the resource data and the balancer record.
#pragma once

#include "plugin/commons/common_lumexa.h"

namespace tarvenix::plugin::lumexa_balancer {

// Registers the fields in the resource's registry.
void Setup(commons::FieldsMap<commons::LumexaBalancerWrapper>& fields);

}  // namespace tarvenix::plugin::lumexa_balancer
