// The `tarvenix_quarn_ecs_launch_spec` resource: a launch spec (container
// instance template) of an ECS cluster under the cluster service. Its
// definition, and its create (sent once, without a pause), read, update and
// delete handlers. A launch spec is never rolled. Import is by id.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "apiclient/client/context.h"
#include "apiclient/service/quarn/service.h"
#include "common/result.h"
#include "plugin/commons/api_errors.h"
#include "plugin/commons/common_quarn_ecs_launch_spec.h"
#include "plugin/commons/common_tarvenix_resource.h"
#include "plugin/commons/handler_steps.h"
#include "plugin/provider/client.h"
#include "plugin/provider/resources.h"
#include "plugin/quarn_ecs_launch_spec/fields.h"
#include "pluginsdk/schema/resource_data.h"
#include "pluginsdk/schema/schema.h"

namespace tarvenix::plugin::provider {
namespace {

namespace aws = apiclient::quarn::aws;
namespace schema = pluginsdk::schema;
using commons::QuarnECSLaunchSpecTerraformResource;

// The service's code for a launch spec id it does not hold.
constexpr std::string_view kCantGetLaunchSpec = "CANT_GET_QUARN_ECS_LAUNCH_SPEC";
constexpr char kCreateFailed[] = "[ERROR] failed to create launchSpec: ";

QuarnECSLaunchSpecTerraformResource setupQuarnECSLaunchSpecResource() {
  commons::FieldsMap<commons::ECSLaunchSpecWrapper> fields;
  quarn_ecs_launch_spec::Setup(fields);
  return commons::NewQuarnECSLaunchSpecResource(std::move(fields));
}

// Built once, with the resource definition; only read afterwards.
QuarnECSLaunchSpecTerraformResource const& quarnECSLaunchSpecResource() {
  static QuarnECSLaunchSpecTerraformResource const resource = setupQuarnECSLaunchSpecResource();
  return resource;
}

std::string const& resourceName() { return quarnECSLaunchSpecResource().GetName(); }

Result<std::shared_ptr<aws::Service>> service(Client const& meta) {
  if (!meta.quarn) return Error("the cluster service is not configured");
  return meta.quarn->CloudProviderAWS();
}

apiclient::client::Context background() { return apiclient::client::Context::Background(); }

Status resourceTarvenixQuarnECSLaunchSpecRead(schema::ResourceData& resourceData, Client const& meta);

// Sends the create once: an instance-profile refusal ends it like any other
// error, with the refusing entry alone. The created record.
Result<std::optional<aws::ECSLaunchSpec>> createECSLaunchSpec(aws::ECSLaunchSpec launchSpec, Client const& meta) {
  if (auto st = commons::LogConfiguration("LaunchSpec create", launchSpec); !st) return std::move(st).error();
  auto svc = service(meta);
  if (!svc) return std::move(svc).error();
  aws::CreateECSLaunchSpecInput const input{.LaunchSpec = std::move(launchSpec)};

  std::optional<aws::ECSLaunchSpec> created;
  auto sent = commons::CreateOnce([&]() -> Status {
    auto out = (*svc)->CreateECSLaunchSpec(background(), input);
    if (!out) return std::move(out).error();
    created = std::move(out->LaunchSpec);
    return {};
  });
  if (!sent) return sent.error().Wrap("[ERROR] failed to create launchSpec: {}");
  return created;
}

// Logs no success line of its own: the read's line follows.
Status resourceTarvenixQuarnECSLaunchSpecCreate(schema::ResourceData& resourceData, Client const& meta) {
  commons::Logf("onCreate() -> {} -> started...", resourceName());
  auto launchSpec = quarnECSLaunchSpecResource().OnCreate(resourceData, meta);
  if (!launchSpec) return std::move(launchSpec).error();
  auto created = createECSLaunchSpec(std::move(*launchSpec), meta);
  if (!created) return std::move(created).error();
  if (auto st = commons::StoreCreatedID(resourceData, *created, kCreateFailed, "launch spec",
                                        &aws::CheckTimes<aws::ECSLaunchSpec>);
      !st)
    return st;
  return resourceTarvenixQuarnECSLaunchSpecRead(resourceData, meta);
}

Status resourceTarvenixQuarnECSLaunchSpecRead(schema::ResourceData& resourceData, Client const& meta) {
  commons::Logf("onRead() -> {} -> started for {}...", resourceName(), resourceData.Id());
  auto svc = service(meta);
  if (!svc) return std::move(svc).error();
  auto read =
      (*svc)->ReadECSLaunchSpec(background(), aws::ReadECSLaunchSpecInput{.LaunchSpecID = resourceData.Id()});
  // Gone from the service, by its code or by an answer without the launch
  // spec: the host drops it from its state.
  if (!read && !commons::IsNotFound(read.error(), kCantGetLaunchSpec))
    return read.error().Wrap("failed to read launchSpec: {}");
  if (!read || !read->LaunchSpec) {
    resourceData.SetGone(commons::GoneAnswer(read, "launch spec"));
    return {};
  }
  if (auto st = quarnECSLaunchSpecResource().OnRead(std::move(*read->LaunchSpec), resourceData, meta); !st) return st;
  commons::Logf("===> launchSpec read successfully: {} <===", resourceData.Id());
  return {};
}

// Sends the changed members; the id goes into the path, not the body.
Status updateECSLaunchSpec(aws::ECSLaunchSpec launchSpec, schema::ResourceData& resourceData, Client const& meta) {
  if (auto st = commons::LogConfiguration("launchSpec update", launchSpec); !st) return st;
  auto svc = service(meta);
  if (!svc) return std::move(svc).error();
  auto updated =
      (*svc)->UpdateECSLaunchSpec(background(), aws::UpdateECSLaunchSpecInput{.LaunchSpec = std::move(launchSpec)});
  if (!updated) return updated.error().Wrap("[ERROR] Failed to update launchSpec [{1}]: {0}", resourceData.Id());
  return {};
}

Status resourceTarvenixQuarnECSLaunchSpecUpdate(schema::ResourceData& resourceData, Client const& meta) {
  commons::Logf("onUpdate() -> {} -> started for {}...", resourceName(), resourceData.Id());
  auto update = quarnECSLaunchSpecResource().OnUpdate(resourceData, meta);
  if (!update) return std::move(update).error();
  auto& [changed, launchSpec] = *update;
  if (changed) {
    launchSpec.SetId(resourceData.Id());
    if (auto st = updateECSLaunchSpec(std::move(launchSpec), resourceData, meta); !st) return st;
  }
  commons::Logf("===> launchSpec updated successfully: {} <===", resourceData.Id());
  return resourceTarvenixQuarnECSLaunchSpecRead(resourceData, meta);
}

// A failed delete keeps the id: the host still holds the launch spec.
Status deleteECSLaunchSpec(schema::ResourceData& resourceData, Client const& meta) {
  aws::DeleteECSLaunchSpecInput const input{.LaunchSpecID = resourceData.Id()};
  if (auto st = commons::LogConfiguration("launchSpec delete", input); !st) return st;
  auto svc = service(meta);
  if (!svc) return std::move(svc).error();
  auto deleted = (*svc)->DeleteECSLaunchSpec(background(), input);
  if (!deleted) return deleted.error().Wrap("[ERROR] onDelete() -> Failed to delete launchSpecId: {}");
  return {};
}

Status resourceTarvenixQuarnECSLaunchSpecDelete(schema::ResourceData& resourceData, Client const& meta) {
  commons::Logf("onDelete() -> {} -> started for {}...", resourceName(), resourceData.Id());
  if (auto st = deleteECSLaunchSpec(resourceData, meta); !st) return st;
  commons::Logf("===> launchSpec deleted successfully: {} <===", resourceData.Id());
  resourceData.SetId("");
  return {};
}

}  // namespace

schema::Resource resourceTarvenixQuarnECSLaunchSpec() {
  return schema::Resource{
      .schema = quarnECSLaunchSpecResource().GetSchemaMap(),
      .createFunc = schema::WithMeta<Client>(resourceTarvenixQuarnECSLaunchSpecCreate),
      .readFunc = schema::WithMeta<Client>(resourceTarvenixQuarnECSLaunchSpecRead),
      .updateFunc = schema::WithMeta<Client>(resourceTarvenixQuarnECSLaunchSpecUpdate),
      .deleteFunc = schema::WithMeta<Client>(resourceTarvenixQuarnECSLaunchSpecDelete),
      .importer = schema::ImportStatePassthrough(),
  };
}

}  // namespace tarvenix::plugin::provider
