// The `tarvenix_quarn_gke_launch_spec` resource: a launch spec (node-pool
// template) of a cluster on GKE, built from its configuration. Its definition,
// its create (sent once), read, update and delete handlers, and the steps the
// launch-spec import resource shares. Import is by id.
#include "plugin/provider/resource_tarvenix_quarn_gke_launch_spec.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "apiclient/client/context.h"
#include "apiclient/service/quarn/service.h"
#include "plugin/commons/common_quarn_gke_launch_spec.h"
#include "plugin/commons/common_tarvenix_resource.h"
#include "plugin/commons/handler_steps.h"
#include "plugin/provider/resources.h"
#include "plugin/quarn_gke_launch_spec/fields.h"
#include "pluginsdk/schema/schema.h"

namespace tarvenix::plugin::provider {

namespace gcp = apiclient::quarn::gcp;
namespace schema = pluginsdk::schema;

namespace {

using commons::QuarnGKELaunchSpecTerraformResource;

// The service's code for a launch spec id it does not hold.
constexpr std::string_view kCantGetLaunchSpec = "CANT_GET_QUARN_LAUNCH_SPEC";
// Prefix handed to `CreatedID` for an answer without a usable launch spec. It matches the text
// `createGKELaunchSpec` wraps around a failed request, so both kinds of create failure read alike.
constexpr char kCreateFailed[] = "[ERROR] failed to create launchSpec: ";

apiclient::client::Context background() { return apiclient::client::Context::Background(); }

// The field map is filled first and then moved into the resource, so a field has to be registered
// before the last line to be part of the definition.
QuarnGKELaunchSpecTerraformResource setupQuarnGKELaunchSpecResource() {
  commons::FieldsMap<commons::LaunchSpecGKEWrapper> fields;
  quarn_gke_launch_spec::Setup(fields);
  return commons::NewQuarnGKELaunchSpecResource(std::move(fields));
}

// Built once, with the resource definition; only read afterwards.
QuarnGKELaunchSpecTerraformResource const& quarnGKELaunchSpecResource() {
  // A function-local static is initialized on the first call, and C++ makes that initialization
  // thread-safe. The handlers and the schema below therefore share one definition, whatever the
  // order in which source files initialize their globals.
  static QuarnGKELaunchSpecTerraformResource const resource = setupQuarnGKELaunchSpecResource();
  return resource;
}

std::string const& resourceName() { return quarnGKELaunchSpecResource().GetName(); }

// Supplies this resource's name and its own `OnRead` to the shared read steps. The lambda needs no
// capture because the resource definition is static. Create and update also end here, so the state
// is filled from what the service holds, not from what was sent.
Status resourceTarvenixQuarnGKELaunchSpecRead(schema::ResourceData& resourceData, Client const& meta) {
  return readGKELaunchSpec(resourceName(), resourceData, meta,
                           [](gcp::LaunchSpec launchSpec, schema::ResourceData& d, Client const& m) {
                             return quarnGKELaunchSpecResource().OnRead(std::move(launchSpec), d, m);
                           });
}

// Logs no success line of its own: the read's line follows.
Status resourceTarvenixQuarnGKELaunchSpecCreate(schema::ResourceData& resourceData, Client const& meta) {
  commons::Logf("onCreate() -> {} -> started...", resourceName());
  // Builds the launch spec from the configuration alone; an error here returns before any request
  // is sent.
  auto launchSpec = quarnGKELaunchSpecResource().OnCreate(resourceData, meta);
  if (!launchSpec) return std::move(launchSpec).error();
  auto id = createGKELaunchSpec(std::move(*launchSpec), meta);
  if (!id) return std::move(id).error();
  // The id has to be set before the read, which takes it from `resourceData`. It also means that a
  // failing read returns with the id of the created launch spec already stored.
  resourceData.SetId(*id);
  return resourceTarvenixQuarnGKELaunchSpecRead(resourceData, meta);
}

// Sends the changed members; the id goes into the path, not the body.
Status updateGKELaunchSpec(gcp::LaunchSpec launchSpec, schema::ResourceData& resourceData, Client const& meta) {
  // Logged while `launchSpec` still holds its members, since the request below moves them out. If
  // logging fails, the update ends with nothing sent.
  if (auto st = commons::LogConfiguration("launchSpec GKE update", launchSpec); !st) return st;
  auto svc = gkeService(meta);
  if (!svc) return std::move(svc).error();
  auto updated = (*svc)->UpdateLaunchSpec(background(), gcp::UpdateLaunchSpecInput{.LaunchSpec = std::move(launchSpec)});
  // The placeholders are numbered because the id is printed before the error: {0} is the wrapped
  // error and {1} the id. For an id "abc" the message starts "[ERROR] Failed to update launchSpec
  // GKE [abc]: ".
  if (!updated) return updated.error().Wrap("[ERROR] Failed to update launchSpec GKE [{1}]: {0}", resourceData.Id());
  return {};
}

Status resourceTarvenixQuarnGKELaunchSpecUpdate(schema::ResourceData& resourceData, Client const& meta) {
  commons::Logf("onUpdate() -> {} -> started for {}...", resourceName(), resourceData.Id());
  auto update = quarnGKELaunchSpecResource().OnUpdate(resourceData, meta);
  if (!update) return std::move(update).error();
  // Binds by reference, so the launch spec can be moved out of `update` below instead of copied.
  auto& [changed, launchSpec] = *update;
  // With nothing changed no update request is sent, but the success line and the read still
  // follow.
  if (changed) {
    // The update input has no id member of its own, so the launch spec must carry the id before it
    // is moved into the request.
    launchSpec.SetId(resourceData.Id());
    if (auto st = updateGKELaunchSpec(std::move(launchSpec), resourceData, meta); !st) return st;
  }
  commons::Logf("===> launchSpec GKE updated successfully: {} <===", resourceData.Id());
  // A failure of this read fails the whole update, even though the service has already accepted
  // the change.
  return resourceTarvenixQuarnGKELaunchSpecRead(resourceData, meta);
}

Status resourceTarvenixQuarnGKELaunchSpecDelete(schema::ResourceData& resourceData, Client const& meta) {
  return deleteGKELaunchSpec(resourceName(), resourceData, meta);
}

}  // namespace

// Checks the client record before using it, so a missing cluster service comes back as an ordinary
// error. The handlers call this for each request and keep no service of their own.
Result<std::shared_ptr<gcp::Service>> gkeService(Client const& meta) {
  if (!meta.quarn) return Error("the cluster service is not configured");
  return meta.quarn->CloudProviderGCP();
}

// Takes no `resourceData`: the caller stores the returned id, which lets both launch-spec
// resources use the same steps whether the launch spec was built from configuration or proposed by
// the service.
Result<std::string> createGKELaunchSpec(gcp::LaunchSpec launchSpec, Client const& meta) {
  if (auto st = commons::LogConfiguration("LaunchSpec GKE create", launchSpec); !st) return std::move(st).error();
  auto svc = gkeService(meta);
  if (!svc) return std::move(svc).error();
  gcp::CreateLaunchSpecInput const input{.LaunchSpec = std::move(launchSpec)};

  auto out = (*svc)->CreateLaunchSpec(background(), input);
  if (!out) return out.error().Wrap("[ERROR] failed to create launchSpec: {}");
  return commons::CreatedID(out->LaunchSpec, kCreateFailed, "launch spec");
}

// Has three outcomes: a launch spec goes through `onRead`, a missing one marks the resource gone
// and still returns success, and any other error fails the read with the id untouched.
Status readGKELaunchSpec(std::string const& name, schema::ResourceData& resourceData, Client const& meta,
                         GKELaunchSpecReader const& onRead) {
  commons::Logf("onRead() -> {} -> started for {}...", name, resourceData.Id());
  auto svc = gkeService(meta);
  if (!svc) return std::move(svc).error();
  auto read = (*svc)->ReadLaunchSpec(background(), gcp::ReadLaunchSpecInput{.LaunchSpecID = resourceData.Id()});
  // Gone from the service, by its code or by an answer without the launch
  // spec: the host drops it from its state.
  if (!read && !commons::IsNotFound(read.error(), kCantGetLaunchSpec))
    return read.error().Wrap("failed to read GKE launchSpec: {}");
  // Past the check above, a failed `read` can only be the not-found code. Testing `!read` first
  // also keeps `read->LaunchSpec` from being evaluated on a failed result.
  if (!read || !read->LaunchSpec) {
    resourceData.SetGone(commons::GoneAnswer(read, "launch spec"));
    return {};
  }
  if (auto st = onRead(std::move(*read->LaunchSpec), resourceData, meta); !st) return st;
  commons::Logf("===> launchSpec GKE read successfully: {} <===", resourceData.Id());
  return {};
}

// The id is cleared as the very last step, because the request input and the success line both
// take it from `resourceData`. Unlike the read, the delete does not single out the not-found code:
// each error of the request is returned.
Status deleteGKELaunchSpec(std::string const& name, schema::ResourceData& resourceData, Client const& meta) {
  commons::Logf("onDelete() -> {} -> started for {}...", name, resourceData.Id());
  gcp::DeleteLaunchSpecInput const input{.LaunchSpecID = resourceData.Id()};
  if (auto st = commons::LogConfiguration("launchSpec GKE delete", input); !st) return st;
  auto svc = gkeService(meta);
  if (!svc) return std::move(svc).error();
  auto deleted = (*svc)->DeleteLaunchSpec(background(), input);
  if (!deleted) return deleted.error().Wrap("[ERROR] onDelete() -> Failed to delete launchSpecId: {}");
  commons::Logf("===> launchSpec GKE deleted successfully: {} <===", resourceData.Id());
  resourceData.SetId("");
  return {};
}

// `WithMeta<Client>` adapts handlers that take a `Client` to the signature the host calls. The
// passthrough importer keeps the given id as it is, and the read then fills in the rest.
schema::Resource resourceTarvenixQuarnGKELaunchSpec() {
  return schema::Resource{
      .schema = quarnGKELaunchSpecResource().GetSchemaMap(),
      .createFunc = schema::WithMeta<Client>(resourceTarvenixQuarnGKELaunchSpecCreate),
      .readFunc = schema::WithMeta<Client>(resourceTarvenixQuarnGKELaunchSpecRead),
      .updateFunc = schema::WithMeta<Client>(resourceTarvenixQuarnGKELaunchSpecUpdate),
      .deleteFunc = schema::WithMeta<Client>(resourceTarvenixQuarnGKELaunchSpecDelete),
      .importer = schema::ImportStatePassthrough(),
  };
}

}  // namespace tarvenix::plugin::provider
