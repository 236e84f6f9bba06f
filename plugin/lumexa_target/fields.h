// The attributes of `tarvenix_lumexa_target`: their schemas and the callbacks that
// copy them between the resource data and the target record.
#pragma once

#include "plugin/commons/common_lumexa.h"

namespace tarvenix::plugin::lumexa_target {

// Registers the fields in the resource's registry.
void Setup(commons::FieldsMap<commons::LumexaTargetWrapper>& fields);

}  // namespace tarvenix::plugin::lumexa_target
