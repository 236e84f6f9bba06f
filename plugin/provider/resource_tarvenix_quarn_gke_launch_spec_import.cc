// The `tarvenix_quarn_gke_launch_spec_import` resource: a launch spec made
// from an existing node pool of a cluster on GKE. Its create asks the
// service for the launch spec it proposes for the node pool and creates it
// unchanged (sent once); read and delete then work on it by its id. There is
// no update: a change of the cluster or the node pool replaces it. Import by
// "<launchSpecId>:<nodePoolName>" (or by the id alone, after which the node
// pool is unknown and the next plan replaces the launch spec).
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "apiclient/client/context.h"
#include "apiclient/service/quarn/service.h"
#include "common/result.h"
#include "plugin/commons/api_errors.h"
#include "plugin/commons/common_quarn_gke_launch_spec_import.h"
#include "plugin/commons/common_tarvenix_resource.h"
#include "plugin/provider/client.h"
#include "plugin/provider/resource_tarvenix_quarn_gke_launch_spec.h"
#include "plugin/provider/resources.h"
#include "plugin/quarn_gke_launch_spec_import/fields.h"
#include "pluginsdk/schema/resource_data.h"
#include "pluginsdk/schema/schema.h"

namespace tarvenix::plugin::provider {
namespace {

namespace gcp = apiclient::quarn::gcp;
namespace schema = pluginsdk::schema;
using commons::QuarnGKELaunchSpecImportTerraformResource;

// The service's code for a node pool it does not know.
constexpr std::string_view kGroupDoesntExist = "GROUP_DOESNT_EXIST";

QuarnGKELaunchSpecImportTerraformResource setupQuarnGKELaunchSpecImportResource() {
  commons::FieldsMap<commons::GKELaunchSpecImportWrapper> fields;
  quarn_gke_launch_spec_import::Setup(fields);
  return commons::NewQuarnGKELaunchSpecImportResource(std::move(fields));
}

// Built once, with the resource definition; only read afterwards.
QuarnGKELaunchSpecImportTerraformResource const& quarnGKELaunchSpecImportResource() {
  static QuarnGKELaunchSpecImportTerraformResource const resource = setupQuarnGKELaunchSpecImportResource();
  return resource;
}

std::string const& resourceName() { return quarnGKELaunchSpecImportResource().GetName(); }

// The launch spec the service proposes for the node pool (none when its
// answer holds none). A node pool the service does not know fails with the
// service's own entry alone.
Result<std::optional<gcp::LaunchSpec>> importQuarnGKELaunchSpec(schema::ResourceData& resourceData,
                                                                Client const& meta) {
  auto svc = gkeService(meta);
  if (!svc) return std::move(svc).error();
  gcp::ImportQuarnGKELaunchSpecInput const input{.QuarnId = resourceData.GetString("quarn_id"),
                                                 .NodePoolName = resourceData.GetString("node_pool_name")};
  auto imported = (*svc)->ImportQuarnGKELaunchSpec(apiclient::client::Context::Background(), input);
  if (!imported) {
    auto gone = commons::FirstEntryWhere(imported.error(),
                                         [](ApiErrorDetail const& entry) { return entry.code == kGroupDoesntExist; });
    if (gone) {
      resourceData.SetId("");
      return std::move(*gone);
    }
    return imported.error().Wrap("quarn GKE: import failed to read group: {}");
  }
  return std::move(imported->LaunchSpec);
}

Status resourceTarvenixQuarnGKELaunchSpecImportRead(schema::ResourceData& resourceData, Client const& meta) {
  return readGKELaunchSpec(resourceName(), resourceData, meta,
                           [](gcp::LaunchSpec launchSpec, schema::ResourceData& d, Client const& m) {
                             return quarnGKELaunchSpecImportResource().OnRead(std::move(launchSpec), d, m);
                           });
}

Status resourceTarvenixQuarnGKELaunchSpecImportCreate(schema::ResourceData& resourceData, Client const& meta) {
  commons::Logf("onCreate() -> {} -> started...", resourceName());
  auto imported = importQuarnGKELaunchSpec(resourceData, meta);
  if (!imported) return std::move(imported).error();
  auto launchSpec = quarnGKELaunchSpecImportResource().OnCreate(std::move(*imported), resourceData, meta);
  if (!launchSpec) return std::move(launchSpec).error();
  auto id = createGKELaunchSpec(std::move(*launchSpec), meta);
  if (!id) return std::move(id).error();
  resourceData.SetId(*id);
  return resourceTarvenixQuarnGKELaunchSpecImportRead(resourceData, meta);
}

Status resourceTarvenixQuarnGKELaunchSpecImportDelete(schema::ResourceData& resourceData, Client const& meta) {
  return deleteGKELaunchSpec(resourceName(), resourceData, meta);
}

// "<launchSpecId>:<nodePoolName>": the id, and the node pool that no record
// carries; an id without a colon is the id alone.
Result<std::vector<schema::ResourceData>> importGKELaunchSpecImportState(schema::ResourceData d, schema::Meta const&) {
  std::string const given = d.Id();
  auto const colon = given.find(':');
  if (colon != std::string::npos) {
    std::string const id = given.substr(0, colon);
    if (id.empty())
      return Errorf("the import id \"{}\" names no launch spec: use <launchSpecId>:<nodePoolName>", given);
    d.SetId(id);
    if (auto st = d.Set("node_pool_name", given.substr(colon + 1)); !st) return std::move(st).error();
  }
  std::vector<schema::ResourceData> out;
  out.push_back(std::move(d));
  return out;
}

}  // namespace

schema::Resource resourceTarvenixQuarnGKELaunchSpecImport() {
  return schema::Resource{
      .schema = quarnGKELaunchSpecImportResource().GetSchemaMap(),
      .createFunc = schema::WithMeta<Client>(resourceTarvenixQuarnGKELaunchSpecImportCreate),
      .readFunc = schema::WithMeta<Client>(resourceTarvenixQuarnGKELaunchSpecImportRead),
      .deleteFunc = schema::WithMeta<Client>(resourceTarvenixQuarnGKELaunchSpecImportDelete),
      .importer = schema::ResourceImporter{.state = importGKELaunchSpecImportState},
  };
}

}  // namespace tarvenix::plugin::provider
