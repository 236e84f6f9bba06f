// `image` of `tarvenix_vandrell_azure`: the marketplace or custom image the
// group's machines boot from. It is sent but never read back.
#pragma once

#include <optional>
#include <string_view>

#include "apiclient/service/vandrell/providers/azure/group.h"
#include "common/result.h"
#include "plugin/commons/common_vandrell_azure.h"
#include "pluginsdk/schema/datum.h"

namespace tarvenix::plugin::vandrell_azure_image {

inline constexpr std::string_view kAffinity = "Vandrell_Azure_Image";

void Setup(commons::FieldsMap<commons::VandrellAzureWrapper>& fields);

// The image of the attribute's first block: "invalid image configuration"
// when it holds no block; its `marketplace` and `custom` parts when given.
Result<apiclient::vandrell::azure::Image> expandAzureGroupImage(pluginsdk::schema::List const& blocks);
// The part of a `marketplace` or `custom` list's first block; none for an
// empty list. Texts are taken when not empty.
std::optional<apiclient::vandrell::azure::MarketPlaceImage> expandAzureGroupMarketplaceImage(
    pluginsdk::schema::List const& blocks);
std::optional<apiclient::vandrell::azure::CustomImage> expandAzureGroupCustomImage(
    pluginsdk::schema::List const& blocks);

}  // namespace tarvenix::plugin::vandrell_azure_image
