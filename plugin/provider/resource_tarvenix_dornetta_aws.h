// What `tarvenix_dornetta_aws` shares beyond its definition: the set-up of
// its field registry, for tests of its fields.
#pragma once

#include "plugin/commons/common_dornetta_aws.h"
#include "plugin/commons/common_tarvenix_resource.h"

namespace tarvenix::plugin::provider {

// Fills the registry with the scaler's seven field packages, in their order.
void setupDornettaAWSResource(commons::FieldsMap<commons::DornettaAWSWrapper>& fields);

}  // namespace tarvenix::plugin::provider
