#include "plugin/quarn_ecs_launch_specification/fields.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "plugin/commons/field_rules.h"

namespace tarvenix::plugin::quarn_ecs_launch_specification {
namespace {

namespace aws = apiclient::quarn::aws;
using commons::Client;
using W = commons::ECSClusterWrapper;

constexpr std::string_view kAffinity = "Quarn_ECS_Launch_Specification";

aws::ECSLaunchSpecification& spec(W& w) { return commons::LaunchSpecificationOf(w.GetECSCluster()); }
aws::ECSLaunchSpecification const* readSpec(W const& w) { return commons::ReadLaunchSpecification(w.GetECSCluster()); }

// ---- image_id, key_pair: texts that an emptied value clears ----------------------

using TextMember = std::optional<std::string> aws::ECSLaunchSpecification::*;
using StoreText = void (*)(aws::ECSLaunchSpecification&, std::optional<std::string>);

commons::GenericField<W> textField(std::string_view name, TextMember member, StoreText store) {
  std::string key(name);
  return commons::NewGenericField<W>({
      .resourceAffinity = kAffinity,
      .name = name,
      .schema = {.type = schema::ValueType::kString, .optional = true},
      .onRead = [key, member](W& w, schema::ResourceData& d, Client const&) -> Status {
        auto const* s = readSpec(w);
        return commons::SetOrFail(d, key, s ? (s->*member).value_or("") : std::string());
      },
      .onCreate = [key, store](W& w, schema::ResourceData& d, Client const&) -> Status {
        if (auto v = d.GetStringIfSet(key)) store(spec(w), std::move(*v));
        return {};
      },
      // An emptied value sends null, so that the service drops its own.
      .onUpdate = [key, store](W& w, schema::ResourceData& d, Client const&) -> Status {
        store(spec(w), d.GetStringIfSet(key));
        return {};
      },
  });
}

// ---- iam_instance_profile ------------------------------------------------------------

Status readInstanceProfile(W& w, schema::ResourceData& d, Client const&) {
  auto const* s = readSpec(w);
  return commons::SetOrFail(d, "iam_instance_profile",
                            s ? commons::FlattenInstanceProfile(s->IAMInstanceProfile) : std::string());
}

Status createInstanceProfile(W& w, schema::ResourceData& d, Client const&) {
  if (auto v = d.GetStringIfSet("iam_instance_profile"))
    spec(w).SetIAMInstanceProfile(commons::ExpandInstanceProfile<aws::ECSIAMInstanceProfile>(*v));
  return {};
}

Status updateInstanceProfile(W& w, schema::ResourceData& d, Client const& meta) {
  if (d.GetStringIfSet("iam_instance_profile")) return createInstanceProfile(w, d, meta);
  spec(w).SetIAMInstanceProfile(std::nullopt);
  return {};
}

// ---- security_group_ids ----------------------------------------------------------------

Status readSecurityGroups(W& w, schema::ResourceData& d, Client const&) {
  auto const* s = readSpec(w);
  std::vector<std::string> groups;
  if (s != nullptr && s->SecurityGroupIDs) groups = *s->SecurityGroupIDs;
  return commons::SetOrFail(d, "security_group_ids", groups);
}

std::vector<std::string> strings(schema::List const& list) {
  std::vector<std::string> out;
  out.reserve(list.size());
  for (auto const& item : list) out.push_back(item.StringOr());
  return out;
}

Status createSecurityGroups(W& w, schema::ResourceData& d, Client const&) {
  spec(w).SetSecurityGroupIDs(strings(d.GetList("security_group_ids")));
  return {};
}

Status updateSecurityGroups(W& w, schema::ResourceData& d, Client const&) {
  if (auto groups = d.GetListIfSet("security_group_ids")) {
    spec(w).SetSecurityGroupIDs(strings(*groups));
  } else {
    spec(w).SetSecurityGroupIDs(std::nullopt);
  }
  return {};
}

// ---- user_data -------------------------------------------------------------------------

Status readUserData(W& w, schema::ResourceData& d, Client const&) {
  auto const* s = readSpec(w);
  std::string const service = s != nullptr ? s->UserData.value_or("") : std::string();
  return commons::SetOrFail(d, "user_data", commons::ReadBackUserData(d, "user_data", service));
}

Status createUserData(W& w, schema::ResourceData& d, Client const&) {
  if (auto v = d.GetStringIfSet("user_data")) spec(w).SetUserData(commons::Base64Encode(*v));
  return {};
}

Status updateUserData(W& w, schema::ResourceData& d, Client const& meta) {
  if (d.GetStringIfSet("user_data")) return createUserData(w, d, meta);
  spec(w).SetUserData(std::nullopt);
  return {};
}

// ---- associate_public_ip_address, monitoring, ebs_optimized ------------------------------

// A configured value is sent, false included; an unset or removed one sends
// nothing, never null. A read of a record without the member clears it.
using BoolMember = std::optional<bool> aws::ECSLaunchSpecification::*;
using StoreBool = void (*)(aws::ECSLaunchSpecification&, bool);

commons::GenericField<W> boolField(std::string_view name, BoolMember member, StoreBool store) {
  std::string key(name);
  auto write = [key, store](W& w, schema::ResourceData& d, Client const&) -> Status {
    if (auto v = d.GetBoolIfPresent(key)) store(spec(w), *v);
    return {};
  };
  return commons::NewGenericField<W>({
      .resourceAffinity = kAffinity,
      .name = name,
      .schema = {.type = schema::ValueType::kBool, .optional = true},
      .onRead = [key, member](W& w, schema::ResourceData& d, Client const&) -> Status {
        auto const* s = readSpec(w);
        return commons::SetOrFail(d, key, s ? schema::Datum(s->*member) : schema::Datum());
      },
      .onCreate = write,
      .onUpdate = write,
  });
}

}  // namespace

void Setup(commons::FieldsMap<W>& fields) {
  fields.Add(textField("image_id", &aws::ECSLaunchSpecification::ImageID,
                       [](aws::ECSLaunchSpecification& s, std::optional<std::string> v) { s.SetImageId(std::move(v)); }));
  fields.Add(commons::NewGenericField<W>({
      .resourceAffinity = kAffinity,
      .name = "iam_instance_profile",
      .schema = {.type = schema::ValueType::kString, .optional = true},
      .onRead = readInstanceProfile,
      .onCreate = createInstanceProfile,
      .onUpdate = updateInstanceProfile,
  }));
  fields.Add(commons::NewGenericField<W>({
      .resourceAffinity = kAffinity,
      .name = "security_group_ids",
      .schema = {.type = schema::ValueType::kList, .required = true, .elem = schema::ValueType::kString},
      .onRead = readSecurityGroups,
      .onCreate = createSecurityGroups,
      .onUpdate = updateSecurityGroups,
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
  fields.Add(textField("key_pair", &aws::ECSLaunchSpecification::KeyPair,
                       [](aws::ECSLaunchSpecification& s, std::optional<std::string> v) { s.SetKeyPair(std::move(v)); }));
  fields.Add(boolField("associate_public_ip_address", &aws::ECSLaunchSpecification::AssociatePublicIPAddress,
                       [](aws::ECSLaunchSpecification& s, bool v) { s.SetAssociatePublicIPAddress(v); }));
  fields.Add(boolField("monitoring", &aws::ECSLaunchSpecification::Monitoring,
                       [](aws::ECSLaunchSpecification& s, bool v) { s.SetMonitoring(v); }));
  fields.Add(boolField("ebs_optimized", &aws::ECSLaunchSpecification::EBSOptimized,
                       [](aws::ECSLaunchSpecification& s, bool v) { s.SetEBSOptimized(v); }));
}

}  // namespace tarvenix::plugin::quarn_ecs_launch_specification
