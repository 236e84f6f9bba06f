// `load_balancers` of `tarvenix_vandrell_azure`: the balancers its machines
// register with. Sent, never read back.
#pragma once

#include <string_view>
#include <vector>

#include "apiclient/service/vandrell/providers/azure/group.h"
#include "plugin/commons/common_vandrell_azure.h"
#include "pluginsdk/schema/datum.h"

namespace tarvenix::plugin::vandrell_azure_load_balancer {

// The label is plural, as the attribute.
inline constexpr std::string_view kAffinity = "Vandrell_Azure_Load_Balancers";

void Setup(commons::FieldsMap<commons::VandrellAzureWrapper>& fields);

// One balancer per block, in the set's order: texts when not empty,
// `auto_weight` always.
std::vector<apiclient::vandrell::azure::LoadBalancer> expandAzureGroupLoadBalancers(
    pluginsdk::schema::List const& blocks);

}  // namespace tarvenix::plugin::vandrell_azure_load_balancer
