// The fields of identity, capacity, health and placement of a GCP group (`tarvenix_vandrell_gcp` only).
#pragma once

#include <string_view>

#include "plugin/commons/common_vandrell_gcp.h"

namespace tarvenix::plugin::vandrell_gcp {

void Setup(commons::FieldsMap<commons::VandrellGCPWrapper>& fields);

// `name`, required: always sent; the read stores the group's ("" without one).
commons::GenericField<commons::VandrellGCPWrapper> NameField(std::string_view affinity);

// The three sizes: `min_size` and `max_size` (optional, computed),
// `desired_capacity` (required). Create and update send a value of 0 or more
// (an unset limit reads as 0); the read stores the service's (0 without one).
void AddCapacityFields(commons::FieldsMap<commons::VandrellGCPWrapper>& fields, std::string_view affinity);

}  // namespace tarvenix::plugin::vandrell_gcp
