#include "plugin/quarn_ecs_launch_spec/fields.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "plugin/commons/field_rules.h"

namespace tarvenix::plugin::quarn_ecs_launch_spec {
namespace {

namespace aws = apiclient::quarn::aws;
using commons::Client;

constexpr std::string_view kAffinity = "Quarn_ECS_Launch_Spec";

schema::Schema stringAttr(bool required) {
  return {.type = schema::ValueType::kString, .optional = !required, .required = required};
}
schema::Schema intAttr(bool required) {
  return {.type = schema::ValueType::kInt, .optional = !required, .required = required};
}

schema::Resource kvBlock() { return schema::Resource{.schema = {{"key", stringAttr(true)}, {"value", stringAttr(true)}}}; }

// ---- quarn_id, name: the configured text, always sent ---------------------------

using TextOf = std::optional<std::string> const& (*)(aws::ECSLaunchSpec const&);
using StoreText = void (*)(aws::ECSLaunchSpec&, std::string);

commons::GenericField<W> requiredTextField(std::string_view name, TextOf textOf, StoreText store) {
  std::string key(name);
  auto write = [key, store](W& w, schema::ResourceData& d, Client const&) -> Status {
    store(w.GetLaunchSpec(), d.GetString(key));
    return {};
  };
  return commons::NewGenericField<W>({
      .resourceAffinity = kAffinity,
      .name = name,
      .schema = stringAttr(true),
      .onRead = [key, textOf](W& w, schema::ResourceData& d, Client const&) -> Status {
        return commons::SetOrFail(d, key, textOf(w.GetLaunchSpec()).value_or(""));
      },
      .onCreate = write,
      .onUpdate = write,
  });
}

// ---- image_id: a removed image sends nothing --------------------------------------

Status setImageID(W& w, schema::ResourceData& d, Client const&) {
  if (auto image = d.GetStringIfSet("image_id")) w.GetLaunchSpec().SetImageId(std::move(*image));
  return {};
}

// ---- user_data ----------------------------------------------------------------------

Status readUserData(W& w, schema::ResourceData& d, Client const&) {
  return commons::SetOrFail(d, "user_data",
                            commons::ReadBackUserData(d, "user_data", w.GetLaunchSpec().UserData.value_or("")));
}

Status createUserData(W& w, schema::ResourceData& d, Client const&) {
  if (auto v = d.GetStringIfSet("user_data")) w.GetLaunchSpec().SetUserData(commons::Base64Encode(*v));
  return {};
}

Status updateUserData(W& w, schema::ResourceData& d, Client const& meta) {
  if (d.GetStringIfSet("user_data")) return createUserData(w, d, meta);
  w.GetLaunchSpec().SetUserData(std::nullopt);
  return {};
}

// ---- security_group_ids ----------------------------------------------------------------

std::vector<std::string> strings(schema::List const& list) {
  std::vector<std::string> out;
  out.reserve(list.size());
  for (auto const& item : list) out.push_back(item.StringOr());
  return out;
}

Status readSecurityGroups(W& w, schema::ResourceData& d, Client const&) {
  return commons::SetOrFail(d, "security_group_ids",
                            w.GetLaunchSpec().SecurityGroupIDs.value_or(std::vector<std::string>{}));
}

// An empty list is left out of the request.
Status createSecurityGroups(W& w, schema::ResourceData& d, Client const&) {
  w.GetLaunchSpec().SetSecurityGroupIDs(strings(d.GetList("security_group_ids")));
  return {};
}

Status updateSecurityGroups(W& w, schema::ResourceData& d, Client const& meta) {
  if (d.GetListIfSet("security_group_ids")) return createSecurityGroups(w, d, meta);
  w.GetLaunchSpec().SetSecurityGroupIDs(std::nullopt);
  return {};
}

// ---- attributes, tags: key/value sets ----------------------------------------------------

// A list in the answer, an empty one included, replaces the stored set; an
// answer without one leaves it. An emptied set on update sends null.
template <typename Record>
commons::GenericField<W> kvSetField(std::string_view name, std::string_view what,
                                    std::optional<std::vector<Record>> aws::ECSLaunchSpec::*member,
                                    aws::ECSLaunchSpec& (aws::ECSLaunchSpec::*store)(std::optional<std::vector<Record>>)) {
  std::string key(name);
  std::string noun(what);
  auto create = [key, noun, store](W& w, schema::ResourceData& d, Client const&) -> Status {
    auto set = d.GetSetIfSet(key);
    if (!set) return {};
    auto records = commons::ExpandTags<Record>(schema::Datum(*set), noun);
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
        return commons::SetOrFail(d, key, commons::FlattenTags(*records));
      },
      .onCreate = create,
      .onUpdate = [key, store, create](W& w, schema::ResourceData& d, Client const& meta) -> Status {
        if (d.GetSetIfSet(key)) return create(w, d, meta);
        (w.GetLaunchSpec().*store)(std::nullopt);
        return {};
      },
  });
}

// ---- iam_instance_profile -------------------------------------------------------------

Status readInstanceProfile(W& w, schema::ResourceData& d, Client const&) {
  return commons::SetOrFail(d, "iam_instance_profile",
                            commons::FlattenInstanceProfile(w.GetLaunchSpec().IAMInstanceProfile));
}

