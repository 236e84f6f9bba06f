// The `tarvenix_vandrell_gcp` resource: its definition and its create, read,
// update and delete handlers over the GCP group service. Import is by id.
#include "plugin/provider/resource_tarvenix_vandrell_gcp.h"

#include <chrono>
#include <optional>
#include <string>
#include <utility>

#include "apiclient/client/context.h"
#include "apiclient/service/vandrell/service.h"
#include "plugin/commons/common_vandrell_gcp.h"
#include "plugin/commons/handler_steps.h"
#include "plugin/provider/resources.h"
#include "plugin/vandrell_gcp/fields.h"
#include "plugin/vandrell_gcp_disk/fields.h"
#include "plugin/vandrell_gcp_gpu/fields.h"
#include "plugin/vandrell_gcp_instance_types/fields.h"
#include "plugin/vandrell_gcp_integrations/fields.h"
#include "plugin/vandrell_gcp_launch_configuration/fields.h"
#include "plugin/vandrell_gcp_network_interface/fields.h"
#include "plugin/vandrell_gcp_scaling_policies/fields.h"
#include "plugin/vandrell_gcp_scheduled_task/fields.h"
#include "plugin/vandrell_gcp_strategy/fields.h"
#include "pluginsdk/retry/retry.h"
#include "pluginsdk/schema/schema.h"

