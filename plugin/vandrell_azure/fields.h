// The core fields of `tarvenix_vandrell_azure`: the group's name, region,
// product and Azure resource group, its capacity, and `update_policy`, which
// only the update handler reads.
#pragma once

#include <string_view>

#include "plugin/commons/common_vandrell_azure.h"

namespace tarvenix::plugin::vandrell_azure {

// The label of every field of the package in the adapters' log lines.
inline constexpr std::string_view kAffinity = "Vandrell_Azure";

// Registers `name`, `region`, `product`, `resource_group_name`, `min_size`,
// `max_size`, `desired_capacity` and `update_policy`.
void Setup(commons::FieldsMap<commons::VandrellAzureWrapper>& fields);

}  // namespace tarvenix::plugin::vandrell_azure
