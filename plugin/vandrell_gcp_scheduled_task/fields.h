// The fields of `scheduled_task`: the group's scheduled tasks (`tarvenix_vandrell_gcp` only).
#pragma once

#include "plugin/commons/common_vandrell_gcp.h"

namespace tarvenix::plugin::vandrell_gcp_scheduled_task {

void Setup(commons::FieldsMap<commons::VandrellGCPWrapper>& fields);

}  // namespace tarvenix::plugin::vandrell_gcp_scheduled_task
