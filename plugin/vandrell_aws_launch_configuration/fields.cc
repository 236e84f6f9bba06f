/*
 * Copies launch settings between the resource data and the launch spec inside the group record,
 * one registered field per attribute. Create and update callbacks write into the spec through
 * LaunchSpecOf, while reads look it up with FindLaunchSpec and cope with a null result. Plain
 * texts, Base64 scripts and flags come from three factories that take pointers to the spec's
 * members and setters; the other attributes have callbacks of their own. The callbacks keep no
 * state between them, so the main thing to choose for an attribute is what an update sends once it
 * is cleared: nothing, null or an empty value.
 */
#include "plugin/vandrell_aws_launch_configuration/fields.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "plugin/commons/field_rules.h"
#include "plugin/commons/vandrell_aws_parts.h"

namespace tarvenix::plugin::vandrell_aws_launch_configuration {
namespace {

namespace aws = apiclient::vandrell::aws;
using commons::Client;
using W = commons::VandrellWrapper;
using Spec = aws::LaunchSpecification;

// The same affinity is given to every field registered here.
constexpr std::string_view kAffinity = "Vandrell_AWS_Launch_Configuration";

// Each name serves both as the registered field name and as the key the callbacks use on the
// resource data, so the two can't drift apart. The last two, http_tokens and
// http_put_response_hop_limit, are keys inside the metadata_options block and not fields.
constexpr char kImageID[] = "image_id";
constexpr char kIAMInstanceProfile[] = "iam_instance_profile";
constexpr char kKeyName[] = "key_name";
constexpr char kSecurityGroups[] = "security_groups";
constexpr char kUserData[] = "user_data";
constexpr char kShutdownScript[] = "shutdown_script";
constexpr char kEnableMonitoring[] = "enable_monitoring";
constexpr char kEBSOptimized[] = "ebs_optimized";
constexpr char kPlacementTenancy[] = "placement_tenancy";
constexpr char kCPUCredits[] = "cpu_credits";
constexpr char kMetadataOptions[] = "metadata_options";
constexpr char kHTTPTokens[] = "http_tokens";
constexpr char kHopLimit[] = "http_put_response_hop_limit";

using SpecText = std::optional<std::string> Spec::*;
using SetSpecText = Spec& (Spec::*)(std::optional<std::string>);
using SpecFlag = std::optional<bool> Spec::*;
using SetSpecFlag = Spec& (Spec::*)(std::optional<bool>);

// What an update sends for a text attribute that no longer holds text.
enum class WhenCleared {
  kNothing,  // the service keeps its value
  kNull,     // the service drops its value
};

// Carries no default and is not computed. The script fields start from it and add their own
// functions.
schema::Schema optionalText() { return {.type = schema::ValueType::kString, .optional = true}; }

// The read of a text member of the launch spec: "" when the record
// has no launch spec or no such member.
std::string specText(W const& w, SpecText member) {
  // The spec can be null on a read, so it is tested before the member pointer is applied. A
  // missing spec and a missing member give the same "".
  auto const* spec = commons::FindLaunchSpec(w.GetVandrell());
  return spec ? (spec->*member).value_or("") : "";
}

// An attribute sent as it stands when it holds text.
commons::GenericField<W> textField(std::string_view name, SpecText member, SetSpecText store, WhenCleared cleared) {
  // Removed, a text the service keeps stays in the state as the service holds it.
  schema::Schema attr = cleared == WhenCleared::kNothing ? commons::ServiceKeptText() : optionalText();
  // The callbacks outlive this call, so they capture their own copy of the name and not the
  // string_view.
  std::string key(name);
  auto create = [key, store](W& w, schema::ResourceData& d, Client const&) -> Status {
    // At create an unset text is skipped whatever the clearing rule says, since there is no
    // earlier value to drop.
    if (auto v = d.GetStringIfSet(key)) (commons::LaunchSpecOf(w.GetVandrell()).*store)(std::move(*v));
    return {};
  };
  return commons::NewGenericField<W>({
      .resourceAffinity = kAffinity,
      .name = name,
      .schema = std::move(attr),
      .onRead = [key, member](W& w, schema::ResourceData& d, Client const&) -> Status {
        return commons::SetOrFail(d, key, specText(w, member));
      },
      .onCreate = create,
      .onUpdate = [key, store, cleared, create](W& w, schema::ResourceData& d, Client const& meta) -> Status {
        // A text that is set goes the same way as at create. Otherwise the clearing rule decides:
        // with key_name removed, the setter gets nullopt and null is sent; with image_id removed,
        // the spec is not touched at all.
        if (d.GetStringIfSet(key)) return create(w, d, meta);
        if (cleared == WhenCleared::kNull) (commons::LaunchSpecOf(w.GetVandrell()).*store)(std::nullopt);
        return {};
      },
  });
}

// User data and scripts: kept in the state and sent as Base64; clearing one
// drops it at the service.
commons::GenericField<W> scriptField(std::string_view name, SpecText member, SetSpecText store) {
  std::string key(name);
  auto create = [key, store](W& w, schema::ResourceData& d, Client const&) -> Status {
    // The encoding happens here on the way out, through a shared helper, so the resource data may
    // hold the text as given.
    if (auto v = d.GetStringIfSet(key)) (commons::LaunchSpecOf(w.GetVandrell()).*store)(commons::Base64Encode(*v));
    return {};
  };
  schema::Schema attr = optionalText();
  // Both functions must be set before the schema is moved into the field below.
  attr.stateFunc = commons::Base64StateFunc;
  attr.diffSuppressFunc = commons::SuppressEmptyDigestDiff;
  return commons::NewGenericField<W>({
      .resourceAffinity = kAffinity,
      .name = name,
      .schema = std::move(attr),
      .onRead = [key, member](W& w, schema::ResourceData& d, Client const&) -> Status {
        // Unlike a plain text, the service's value is not stored directly: the shared helper gets
        // the resource data and the key along with it and decides what is written.
        return commons::SetOrFail(d, key, commons::ReadBackUserData(d, key, specText(w, member)));
      },
      .onCreate = create,
      .onUpdate = [key, store, create](W& w, schema::ResourceData& d, Client const& meta) -> Status {
        // There is no clearing rule to choose as in textField: a script that is no longer set is
        // always sent as null.
        if (d.GetStringIfSet(key)) return create(w, d, meta);
        (commons::LaunchSpecOf(w.GetVandrell()).*store)(std::nullopt);
        return {};
      },
  });
}

// A flag sent whatever it holds, false included.
commons::GenericField<W> flagField(std::string_view name, schema::Schema attr, SpecFlag member, SetSpecFlag store) {
  std::string key(name);
  // One callback serves create and update, because a flag has no cleared case: turning it off is
  // sent as false, not as null.
  auto write = [key, store](W& w, schema::ResourceData& d, Client const&) -> Status {
    (commons::LaunchSpecOf(w.GetVandrell()).*store)(d.GetBool(key));
    return {};
  };
  return commons::NewGenericField<W>({
      .resourceAffinity = kAffinity,
      .name = name,
      .schema = std::move(attr),
      .onRead = [key, member](W& w, schema::ResourceData& d, Client const&) -> Status {
        // A missing spec and an unreported flag both read as false.
        auto const* spec = commons::FindLaunchSpec(w.GetVandrell());
        return commons::SetOrFail(d, key, spec ? (spec->*member).value_or(false) : false);
      },
      .onCreate = write,
      .onUpdate = write,
  });
}

Status createInstanceProfile(W& w, schema::ResourceData& d, Client const&) {
  // An unset profile leaves the spec alone here; sending null for a cleared one is left to the
  // update.
  if (auto v = d.GetStringIfSet(kIAMInstanceProfile)) {
    commons::LaunchSpecOf(w.GetVandrell())
        .SetIAMInstanceProfile(commons::ExpandInstanceProfile<aws::IAMInstanceProfile>(*v));
  }
  return {};
}

Status updateInstanceProfile(W& w, schema::ResourceData& d, Client const& meta) {
  // Only a profile that is set may go to the create callback, which would do nothing for a cleared
  // one and so leave the removal unsent.
  if (d.GetStringIfSet(kIAMInstanceProfile)) return createInstanceProfile(w, d, meta);
  commons::LaunchSpecOf(w.GetVandrell()).SetIAMInstanceProfile(std::nullopt);
  return {};
}

Status readInstanceProfile(W& w, schema::ResourceData& d, Client const&) {
  // With no spec, the flattening gets the same nullopt as for a spec without a profile, so both
  // cases read alike.
  auto const* spec = commons::FindLaunchSpec(w.GetVandrell());
  return commons::SetOrFail(d, kIAMInstanceProfile,
                            commons::FlattenInstanceProfile(spec ? spec->IAMInstanceProfile : std::nullopt));
}

// The list is sent whenever it is one, an empty one included.
Status writeSecurityGroups(W& w, schema::ResourceData& d, Client const&) {
  // The value is fetched with Get and tested for its type, not for content, so that [] still
  // reaches the setter as an empty list. Null is never sent for this attribute, and one callback
  // can serve both create and update.
  if (auto v = d.Get(kSecurityGroups); v.IsList()) {
    commons::LaunchSpecOf(w.GetVandrell()).SetSecurityGroupIDs(schema::ToStrings(v));
  }
  return {};
}

Status readSecurityGroups(W& w, schema::ResourceData& d, Client const&) {
  // A missing spec and a missing list both read as an empty list, so the attribute is written in
  // each case.
  auto const* spec = commons::FindLaunchSpec(w.GetVandrell());
  return commons::SetOrFail(
      d, kSecurityGroups,
      spec ? spec->SecurityGroupIDs.value_or(std::vector<std::string>{}) : std::vector<std::string>{});
}

// At create the credits go into the credit specification, made when there is
// none; an update sends a new specification, or null once the credits are
// cleared.
Status createCPUCredits(W& w, schema::ResourceData& d, Client const&) {
  auto v = d.GetStringIfSet(kCPUCredits);
  if (!v) return {};
  auto& spec = commons::LaunchSpecOf(w.GetVandrell());
  // An existing specification is kept and only its credits change. The check must come before the
  // next line, which reaches into the optional and needs it to hold a record.
  if (!spec.CreditSpecification) spec.SetCreditSpecification(aws::CreditSpecification());
  spec.CreditSpecification->SetCPUCredits(std::move(*v));
  return {};
}

Status updateCPUCredits(W& w, schema::ResourceData& d, Client const&) {
  // Fetched before the branch because both outcomes write to the spec.
  auto& spec = commons::LaunchSpecOf(w.GetVandrell());
  if (auto v = d.GetStringIfSet(kCPUCredits)) {
    // A fresh record replaces the whole specification, so nothing set earlier on the old one is
    // carried over.
    aws::CreditSpecification credits;
    credits.SetCPUCredits(std::move(*v));
    spec.SetCreditSpecification(std::move(credits));
  } else {
    spec.SetCreditSpecification(std::nullopt);
  }
  return {};
}

Status readCPUCredits(W& w, schema::ResourceData& d, Client const&) {
  auto const* spec = commons::FindLaunchSpec(w.GetVandrell());
  std::string credits;
  // Two levels may be missing, the spec and the credit specification in it, and each is tested
  // before the next is reached. Either one missing reads as "".
  if (spec && spec->CreditSpecification) credits = spec->CreditSpecification->CPUCredits.value_or("");
  return commons::SetOrFail(d, kCPUCredits, credits);
}

Status createMetadataOptions(W& w, schema::ResourceData& d, Client const&) {
  // When the attribute is not set, the spec is left without a change; the update below is the one
  // that sends null for removed options.
  if (auto v = d.GetListIfSet(kMetadataOptions)) {
    commons::LaunchSpecOf(w.GetVandrell()).SetMetadataOptions(expandMetadataOptions(*v));
  }
  return {};
}

Status updateMetadataOptions(W& w, schema::ResourceData& d, Client const& meta) {
  // Set options are expanded again in full by the create callback, so a change to one of them
  // resends the block as a whole.
  if (d.GetListIfSet(kMetadataOptions)) return createMetadataOptions(w, d, meta);
  commons::LaunchSpecOf(w.GetVandrell()).SetMetadataOptions(std::nullopt);
  return {};
}

// Options the service does not report leave the attribute as it is.
Status readMetadataOptions(W& w, schema::ResourceData& d, Client const&) {
  auto const* spec = commons::FindLaunchSpec(w.GetVandrell());
  if (!spec || !spec->MetadataOptions) return {};
  return commons::SetOrFail(d, kMetadataOptions, flattenMetadataOptions(*spec->MetadataOptions));
}

// The keys are the constants that the expander and the flattener below also use, so the three stay
// in step. The hop limit is a real integer here, not text.
schema::Resource metadataOptionsBlock() {
  return schema::Resource{.schema = {
                              {kHTTPTokens, {.type = schema::ValueType::kString, .required = true}},
                              {kHopLimit, {.type = schema::ValueType::kInt, .optional = true}},
                          }};
}

}  // namespace

aws::MetadataOptions expandMetadataOptions(schema::List const& options) {
  aws::MetadataOptions out;
  // The order of the tests matters: front() needs a list that is not empty, and AsMap() is reached
  // only once the element is known to be a map.
  if (options.empty() || !options.front().IsMap() || options.front().AsMap().empty()) return out;
  auto const& block = options.front();
  // Empty tokens leave the member unset, whereas an unusable hop limit below is set to null on
  // purpose.
  if (auto const& tokens = block[kHTTPTokens]; tokens.IsString() && !tokens.AsString().empty()) {
    out.SetHTTPTokens(tokens.AsString());
  }
  // Zero passes the bound and is sent. A limit of 2 goes out as 2 and 0 as 0, while -1 or a
  // missing limit takes the else branch and goes out as null.
  if (auto const& limit = block[kHopLimit]; limit.IsInt() && limit.AsInt() >= 0) {
    out.SetHTTPPutResponseHopLimit(limit.AsInt());
  } else {
    out.SetHTTPPutResponseHopLimit(std::nullopt);
  }
  return out;
}

// Always gives exactly one block, which fits the limit of one that the schema sets for the
// attribute.
schema::List flattenMetadataOptions(aws::MetadataOptions const& options) {
  return {schema::Map{
      {kHTTPTokens, options.HTTPTokens.value_or("")},
      {kHopLimit, options.HTTPPutResponseHopLimit.value_or(0)},
  }};
}

void Setup(commons::FieldsMap<W>& fields) {
  // The only text here whose removal sends nothing, which also gives it the schema for a text the
  // service keeps.
  fields.Add(textField(kImageID, &Spec::ImageID, &Spec::SetImageId, WhenCleared::kNothing));
  fields.Add(commons::NewGenericField<W>({
      .resourceAffinity = kAffinity,
      .name = kIAMInstanceProfile,
      .schema = optionalText(),
      .onRead = readInstanceProfile,
      .onCreate = createInstanceProfile,
      .onUpdate = updateInstanceProfile,
  }));
  // A cleared key pair is sent as null: left out, the service would keep the
  // old one and every later plan would show it again.
  fields.Add(textField(kKeyName, &Spec::KeyPair, &Spec::SetKeyPair, WhenCleared::kNull));
  // Required, so there is no removal to handle, and the same write callback is passed twice.
  fields.Add(commons::NewGenericField<W>({
      .resourceAffinity = kAffinity,
      .name = kSecurityGroups,
      .schema = {.type = schema::ValueType::kList,
                 .required = true,
                 .elem = schema::Schema{.type = schema::ValueType::kString}},
      .onRead = readSecurityGroups,
      .onCreate = writeSecurityGroups,
      .onUpdate = writeSecurityGroups,
  }));
  fields.Add(scriptField(kUserData, &Spec::UserData, &Spec::SetUserData));
  fields.Add(scriptField(kShutdownScript, &Spec::ShutdownScript, &Spec::SetShutdownScript));
  // Monitoring has a fixed default of false, while EBS optimisation below is computed, so that a
  // value from the service can stand in the state when none is configured.
  fields.Add(flagField(kEnableMonitoring, {.type = schema::ValueType::kBool, .optional = true, .defaultValue = false},
                       &Spec::Monitoring, &Spec::SetMonitoring));
  fields.Add(flagField(kEBSOptimized, {.type = schema::ValueType::kBool, .optional = true, .computed = true},
                       &Spec::EBSOptimized, &Spec::SetEBSOptimized));
  // A cleared tenancy follows the key pair's rule and is sent as null.
  fields.Add(textField(kPlacementTenancy, &Spec::Tenancy, &Spec::SetTenancy, WhenCleared::kNull));
  fields.Add(commons::NewGenericField<W>({
      .resourceAffinity = kAffinity,
      .name = kCPUCredits,
      .schema = optionalText(),
      .onRead = readCPUCredits,
      .onCreate = createCPUCredits,
      .onUpdate = updateCPUCredits,
  }));
  // maxItems matches the expander, which looks at the first block only.
  fields.Add(commons::NewGenericField<W>({
      .resourceAffinity = kAffinity,
      .name = kMetadataOptions,
      .schema = {.type = schema::ValueType::kList, .optional = true, .elem = metadataOptionsBlock(), .maxItems = 1},
      .onRead = readMetadataOptions,
      .onCreate = createMetadataOptions,
      .onUpdate = updateMetadataOptions,
  }));
}

}  // namespace tarvenix::plugin::vandrell_aws_launch_configuration
