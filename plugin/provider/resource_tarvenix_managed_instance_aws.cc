// The `tarvenix_managed_instance_aws` resource: one AWS instance kept by the
// service. Its definition, and its create (after a pause when an instance
// profile is configured, retried while the cloud does not yet know the
// profile), read, update and delete handlers. Import is by id.
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "apiclient/client/context.h"
#include "apiclient/service/managedinstance/managedinstance.h"
#include "common/result.h"
#include "plugin/commons/api_errors.h"
#include "plugin/commons/common_managed_instance_aws.h"
#include "plugin/commons/common_tarvenix_resource.h"
#include "plugin/commons/handler_steps.h"
#include "plugin/commons/managed_instance_aws/fields.h"
#include "plugin/commons/managed_instance_aws_compute/fields.h"
#include "plugin/commons/managed_instance_aws_compute_instance_type/fields.h"
#include "plugin/commons/managed_instance_aws_integrations/fields.h"
#include "plugin/commons/managed_instance_aws_launch_specification/fields.h"
#include "plugin/commons/managed_instance_aws_network_interfaces/fields.h"
#include "plugin/commons/managed_instance_healthcheck/fields.h"
#include "plugin/commons/managed_instance_persistence/fields.h"
#include "plugin/commons/managed_instance_scheduling/fields.h"
#include "plugin/commons/managed_instance_strategy/fields.h"
#include "plugin/provider/client.h"
#include "plugin/provider/resources.h"
#include "pluginsdk/retry/retry.h"
#include "pluginsdk/schema/resource_data.h"
#include "pluginsdk/schema/schema.h"

