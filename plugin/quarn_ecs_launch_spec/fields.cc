/*
 * Builds the fields of the ECS launch-spec resource, which all work on the one launch-spec record
 * in the wrapper. Plain texts and lists mostly come from shared makers that reach the record
 * through kSpec, attributes and tags share kvSetField, and the headrooms sit one level deeper, in
 * the AutoScale part. For the sets, a create without a value sends nothing, while an update
 * without one sends null to clear what the service holds. The callbacks change only the record and
 * the resource data.
 */
#include "plugin/quarn_ecs_launch_spec/fields.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "plugin/commons/field_makers.h"

namespace tarvenix::plugin::quarn_ecs_launch_spec {
namespace {

namespace aws = apiclient::quarn::aws;
using commons::Client;

constexpr std::string_view kAffinity = "Quarn_ECS_Launch_Spec";

using Spec = aws::ECSLaunchSpec;
// The record is a direct part of the wrapper, so the read side can take its address and does not
// return null, unlike accessors for optional nested records.
commons::RecordPart<W, Spec> const kSpec{
    .fill = [](W& w) -> Spec& { return w.GetLaunchSpec(); },
    .read = [](W const& w) -> Spec const* { return &w.GetLaunchSpec(); },
};

// One flag drives both settings, so an attribute is either required or optional and cannot be
// declared as both or neither.
schema::Schema stringAttr(bool required) {
  return {.type = schema::ValueType::kString, .optional = !required, .required = required};
}
schema::Schema intAttr(bool required) {
  return {.type = schema::ValueType::kInt, .optional = !required, .required = required};
}

schema::Resource kvBlock() { return schema::Resource{.schema = {{"key", stringAttr(true)}, {"value", stringAttr(true)}}}; }

// ---- image_id: a removed image sends nothing, the service keeps its own ------------

Status setImageID(W& w, schema::ResourceData& d, Client const&) {
  if (auto image = d.GetStringIfSet("image_id")) w.GetLaunchSpec().SetImageId(std::move(*image));
  return {};
}

// ---- attributes, tags: key/value sets ----------------------------------------------------

// A list in the answer, an empty one included, replaces the stored set; an
// answer without one leaves it. An emptied set on update sends null.
template <typename Record>
commons::GenericField<W> kvSetField(std::string_view name, std::string_view what,
                                    std::optional<std::vector<Record>> Spec::*member,
                                    commons::Setter<Spec, std::vector<Record>> store) {
  // The lambdas below are stored in the field and run after this function has returned, so they
  // hold their own copies of both texts.
  std::string key(name);
  std::string noun(what);
  auto create = [key, noun, store](W& w, schema::ResourceData& d, Client const&) -> Status {
    auto set = d.GetSetIfSet(key);
    if (!set) return {};
    auto records = commons::ExpandTags<Record>(schema::Datum(*set), noun);
    // The error leaves before the setter runs, so a set that cannot be converted does not change
    // the record.
    if (!records) return std::move(records).error();
    (w.GetLaunchSpec().*store)(std::move(*records));
    return {};
  };
  return commons::NewGenericField<W>({
      .resourceAffinity = kAffinity,
      .name = name,
      .schema = {.type = schema::ValueType::kSet, .optional = true, .elem = kvBlock(), .set = commons::HashKV},
      .onRead = [key, member](W& w, schema::ResourceData& d, Client const&) -> Status {
        auto const& records = w.GetLaunchSpec().*member;
        if (!records) return {};
        // An empty list reaches this line as well and clears the stored set; only a missing list
        // returned above.
        return commons::SetOrFail(d, key, commons::FlattenTags(*records));
      },
      .onCreate = create,
      .onUpdate = [key, store, create](W& w, schema::ResourceData& d, Client const& meta) -> Status {
        // Update holds a copy of the create lambda, so a set that is still there takes the same
        // conversion and error path. The lookup here only chooses between sending it again and
        // sending null.
        if (d.GetSetIfSet(key)) return create(w, d, meta);
        (w.GetLaunchSpec().*store)(std::nullopt);
        return {};
      },
  });
}

// ---- autoscale_headrooms ------------------------------------------------------------------

schema::Resource headroomBlock() {
  // Only the number of units is required; the other two may be left out, and expandHeadrooms then
  // fills in 0.
  return schema::Resource{.schema = {
                              {"cpu_per_unit", intAttr(false)},
                              {"memory_per_unit", intAttr(false)},
                              {"num_of_units", intAttr(true)},
                          }};
}

// All three numbers always go out; one left out of the block goes out as 0.
std::vector<aws::ECSAutoScaleHeadroom> expandHeadrooms(schema::Set const& set) {
  std::vector<aws::ECSAutoScaleHeadroom> out;
  for (auto const& item : set.ToList()) {
    // An element that is not a map is skipped, so the result can be shorter than the set.
    if (!item.IsMap()) continue;
    aws::ECSAutoScaleHeadroom headroom;
    // There is no threshold as in the cluster's autoscaler block. An element with `num_of_units =
    // 2` and `cpu_per_unit = 1024` sends 1024, 2 and 0 for the memory, and a negative number would
    // go out unchanged.
    headroom.SetCPUPerUnit(item["cpu_per_unit"].IntOr());
    headroom.SetNumOfUnits(item["num_of_units"].IntOr());
    headroom.SetMemoryPerUnit(item["memory_per_unit"].IntOr());
    out.push_back(std::move(headroom));
  }
  return out;
}

// A missing member is stored as 0, the same number expandHeadrooms sends for one left out of the
// block, so such a block keeps its values over a write and a read.
schema::List flattenHeadrooms(std::vector<aws::ECSAutoScaleHeadroom> const& headrooms) {
  schema::List out;
  out.reserve(headrooms.size());
  for (auto const& h : headrooms) {
    out.emplace_back(schema::Map{
        {"cpu_per_unit", h.CPUPerUnit.value_or(0)},
        {"num_of_units", h.NumOfUnits.value_or(0)},
        {"memory_per_unit", h.MemoryPerUnit.value_or(0)},
    });
  }
  return out;
}

// Creates the AutoScale part on first use and returns a reference into the wrapper's record. It is
// for writes only: a read through it would leave an empty part behind, so readHeadrooms tests the
// optional itself.
aws::ECSAutoScale& autoScale(W& w) {
  auto& spec = w.GetLaunchSpec();
  if (!spec.AutoScale) spec.AutoScale.emplace();
  return *spec.AutoScale;
}

Status readHeadrooms(W& w, schema::ResourceData& d, Client const&) {
  auto const& scale = w.GetLaunchSpec().AutoScale;
  // If either level is missing, the stored headrooms stay as they are; a list that is present but
  // empty goes on and replaces them.
  if (!scale || !scale->Headrooms) return {};
  return commons::SetOrFail(d, "autoscale_headrooms", flattenHeadrooms(*scale->Headrooms));
}

Status createHeadrooms(W& w, schema::ResourceData& d, Client const&) {
  // The AutoScale part is asked for only inside the branch, so a create without headrooms does not
  // add an empty one to the record.
  if (auto set = d.GetSetIfSet("autoscale_headrooms")) autoScale(w).SetHeadrooms(expandHeadrooms(*set));
  return {};
}

// Removing every headroom sends "headrooms": null inside `autoScale`.
Status updateHeadrooms(W& w, schema::ResourceData& d, Client const& meta) {
  if (d.GetSetIfSet("autoscale_headrooms")) return createHeadrooms(w, d, meta);
  // The part is created here if needed, because the null has to sit inside it; setting AutoScale
  // itself to null would be a different request.
  autoScale(w).SetHeadrooms(std::nullopt);
  return {};
}

}  // namespace

void Setup(commons::FieldsMap<W>& fields) {
  fields.Add(commons::RequiredTextField<W>(kAffinity, "quarn_id", kSpec, &Spec::QuarnID, &Spec::SetQuarnId));
  fields.Add(commons::RequiredTextField<W>(kAffinity, "name", kSpec, &Spec::Name, &Spec::SetName));
  fields.Add(commons::NewGenericField<W>({
      .resourceAffinity = kAffinity,
      .name = "image_id",
      .schema = commons::ServiceKeptText(),
      .onRead = [](W& w, schema::ResourceData& d, Client const&) -> Status {
        // A record without an image stores an empty text, so an earlier image does not stay in the
        // resource data.
        return commons::SetOrFail(d, "image_id", w.GetLaunchSpec().ImageID.value_or(""));
      },
      .onCreate = setImageID,
      .onUpdate = setImageID,
  }));
  fields.Add(commons::UserDataField<W>(kAffinity, kSpec, &Spec::UserData, &Spec::SetUserData));
  fields.Add(commons::StringListField<W>(
      kAffinity, "security_group_ids",
      {.type = schema::ValueType::kList, .optional = true, .elem = schema::ValueType::kString}, kSpec,
      &Spec::SecurityGroupIDs, &Spec::SetSecurityGroupIDs));
  fields.Add(kvSetField<aws::ECSAttribute>("attributes", "attribute", &aws::ECSLaunchSpec::Attributes,
                                           &aws::ECSLaunchSpec::SetAttributes));
  fields.Add(commons::InstanceProfileField<W>(kAffinity, kSpec, &Spec::IAMInstanceProfile, &Spec::SetIAMInstanceProfile));
  fields.Add(commons::NewGenericField<W>({
      .resourceAffinity = kAffinity,
      .name = "autoscale_headrooms",
      .schema = {.type = schema::ValueType::kSet, .optional = true, .elem = headroomBlock()},
      .onRead = readHeadrooms,
      .onCreate = createHeadrooms,
      .onUpdate = updateHeadrooms,
  }));
  fields.Add(kvSetField<aws::Tag>("tags", "tag attributes", &aws::ECSLaunchSpec::Tags, &aws::ECSLaunchSpec::SetTags));
  // This field spells out its affinity text itself instead of using kAffinity, so a change to one
  // has to be made in the other.
  fields.Add(blockDeviceMappingsField());
}

}  // namespace tarvenix::plugin::quarn_ecs_launch_spec
