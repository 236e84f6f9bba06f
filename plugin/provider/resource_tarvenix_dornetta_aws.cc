// The `tarvenix_dornetta_aws` resource: a scaler of an AWS EMR cluster that it
// creates new, wraps or clones. Its definition, and its create (retried while
// the cloud does not yet know a new instance profile), read (after a pause,
// every time; with the EMR cluster's id when `expose_cluster_id` asks for
// it), update and delete handlers. Import is by id.
#include <chrono>
#include <optional>
#include <string>
#include <utility>

#include "apiclient/client/context.h"
#include "apiclient/service/dornetta/service.h"
#include "common/result.h"
#include "plugin/commons/api_errors.h"
#include "plugin/commons/common_dornetta_aws.h"
#include "plugin/commons/common_tarvenix_resource.h"
#include "plugin/commons/handler_steps.h"
#include "plugin/dornetta_aws/fields.h"
#include "plugin/dornetta_aws_cluster/fields.h"
#include "plugin/dornetta_aws_instance_groups/fields.h"
#include "plugin/dornetta_aws_scaling_policies/fields.h"
#include "plugin/dornetta_aws_scheduled_task/fields.h"
#include "plugin/dornetta_aws_strategy/fields.h"
#include "plugin/dornetta_aws_termination_policies/fields.h"
#include "plugin/provider/client.h"
#include "plugin/provider/resource_tarvenix_dornetta_aws.h"
#include "plugin/provider/resources.h"
#include "pluginsdk/retry/retry.h"
#include "pluginsdk/schema/resource_data.h"
#include "pluginsdk/schema/schema.h"

