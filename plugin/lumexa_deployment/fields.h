// The attributes of `tarvenix_lumexa_deployment`: their schemas and the callbacks that
// copy them between the resource data and the deployment record.
#pragma once

#include "plugin/commons/common_lumexa.h"

namespace tarvenix::plugin::lumexa_deployment {

// Registers the fields in the resource's registry.
void Setup(commons::FieldsMap<commons::LumexaDeploymentWrapper>& fields);

}  // namespace tarvenix::plugin::lumexa_deployment
