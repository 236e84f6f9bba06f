// What the integration files share: how one attribute becomes a field, the
// block readers, and the autoscaler parts of the four container orchestrators.
// Internal to the package.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "apiclient/service/vandrell/providers/aws/group.h"
#include "common/result.h"
#include "plugin/commons/common_tarvenix_resource.h"
#include "plugin/commons/common_vandrell_aws.h"
#include "plugin/commons/field_rules.h"
#include "plugin/commons/vandrell_aws_parts.h"
#include "pluginsdk/schema/datum.h"

namespace tarvenix::plugin::vandrell_aws_integrations {

namespace aws = ::tarvenix::apiclient::vandrell::aws;
using W = commons::VandrellWrapper;

inline constexpr std::string_view kAffinity = "Vandrell_AWS_Integrations";

// ---- blocks --------------------------------------------------------------------

// The attribute map of a list's first block; an empty map when the list is
// empty or its block was written without attributes (the host then gives no
// map). Parts are read only where the map holds a value of their type, so an
// empty block yields an empty record.
schema::Map FirstBlock(schema::Datum const& list);
// Whether the list holds a block at all, with or without attributes.
bool HoldsBlock(schema::Datum const& list);

// The part's value; nil when the block lacks it.
schema::Datum Part(schema::Map const& block, std::string_view key);
// The part's text when the block holds a non-empty one.
std::optional<std::string> NonEmptyText(schema::Map const& block, std::string_view key);
// The part's integer when the block holds one greater than 0.
std::optional<int64_t> PositiveInt(schema::Map const& block, std::string_view key);
// The part's value when the block holds one of that type, zero values included.
std::optional<bool> BoolPart(schema::Map const& block, std::string_view key);
std::optional<std::string> TextPart(schema::Map const& block, std::string_view key);
std::optional<int64_t> IntPart(schema::Map const& block, std::string_view key);

// Schema shorthands.
schema::Schema OptionalAttr(schema::ValueType type);
schema::Schema RequiredAttr(schema::ValueType type);
// A list of at most one block.
schema::Schema SingleBlock(schema::Resource block, bool required = false);

// ---- fields --------------------------------------------------------------------

// One integration attribute: its block, how a block value becomes the record
// (update is true from the update callback), the member of the integration
// part it fills, and its read-back (none: the state keeps what was configured).
template <class Record>
struct IntegrationSpec {
  std::string_view name;
  schema::Resource block;
  std::function<Result<Record>(schema::List const& value, bool update)> expand;
  aws::Integration& (aws::Integration::*store)(std::optional<Record>);
  commons::onFieldRead<W> read;
};

// Create stores the expanded record when the attribute is set; update does the
// same and stores null when it is not, so the integration's key goes out as
// null.
template <class Record>
commons::GenericField<W> NewIntegrationField(IntegrationSpec<Record> spec) {
  auto write = [name = std::string(spec.name), expand = spec.expand, store = spec.store](W& w, schema::ResourceData& d,
                                                                                         bool update) -> Status {
    auto value = d.GetListIfSet(name);
    if (!value) {
      if (update) (commons::IntegrationOf(w.GetVandrell()).*store)(std::nullopt);
      return {};
    }
    auto record = expand(*value, update);
    if (!record) return std::move(record).error();
    (commons::IntegrationOf(w.GetVandrell()).*store)(std::move(*record));
    return {};
  };
  commons::onFieldRead<W> read = spec.read;
  if (!read) read = [](W&, schema::ResourceData&, commons::Client const&) -> Status { return {}; };
  return commons::NewGenericField<W>({
      .resourceAffinity = kAffinity,
      .name = spec.name,
      .schema = SingleBlock(std::move(spec.block)),
      .onRead = std::move(read),
      .onCreate = [write](W& w, schema::ResourceData& d, commons::Client const&) { return write(w, d, false); },
      .onUpdate = [write](W& w, schema::ResourceData& d, commons::Client const&) { return write(w, d, true); },
  });
}

// A read-back that writes the member's one block, or an empty list when the
// group read holds no such integration.
template <class Record>
commons::onFieldRead<W> ReadBackOrEmpty(std::string_view name, std::optional<Record> aws::Integration::*member,
                                        schema::Map (*flatten)(Record const&)) {
  return [name = std::string(name), member, flatten](W& w, schema::ResourceData& d, commons::Client const&) {
    auto const& integration = w.GetVandrell().Integration;
    if (!integration || !((*integration).*member)) return commons::SetOrFail(d, name, schema::List{});
    return commons::SetOrFail(d, name, schema::List{flatten(*((*integration).*member))});
  };
}

// ---- the autoscaler of the container orchestrators ----------------------------

// The autoscale parts of a block: `autoscale_is_enabled`, `autoscale_cooldown`,
// `autoscale_headroom`, `autoscale_down` (and `autoscale_is_auto_config` in
// the blocks that have it). withPercentage adds `max_scale_down_percentage`
// to the down block (ECS).
void AddAutoScaleAttributes(schema::SchemaMap& block, bool withAutoConfig, bool withPercentage);

// The record when the list holds a block; its positive parts are stored.
std::optional<aws::AutoScaleHeadroom> expandAWSGroupAutoScaleHeadroom(schema::Datum const& value);
std::optional<aws::AutoScaleDown> expandAWSGroupAutoScaleDown(schema::Datum const& value);

// Stores the common autoscale parts of the block into the record: the flags
// whatever their value (false is sent), the cooldown when positive, headroom
// and down when their blocks are given. True when it stored any.
bool ExpandAutoScale(schema::Map const& block, aws::AutoScale& autoScale);

// A set of key/value blocks (labels, attributes, constraints), hashed by the
// configured key and value.
schema::Schema KeyValueSet();

}  // namespace tarvenix::plugin::vandrell_aws_integrations
