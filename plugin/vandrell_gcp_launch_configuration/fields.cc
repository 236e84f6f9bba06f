/*
 * Maps the launch settings of an instance group between the configuration and the launch
 * specification: backend services, labels, metadata, tags, scripts, service account and IP
 * forwarding. Writers reach the specification through specOf, readers through findSpec, which can
 * give null. Create and update share one writer per field, and a flag tells it which of the two is
 * running; for most fields it decides whether a missing value is skipped or cleared. Helpers that
 * build schemas attach the rule that suppresses differences for groups imported from GKE.
 */
#include "plugin/vandrell_gcp_launch_configuration/fields.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "apiclient/util/stringutil/strings.h"
#include "plugin/commons/block_members.h"
#include "plugin/commons/common_vandrell_gke.h"
#include "plugin/commons/field_rules.h"

namespace tarvenix::plugin::vandrell_gcp_launch_configuration {
namespace {

namespace gcp = apiclient::vandrell::gcp;
using commons::Client;
using W = commons::VandrellGCPWrapper;

constexpr char kAffinity[] = "Vandrell_GCP_Launch_Configuration";
constexpr char kBackendServices[] = "backend_services";
constexpr char kLabels[] = "labels";
constexpr char kMetadata[] = "metadata";
constexpr char kTags[] = "tags";
constexpr char kStartupScript[] = "startup_script";
constexpr char kShutdownScript[] = "shutdown_script";
constexpr char kServiceAccount[] = "service_account";
constexpr char kIPForwarding[] = "ip_forwarding";

// For writers: gives a reference to assign through. Readers use findSpec, which takes the wrapper
// as const and so cannot change it.
gcp::LaunchSpecification& specOf(W& w) { return commons::LaunchSpecOf(w.GetVandrell()); }
// May be null, so each reader checks the pointer before it looks at a member.
gcp::LaunchSpecification const* findSpec(W const& w) { return commons::FindLaunchSpec(w.GetVandrell()); }

// ---- schemas ---------------------------------------------------------------------

schema::Schema suppressed(schema::Schema s) {
  // Replaces any suppress function already in the schema, so a field that needs a second rule has
  // to combine the two itself, as suppressShutdownScript does.
  s.diffSuppressFunc = commons::SuppressIfImportedFromGKE;
  return s;
}
schema::Schema requiredString() { return suppressed({.type = schema::ValueType::kString, .required = true}); }
schema::Schema optionalString() { return suppressed({.type = schema::ValueType::kString, .optional = true}); }

schema::Schema backendServicesSchema() {
  // The service holds one named-port record per backend service.
  schema::Schema namedPorts = suppressed(
      {.type = schema::ValueType::kSet,
       .optional = true,
       .elem = schema::Resource{.schema = {{"name", requiredString()},
                                           {"ports", suppressed({.type = schema::ValueType::kList,
                                                                 .required = true,
                                                                 .elem = schema::ValueType::kString})}}},
       .maxItems = 1});
  // The rule is set on the outer set and again on each nested attribute, because every schema
  // carries its own suppress function.
  return suppressed({.type = schema::ValueType::kSet,
                     .optional = true,
                     .elem = schema::Resource{.schema = {{"service_name", requiredString()},
                                                         {"location_type", optionalString()},
                                                         {"scheme", optionalString()},
                                                         {"named_ports", namedPorts}}}});
}

schema::Schema keyValueSchema() {
  return suppressed({.type = schema::ValueType::kSet,
                     .optional = true,
                     .elem = schema::Resource{.schema = {{"key", requiredString()}, {"value", requiredString()}}},
                     .set = commons::HashKV});
}

// ---- backend services ---------------------------------------------------------

// One record for all blocks: the last block's name and ports win. A port that
// is not a decimal number is the error.
Result<gcp::NamedPorts> expandNamedPorts(schema::Datum const& set) {
  // Ports "80" and "8080" become the numbers 80 and 8080; a text such as "http" ends the expansion
  // with the parser's error.
  gcp::NamedPorts out;
  for (auto const& block : commons::Blocks(set)) {
    if (auto name = commons::NonEmptyText(block, "name")) out.SetName(std::move(*name));
    // Ports that are present but empty still set an empty list, which replaces the one from an
    // earlier block.
    if (auto const& ports = commons::Member(block, "ports"); !ports.IsNil()) {
      std::vector<int64_t> numbers;
      for (auto const& text : commons::Texts(ports)) {
        int64_t port = 0;
        if (auto st = apiclient::stringutil::ParseInt(text, port); !st) return std::move(st).error();
        numbers.push_back(port);
      }
      out.SetPorts(std::move(numbers));
    }
  }
  return out;
}

// Named ports go with a location type other than "regional" only.
Result<std::vector<gcp::BackendService>> expandServices(schema::Datum const& set) {
  std::vector<gcp::BackendService> out;
  for (auto const& block : commons::Blocks(set)) {
    gcp::BackendService service;
    // An empty service name is still set, whereas the scheme and location type below are dropped
    // when empty.
    if (auto const& name = commons::Member(block, "service_name"); name.IsString())
      service.SetBackendServiceName(name.AsString());
    if (auto scheme = commons::NonEmptyText(block, "scheme")) service.SetScheme(std::move(*scheme));
    if (auto location = commons::NonEmptyText(block, "location_type")) {
      // Worked out before the text is moved into the service on the next line; after the move, the
      // comparison would read a moved-from string.
      bool const regional = *location == "regional";
      service.SetLocationType(std::move(*location));
      // With "global" the named ports are expanded and set. With "regional", or without a location
      // type, they are left out without an error, and a bad port text in them goes unnoticed.
      if (!regional && block.contains("named_ports")) {
        auto ports = expandNamedPorts(commons::Member(block, "named_ports"));
        if (!ports) return std::move(ports).error();
        service.SetNamedPorts(std::move(*ports));
      }
    }
    out.push_back(std::move(service));
  }
  return out;
}

// Handles three cases: a configured set replaces the service's configuration, a missing one is
// cleared with null on update, and on create it leaves the specification alone.
Status writeBackendServices(W& w, schema::ResourceData& d, bool update) {
  auto set = d.GetListIfSet(kBackendServices);
  if (!set) {
    if (update) specOf(w).SetBackendServiceConfig(std::nullopt);
    return {};
  }
  // Expanded before specOf is called, so a bad port leaves the specification unchanged.
  auto services = expandServices(*set);
  if (!services) return std::move(services).error();
  gcp::BackendServiceConfig config;
  config.SetBackendServices(std::move(*services));
  specOf(w).SetBackendServiceConfig(std::move(config));
  return {};
}

// ---- labels and metadata --------------------------------------------------------

template <typename Record>
commons::GenericField<W> keyValueField(char const* name, char const* label,
                                       std::optional<std::vector<Record>> gcp::LaunchSpecification::*member,
                                       gcp::LaunchSpecification& (gcp::LaunchSpecification::*setter)(
                                           std::optional<std::vector<Record>>)) {
  // Captures the name and label as bare pointers that the field keeps using after this call, so
  // the caller must pass texts that live as long as the program, such as literals.
  auto write = [name, label, setter](W& w, schema::ResourceData& d, bool update) -> Status {
    auto set = d.GetListIfSet(name);
    if (!set) {
      if (update) (specOf(w).*setter)(std::nullopt);
      return {};
    }
    // The label goes to the shared expansion together with the set; a failure there returns before
    // the setter runs.
    auto records = commons::ExpandKeyValues<Record>(*set, label);
    if (!records) return std::move(records).error();
    (specOf(w).*setter)(std::move(*records));
    return {};
  };
  // Both callbacks below hold their own copy of the writer, since the local one is gone once the
  // field is returned.
  return commons::NewGenericField<W>(
      kAffinity, name, keyValueSchema(),
      [name, member](W& w, schema::ResourceData& d, Client const&) -> Status {
        auto const* spec = findSpec(w);
        // Without pairs at the service the state is left as it stands, unlike the tags, which are
        // then written as an empty list.
        if (!spec || !(spec->*member)) return {};
        return commons::SetOrFail(d, name, commons::FlattenTags(*(spec->*member)));
      },
      [write](W& w, schema::ResourceData& d, Client const&) { return write(w, d, false); },
      [write](W& w, schema::ResourceData& d, Client const&) { return write(w, d, true); });
}

// ---- scripts and the rest -----------------------------------------------------------

// `startup_script` goes as written; an emptied one is sent as null.
Status writeStartupScript(W& w, schema::ResourceData& d, bool update) {
  auto v = d.GetStringIfSet(kStartupScript);
  // On update a missing script reaches the setter as nullopt, which is the null; on create it is
  // skipped.
  if (v || update) specOf(w).SetStartupScript(v);
  return {};
}

// `shutdown_script` is kept and sent as Base64.
Status writeShutdownScript(W& w, schema::ResourceData& d, bool update) {
  auto v = d.GetStringIfSet(kShutdownScript);
  if (v) {
    // Encoded here on the way out, while the schema's stateFunc takes care of the form kept in the
    // state.
    specOf(w).SetShutdownScript(commons::Base64Encode(*v));
  } else if (update) {
    specOf(w).SetShutdownScript(std::nullopt);
  }
  return {};
}

// One schema has room for one suppress function, so this joins two rules; either of them is enough
// to hide the difference.
bool suppressShutdownScript(std::string const& key, std::string const& oldValue, std::string const& newValue,
                            schema::ResourceData const& d) {
  return commons::SuppressEmptyDigestDiff(key, oldValue, newValue, d) ||
         commons::SuppressIfImportedFromGKE(key, oldValue, newValue, d);
}

// A field whose create and update differ only in what an emptied value sends.
commons::GenericField<W> launchField(char const* name, schema::Schema attr, commons::onFieldRead<W> read,
                                     Status (*write)(W&, schema::ResourceData&, bool)) {
  // Binds the flag: false for create, true for update. The writer is a plain function pointer, so
  // a lambda passed here must capture nothing.
  return commons::NewGenericField<W>(
      kAffinity, name, std::move(attr), std::move(read),
      [write](W& w, schema::ResourceData& d, Client const&) { return write(w, d, false); },
      [write](W& w, schema::ResourceData& d, Client const&) { return write(w, d, true); });
}

}  // namespace

// Registers the fields one by one. Most go through launchField with their own reader and writer;
// labels and metadata share keyValueField, as they differ only in record type and members.
void Setup(commons::FieldsMap<W>& fields) {
  // Never read back: the state keeps the configured blocks.
  fields.Add(launchField(kBackendServices, backendServicesSchema(), nullptr, writeBackendServices));
  // The getter member and the setter must name the same part of the specification, or the field
  // would read one thing and write another.
  fields.Add(keyValueField<gcp::Label>(kLabels, "label attributes", &gcp::LaunchSpecification::Labels,
                                       &gcp::LaunchSpecification::SetLabels));
  fields.Add(keyValueField<gcp::Metadata>(kMetadata, "metadata attributes", &gcp::LaunchSpecification::Metadata,
                                          &gcp::LaunchSpecification::SetMetadata));

  // Left out, the tags go as null (also over a proposed group).
  fields.Add(launchField(
      kTags, suppressed({.type = schema::ValueType::kList, .optional = true, .elem = schema::ValueType::kString}),
      [](W& w, schema::ResourceData& d, Client const&) -> Status {
        // No specification or no tags reads as an empty list, so tags removed at the service also
        // leave the state.
        auto const* spec = findSpec(w);
        return commons::SetOrFail(d, kTags, spec ? spec->Tags.value_or(std::vector<std::string>{}) : std::vector<std::string>{});
      },
      [](W& w, schema::ResourceData& d, bool) -> Status {
        // The flag is ignored: create sends null for missing tags too, unlike the other optional
        // fields here.
        auto tags = d.GetListIfSet(kTags);
        specOf(w).SetTags(tags ? std::optional(commons::Texts(*tags)) : std::nullopt);
        return {};
      }));

  fields.Add(launchField(
      kStartupScript, {.type = schema::ValueType::kString, .optional = true},
      [](W& w, schema::ResourceData& d, Client const&) -> Status {
        // An absent script is written to the state as empty text, which replaces an older value
        // there.
        auto const* spec = findSpec(w);
        return commons::SetOrFail(d, kStartupScript, spec ? spec->StartupScript.value_or("") : "");
      },
      writeStartupScript));

  fields.Add(launchField(
      kShutdownScript,
      {.type = schema::ValueType::kString,
       .optional = true,
       .stateFunc = commons::Base64StateFunc,
       .diffSuppressFunc = suppressShutdownScript},
      [](W& w, schema::ResourceData& d, Client const&) -> Status {
        // The service's text is not stored directly: ReadBackUserData receives it along with the
        // resource data and decides what goes into the state.
        auto const* spec = findSpec(w);
        std::string const service = spec ? spec->ShutdownScript.value_or("") : "";
        return commons::SetOrFail(d, kShutdownScript, commons::ReadBackUserData(d, kShutdownScript, service));
      },
      writeShutdownScript));

  // An emptied service account is sent as the empty text, never as null.
  fields.Add(launchField(
      kServiceAccount, optionalString(),
      [](W& w, schema::ResourceData& d, Client const&) -> Status {
        auto const* spec = findSpec(w);
        return commons::SetOrFail(d, kServiceAccount, spec ? spec->ServiceAccount.value_or("") : "");
      },
      [](W& w, schema::ResourceData& d, bool update) -> Status {
        auto v = d.GetStringIfSet(kServiceAccount);
        // On create a missing account is skipped; on update value_or turns it into the empty text.
        if (v || update) specOf(w).SetServiceAccount(v.value_or(""));
        return {};
      }));

  // Always sent: false when left out.
  fields.Add(launchField(
      kIPForwarding, suppressed({.type = schema::ValueType::kBool, .optional = true, .defaultValue = false}),
      [](W& w, schema::ResourceData& d, Client const&) -> Status {
        // A missing specification or member reads as false, the same as the schema's default, so
        // an unset flag shows no difference.
        auto const* spec = findSpec(w);
        return commons::SetOrFail(d, kIPForwarding, spec ? spec->IPForwarding.value_or(false) : false);
      },
      [](W& w, schema::ResourceData& d, bool) -> Status {
        // Needs no update flag, because a boolean with a default has a value to send in both
        // cases.
        specOf(w).SetIPForwarding(d.GetBool(kIPForwarding));
        return {};
      }));
}

}  // namespace tarvenix::plugin::vandrell_gcp_launch_configuration
