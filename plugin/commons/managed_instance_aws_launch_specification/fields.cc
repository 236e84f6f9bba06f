/*
 * Registers the launch settings of a managed instance, all of them living in its launch
 * specification. Plain attributes go through shared helpers that take the part, a member and a
 * setter; CPU credits, security groups and tags have their own callbacks here. Those write through
 * MILaunchSpecOf and read through MIFindLaunchSpec, which may give null, so each read checks it
 * first. The attributes differ mainly in what a removal does: some send null, while others leave
 * the service's value in place. That choice has to agree with the schema, since a computed
 * attribute plans nothing when it is removed.
 */
#include "plugin/commons/managed_instance_aws_launch_specification/fields.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "plugin/commons/field_rules.h"
#include "plugin/commons/managed_instance_aws_parts.h"

namespace tarvenix::plugin::managed_instance_aws_launch_specification {
namespace {

namespace aws = apiclient::managedinstance::aws;
using aws::LaunchSpecification;
using commons::Client;
using W = commons::MangedInstanceAWSWrapper;

constexpr std::string_view kAffinity = "Managed_Instance_AWS_Launch_Specification";

schema::Schema optional(schema::ValueType type) { return {.type = type, .optional = true}; }

// ---- cpu_credits: sent when not empty; removed, the service keeps them ----------

Status writeCPUCredits(W& w, schema::ResourceData& d, Client const&) {
  // One function serves create and update. Returning early on an unset value leaves
  // CreditSpecification untouched, so no empty object is added to the request.
  auto credits = d.GetStringIfSet("cpu_credits");
  if (!credits) return {};
  commons::PartOf(commons::MILaunchSpecOf(w).CreditSpecification).SetCPUCredits(std::move(*credits));
  return {};
}

Status readCPUCredits(W& w, schema::ResourceData& d, Client const&) {
  auto const* spec = commons::MIFindLaunchSpec(w);
  std::string credits;
  // The credits sit two levels down, and either level may be missing, as may the value itself. In
  // all three cases "" is stored.
  if (spec && spec->CreditSpecification) credits = spec->CreditSpecification->CPUCredits.value_or("");
  return commons::SetOrFail(d, "cpu_credits", credits);
}

// ---- security_group_ids: the list as configured; an empty one is not sent --------
// (removed, the service keeps its groups)

Status writeSecurityGroups(W& w, schema::ResourceData& d, Client const&) {
  std::vector<std::string> groups;
  for (auto const& item : d.GetList("security_group_ids")) groups.push_back(item.StringOr());
  commons::MILaunchSpecOf(w).SetSecurityGroupIDs(std::move(groups));
  return {};
}

Status readSecurityGroups(W& w, schema::ResourceData& d, Client const&) {
  auto const* spec = commons::MIFindLaunchSpec(w);
  // An answer without a specification or without groups stores an empty list, unlike readTags,
  // which then leaves the state alone.
  return commons::SetOrFail(d, "security_group_ids",
                            spec ? spec->SecurityGroupIDs.value_or(std::vector<std::string>{})
                                 : std::vector<std::string>{});
}

// ---- tags: removing every tag sends null; an answer without tags keeps them -------

Status createTags(W& w, schema::ResourceData& d, Client const&) {
  auto set = d.GetListIfSet("tags");
  if (!set) return {};
  auto tags = commons::ExpandTags<aws::Tag>(schema::Datum(*set));
  // A failed expansion returns its error before SetTags runs, so the specification never receives
  // part of the tags.
  if (!tags) return std::move(tags).error();
  commons::MILaunchSpecOf(w).SetTags(std::move(*tags));
  return {};
}

// Only an update passes null, because on create there are no earlier tags to remove.
Status updateTags(W& w, schema::ResourceData& d, Client const& meta) {
  if (d.GetListIfSet("tags")) return createTags(w, d, meta);
  commons::MILaunchSpecOf(w).SetTags(std::nullopt);
  return {};
}

Status readTags(W& w, schema::ResourceData& d, Client const&) {
  auto const* spec = commons::MIFindLaunchSpec(w);
  // Missing and empty are different here: without Tags the state is left as it is, while an empty
  // Tags list is stored and clears the attribute.
  if (!spec || !spec->Tags) return {};
  return commons::SetOrFail(d, "tags", commons::FlattenTags(*spec->Tags));
}

}  // namespace

void Setup(commons::FieldsMap<W>& fields) {
  auto part = commons::MILaunchSpecPart();
  // Computed, so with the attribute left out of the configuration the state holds the service's
  // value and no change is planned. The next flag has a default instead: leaving it out means
  // false, and a service value of true shows up as a difference.
  fields.Add(commons::MIFlag(kAffinity, "ebs_optimized",
                             {.type = schema::ValueType::kBool, .optional = true, .computed = true}, part,
                             &LaunchSpecification::EBSOptimized, &LaunchSpecification::SetEBSOptimized));
  fields.Add(commons::MIFlag(kAffinity, "enable_monitoring",
                             {.type = schema::ValueType::kBool, .optional = true, .defaultValue = false}, part,
                             &LaunchSpecification::Monitoring, &LaunchSpecification::SetMonitoring));
  fields.Add(commons::MIText(kAffinity, "placement_tenancy", optional(schema::ValueType::kString), part,
                             &LaunchSpecification::Tenancy, &LaunchSpecification::SetTenancy,
                             commons::OnRemoval::kSendNull));
  // The same function is passed for create and update, so both send the list in the same way.
  // Computed lets the state take the service's groups when none are configured.
  fields.Add(commons::NewGenericField<W>(
      kAffinity, "security_group_ids",
      {.type = schema::ValueType::kList, .optional = true, .computed = true, .elem = schema::ValueType::kString},
      readSecurityGroups, writeSecurityGroups, writeSecurityGroups));
  // Being required, the image cannot be left out of a valid configuration, so no null is ever
  // needed for it.
  fields.Add(commons::MIText(kAffinity, "image_id", {.type = schema::ValueType::kString, .required = true}, part,
                             &LaunchSpecification::ImageID, &LaunchSpecification::SetImageId,
                             commons::OnRemoval::kSendNothing));
  // A removed key pair is dropped at the service too, so the next plan is empty.
  fields.Add(commons::MIText(kAffinity, "key_pair", optional(schema::ValueType::kString), part,
                             &LaunchSpecification::KeyPair, &LaunchSpecification::SetKeyPair,
                             commons::OnRemoval::kSendNull));
  fields.Add(commons::ScriptField(kAffinity, "user_data", part, &LaunchSpecification::UserData,
                                  &LaunchSpecification::SetUserData));
  fields.Add(commons::ScriptField(kAffinity, "shutdown_script", part, &LaunchSpecification::ShutdownScript,
                                  &LaunchSpecification::SetShutdownScript));
  // Takes no attribute name or schema here, unlike its neighbours; the helper supplies both.
  fields.Add(commons::InstanceProfileField(kAffinity, part, &LaunchSpecification::IAMInstanceProfile,
                                           &LaunchSpecification::SetIAMInstanceProfile));
  // The service-kept schema belongs with writeCPUCredits, which skips an unset value: a removal
  // neither plans a change nor sends one.
  fields.Add(commons::NewGenericField<W>(kAffinity, "cpu_credits", commons::ServiceKeptText(), readCPUCredits,
                                         writeCPUCredits, writeCPUCredits));
  schema::Resource tag{.schema = {{"key", optional(schema::ValueType::kString)},
                                  {"value", optional(schema::ValueType::kString)}}};
  // HashKV decides which blocks count as the same element, so the order of the tags in the
  // configuration does not matter. Create and update need separate callbacks here because only the
  // update may send null.
  fields.Add(commons::NewGenericField<W>(
      kAffinity, "tags",
      {.type = schema::ValueType::kSet, .optional = true, .elem = std::move(tag), .set = commons::HashKV}, readTags,
      createTags, updateTags));
}

}  // namespace tarvenix::plugin::managed_instance_aws_launch_specification
