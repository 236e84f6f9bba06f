// The field set-up of `tarvenix_vandrell_azure`, for the resource and for the
// tests of its fields.
#pragma once

#include "plugin/commons/common_vandrell_azure.h"

namespace tarvenix::plugin::provider {

// Lets the twelve field packages of the Azure group register their fields,
// in their fixed order, on the one registry.
void setupVandrellAzureFields(commons::FieldsMap<commons::VandrellAzureWrapper>& fields);

}  // namespace tarvenix::plugin::provider
