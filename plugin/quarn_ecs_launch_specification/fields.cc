/*
 * Builds the cluster fields whose values live in the launch specification nested in the ECS
 * cluster. Writes reach that record through `spec`, reads through `readSpec`, which may find none.
 * The two local makers differ in what an update does with an unset value: a text sends null, a
 * boolean sends nothing. The cluster's `tags` field writes to the same record, so a callback must
 * set its own member and not replace the record.
 */
#include "plugin/quarn_ecs_launch_specification/fields.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "plugin/commons/field_makers.h"

namespace tarvenix::plugin::quarn_ecs_launch_specification {
namespace {

namespace aws = apiclient::quarn::aws;
using commons::Client;
using W = commons::ECSClusterWrapper;

constexpr std::string_view kAffinity = "Quarn_ECS_Launch_Specification";

using Spec = aws::ECSLaunchSpecification;

Spec& spec(W& w) { return commons::LaunchSpecificationOf(w.GetECSCluster()); }
// Null means the cluster has no launch specification; the read callbacks test for it before they
// use a member pointer. Taking a const wrapper keeps this apart from `spec`, which hands out a
// reference for writing.
Spec const* readSpec(W const& w) { return commons::ReadLaunchSpecification(w.GetECSCluster()); }
commons::RecordPart<W, Spec> const kSpec{.fill = spec, .read = readSpec};

// ---- image_id, key_pair: texts that an emptied value clears ----------------------

commons::GenericField<W> textField(std::string_view name, std::optional<std::string> Spec::*member,
                                   commons::Setter<Spec, std::string> store) {
  std::string key(name);
  return commons::NewGenericField<W>({
      .resourceAffinity = kAffinity,
      .name = name,
      .schema = {.type = schema::ValueType::kString, .optional = true},
      .onRead = [key, member](W& w, schema::ResourceData& d, Client const&) -> Status {
        auto const* s = readSpec(w);
        // A missing record and a missing member both store an empty text, so a value the service
        // no longer reports disappears from the resource data.
        return commons::SetOrFail(d, key, s ? (s->*member).value_or("") : std::string());
      },
      .onCreate = [key, store](W& w, schema::ResourceData& d, Client const&) -> Status {
        // On create an unset text skips the setter, so nothing is sent. The update below calls the
        // setter in both cases: changing `key_pair` from a name to an empty text passes nullopt
        // on.
        if (auto v = d.GetStringIfSet(key)) (spec(w).*store)(std::move(*v));
        return {};
      },
      // An emptied value sends null, so that the service drops its own.
      .onUpdate = [key, store](W& w, schema::ResourceData& d, Client const&) -> Status {
        (spec(w).*store)(d.GetStringIfSet(key));
        return {};
      },
  });
}

// ---- associate_public_ip_address, monitoring, ebs_optimized ------------------------------

// A configured value is sent, false included (the host reports a removed one
// as false too); an unset one sends nothing, never null. A read of a record
// without the member clears it.
commons::GenericField<W> boolField(std::string_view name, std::optional<bool> Spec::*member,
                                   commons::Setter<Spec, bool> store) {
  std::string key(name);
  auto write = [key, store](W& w, schema::ResourceData& d, Client const&) -> Status {
    // The condition asks whether a value is present, not whether it is true. With `monitoring =
    // false` the optional holds false, the branch is taken and false is sent.
    if (auto v = d.GetBoolIfPresent(key)) (spec(w).*store)(*v);
    return {};
  };
  return commons::NewGenericField<W>({
      .resourceAffinity = kAffinity,
      .name = name,
      .schema = {.type = schema::ValueType::kBool, .optional = true},
      .onRead = [key, member](W& w, schema::ResourceData& d, Client const&) -> Status {
        auto const* s = readSpec(w);
        // A missing record stores nil, just as a missing member does, so a switch the service does
        // not report is not mistaken for one that is off.
        return commons::SetOrFail(d, key, s ? schema::Datum(s->*member) : schema::Datum());
      },
      .onCreate = write,
      .onUpdate = write,
  });
}

}  // namespace

void Setup(commons::FieldsMap<W>& fields) {
  fields.Add(textField("image_id", &Spec::ImageID, &Spec::SetImageId));
  fields.Add(commons::InstanceProfileField<W>(kAffinity, kSpec, &Spec::IAMInstanceProfile, &Spec::SetIAMInstanceProfile));
  // The list is required here, while the separate launch-spec resource declares its own
  // `security_group_ids` as optional.
  fields.Add(commons::StringListField<W>(
      kAffinity, "security_group_ids",
      {.type = schema::ValueType::kList, .required = true, .elem = schema::ValueType::kString}, kSpec,
      &Spec::SecurityGroupIDs, &Spec::SetSecurityGroupIDs));
  fields.Add(commons::UserDataField<W>(kAffinity, kSpec, &Spec::UserData, &Spec::SetUserData));
  fields.Add(textField("key_pair", &Spec::KeyPair, &Spec::SetKeyPair));
  // The three switches have the same member and setter types, so the compiler would not notice a
  // setter paired with the wrong member.
  fields.Add(boolField("associate_public_ip_address", &Spec::AssociatePublicIPAddress,
                       &Spec::SetAssociatePublicIPAddress));
  fields.Add(boolField("monitoring", &Spec::Monitoring, &Spec::SetMonitoring));
  fields.Add(boolField("ebs_optimized", &Spec::EBSOptimized, &Spec::SetEBSOptimized));
}

}  // namespace tarvenix::plugin::quarn_ecs_launch_specification
