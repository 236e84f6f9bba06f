/*
 * Carries the `image` block from the resource data into the group's launch specification on create
 * and update. Setup registers a single field; its callbacks go through expandAzureGroupImage,
 * which hands the nested `marketplace` and `custom` lists to their own expanders and stores the
 * parts they return. A block is expanded in full before the launch specification is touched, so a
 * failed expansion leaves it as it was.
 */
#include "plugin/vandrell_azure_image/fields.h"

#include <utility>

#include "plugin/commons/vandrell_azure_parts.h"

namespace tarvenix::plugin::vandrell_azure_image {
namespace {

namespace azure = apiclient::vandrell::azure;
using W = commons::VandrellAzureWrapper;
using commons::Client;

constexpr char kImage[] = "image";

schema::Schema requiredText() { return {.type = schema::ValueType::kString, .required = true}; }

// One block at most: only the first was ever sent.
schema::Schema oneBlock(schema::SchemaMap attributes) {
  return {.type = schema::ValueType::kList,
          .optional = true,
          .elem = schema::Resource{.schema = std::move(attributes)},
          .maxItems = 1};
}

Status create(W& w, schema::ResourceData& d, Client const&) {
  auto blocks = d.GetListIfSet(kImage);
  // An unset attribute counts as success and leaves the launch specification alone.
  if (!blocks) return {};
  auto image = expandAzureGroupImage(*blocks);
  if (!image) return std::move(image).error();
  commons::AzureLaunchSpecOf(w.GetVandrell()).SetImage(std::move(*image));
  return {};
}

}  // namespace

Result<azure::Image> expandAzureGroupImage(schema::List const& blocks) {
  auto const* block = commons::AzureFirstBlock(blocks);
  if (!block) return Error("invalid image configuration");
  azure::Image image;
  // A list with no elements expands to nullopt, so that part stays unset in the image. The two
  // parts do not exclude each other here: if both are given, both are set.
  if (auto marketplace = expandAzureGroupMarketplaceImage(commons::AzureBlockValue(*block, "marketplace").ListOr()))
    image.SetMarketPlaceImage(std::move(*marketplace));
  if (auto custom = expandAzureGroupCustomImage(commons::AzureBlockValue(*block, "custom").ListOr()))
    image.SetCustom(std::move(*custom));
  return image;
}

std::optional<azure::MarketPlaceImage> expandAzureGroupMarketplaceImage(schema::List const& blocks) {
  if (blocks.empty()) return std::nullopt;
  azure::MarketPlaceImage image;
  // A list that has an element but no usable first block still yields an image, with none of its
  // texts set; nullopt is kept for the empty list.
  if (auto const* block = commons::AzureFirstBlock(blocks)) {
    if (auto v = commons::AzureBlockText(*block, "publisher")) image.SetPublisher(*v);
    if (auto v = commons::AzureBlockText(*block, "offer")) image.SetOffer(*v);
    if (auto v = commons::AzureBlockText(*block, "sku")) image.SetSKU(*v);
  }
  return image;
}

std::optional<azure::CustomImage> expandAzureGroupCustomImage(schema::List const& blocks) {
  if (blocks.empty()) return std::nullopt;
  azure::CustomImage image;
  if (auto const* block = commons::AzureFirstBlock(blocks)) {
    if (auto v = commons::AzureBlockText(*block, "image_name")) image.SetImageName(*v);
    if (auto v = commons::AzureBlockText(*block, "resource_group_name")) image.SetResourceGroupName(*v);
  }
  return image;
}

void Setup(commons::FieldsMap<W>& fields) {
  fields.Add(commons::NewGenericField<W>({
      .resourceAffinity = kAffinity,
      .name = kImage,
      .schema = oneBlock({
          {"marketplace", oneBlock({{"publisher", requiredText()}, {"offer", requiredText()}, {"sku", requiredText()}})},
          {"custom", oneBlock({{"image_name", requiredText()}, {"resource_group_name", requiredText()}})},
      }),
      .onCreate = create,
      // Removed: sent as null.
      .onUpdate = [](W& w, schema::ResourceData& d, Client const& meta) -> Status {
        // This test has to come before create, which returns success for an unset attribute
        // without storing anything: the removal would then never be sent.
        if (!d.GetListIfSet(kImage)) {
          commons::AzureLaunchSpecOf(w.GetVandrell()).SetImage(std::nullopt);
          return {};
        }
        return create(w, d, meta);
      },
  }));
}

}  // namespace tarvenix::plugin::vandrell_azure_image