namespace tarvenix::plugin::provider {
namespace {

namespace dornetta = apiclient::dornetta;
namespace retry = pluginsdk::retry;
namespace schema = pluginsdk::schema;
using commons::DornettaAWSTerraformResource;

// The create is retried while the service refuses an instance profile that
// it cannot see yet, for at most this long.
constexpr std::chrono::seconds kCreateTimeout{60};
// The service answers for a scaler only some time after a change: every read
// waits this long first.
constexpr std::chrono::seconds kReadPause{10};
constexpr char kCreateFailed[] = "[ERROR] failed to create scaler: ";

// Built once, with the resource definition; only read afterwards.
DornettaAWSTerraformResource const& dornettaAWSResource() {
  static DornettaAWSTerraformResource const resource = [] {
    commons::FieldsMap<commons::DornettaAWSWrapper> fields;
    setupDornettaAWSResource(fields);
    return commons::NewDornettaAWSResource(std::move(fields));
  }();
  return resource;
}

std::string const& resourceName() { return dornettaAWSResource().GetName(); }

Result<dornetta::Service*> service(Client const& meta) {
  if (!meta.dornetta) return Error("the EMR cluster scaler service is not configured");
  return meta.dornetta.get();
}

apiclient::client::Context background() { return apiclient::client::Context::Background(); }

Status resourceTarvenixDornettaAWSRead(schema::ResourceData& resourceData, Client const& meta);

// Sends the create, retrying the instance-profile refusal; the new id.
Result<std::string> createScaler(dornetta::Scaler scaler, Client const& meta) {
  if (auto st = commons::LogConfiguration("Scaler create", scaler); !st) return std::move(st).error();
  auto svc = service(meta);
  if (!svc) return std::move(svc).error();
  dornetta::CreateScalerInput const input{.Scaler = std::move(scaler)};
  std::optional<dornetta::Scaler> created;
  auto sent = commons::RetryWhileInstanceProfileRefused(kCreateTimeout, [&]() -> Status {
    auto out = (*svc)->Create(background(), input);
    if (!out) return std::move(out).error();
    created = std::move(out->Scaler);
    return {};
  });
  if (!sent) return sent.error().Wrap("[ERROR] failed to create scaler: {}");
  return commons::CreatedID(created, kCreateFailed, "scaler");
}

Status resourceTarvenixDornettaAWSCreate(schema::ResourceData& resourceData, Client const& meta) {
  commons::Logf("onCreate() -> {} -> started...", resourceName());
  auto scaler = dornettaAWSResource().OnCreate(resourceData, meta);
  if (!scaler) return std::move(scaler).error();
  auto id = createScaler(std::move(*scaler), meta);
  if (!id) return std::move(id).error();
  resourceData.SetId(*id);
  commons::Logf("===> Dornetta created successfully: {} <===", resourceData.Id());
  return resourceTarvenixDornettaAWSRead(resourceData, meta);
}

// The id of the EMR cluster behind the scaler into `output_cluster_id`; an
// answer without one leaves the stored value.
Status exposeDornettaClusterId(schema::ResourceData& resourceData, Client const& meta) {
  auto svc = service(meta);
  if (!svc) return std::move(svc).error();
  auto out = (*svc)->ReadScalerCluster(background(), dornetta::ScalerClusterStatusInput{.ScalerID = resourceData.Id()});
  if (!out) return out.error().Wrap("failed reading cloned cluster id of dornetta : {}");
  if (!out->ScalerClusterId) return {};
  return resourceData.Set("output_cluster_id", *out->ScalerClusterId);
}

// The service has no code for a scaler it does not hold: any error fails the
// read and keeps the id; only an answer without the scaler drops it.
Status resourceTarvenixDornettaAWSRead(schema::ResourceData& resourceData, Client const& meta) {
  if (auto st = retry::Sleep(kReadPause); !st) return st;
  commons::Logf("onRead() -> {} -> started for {}...", resourceName(), resourceData.Id());
  auto svc = service(meta);
  if (!svc) return std::move(svc).error();
  auto read = (*svc)->Read(background(), dornetta::ReadScalerInput{.ScalerID = resourceData.Id()});
  if (!read) return read.error().Wrap("failed to read dornetta: {}");
  if (!read->Scaler) {
    resourceData.SetGone("the service answered without the scaler");
    return {};
  }
  if (resourceData.GetBool("expose_cluster_id")) {
    if (auto st = exposeDornettaClusterId(resourceData, meta); !st) return st;
  }
  if (auto st = dornettaAWSResource().OnRead(std::move(*read->Scaler), resourceData, meta); !st) return st;
  commons::Logf("===> Dornetta read successfully: {} <===", resourceData.Id());
  return {};
}

// Sends the changed members; the id goes into the path, not the body.
Status updateScaler(dornetta::Scaler scaler, schema::ResourceData& resourceData, Client const& meta) {
  dornetta::UpdateScalerInput const input{.Scaler = std::move(scaler)};
  if (auto st = commons::LogConfiguration("Scaler update", *input.Scaler); !st) return st;
  auto svc = service(meta);
  if (!svc) return std::move(svc).error();
  auto updated = (*svc)->Update(background(), input);
  if (!updated) return updated.error().Wrap("[ERROR] Failed to update scaler [{1}]: {0}", resourceData.Id());
  return {};
}

Status resourceTarvenixDornettaAWSUpdate(schema::ResourceData& resourceData, Client const& meta) {
  commons::Logf("onUpdate() -> {} -> started for {}...", resourceName(), resourceData.Id());
  auto update = dornettaAWSResource().OnUpdate(resourceData, meta);
  if (!update) return std::move(update).error();
  auto& [changed, scaler] = *update;
  if (changed) {
    scaler.SetId(resourceData.Id());
    if (auto st = updateScaler(std::move(scaler), resourceData, meta); !st) return st;
  }
  commons::Logf("===> Dornetta updated successfully: {} <===", resourceData.Id());
  return resourceTarvenixDornettaAWSRead(resourceData, meta);
}

// A failed delete keeps the id: the host still holds the scaler.
Status deleteScaler(schema::ResourceData& resourceData, Client const& meta) {
  dornetta::DeleteScalerInput const input{.ScalerID = resourceData.Id()};
  if (auto st = commons::LogConfiguration("Scaler delete", input); !st) return st;
  auto svc = service(meta);
  if (!svc) return std::move(svc).error();
  auto deleted = (*svc)->Delete(background(), input);
  if (!deleted) return deleted.error().Wrap("[ERROR] onDelete() -> Failed to delete scaler: {}");
  return {};
}

Status resourceTarvenixDornettaAWSDelete(schema::ResourceData& resourceData, Client const& meta) {
  commons::Logf("onDelete() -> {} -> started for {}...", resourceName(), resourceData.Id());
  if (auto st = deleteScaler(resourceData, meta); !st) return st;
  commons::Logf("===> Dornetta deleted successfully: {} <===", resourceData.Id());
  resourceData.SetId("");
  return {};
}

}  // namespace

void setupDornettaAWSResource(commons::FieldsMap<commons::DornettaAWSWrapper>& fields) {
  dornetta_aws::Setup(fields);
  dornetta_aws_instance_groups::Setup(fields);
  dornetta_aws_strategy::Setup(fields);
  dornetta_aws_cluster::Setup(fields);
  dornetta_aws_scaling_policies::Setup(fields);
  dornetta_aws_scheduled_task::Setup(fields);
  dornetta_aws_termination_policies::Setup(fields);
}

schema::Resource resourceTarvenixDornettaAWS() {
  return schema::Resource{
      .schema = dornettaAWSResource().GetSchemaMap(),
      .createFunc = schema::WithMeta<Client>(resourceTarvenixDornettaAWSCreate),
      .readFunc = schema::WithMeta<Client>(resourceTarvenixDornettaAWSRead),
      .updateFunc = schema::WithMeta<Client>(resourceTarvenixDornettaAWSUpdate),
      .deleteFunc = schema::WithMeta<Client>(resourceTarvenixDornettaAWSDelete),
      .importer = schema::ImportStatePassthrough(),
  };
}

}  // namespace tarvenix::plugin::provider
