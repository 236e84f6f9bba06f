// The fields of identity, capacity, health and placement of a GCP group (`tarvenix_vandrell_gcp` only).
#pragma once

#include "plugin/commons/common_vandrell_gcp.h"

namespace tarvenix::plugin::vandrell_gcp {

void Setup(commons::FieldsMap<commons::VandrellGCPWrapper>& fields);

}  // namespace tarvenix::plugin::vandrell_gcp
