// `od_sizes` and `low_priority_sizes` of `tarvenix_vandrell_azure`: the VM
// sizes of its on-demand and low-priority machines, in the configured order.
#pragma once

#include <string_view>

#include "plugin/commons/common_vandrell_azure.h"

namespace tarvenix::plugin::vandrell_azure_vm_sizes {

inline constexpr std::string_view kAffinity = "Vandrell_Azure_VM_Sizes";

// Registers `od_sizes`, then `low_priority_sizes`.
void Setup(commons::FieldsMap<commons::VandrellAzureWrapper>& fields);

}  // namespace tarvenix::plugin::vandrell_azure_vm_sizes