namespace tarvenix::plugin::provider {
namespace {

namespace gcp = apiclient::vandrell::gcp;
namespace retry = pluginsdk::retry;
namespace schema = pluginsdk::schema;
using apiclient::client::Context;
using commons::VandrellGCPTerraformResource;

// Only readGCPGroup compares an error with this code, turning a failed read into an empty result.
// Create, update and delete return their service errors without looking at it.
constexpr std::string_view kGroupDoesntExist = "GROUP_DOESNT_EXIST";
// Upper bound handed to retry::Retry in createGCPGroup. The step there ends on its first outcome,
// so the value does not lead to a second send.
constexpr std::chrono::seconds kCreateTimeout{60};

// The field packages, in their order; all add to the one registry.
VandrellGCPTerraformResource setupVandrellGCPResource() {
  // One registry is passed by reference through the whole sequence and then moved into the
  // resource, so a new package has to be set up before the return below.
  commons::FieldsMap<commons::VandrellGCPWrapper> fields;
  vandrell_gcp::Setup(fields);
  vandrell_gcp_disk::Setup(fields);
  vandrell_gcp_gpu::Setup(fields);
  vandrell_gcp_instance_types::Setup(fields);
  vandrell_gcp_integrations::Setup(fields);
  vandrell_gcp_launch_configuration::Setup(fields);
  vandrell_gcp_network_interface::Setup(fields);
  vandrell_gcp_scaling_policies::Setup(fields);
  vandrell_gcp_scheduled_task::Setup(fields);
  vandrell_gcp_strategy::Setup(fields);
  return commons::NewVandrellGCPResource(std::move(fields));
}

// Built once, with the resource definition; only read afterwards.
VandrellGCPTerraformResource const& vandrellGCPResource() {
  // A function-local static is initialized on the first call, and concurrent first callers wait
  // for that one initialization. The set-up must therefore not call this accessor or
  // resourceName(), since it would re-enter its own initialization.
  static VandrellGCPTerraformResource const resource = setupVandrellGCPResource();
  return resource;
}

std::string const& resourceName() { return vandrellGCPResource().GetName(); }

// Refreshes the resource data from the service. Create and update end here too, so what they leave
// behind comes from the service's answer and not from the group they sent.
Status resourceTarvenixVandrellGCPRead(schema::ResourceData& resourceData, Client const& meta) {
  commons::Logf("onRead() -> {} -> started for {}...", resourceName(), resourceData.Id());
  auto group = readGCPGroup(resourceData, meta);
  if (!group) return std::move(group).error();
  // An empty result is not an error: readGCPGroup has already marked the resource as gone, and
  // there is nothing for OnRead to write. Success is returned so that the host sees the cleared
  // id.
  if (!*group) return {};
  if (auto st = vandrellGCPResource().OnRead(**group, resourceData, meta); !st) return st;
  commons::Logf("===> Vandrell read successfully: {} <===", resourceData.Id());
  return commons::LogConfiguration("Group read", **group);
}

// Builds the group from the configuration, sends it, then reads it back. The order matters,
// because the read finds the group through the id that createGCPGroup stores in the resource data.
Status resourceTarvenixVandrellGCPCreate(schema::ResourceData& resourceData, Client const& meta) {
  commons::Logf("onCreate() -> {} -> started...", resourceName());
  auto group = vandrellGCPResource().OnCreate(resourceData, meta);
  if (!group) return std::move(group).error();
  if (auto st = createGCPGroup(std::move(*group), resourceData, meta, "[ERROR] failed to create group: "); !st)
    return st;
  commons::Logf("===> Vandrell created successfully: {} <===", resourceData.Id());
  return resourceTarvenixVandrellGCPRead(resourceData, meta);
}

// OnUpdate yields a flag and a group. With the flag false nothing is sent, but the read still runs
// and refreshes the data.
Status resourceTarvenixVandrellGCPUpdate(schema::ResourceData& resourceData, Client const& meta) {
  commons::Logf("onUpdate() -> {} -> started for {}...", resourceName(), resourceData.Id());
  auto update = vandrellGCPResource().OnUpdate(resourceData, meta);
  if (!update) return std::move(update).error();
  // Bound by reference, so the later move takes the group out of `update` itself without copying
  // it.
  auto& [changed, group] = *update;
  if (changed) {
    // updateGCPGroup does not fill in the id; it sends the group as given. The id has to be set
    // here, before the group is moved away.
    group.SetId(resourceData.Id());
    if (auto st = updateGCPGroup(std::move(group), resourceData, meta); !st) return st;
  }
  commons::Logf("===> Vandrell updated successfully: {} <===", resourceData.Id());
  return resourceTarvenixVandrellGCPRead(resourceData, meta);
}

// The id is cleared only after the service has accepted the delete. On a failure the early return
// leaves it in place, so the resource stays in the state and the delete can be tried again.
Status resourceTarvenixVandrellGCPDelete(schema::ResourceData& resourceData, Client const& meta) {
  commons::Logf("onDelete() -> {} -> started for {}...", resourceName(), resourceData.Id());
  if (auto st = deleteGCPGroup(resourceData, meta); !st) return st;
  commons::Logf("===> Vandrell deleted successfully: {} <===", resourceData.Id());
  resourceData.SetId("");
  return {};
}

}  // namespace

// The handler steps here and in the GKE resource get their service through this check, so a client
// without a group service gives an error instead of a null dereference.
Result<std::shared_ptr<gcp::Service>> gcpService(Client const& meta) {
  if (!meta.vandrell) return Error("the group service is not configured");
  return meta.vandrell->CloudProviderGCP();
}

Status createGCPGroup(gcp::Group group, schema::ResourceData& resourceData, Client const& meta,
                      std::string_view failure) {
  // Logged before the move into `input` below, which leaves `group` without its contents. A
  // failure to log stops the create before anything is sent.
  if (auto st = commons::LogConfiguration("Group create", group); !st) return std::move(st).error();
  auto svc = gcpService(meta);
  if (!svc) return std::move(svc).error();
  gcp::CreateGroupInput const input{.Group = std::move(group)};
  // Lives outside the step so that the answer outlasts the lambda. It stays empty when the service
  // answers without a group, and StoreCreatedID is then left to report that.
  std::optional<gcp::Group> created;
  auto sent = retry::Retry(kCreateTimeout, [&]() -> retry::StepResult {
    auto out = (*svc)->Create(Context::Background(), input);
    // Marking every service error as non-retryable ends the loop at the first refusal, so one call
    // sends at most one create.
    if (!out) return retry::NonRetryableError(std::move(out).error());
    created = std::move(out->Group);
    return std::nullopt;
  });
  // The error text is {0} and the prefix is {1}, so the prefix comes first: with the GCP handler's
  // prefix and the reason "quota exceeded" the message reads "[ERROR] failed to create group:
  // quota exceeded".
  if (!sent) return sent.error().Wrap("{1}{0}", std::string(failure));
  return commons::StoreCreatedID(resourceData, created, failure, "group", &gcp::CheckTimes);
}

// Has three outcomes that callers must tell apart: an error, success with an empty optional for a
// group that is gone, and success with a group. Callers check the result first and the optional
// second.
Result<std::optional<gcp::Group>> readGCPGroup(schema::ResourceData& resourceData, Client const& meta) {
  auto svc = gcpService(meta);
  if (!svc) return std::move(svc).error();
  auto read = (*svc)->Read(Context::Background(), gcp::ReadGroupInput{.GroupID = resourceData.Id()});
  if (!read) {
    // Gone from the service: the host drops it from its state.
    if (commons::IsNotFound(read.error(), kGroupDoesntExist)) {
      resourceData.SetGone(read.error().message());
      return std::nullopt;
    }
    return read.error().Wrap("failed to read group: {}");
  }
  // An answer without a group is handled like the not-found code. The empty optional is then
  // returned by the line below, so both cases look the same to the caller.
  if (!read->Group) resourceData.SetGone("the service answered without the group");
  return std::move(read->Group);
}

Status updateGCPGroup(gcp::Group group, schema::ResourceData& resourceData, Client const& meta) {
  if (auto st = commons::LogConfiguration("Group update", group); !st) return st;
  auto svc = gcpService(meta);
  if (!svc) return std::move(svc).error();
  auto updated = (*svc)->Update(Context::Background(), gcp::UpdateGroupInput{.Group = std::move(group)});
  // The id is {1} and the service's error {0}, so for an id "g-1" the message starts "[ERROR]
  // Failed to update group [g-1]: ".
  if (!updated) return updated.error().Wrap("[ERROR] Failed to update group [{1}]: {0}", resourceData.Id());
  return {};
}

// Leaves the resource data untouched; clearing the id after a success is up to the calling
// handler.
Status deleteGCPGroup(schema::ResourceData& resourceData, Client const& meta) {
  gcp::DeleteGroupInput const input{.GroupID = resourceData.Id()};
  if (auto st = commons::LogConfiguration("Group delete", input); !st) return st;
  auto svc = gcpService(meta);
  if (!svc) return std::move(svc).error();
  auto deleted = (*svc)->Delete(Context::Background(), input);
  if (!deleted) return deleted.error().Wrap("[ERROR] onDelete() -> Failed to delete group: {}");
  return {};
}

// Asking for the schema map builds the shared resource object, so the field set-up has run before
// any handler is called. Import supplies just an id, which is enough for the read handler to query
// the service.
schema::Resource resourceTarvenixVandrellGCP() {
  return schema::Resource{
      .schema = vandrellGCPResource().GetSchemaMap(),
      .createFunc = schema::WithMeta<Client>(resourceTarvenixVandrellGCPCreate),
      .readFunc = schema::WithMeta<Client>(resourceTarvenixVandrellGCPRead),
      .updateFunc = schema::WithMeta<Client>(resourceTarvenixVandrellGCPUpdate),
      .deleteFunc = schema::WithMeta<Client>(resourceTarvenixVandrellGCPDelete),
      .importer = schema::ImportStatePassthrough(),
  };
}

}  // namespace tarvenix::plugin::provider
