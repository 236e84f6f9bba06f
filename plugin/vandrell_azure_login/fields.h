// `login` of `tarvenix_vandrell_azure`: how users log in to its machines. The
// password is sensitive; the configuration lines and the API client's dumps
// mask it.
#pragma once

#include <string_view>

#include "apiclient/service/vandrell/providers/azure/group.h"
#include "plugin/commons/common_vandrell_azure.h"
#include "pluginsdk/schema/datum.h"

namespace tarvenix::plugin::vandrell_azure_login {

inline constexpr std::string_view kAffinity = "Vandrell_Azure_Login";

void Setup(commons::FieldsMap<commons::VandrellAzureWrapper>& fields);

// The login of the attribute's first block; its texts when not empty.
apiclient::vandrell::azure::Login expandAzureGroupLogin(pluginsdk::schema::List const& blocks);

}  // namespace tarvenix::plugin::vandrell_azure_login