Status createInstanceProfile(W& w, schema::ResourceData& d, Client const&) {
  if (auto v = d.GetStringIfSet("iam_instance_profile"))
    w.GetLaunchSpec().SetIAMInstanceProfile(commons::ExpandInstanceProfile<aws::ECSIAMInstanceProfile>(*v));
  return {};
}

Status updateInstanceProfile(W& w, schema::ResourceData& d, Client const& meta) {
  if (d.GetStringIfSet("iam_instance_profile")) return createInstanceProfile(w, d, meta);
  w.GetLaunchSpec().SetIAMInstanceProfile(std::nullopt);
  return {};
}

// ---- autoscale_headrooms ------------------------------------------------------------------

schema::Resource headroomBlock() {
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
    if (!item.IsMap()) continue;
    aws::ECSAutoScaleHeadroom headroom;
    headroom.SetCPUPerUnit(item["cpu_per_unit"].IntOr());
    headroom.SetNumOfUnits(item["num_of_units"].IntOr());
    headroom.SetMemoryPerUnit(item["memory_per_unit"].IntOr());
    out.push_back(std::move(headroom));
  }
  return out;
}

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

aws::ECSAutoScale& autoScale(W& w) {
  auto& spec = w.GetLaunchSpec();
  if (!spec.AutoScale) spec.AutoScale.emplace();
  return *spec.AutoScale;
}

Status readHeadrooms(W& w, schema::ResourceData& d, Client const&) {
  auto const& scale = w.GetLaunchSpec().AutoScale;
  if (!scale || !scale->Headrooms) return {};
  return commons::SetOrFail(d, "autoscale_headrooms", flattenHeadrooms(*scale->Headrooms));
}

Status createHeadrooms(W& w, schema::ResourceData& d, Client const&) {
  if (auto set = d.GetSetIfSet("autoscale_headrooms")) autoScale(w).SetHeadrooms(expandHeadrooms(*set));
  return {};
}

// Removing every headroom sends "headrooms": null inside `autoScale`.
Status updateHeadrooms(W& w, schema::ResourceData& d, Client const& meta) {
  if (d.GetSetIfSet("autoscale_headrooms")) return createHeadrooms(w, d, meta);
  autoScale(w).SetHeadrooms(std::nullopt);
  return {};
}

}  // namespace

void Setup(commons::FieldsMap<W>& fields) {
  fields.Add(requiredTextField(
      "quarn_id", [](aws::ECSLaunchSpec const& s) -> auto const& { return s.QuarnID; },
      [](aws::ECSLaunchSpec& s, std::string v) { s.SetQuarnId(std::move(v)); }));
  fields.Add(requiredTextField(
      "name", [](aws::ECSLaunchSpec const& s) -> auto const& { return s.Name; },
      [](aws::ECSLaunchSpec& s, std::string v) { s.SetName(std::move(v)); }));
  fields.Add(commons::NewGenericField<W>({
      .resourceAffinity = kAffinity,
      .name = "image_id",
      .schema = stringAttr(false),
      .onRead = [](W& w, schema::ResourceData& d, Client const&) -> Status {
        return commons::SetOrFail(d, "image_id", w.GetLaunchSpec().ImageID.value_or(""));
      },
      .onCreate = setImageID,
      .onUpdate = setImageID,
  }));
  fields.Add(commons::NewGenericField<W>({
      .resourceAffinity = kAffinity,
      .name = "user_data",
      .schema = {.type = schema::ValueType::kString,
                 .optional = true,
                 .stateFunc = commons::Base64StateFunc,
                 .diffSuppressFunc = commons::SuppressEmptyDigestDiff},
      .onRead = readUserData,
      .onCreate = createUserData,
      .onUpdate = updateUserData,
  }));
  fields.Add(commons::NewGenericField<W>({
      .resourceAffinity = kAffinity,
      .name = "security_group_ids",
      .schema = {.type = schema::ValueType::kList, .optional = true, .elem = schema::ValueType::kString},
      .onRead = readSecurityGroups,
      .onCreate = createSecurityGroups,
      .onUpdate = updateSecurityGroups,
  }));
  fields.Add(kvSetField<aws::ECSAttribute>("attributes", "attribute", &aws::ECSLaunchSpec::Attributes,
                                           &aws::ECSLaunchSpec::SetAttributes));
  fields.Add(commons::NewGenericField<W>({
      .resourceAffinity = kAffinity,
      .name = "iam_instance_profile",
      .schema = stringAttr(false),
      .onRead = readInstanceProfile,
      .onCreate = createInstanceProfile,
      .onUpdate = updateInstanceProfile,
  }));
  fields.Add(commons::NewGenericField<W>({
      .resourceAffinity = kAffinity,
      .name = "autoscale_headrooms",
      .schema = {.type = schema::ValueType::kSet, .optional = true, .elem = headroomBlock()},
      .onRead = readHeadrooms,
      .onCreate = createHeadrooms,
      .onUpdate = updateHeadrooms,
  }));
  fields.Add(kvSetField<aws::Tag>("tags", "tag attributes", &aws::ECSLaunchSpec::Tags, &aws::ECSLaunchSpec::SetTags));
  fields.Add(blockDeviceMappingsField());
}

}  // namespace tarvenix::plugin::quarn_ecs_launch_spec
