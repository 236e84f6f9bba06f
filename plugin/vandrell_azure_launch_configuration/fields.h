// The launch configuration of `tarvenix_vandrell_azure`: its scripts
// (`user_data`, `shutdown_script`, `custom_data`), kept and sent as Base64 by
// the user-data rule of commons/field_rules.h, and its managed identities.
#pragma once

#include <string_view>
#include <vector>

#include "apiclient/service/vandrell/providers/azure/group.h"
#include "plugin/commons/common_vandrell_azure.h"
#include "pluginsdk/schema/datum.h"

namespace tarvenix::plugin::vandrell_azure_launch_configuration {

inline constexpr std::string_view kAffinity = "Vandrell_Azure_Launch_Configuration";

void Setup(commons::FieldsMap<commons::VandrellAzureWrapper>& fields);

// One identity per block of the set, in its order: the resource group as
// given (an empty one too), the name when not empty.
std::vector<apiclient::vandrell::azure::ManagedServiceIdentity> expandAzureGroupManagedServiceIdentities(
    pluginsdk::schema::List const& blocks);

}  // namespace tarvenix::plugin::vandrell_azure_launch_configuration
