// The `tarvenix_quarn_aws_launch_spec` resource: a launch spec (node
// template) of a Kubernetes cluster on AWS under the cluster service. Its
// definition, and its create (retried while the cloud does not yet know the
// instance profile), read, update and delete handlers. A launch spec is never
// rolled. Import is by id.
#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "apiclient/client/context.h"
#include "apiclient/service/quarn/service.h"
#include "common/result.h"
#include "plugin/commons/api_errors.h"
#include "plugin/commons/common_quarn_aws_launch_spec.h"
#include "plugin/commons/common_tarvenix_resource.h"
#include "plugin/commons/handler_steps.h"
#include "plugin/provider/client.h"
#include "plugin/provider/resources.h"
#include "plugin/quarn_aws_launch_spec/fields.h"
#include "pluginsdk/schema/resource_data.h"
#include "pluginsdk/schema/schema.h"

namespace tarvenix::plugin::provider {
namespace {

namespace aws = apiclient::quarn::aws;
namespace schema = pluginsdk::schema;
using commons::QuarnAWSLaunchSpecTerraformResource;

// The service's code for a launch spec id it does not hold.
constexpr std::string_view kCantGetLaunchSpec = "CANT_GET_QUARN_LAUNCH_SPEC";
// The create is retried while the cloud refuses an instance profile that it
// does not know yet, for at most this long.
constexpr std::chrono::seconds kCreateTimeout{60};

QuarnAWSLaunchSpecTerraformResource setupQuarnAWSLaunchSpecResource() {
  commons::FieldsMap<commons::LaunchSpecWrapper> fields;
  quarn_aws_launch_spec::Setup(fields);
  return commons::NewQuarnAWSLaunchSpecResource(std::move(fields));
}

// Built once, with the resource definition; only read afterwards.
QuarnAWSLaunchSpecTerraformResource const& quarnAWSLaunchSpecResource() {
  static QuarnAWSLaunchSpecTerraformResource const resource = setupQuarnAWSLaunchSpecResource();
  return resource;
}

std::string const& resourceName() { return quarnAWSLaunchSpecResource().GetName(); }

Result<std::shared_ptr<aws::Service>> service(Client const& meta) {
  if (!meta.quarn) return Error("the cluster service is not configured");
  return meta.quarn->CloudProviderAWS();
}

apiclient::client::Context background() { return apiclient::client::Context::Background(); }

Status resourceTarvenixQuarnAWSLaunchSpecRead(schema::ResourceData& resourceData, Client const& meta);

// Sends the create at once, retrying the instance-profile refusal; the
// created record.
Result<std::optional<aws::LaunchSpec>> createLaunchSpec(aws::LaunchSpec launchSpec, Client const& meta) {
  if (auto st = commons::LogConfiguration("LaunchSpec create", launchSpec); !st) return std::move(st).error();
  auto svc = service(meta);
  if (!svc) return std::move(svc).error();
  aws::CreateLaunchSpecInput const input{.LaunchSpec = std::move(launchSpec)};
  std::optional<aws::LaunchSpec> created;
  auto sent = commons::RetryWhileInstanceProfileRefused(kCreateTimeout, [&]() -> Status {
    auto out = (*svc)->CreateLaunchSpec(background(), input);
    if (!out) return std::move(out).error();
    created = std::move(out->LaunchSpec);
    return {};
  });
  if (!sent) return sent.error().Wrap("[ERROR] failed to create launchSpec: {}");
  return created;
}

Status resourceTarvenixQuarnAWSLaunchSpecCreate(schema::ResourceData& resourceData, Client const& meta) {
  commons::Logf("onCreate() -> {} -> started...", resourceName());
  auto launchSpec = quarnAWSLaunchSpecResource().OnCreate(resourceData, meta);
  if (!launchSpec) return std::move(launchSpec).error();
  auto created = createLaunchSpec(std::move(*launchSpec), meta);
  if (!created) return std::move(created).error();
  if (auto st = commons::StoreCreatedID(resourceData, *created, "[ERROR] failed to create launchSpec: ",
                                        "launch spec", &aws::CheckTimes<aws::LaunchSpec>);
      !st)
    return st;
  return resourceTarvenixQuarnAWSLaunchSpecRead(resourceData, meta);
}

Status resourceTarvenixQuarnAWSLaunchSpecRead(schema::ResourceData& resourceData, Client const& meta) {
  commons::Logf("onRead() -> {} -> started for {}...", resourceName(), resourceData.Id());
  auto svc = service(meta);
  if (!svc) return std::move(svc).error();
  auto read = (*svc)->ReadLaunchSpec(background(), aws::ReadLaunchSpecInput{.LaunchSpecID = resourceData.Id()});
  // Gone from the service, by its code or by an answer without the launch
  // spec: the host drops it from its state.
  if (!read && !commons::IsNotFound(read.error(), kCantGetLaunchSpec))
    return read.error().Wrap("failed to read launchSpec: {}");
  if (!read || !read->LaunchSpec) {
    resourceData.SetGone(commons::GoneAnswer(read, "launch spec"));
    return {};
  }
  if (auto st = quarnAWSLaunchSpecResource().OnRead(std::move(*read->LaunchSpec), resourceData, meta); !st) return st;
  commons::Logf("===> launchSpec read successfully: {} <===", resourceData.Id());
  return {};
}

// Sends the changed members; the id goes into the path, not the body.
Status updateLaunchSpec(aws::LaunchSpec launchSpec, schema::ResourceData& resourceData, Client const& meta) {
  if (auto st = commons::LogConfiguration("launchSpec update", launchSpec); !st) return st;

  auto svc = service(meta);
  if (!svc) return std::move(svc).error();
  auto updated =
      (*svc)->UpdateLaunchSpec(background(), aws::UpdateLaunchSpecInput{.LaunchSpec = std::move(launchSpec)});
  if (!updated) return updated.error().Wrap("[ERROR] Failed to update launchSpec [{1}]: {0}", resourceData.Id());
  return {};
}

Status resourceTarvenixQuarnAWSLaunchSpecUpdate(schema::ResourceData& resourceData, Client const& meta) {
  commons::Logf("onUpdate() -> {} -> started for {}...", resourceName(), resourceData.Id());
  auto update = quarnAWSLaunchSpecResource().OnUpdate(resourceData, meta);
  if (!update) return std::move(update).error();
  auto& [changed, launchSpec] = *update;
  if (changed) {
    launchSpec.SetId(resourceData.Id());
    if (auto st = updateLaunchSpec(std::move(launchSpec), resourceData, meta); !st) return st;
  }
  commons::Logf("===> launchSpec updated successfully: {} <===", resourceData.Id());
  return resourceTarvenixQuarnAWSLaunchSpecRead(resourceData, meta);
}

Status deleteLaunchSpec(schema::ResourceData& resourceData, Client const& meta) {
  aws::DeleteLaunchSpecInput const input{.LaunchSpecID = resourceData.Id()};
  if (auto st = commons::LogConfiguration("launchSpec delete", input); !st) return st;

  auto svc = service(meta);
  if (!svc) return std::move(svc).error();
  auto deleted = (*svc)->DeleteLaunchSpec(background(), input);
  if (!deleted) return deleted.error().Wrap("[ERROR] onDelete() -> Failed to delete launchSpecId: {}");
  return {};
}

Status resourceTarvenixQuarnAWSLaunchSpecDelete(schema::ResourceData& resourceData, Client const& meta) {
  commons::Logf("onDelete() -> {} -> started for {}...", resourceName(), resourceData.Id());
  if (auto st = deleteLaunchSpec(resourceData, meta); !st) return st;
  commons::Logf("===> launchSpec deleted successfully: {} <===", resourceData.Id());
  resourceData.SetId("");
  return {};
}

}  // namespace

schema::Resource resourceTarvenixQuarnAWSLaunchSpec() {
  return schema::Resource{
      .schema = quarnAWSLaunchSpecResource().GetSchemaMap(),
      .createFunc = schema::WithMeta<Client>(resourceTarvenixQuarnAWSLaunchSpecCreate),
      .readFunc = schema::WithMeta<Client>(resourceTarvenixQuarnAWSLaunchSpecRead),
      .updateFunc = schema::WithMeta<Client>(resourceTarvenixQuarnAWSLaunchSpecUpdate),
      .deleteFunc = schema::WithMeta<Client>(resourceTarvenixQuarnAWSLaunchSpecDelete),
      .importer = schema::ImportStatePassthrough(),
  };
}

}  // namespace tarvenix::plugin::provider
