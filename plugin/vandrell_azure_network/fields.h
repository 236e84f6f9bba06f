// `network` of `tarvenix_vandrell_azure`: where its machines are placed. It
// cannot change once the group exists.
#pragma once

#include <string_view>
#include <vector>

#include "apiclient/service/vandrell/providers/azure/group.h"
#include "common/result.h"
#include "plugin/commons/common_vandrell_azure.h"
#include "pluginsdk/schema/datum.h"

namespace tarvenix::plugin::vandrell_azure_network {

inline constexpr std::string_view kAffinity = "Vandrell_Azure_Network";

void Setup(commons::FieldsMap<commons::VandrellAzureWrapper>& fields);

// The network of the attribute's first block: texts when not empty,
// `assign_public_ip` always, the additional configurations when the block
// has them.
Result<apiclient::vandrell::azure::Network> expandAzureGroupNetwork(pluginsdk::schema::List const& blocks);
// One configuration per block, in order; elements that are no block are
// skipped. The texts as the resource data gives them.
Result<std::vector<apiclient::vandrell::azure::AdditionalIPConfigs>> expandAzureGroupAddlConfigs(
    pluginsdk::schema::List const& blocks);
// The one block the read stores. `private_ip_version` is stored upper-cased,
// as its state function keeps the configured value.
pluginsdk::schema::List flattenAzureGroupNetwork(apiclient::vandrell::azure::Network const& network);

}  // namespace tarvenix::plugin::vandrell_azure_network
