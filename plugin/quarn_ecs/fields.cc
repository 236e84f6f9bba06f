/*
 * Builds the core fields of the ECS cluster resource and adds them to the shared field map. A
 * field couples a schema with callbacks: a read copies from the cluster record in the wrapper to
 * the resource data, a create or update copies the other way. The values sit in different parts of
 * that record: sizes under the capacity, subnets under the compute part, tags under the launch
 * specification. No callback here calls the client itself; a write only fills the record.
 */
#include "plugin/quarn_ecs/fields.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "plugin/commons/cluster_roll.h"
#include "plugin/commons/field_makers.h"
#include "plugin/commons/field_rules.h"

namespace tarvenix::plugin::quarn_ecs {
namespace {

namespace aws = apiclient::quarn::aws;
using commons::Client;
using W = commons::ECSClusterWrapper;

constexpr std::string_view kAffinity = "Quarn_ECS";

schema::Schema requiredString() { return {.type = schema::ValueType::kString, .required = true}; }

// The cluster itself, for its names and region.
commons::RecordPart<W, aws::ECSCluster> const kCluster{
    .fill = [](W& w) -> aws::ECSCluster& { return w.GetECSCluster(); },
    .read = [](W const& w) -> aws::ECSCluster const* { return &w.GetECSCluster(); },
};

// ---- max_size, min_size, desired_capacity -----------------------------------------

// A configured size is sent, 0 and negative values included, on create and
// whenever it changed; a size left to the service (unknown when planned) is not.
commons::GenericField<W> sizeField(std::string_view name, std::optional<int64_t> aws::ECSCapacity::*member,
                                   commons::Setter<aws::ECSCapacity, int64_t> store) {
  // The callbacks outlive this call, so they capture an owned copy of the name; a view would tie
  // them to the caller's characters.
  std::string key(name);
  auto write = [key, store](W& w, schema::ResourceData& d, Client const&) -> Status {
    // The test is on presence, not on the number: with `desired_capacity = 0` the optional holds
    // 0, the branch is taken and SetTarget(0) runs. An absent size skips the whole statement, so
    // the capacity part is not even asked for.
    if (auto size = d.GetIntIfPresent(key)) (commons::CapacityOf(w.GetECSCluster()).*store)(*size);
    return {};
  };
  return commons::NewGenericField<W>({
      .resourceAffinity = kAffinity,
      .name = name,
      .schema = {.type = schema::ValueType::kInt, .optional = true, .computed = true},
      .onRead = [key, member](W& w, schema::ResourceData& d, Client const&) -> Status {
        auto const& capacity = w.GetECSCluster().Capacity;
        // A missing capacity and a missing member both store 0. A read therefore overwrites the
        // stored size in each case, unlike the tags below, which may be left alone.
        return commons::SetOrFail(d, key, capacity ? ((*capacity).*member).value_or(0) : int64_t{0});
      },
      .onCreate = write,
      .onUpdate = write,
  });
}

// ---- subnet_ids ----------------------------------------------------------------------

Status readSubnetIDs(W& w, schema::ResourceData& d, Client const&) {
  auto const& compute = w.GetECSCluster().Compute;
  std::vector<std::string> subnets;
  // Both levels are optional and are tested from the outside in. If either is missing,
  // ReadTextList gets an empty list rather than no call.
  if (compute && compute->SubnetIDs) subnets = *compute->SubnetIDs;
  return commons::ReadTextList(d, "subnet_ids", subnets);
}

// An emptied list sends nothing, on update too.
Status setSubnetIDs(W& w, schema::ResourceData& d, Client const&) {
  if (auto subnets = d.GetListIfSet("subnet_ids"))
    commons::ComputeOf(w.GetECSCluster()).SetSubnetIDs(commons::ExpandSubnetIDs(schema::Datum(*subnets)));
  return {};
}

// ---- tags -------------------------------------------------------------------------------

schema::Resource kvBlock() {
  return schema::Resource{.schema = {{"key", requiredString()}, {"value", requiredString()}}};
}

// Reads through a pointer that is null when the cluster has no launch specification, so it is
// tested before the tags are looked at.
Status readTags(W& w, schema::ResourceData& d, Client const&) {
  auto const* spec = commons::ReadLaunchSpecification(w.GetECSCluster());
  // Without a tag list in the answer the stored tags stay as they are.
  if (spec == nullptr || !spec->Tags) return {};
  return commons::SetOrFail(d, "tags", commons::FlattenTags(*spec->Tags));
}

Status createTags(W& w, schema::ResourceData& d, Client const&) {
  auto set = d.GetSetIfSet("tags");
  if (!set) return {};
  auto tags = commons::ExpandTags<aws::Tag>(schema::Datum(*set));
  // A failed conversion returns before the launch specification is touched, so the record keeps
  // the tags it had and the caller gets the error.
  if (!tags) return std::move(tags).error();
  commons::LaunchSpecificationOf(w.GetECSCluster()).SetTags(std::move(*tags));
  return {};
}

// Removing every tag sends null, so that the service drops its list.
Status updateTags(W& w, schema::ResourceData& d, Client const& meta) {
  // The lookup here only picks the branch; createTags fetches the set again and converts it, so
  // both paths share one conversion and its error handling.
  if (d.GetSetIfSet("tags")) return createTags(w, d, meta);
  commons::LaunchSpecificationOf(w.GetECSCluster()).SetTags(std::nullopt);
  return {};
}

}  // namespace

void Setup(commons::FieldsMap<W>& fields) {
  fields.Add(commons::RequiredTextField<W>(kAffinity, "name", kCluster, &aws::ECSCluster::Name,
                                           &aws::ECSCluster::SetName));
  fields.Add(commons::RequiredTextField<W>(kAffinity, "region", kCluster, &aws::ECSCluster::Region,
                                           &aws::ECSCluster::SetRegion));
  fields.Add(commons::RequiredTextField<W>(kAffinity, "cluster_name", kCluster, &aws::ECSCluster::ClusterName,
                                           &aws::ECSCluster::SetClusterName));
  // Each call pairs the member a read uses with the setter a write uses. The three pairs have the
  // same types, so a mixed-up pair would still compile and would read one size while sending
  // another.
  fields.Add(sizeField("max_size", &aws::ECSCapacity::Maximum, &aws::ECSCapacity::SetMaximum));
  fields.Add(sizeField("min_size", &aws::ECSCapacity::Minimum, &aws::ECSCapacity::SetMinimum));
  fields.Add(sizeField("desired_capacity", &aws::ECSCapacity::Target, &aws::ECSCapacity::SetTarget));
  fields.Add(commons::NewGenericField<W>({
      .resourceAffinity = kAffinity,
      .name = "subnet_ids",
      .schema = {.type = schema::ValueType::kList, .required = true, .elem = schema::ValueType::kString},
      .onRead = readSubnetIDs,
      .onCreate = setSubnetIDs,
      .onUpdate = setSubnetIDs,
  }));
  fields.Add(commons::NewGenericField<W>({
      .resourceAffinity = kAffinity,
      .name = commons::kUpdatePolicy,
      .schema = commons::UpdatePolicySchema(),
  }));
  fields.Add(commons::NewGenericField<W>({
      .resourceAffinity = kAffinity,
      .name = "tags",
      .schema = {.type = schema::ValueType::kSet, .optional = true, .elem = kvBlock(), .set = commons::HashKV},
      .onRead = readTags,
      .onCreate = createTags,
      .onUpdate = updateTags,
  }));
}

}  // namespace tarvenix::plugin::quarn_ecs
