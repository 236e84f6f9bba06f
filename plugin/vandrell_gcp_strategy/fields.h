// The fields of the preemptible and on-demand strategy.
#pragma once

#include "plugin/commons/common_vandrell_gcp.h"

namespace tarvenix::plugin::vandrell_gcp_strategy {

void Setup(commons::FieldsMap<commons::VandrellGCPWrapper>& fields);

}  // namespace tarvenix::plugin::vandrell_gcp_strategy
