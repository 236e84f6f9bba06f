/*
 * Connects the settings of an imported GKE cluster with the cluster record in the wrapper. Two
 * factories, importKeyField and sizeField, make fields that differ only in their name and the
 * record member they are bound to; `whitelist` and `backend_services` have callbacks of their own.
 * On update those two are cleared with an explicit null once they are no longer set, while an
 * unset size is simply not written. Backend services take the longest way: checks on the
 * configuration first, then expandServices and expandNamedPorts, whose parse error ends the create
 * or update.
 */
#include "plugin/quarn_gke_import/fields.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "apiclient/util/stringutil/strings.h"
#include "plugin/commons/task_numbers.h"

namespace tarvenix::plugin::quarn_gke_import {
namespace {

namespace gcp = apiclient::quarn::gcp;
using commons::Client;
using W = commons::GKEImportClusterWrapper;

constexpr std::string_view kAffinity = "Quarn_GKE_Import";

schema::Schema requiredString() { return {.type = schema::ValueType::kString, .required = true}; }
schema::Schema optionalString() { return {.type = schema::ValueType::kString, .optional = true}; }

// ---- location, cluster_name ---------------------------------------------------------

// Sent only as the import's query values, and fixed afterwards: a change
// fails the update (the attribute is not force-new). A value the state does
// not hold yet (after an import by id, when the service did not report it)
// is no change: it is taken as it stands and nothing is sent.
commons::GenericField<W> importKeyField(std::string_view name,
                                        std::optional<std::string> gcp::GKE::*reported) {
  // The callbacks run after this function has returned, so each captures its own copy of the text
  // instead of the view.
  std::string key(name);
  return commons::NewGenericField<W>({
      .resourceAffinity = kAffinity,
      .name = name,
      .schema = requiredString(),
      .onRead = [key, reported](W& w, schema::ResourceData& d, Client const&) -> Status {
        auto const& gke = w.GetCluster().GKE;
        // A stored value wins over the reported one; the report only fills a gap. Storing a
        // different report over it would make the configured value look like a change, which
        // onUpdate refuses.
        if (!d.GetString(key).empty() || !gke || !((*gke).*reported)) return {};
        return commons::SetOrFail(d, key, *((*gke).*reported));
      },
      // The create handler sends it; the callback only takes its turn.
      .onCreate = commons::NothingToDo<W>,
      .onUpdate = [key](W&, schema::ResourceData&, Client const&) -> Status { return commons::FieldImmutable(key); },
      .hasChangeCustom = [key](schema::ResourceData const& d, Client const&) {
        // Example: from "" to "europe-west1" is no change, so onUpdate is not needed; from
        // "europe-west1" to "us-east1" is one and ends in the immutable-field error.
        auto [before, after] = d.GetChange(key);
        return !before.StringOr().empty() && before.StringOr() != after.StringOr();
      },
  });
}

// ---- whitelist -------------------------------------------------------------------------

std::vector<std::string> strings(schema::List const& list) {
  std::vector<std::string> out;
  out.reserve(list.size());
  for (auto const& item : list) out.push_back(item.StringOr());
  return out;
}

// If the compute part, the instance types or the list itself is missing, an empty list is stored.
// The old value does not stay, unlike with location and cluster name.
Status readWhitelist(W& w, schema::ResourceData& d, Client const&) {
  auto const& compute = w.GetCluster().Compute;
  std::vector<std::string> whitelist;
  if (compute && compute->InstanceTypes && compute->InstanceTypes->Whitelist)
    whitelist = *compute->InstanceTypes->Whitelist;
  return commons::SetOrFail(d, "whitelist", whitelist);
}

Status createWhitelist(W& w, schema::ResourceData& d, Client const&) {
  if (auto list = d.GetListIfSet("whitelist")) commons::InstanceTypesOf(w.GetCluster()).SetWhitelist(strings(*list));
  return {};
}

Status updateWhitelist(W& w, schema::ResourceData& d, Client const& meta) {
  // A list that is still set replaces the sent one as a whole; only when it is gone does the null
  // below go out.
  if (d.GetListIfSet("whitelist")) return createWhitelist(w, d, meta);
  commons::InstanceTypesOf(w.GetCluster()).SetWhitelist(std::nullopt);
  return {};
}

// ---- backend_services -----------------------------------------------------------------

// Named ports go out only with a location type other than "regional": a
// block that sets them otherwise is refused when the configuration is
// checked, rather than dropped.
schema::ValidateResult refuseUnsentNamedPorts(schema::Datum const& service, std::string const& key) {
  // Runs on one service block at a time. Blocks without named ports pass whatever their location
  // type. The match with "regional" is exact, lower case included, and has to stay the same as the
  // one in expandServices; otherwise ports could pass here and still not be sent.
  schema::ValidateResult out;
  if (!service.IsMap() || service["named_ports"].ListOr().empty()) return out;
  std::string const type = service["location_type"].StringOr();
  if (type.empty()) {
    out.errors.push_back(Errorf("{}: named_ports set without location_type: named ports are sent only with a "
                                "location_type other than \"regional\"; set location_type or remove named_ports",
                                key));
  } else if (type == "regional") {
    out.errors.push_back(Errorf("{}: named_ports set with location_type \"regional\": named ports are sent only "
                                "with a location_type other than \"regional\"; change location_type or remove "
                                "named_ports",
                                key));
  }
  return out;
}

// Ports are declared as texts and checked as whole numbers here; expandNamedPorts turns them into
// integers later. The check on the service block sees `location_type` and `named_ports` together,
// which a check on either attribute alone could not.
schema::Schema backendServicesSchema() {
  schema::Resource namedPorts{.schema = {
                                  {"name", requiredString()},
                                  {"ports",
                                   {.type = schema::ValueType::kList,
                                    .required = true,
                                    .elem = schema::Schema{.type = schema::ValueType::kString,
                                                           .validateFunc = commons::WholeNumberText()}}},
                              }};
  schema::Resource service{.schema = {
                               {"service_name", requiredString()},
                               {"location_type", optionalString()},
                               {"scheme", optionalString()},
                               // One record per service: a second block is a
                               // configuration error rather than dropped.
                               {"named_ports",
                                {.type = schema::ValueType::kSet, .optional = true, .elem = namedPorts, .maxItems = 1}},
                           },
                           .validateFunc = refuseUnsentNamedPorts};
  return {.type = schema::ValueType::kSet, .optional = true, .elem = service};
}

Status createBackendServices(W& w, schema::ResourceData& d, Client const&) {
  auto set = d.GetSetIfSet("backend_services");
  if (!set) return {};
  auto services = expandServices(set->ToList());
  // Conversion comes before ComputeOf, so a port that does not parse returns its error while the
  // cluster's compute part is still as it was.
  if (!services) return std::move(services).error();
  commons::ComputeOf(w.GetCluster()).SetBackendServices(std::move(*services));
  return {};
}

Status updateBackendServices(W& w, schema::ResourceData& d, Client const& meta) {
  // Services that are still set are converted again in full, so the same port error can also come
  // up on update.
  if (d.GetSetIfSet("backend_services")) return createBackendServices(w, d, meta);
  commons::ComputeOf(w.GetCluster()).SetBackendServices(std::nullopt);
  return {};
}

// ---- max_size, min_size, desired_capacity -----------------------------------------

// A configured size is sent, 0 included, on create and whenever it changed;
// a size left to the service (unknown when planned) is not.
commons::GenericField<W> sizeField(std::string_view name, std::optional<int64_t> gcp::Capacity::*member,
                                   gcp::Capacity& (gcp::Capacity::*store)(std::optional<int64_t>)) {
  std::string key(name);
  // Shared by create and update. `store` is the setter to call on the capacity record: a
  // configured `min_size` of 0 becomes SetMinimum(0), while an absent size calls nothing and does
  // not even ask for the record.
  auto write = [key, store](W& w, schema::ResourceData& d, Client const&) -> Status {
    if (auto size = d.GetIntIfPresent(key)) (commons::CapacityOf(w.GetCluster()).*store)(*size);
    return {};
  };
  return commons::NewGenericField<W>({
      .resourceAffinity = kAffinity,
      .name = name,
      .schema = {.type = schema::ValueType::kInt, .optional = true, .computed = true},
      .onRead = [key, member](W& w, schema::ResourceData& d, Client const&) -> Status {
        auto const& capacity = w.GetCluster().Capacity;
        // A capacity or size missing from the answer is stored as 0, so the state has a known
        // number after each successful read.
        return commons::SetOrFail(d, key, capacity ? ((*capacity).*member).value_or(0) : int64_t{0});
      },
      .onCreate = write,
      .onUpdate = write,
  });
}

}  // namespace

void Setup(commons::FieldsMap<W>& fields) {
  // The member pointer says which reported value may fill the attribute; `location` takes the
  // master location.
  fields.Add(importKeyField("location", &gcp::GKE::MasterLocation));
  fields.Add(importKeyField("cluster_name", &gcp::GKE::ClusterName));
  // Optional and computed: left out, the imported machine types stay.
  fields.Add(commons::NewGenericField<W>({
      .resourceAffinity = kAffinity,
      .name = "whitelist",
      .schema = {.type = schema::ValueType::kList,
                 .optional = true,
                 .computed = true,
                 .elem = schema::ValueType::kString},
      .onRead = readWhitelist,
      .onCreate = createWhitelist,
      .onUpdate = updateWhitelist,
  }));
  // Never read back: the service's backend services are not compared.
  fields.Add(commons::NewGenericField<W>({
      .resourceAffinity = kAffinity,
      .name = "backend_services",
      .schema = backendServicesSchema(),
      .onCreate = createBackendServices,
      .onUpdate = updateBackendServices,
  }));
  // Each line has to name the same member twice, once to read and once to write. The three sizes
  // have the same types, so a mix-up such as Maximum with SetMinimum would still compile and store
  // one limit while sending another.
  fields.Add(sizeField("max_size", &gcp::Capacity::Maximum, &gcp::Capacity::SetMaximum));
  fields.Add(sizeField("min_size", &gcp::Capacity::Minimum, &gcp::Capacity::SetMinimum));
  fields.Add(sizeField("desired_capacity", &gcp::Capacity::Target, &gcp::Capacity::SetTarget));
  // Stored by the read handler.
  fields.Add(commons::NewGenericField<W>({
      .resourceAffinity = kAffinity,
      .name = "cluster_controller_id",
      .schema = {.type = schema::ValueType::kString, .computed = true},
  }));
}

// Example: `location_type` "global" with a block named "http" and ports ["80", "8080"] gives a
// service with that type and the named ports "http", [80, 8080]. With "regional" the type goes out
// alone.
Result<std::vector<gcp::BackendService>> expandServices(schema::List const& services) {
  std::vector<gcp::BackendService> out;
  out.reserve(services.size());
  for (auto const& item : services) {
    // An entry that is no map is left out, so the result can be shorter than the input.
    if (!item.IsMap()) continue;
    gcp::BackendService service;
    service.SetBackendServiceName(item["service_name"].StringOr());
    if (auto scheme = item["scheme"].StringOr(); !scheme.empty()) service.SetScheme(std::move(scheme));
    if (auto type = item["location_type"].StringOr(); !type.empty()) {
      // Compared before the move on the next line: afterwards the content of `type` is
      // unspecified.
      bool const regional = type == "regional";
      service.SetLocationType(std::move(type));
      if (!regional) {
        auto ports = expandNamedPorts(item["named_ports"].ListOr());
        // The first bad port gives up the whole list; services converted before it are discarded
        // with it.
        if (!ports) return std::move(ports).error();
        service.SetNamedPorts(std::move(*ports));
      }
    }
    out.push_back(std::move(service));
  }
  return out;
}

// Members are merged into one record, later ones over earlier ones. Example: {"a", ["80"]}
// followed by {"", ["443"]} gives the name "a" with the ports [443]. The schema allows one block,
// so the merge matters only to other callers.
Result<gcp::NamedPorts> expandNamedPorts(schema::List const& namedPorts) {
  gcp::NamedPorts out;
  for (auto const& item : namedPorts) {
    if (!item.IsMap()) continue;
    if (auto name = item["name"].StringOr(); !name.empty()) out.SetName(std::move(name));
    auto const& ports = item["ports"];
    // Without a port list the ports collected from an earlier member stay; an empty list, by
    // contrast, replaces them with no ports.
    if (!ports.IsList()) continue;
    std::vector<int64_t> numbers;
    for (auto const& port : ports.AsList()) {
      int64_t n = 0;
      // The error is returned at once, so ports already parsed for this member never reach the
      // record.
      if (auto st = apiclient::stringutil::ParseInt(port.StringOr(), n); !st) return std::move(st).error();
      numbers.push_back(n);
    }
    out.SetPorts(std::move(numbers));
  }
  return out;
}

}  // namespace tarvenix::plugin::quarn_gke_import
