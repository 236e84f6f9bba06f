// The fields of `gpu`: the accelerators of each instance.
#pragma once

#include "plugin/commons/common_vandrell_gcp.h"

namespace tarvenix::plugin::vandrell_gcp_gpu {

void Setup(commons::FieldsMap<commons::VandrellGCPWrapper>& fields);

}  // namespace tarvenix::plugin::vandrell_gcp_gpu
