// The fields of the machine types: on-demand, preemptible and custom shapes.
#pragma once

#include "plugin/commons/common_vandrell_gcp.h"

namespace tarvenix::plugin::vandrell_gcp_instance_types {

void Setup(commons::FieldsMap<commons::VandrellGCPWrapper>& fields);

}  // namespace tarvenix::plugin::vandrell_gcp_instance_types
