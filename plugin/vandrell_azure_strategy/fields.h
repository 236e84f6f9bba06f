// `strategy` of `tarvenix_vandrell_azure`: the share of low-priority
// machines, the on-demand count and the draining timeout.
#pragma once

#include <string_view>

#include "apiclient/service/vandrell/providers/azure/group.h"
#include "plugin/commons/common_vandrell_azure.h"
#include "pluginsdk/schema/datum.h"

namespace tarvenix::plugin::vandrell_azure_strategy {

inline constexpr std::string_view kAffinity = "Vandrell_Azure_Strategy";

void Setup(commons::FieldsMap<commons::VandrellAzureWrapper>& fields);

// A new strategy from the attribute's first block: each number when it is 0
// or more (an unset one is 0, and sent).
apiclient::vandrell::azure::Strategy expandAzureGroupStrategy(pluginsdk::schema::List const& blocks);

}  // namespace tarvenix::plugin::vandrell_azure_strategy
