/*
 * Moves the group's scripts and managed identities between the resource data and the launch
 * specification. Setup registers four fields: the scripts share createScript for sending and
 * serviceScript for reading, while the identities have their own expander and no read callback.
 * The fields differ mostly in what an update may do: `user_data` and `custom_data` refuse it, and
 * `shutdown_script` and the identities accept it and send null on removal. Each script also has
 * its own read rule, so a change to one read callback does not carry over to the others.
 */
#include "plugin/vandrell_azure_launch_configuration/fields.h"

#include <optional>
#include <string>
#include <utility>

#include "plugin/commons/field_rules.h"
#include "plugin/commons/vandrell_azure_parts.h"

namespace tarvenix::plugin::vandrell_azure_launch_configuration {
namespace {

namespace azure = apiclient::vandrell::azure;
using W = commons::VandrellAzureWrapper;
using commons::Client;
using Spec = azure::LaunchSpecification;

constexpr char kUserData[] = "user_data";
constexpr char kShutdownScript[] = "shutdown_script";
constexpr char kCustomData[] = "custom_data";
constexpr char kIdentities[] = "managed_service_identities";

// What the service holds for a script of the launch spec ("" when
// the answer has none).
std::string serviceScript(W const& w, std::optional<std::string> Spec::*member) {
  // The launch specification may be absent from the answer, so the pointer is tested before the
  // member is read; both a missing specification and a missing script come out as "".
  auto const* spec = commons::FindAzureLaunchSpec(w.GetVandrell());
  return spec ? (spec->*member).value_or("") : "";
}

// A script sent as Base64 when not empty.
commons::onFieldCreate<W> createScript(char const* name, Spec& (Spec::*setter)(std::optional<std::string>)) {
  // The name is captured as a bare pointer, so it must outlive the callback; the constants passed
  // in Setup have static storage. The setter is a member pointer, which lets one function serve
  // the three scripts.
  return [name, setter](W& w, schema::ResourceData& d, Client const&) -> Status {
    if (auto v = d.GetStringIfSet(name)) (commons::AzureLaunchSpecOf(w.GetVandrell()).*setter)(commons::Base64Encode(*v));
    return {};
  };
}

// An update callback that refuses any change: it looks at neither the wrapper nor the data and
// returns the error for the named field.
commons::onFieldUpdate<W> immutable(char const* name) {
  return [name](W&, schema::ResourceData&, Client const&) -> Status { return commons::FieldImmutable(name); };
}

Status createIdentities(W& w, schema::ResourceData& d, Client const&) {
  if (auto blocks = d.GetListIfSet(kIdentities))
    commons::AzureLaunchSpecOf(w.GetVandrell()).SetManagedServiceIdentities(expandAzureGroupManagedServiceIdentities(*blocks));
  return {};
}

}  // namespace

std::vector<azure::ManagedServiceIdentity> expandAzureGroupManagedServiceIdentities(schema::List const& blocks) {
  std::vector<azure::ManagedServiceIdentity> out;
  for (auto const& item : blocks) {
    // An element that is no map is treated as an empty block and still adds an identity, so the
    // result has as many entries as the input.
    schema::Map const block = item.MapOr();
    azure::ManagedServiceIdentity identity;
    // The test is on the type, not on the content: a block with "" for both texts gives an
    // identity whose resource group is "" and whose name is unset.
    if (auto const& v = commons::AzureBlockValue(block, "resource_group_name"); v.IsString())
      identity.SetResourceGroupName(v.AsString());
    if (auto v = commons::AzureBlockText(block, "name")) identity.SetName(*v);
    out.push_back(std::move(identity));
  }
  return out;
}

void Setup(commons::FieldsMap<W>& fields) {
  fields.Add(commons::NewGenericField<W>({
      .resourceAffinity = kAffinity,
      .name = kUserData,
      .schema = commons::ScriptSchema(),
      .onRead = [](W& w, schema::ResourceData& d, Client const&) -> Status {
        return commons::SetOrFail(d, kUserData, commons::ReadBackUserData(d, kUserData, serviceScript(w, &Spec::UserData)));
      },
      .onCreate = createScript(kUserData, &Spec::SetUserData),
      .onUpdate = immutable(kUserData),
  }));
  fields.Add(commons::NewGenericField<W>({
      .resourceAffinity = kAffinity,
      .name = kShutdownScript,
      .schema = commons::ScriptSchema(),
      .onRead = [](W& w, schema::ResourceData& d, Client const&) -> Status {
        // The service's text is decoded first and then passed through Base64StateFunc, so what is
        // stored has the form that function gives a plain script, not the service's own spelling
        // of it.
        std::string const decoded = commons::Base64DecodeLenient(serviceScript(w, &Spec::ShutdownScript));
        return commons::SetOrFail(d, kShutdownScript, commons::Base64StateFunc(schema::Datum(decoded)));
      },
      .onCreate = createScript(kShutdownScript, &Spec::SetShutdownScript),
      // Removed or emptied: sent as null.
      .onUpdate = [](W& w, schema::ResourceData& d, Client const&) -> Status {
        // The setter is called in both cases. Reusing createScript here would skip it for an unset
        // script, and the service would not be told of the removal.
        auto v = d.GetStringIfSet(kShutdownScript);
        commons::AzureLaunchSpecOf(w.GetVandrell())
            .SetShutdownScript(v ? std::optional<std::string>(commons::Base64Encode(*v)) : std::nullopt);
        return {};
      },
  }));
  fields.Add(commons::NewGenericField<W>({
      .resourceAffinity = kAffinity,
      .name = kIdentities,
      .schema = {.type = schema::ValueType::kSet,
                 .optional = true,
                 .elem = schema::Resource{.schema =
                                              {
                                                  {"resource_group_name",
                                                   {.type = schema::ValueType::kString, .required = true}},
                                                  {"name", {.type = schema::ValueType::kString, .required = true}},
                                              }}},
      .onCreate = createIdentities,
      // Removed: sent as null.
      .onUpdate = [](W& w, schema::ResourceData& d, Client const& meta) -> Status {
        // Removal is tested first because createIdentities leaves the launch specification
        // untouched when the set is unset.
        if (!d.GetListIfSet(kIdentities)) {
          commons::AzureLaunchSpecOf(w.GetVandrell()).SetManagedServiceIdentities(std::nullopt);
          return {};
        }
        return createIdentities(w, d, meta);
      },
  }));
  fields.Add(commons::NewGenericField<W>({
      .resourceAffinity = kAffinity,
      .name = kCustomData,
      .schema = commons::ScriptSchema(),
      // Only a state without the value (an import) takes the service's, by
      // the user-data rule; a configured value stands as it is.
      .onRead = [](W& w, schema::ResourceData& d, Client const&) -> Status {
        // Returning early keeps the state's value, so a difference at the service is not reported
        // for this script, unlike for `user_data`, which is stored on each read.
        if (!d.GetString(kCustomData).empty()) return {};
        return commons::SetOrFail(d, kCustomData,
                                  commons::ReadBackUserData(d, kCustomData, serviceScript(w, &Spec::CustomData)));
      },
      .onCreate = createScript(kCustomData, &Spec::SetCustomData),
      .onUpdate = immutable(kCustomData),
  }));
}

}  // namespace tarvenix::plugin::vandrell_azure_launch_configuration
