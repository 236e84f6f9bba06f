// `health_check` of `tarvenix_vandrell_azure`: how the group's machines are
// checked and healed.
#pragma once

#include <string_view>

#include "apiclient/service/vandrell/providers/azure/group.h"
#include "plugin/commons/common_vandrell_azure.h"
#include "pluginsdk/schema/datum.h"

namespace tarvenix::plugin::vandrell_azure_health_check {

inline constexpr std::string_view kAffinity = "Vandrell_Azure_Health_Check";

void Setup(commons::FieldsMap<commons::VandrellAzureWrapper>& fields);

// The health part of the attribute's first block: `auto_healing` and
// `grace_period` always (false and 0 when unset), the type when not empty.
apiclient::vandrell::azure::Health expandAzureGroupHealthCheck(pluginsdk::schema::List const& blocks);

}  // namespace tarvenix::plugin::vandrell_azure_health_check
