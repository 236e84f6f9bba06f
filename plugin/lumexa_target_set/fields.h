// The attributes of `tarvenix_lumexa_target_set`: their schemas and the callbacks that
// copy them between the resource data and the target set record.
#pragma once

#include "plugin/commons/common_lumexa.h"

namespace tarvenix::plugin::lumexa_target_set {

// Registers the fields in the resource's registry.
void Setup(commons::FieldsMap<commons::LumexaTargetSetWrapper>& fields);

}  // namespace tarvenix::plugin::lumexa_target_set
