// The fields of the preemptible and on-demand strategy.
#pragma once

#include <string_view>

#include "plugin/commons/common_vandrell_gcp.h"

namespace tarvenix::plugin::vandrell_gcp_strategy {

void Setup(commons::FieldsMap<commons::VandrellGCPWrapper>& fields);

// `preemptible_percentage`: a present value (0 included) is sent, a removed
// one sends nothing; the read stores the service's (0 without one).
commons::GenericField<commons::VandrellGCPWrapper> PreemptiblePercentageField(std::string_view affinity);

}  // namespace tarvenix::plugin::vandrell_gcp_strategy
