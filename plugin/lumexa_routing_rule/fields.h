// The attributes of `tarvenix_lumexa_routing_rule`: their schemas and the callbacks that
// copy them between the resource data and the routing rule record.
#pragma once

#include "plugin/commons/common_lumexa.h"

namespace tarvenix::plugin::lumexa_routing_rule {

// Registers the fields in the resource's registry.
void Setup(commons::FieldsMap<commons::LumexaRoutingRuleWrapper>& fields);

}  // namespace tarvenix::plugin::lumexa_routing_rule
