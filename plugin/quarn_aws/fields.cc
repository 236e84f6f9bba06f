/*
 * Builds the field entries of the AWS cluster resource, each joining a schema to the callbacks
 * that move one attribute between the resource data and the cluster record. Setup hands the
 * entries to the fields map; read callbacks take values out of the wrapper's cluster, create and
 * update callbacks put configured values into it. Name, controller id and region sit on the
 * cluster itself, while capacity, subnets and tags are written through the wrapper's accessors for
 * nested records. The fields differ mainly in what an unset value does on update: it is sent as it
 * stands, sent as null, or left out.
 */
#include "plugin/quarn_aws/fields.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "plugin/commons/cluster_roll.h"
#include "plugin/commons/field_rules.h"

namespace tarvenix::plugin::quarn_aws {
namespace {

namespace aws = apiclient::quarn::aws;
using commons::Client;
using W = commons::AWSClusterWrapper;

constexpr std::string_view kAffinity = "Quarn_AWS";

// ---- name, controller_id: sent always, the empty text included ----------------

using TextOf = std::optional<std::string> const& (*)(aws::Cluster const&);
using StoreText = void (*)(aws::Cluster&, std::string);

// Create and update share one callback here. The key is copied into a string because the callbacks
// outlive this call, while `name` is only a view. `textOf` and `store` are plain function
// pointers, so a lambda passed for them must not capture anything.
commons::GenericField<W> alwaysSentText(std::string_view name, TextOf textOf, StoreText store) {
  std::string key(name);
  auto write = [key, store](W& w, schema::ResourceData& d, Client const&) -> Status {
    store(w.GetCluster(), d.GetString(key));
    return {};
  };
  return commons::NewGenericField<W>({
      .resourceAffinity = kAffinity,
      .name = name,
      .schema = {.type = schema::ValueType::kString, .optional = true},
      .onRead = [key, textOf](W& w, schema::ResourceData& d, Client const&) -> Status {
        return commons::SetOrFail(d, key, textOf(w.GetCluster()));
      },
      .onCreate = write,
      .onUpdate = write,
  });
}

// ---- region: sent only when set, kept by the service once removed ---------------

Status writeRegion(W& w, schema::ResourceData& d, Client const&) {
  // Used on update too, so there is no branch that nulls the region; adding one would ask the
  // service to drop it.
  if (auto region = d.GetStringIfSet("region")) w.GetCluster().SetRegion(std::move(*region));
  return {};
}

commons::GenericField<W> regionField() {
  return commons::NewGenericField<W>({
      .resourceAffinity = kAffinity,
      .name = "region",
      .schema = commons::ServiceKeptText(),
      .onRead = [](W& w, schema::ResourceData& d, Client const&) -> Status {
        return commons::SetOrFail(d, "region", w.GetCluster().Region);
      },
      .onCreate = writeRegion,
      .onUpdate = writeRegion,
  });
}

// ---- max_size, min_size, desired_capacity ---------------------------------------

using CapacityOf = std::optional<int64_t> aws::Capacity::*;
using SetCapacityFigure = aws::Capacity& (aws::Capacity::*)(std::optional<int64_t>);

// A figure of 0 or more is sent (an unset one reads as 0); a negative one is
// not.
commons::GenericField<W> capacityField(std::string_view name, CapacityOf member, SetCapacityFigure set,
                                       schema::Schema attribute) {
  std::string key(name);
  auto write = [key, set](W& w, schema::ResourceData& d, Client const&) -> Status {
    int64_t value = d.GetInt(key);
    // The capacity record is asked for only past the check, so a skipped figure does not touch it.
    // A value of 5 reaches the setter as 5 and 0 as 0; for -1 no setter is called.
    if (value >= 0) (w.CapacityRecord().*set)(value);
    return {};
  };
  return commons::NewGenericField<W>({
      .resourceAffinity = kAffinity,
      .name = name,
      .schema = std::move(attribute),
      .onRead = [key, member](W& w, schema::ResourceData& d, Client const&) -> Status {
        auto const& capacity = w.GetCluster().Capacity;
        // Either the capacity record or the figure inside it may be missing; both cases put 0 in
        // the state.
        return commons::SetOrFail(d, key, capacity ? ((*capacity).*member).value_or(0) : int64_t{0});
      },
      .onCreate = write,
      .onUpdate = write,
  });
}

// ---- subnet_ids ---------------------------------------------------------------------

Status writeSubnetIDs(W& w, schema::ResourceData& d, Client const&) {
  // An unset list writes nothing, so the compute record is not asked for either.
  if (auto subnets = d.GetListIfSet("subnet_ids"))
    w.ComputeRecord().SetSubnetIDs(commons::ExpandSubnetIDs(std::move(*subnets)));
  return {};
}

// A missing compute part or subnet list is written to the state as an empty list. This differs
// from readTags, which leaves the state alone when the answer has no tags.
Status readSubnetIDs(W& w, schema::ResourceData& d, Client const&) {
  auto const& compute = w.GetCluster().Compute;
  std::vector<std::string> subnets;
  if (compute && compute->SubnetIDs) subnets = *compute->SubnetIDs;
  return commons::ReadTextList(d, "subnet_ids", subnets);
}

// ---- tags ---------------------------------------------------------------------------

Status createTags(W& w, schema::ResourceData& d, Client const&) {
  auto set = d.GetListIfSet("tags");
  if (!set) return {};
  auto tags = commons::ExpandTags<aws::Tag>(std::move(*set));
  // The conversion can fail. Its error returns before the launch spec is asked for, so a failed
  // conversion writes no tags at all.
  if (!tags) return std::move(tags).error();
  w.LaunchSpecificationRecord().SetTags(std::move(*tags));
  return {};
}

// Every tag removed goes out as null, so that the service drops them all.
Status updateTags(W& w, schema::ResourceData& d, Client const& meta) {
  // The list is fetched here only to choose the branch; createTags fetches it again, which keeps
  // conversion and error handling in one place.
  if (d.GetListIfSet("tags")) return createTags(w, d, meta);
  w.LaunchSpecificationRecord().SetTags(std::nullopt);
  return {};
}

// An answer without a tag list keeps the tags of the state.
Status readTags(W& w, schema::ResourceData& d, Client const&) {
  auto const& compute = w.GetCluster().Compute;
  // Checked from the outside in, since each level may be looked into only once the one above it is
  // known to exist. A tag list that is present but empty passes the check and does replace the
  // tags of the state.
  if (!compute || !compute->LaunchSpecification || !compute->LaunchSpecification->Tags) return {};
  return commons::SetOrFail(d, "tags", commons::FlattenTags(*compute->LaunchSpecification->Tags));
}

// Element of the `tags` set; a tag must give both parts.
schema::Resource keyValueBlock() {
  return schema::Resource{.schema = {
                              {"key", {.type = schema::ValueType::kString, .required = true}},
                              {"value", {.type = schema::ValueType::kString, .required = true}},
                          }};
}

}  // namespace

void Setup(commons::FieldsMap<W>& fields) {
  // The `auto const&` return type is needed: with plain `auto` the lambda would return a copy and
  // no longer convert to TextOf.
  fields.Add(alwaysSentText(
      "name", [](aws::Cluster const& c) -> auto const& { return c.Name; },
      [](aws::Cluster& c, std::string v) { c.SetName(std::move(v)); }));
  fields.Add(alwaysSentText(
      "controller_id", [](aws::Cluster const& c) -> auto const& { return c.ControllerClusterID; },
      [](aws::Cluster& c, std::string v) { c.SetControllerClusterId(std::move(v)); }));
  fields.Add(regionField());
  // The only one of the three figures with a default; the other two are marked computed instead.
  fields.Add(capacityField("max_size", &aws::Capacity::Maximum, &aws::Capacity::SetMaximum,
                           {.type = schema::ValueType::kInt, .optional = true, .defaultValue = 1000}));
  fields.Add(capacityField("min_size", &aws::Capacity::Minimum, &aws::Capacity::SetMinimum,
                           {.type = schema::ValueType::kInt, .optional = true, .computed = true}));
  // The attribute's name differs from the record's: this figure is stored as Target.
  fields.Add(capacityField("desired_capacity", &aws::Capacity::Target, &aws::Capacity::SetTarget,
                           {.type = schema::ValueType::kInt, .optional = true, .computed = true}));
  // The attribute is required, so one write callback serves both create and update and has no case
  // for a removed list.
  fields.Add(commons::NewGenericField<W>({
      .resourceAffinity = kAffinity,
      .name = "subnet_ids",
      .schema = {.type = schema::ValueType::kList, .required = true, .elem = schema::ValueType::kString},
      .onRead = readSubnetIDs,
      .onCreate = writeSubnetIDs,
      .onUpdate = writeSubnetIDs,
  }));
  // Create and update need separate callbacks: without tags, create leaves them out while update
  // sends null.
  fields.Add(commons::NewGenericField<W>({
      .resourceAffinity = kAffinity,
      .name = "tags",
      .schema = {.type = schema::ValueType::kSet, .optional = true, .elem = keyValueBlock(), .set = commons::HashKV},
      .onRead = readTags,
      .onCreate = createTags,
      .onUpdate = updateTags,
  }));
  // Only a schema: the update handler reads it to decide on a roll.
  fields.Add(commons::NewGenericField<W>({
      .resourceAffinity = kAffinity,
      .name = commons::kUpdatePolicy,
      .schema = commons::UpdatePolicySchema(),
  }));
}

}  // namespace tarvenix::plugin::quarn_aws
