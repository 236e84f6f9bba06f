// The fields of the launch spec: backend services, labels, metadata, tags, scripts, service account, IP forwarding.
#pragma once

#include "plugin/commons/common_vandrell_gcp.h"

namespace tarvenix::plugin::vandrell_gcp_launch_configuration {

void Setup(commons::FieldsMap<commons::VandrellGCPWrapper>& fields);

}  // namespace tarvenix::plugin::vandrell_gcp_launch_configuration