namespace tarvenix::plugin::provider {
namespace {

namespace aws = apiclient::managedinstance::aws;
namespace retry = pluginsdk::retry;
namespace schema = pluginsdk::schema;
using commons::ManagedInstanceTerraformResource;

// The service's code for an instance id it does not hold.
constexpr std::string_view kManagedInstanceDoesntExist = "MANAGED_INSTANCE_DOESNT_EXIST";
// A new instance profile takes a while to reach the cloud's every region:
// the create waits this long first, then retries the refusal for at most
// kCreateTimeout.
constexpr std::chrono::seconds kInstanceProfilePause{5};
constexpr std::chrono::seconds kCreateTimeout{60};
constexpr std::string_view kCreateFailed = "[ERROR] failed to create ManagedInstance: ";

ManagedInstanceTerraformResource setupMangedInstanceResource() {
  commons::FieldsMap<commons::MangedInstanceAWSWrapper> fields;
  managed_instance_aws::Setup(fields);
  managed_instance_strategy::Setup(fields);
  managed_instance_persistence::Setup(fields);
  managed_instance_healthcheck::Setup(fields);
  managed_instance_aws_compute::Setup(fields);
  managed_instance_aws_integrations::Setup(fields);
  managed_instance_scheduling::Setup(fields);
  managed_instance_aws_network_interfaces::Setup(fields);
  managed_instance_aws_launch_specification::Setup(fields);
  managed_instance_aws_compute_instance_type::Setup(fields);
  return commons::NewManagedInstanceResource(std::move(fields));
}

// Built once, with the resource definition; only read afterwards.
ManagedInstanceTerraformResource const& managedInstanceResource() {
  static ManagedInstanceTerraformResource const resource = setupMangedInstanceResource();
  return resource;
}

std::string const& resourceName() { return managedInstanceResource().GetName(); }

Result<std::shared_ptr<aws::Service>> service(Client const& meta) {
  if (!meta.managedInstance) return Error("the managed-instance service is not configured");
  return meta.managedInstance->CloudProviderAWS();
}

apiclient::client::Context background() { return apiclient::client::Context::Background(); }

Status resourceTarvenixManagedInstanceAWSRead(schema::ResourceData& resourceData, Client const& meta);

// Sends the create, retrying the instance-profile refusal, and stores the new
// id. An answer without the instance or its id fails: there is nothing to
// keep; one whose times fail the check fails with the id kept, since the
// instance exists.
Status createManagedInstance(schema::ResourceData& resourceData, aws::ManagedInstance instance, Client const& meta) {
  if (auto st = commons::LogConfiguration("ManagedInstance create", instance); !st) return st;
  auto svc = service(meta);
  if (!svc) return std::move(svc).error();
  if (!resourceData.GetString("iam_instance_profile").empty())
    if (auto st = retry::Sleep(kInstanceProfilePause); !st) return std::move(st).error();

  aws::CreateManagedInstanceInput const input{.ManagedInstance = std::move(instance)};
  std::optional<aws::ManagedInstance> created;
  auto sent = commons::RetryWhileInstanceProfileRefused(kCreateTimeout, [&]() -> Status {
    auto out = (*svc)->Create(background(), input);
    if (!out) return std::move(out).error();
    created = std::move(out->ManagedInstance);
    return {};
  });
  if (!sent) return sent.error().Wrap("[ERROR] failed to create ManagedInstance: {}");
  return commons::StoreCreatedID(resourceData, created, kCreateFailed, "managed instance", &aws::CheckTimes);
}

Status resourceTarvenixManagedInstanceAWSCreate(schema::ResourceData& resourceData, Client const& meta) {
  commons::Logf("onCreate() -> {} -> started...", resourceName());
  auto instance = managedInstanceResource().OnCreate(resourceData, meta);
  if (!instance) return std::move(instance).error();
  if (auto st = createManagedInstance(resourceData, std::move(*instance), meta); !st) return st;
  commons::Logf("===> ManagedInstance created successfully: {} <===", resourceData.Id());
  return resourceTarvenixManagedInstanceAWSRead(resourceData, meta);
}

Status resourceTarvenixManagedInstanceAWSRead(schema::ResourceData& resourceData, Client const& meta) {
  commons::Logf("onRead() -> {} -> started for {}...", resourceName(), resourceData.Id());
  auto svc = service(meta);
  if (!svc) return std::move(svc).error();
  auto read = (*svc)->Read(background(), aws::ReadManagedInstanceInput{.ManagedInstanceID = resourceData.Id()});
  // Gone from the service, by its code or by an answer without the instance:
  // the host drops it from its state.
  if (!read && !commons::IsNotFound(read.error(), kManagedInstanceDoesntExist))
    return read.error().Wrap("failed to read ManagedInstance: {}");
  if (!read || !read->ManagedInstance) {
    resourceData.SetGone(commons::GoneAnswer(read, "managed instance"));
    return {};
  }
  if (auto st = managedInstanceResource().OnRead(std::move(*read->ManagedInstance), resourceData, meta); !st)
    return st;
  commons::Logf("===> ManagedInstance read successfully: {} <===", resourceData.Id());
  return {};
}

// Sends the changed members; the id goes into the path, not the body, and no
// tag query value is sent.
Status updateAWSManagedInstance(aws::ManagedInstance instance, schema::ResourceData& resourceData,
                                Client const& meta) {
  if (auto st = commons::LogConfiguration("ManagedInstance update", instance); !st) return st;
  auto svc = service(meta);
  if (!svc) return std::move(svc).error();
  auto updated =
      (*svc)->Update(background(), aws::UpdateManagedInstanceInput{.ManagedInstance = std::move(instance)});
  if (!updated)
    return updated.error().Wrap("[ERROR] Failed to update ManagedInstance [{1}]: {0}", resourceData.Id());
  return {};
}

Status resourceTarvenixManagedInstanceAWSUpdate(schema::ResourceData& resourceData, Client const& meta) {
  commons::Logf("onUpdate() -> {} -> started for {}...", resourceName(), resourceData.Id());
  auto update = managedInstanceResource().OnUpdate(resourceData, meta);
  if (!update) return std::move(update).error();
  auto& [changed, instance] = *update;
  if (changed) {
    instance.SetId(resourceData.Id());
    if (auto st = updateAWSManagedInstance(std::move(instance), resourceData, meta); !st) return st;
  }
  commons::Logf("===> ManagedInstance updated successfully: {} <===", resourceData.Id());
  return resourceTarvenixManagedInstanceAWSRead(resourceData, meta);
}

Status deleteManagedInstance(schema::ResourceData& resourceData, Client const& meta) {
  aws::DeleteManagedInstanceInput const input{.ManagedInstanceID = resourceData.Id()};
  if (auto st = commons::LogConfiguration("ManagedInstance delete", input); !st) return st;
  auto svc = service(meta);
  if (!svc) return std::move(svc).error();
  auto deleted = (*svc)->Delete(background(), input);
  if (!deleted) return deleted.error().Wrap("[ERROR] onDelete() -> Failed to delete ManagedInstance: {}");
  return {};
}

Status resourceTarvenixManagedInstanceAWSDelete(schema::ResourceData& resourceData, Client const& meta) {
  commons::Logf("onDelete() -> {} -> started for {}...", resourceName(), resourceData.Id());
  if (auto st = deleteManagedInstance(resourceData, meta); !st) return st;
  commons::Logf("===> ManagedInstance deleted successfully: {} <===", resourceData.Id());
  resourceData.SetId("");
  return {};
}

}  // namespace

schema::Resource resourceTarvenixMangedInstanceAWS() {
  return schema::Resource{
      .schema = managedInstanceResource().GetSchemaMap(),
      .createFunc = schema::WithMeta<Client>(resourceTarvenixManagedInstanceAWSCreate),
      .readFunc = schema::WithMeta<Client>(resourceTarvenixManagedInstanceAWSRead),
      .updateFunc = schema::WithMeta<Client>(resourceTarvenixManagedInstanceAWSUpdate),
      .deleteFunc = schema::WithMeta<Client>(resourceTarvenixManagedInstanceAWSDelete),
      .importer = schema::ImportStatePassthrough(),
  };
}

}  // namespace tarvenix::plugin::provider
