// The fields of `network_interface`: the instances' network interfaces.
#pragma once

#include "plugin/commons/common_vandrell_gcp.h"

namespace tarvenix::plugin::vandrell_gcp_network_interface {

void Setup(commons::FieldsMap<commons::VandrellGCPWrapper>& fields);

}  // namespace tarvenix::plugin::vandrell_gcp_network_interface
