// The attributes of `tarvenix_lumexa_listener`: their schemas and the callbacks that
// copy them between the resource data and the listener record.
#pragma once

#include "plugin/commons/common_lumexa.h"

namespace tarvenix::plugin::lumexa_listener {

// Registers the fields in the resource's registry.
void Setup(commons::FieldsMap<commons::LumexaListenerWrapper>& fields);

}  // namespace tarvenix::plugin::lumexa_listener
