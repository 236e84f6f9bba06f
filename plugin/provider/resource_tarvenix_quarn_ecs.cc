// The `tarvenix_quarn_ecs` resource: the cluster service's autoscaling of an
// ECS cluster. Its definition, and its create (after a pause when an instance
// profile is configured; sent once), read, update (with the roll that
// `update_policy` asks for, not waited for) and delete handlers. Import is by
// id.
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "apiclient/client/context.h"
#include "apiclient/service/quarn/service.h"
#include "common/result.h"
#include "plugin/commons/api_errors.h"
#include "plugin/commons/cluster_roll.h"
#include "plugin/commons/common_quarn_ecs.h"
#include "plugin/commons/common_tarvenix_resource.h"
#include "plugin/commons/handler_steps.h"
#include "plugin/provider/client.h"
#include "plugin/provider/resources.h"
#include "plugin/quarn_ecs/fields.h"
#include "plugin/quarn_ecs_autoscaler/fields.h"
#include "plugin/quarn_ecs_instance_types/fields.h"
#include "plugin/quarn_ecs_launch_specification/fields.h"
#include "plugin/quarn_ecs_scheduling/fields.h"
#include "plugin/quarn_ecs_strategy/fields.h"
#include "pluginsdk/retry/retry.h"
#include "pluginsdk/schema/resource_data.h"
#include "pluginsdk/schema/schema.h"

namespace tarvenix::plugin::provider {
namespace {

namespace aws = apiclient::quarn::aws;
namespace retry = pluginsdk::retry;
namespace schema = pluginsdk::schema;
using commons::QuarnECSTerraformResource;

// The service's code for a cluster id it does not hold.
constexpr std::string_view kCantGetCluster = "CANT_GET_QUARN_CLUSTER";
// A new instance profile takes a while to reach the cloud's every region:
// the create waits this long first.
constexpr std::chrono::seconds kInstanceProfilePause{10};
constexpr char kCreateFailed[] = "[ERROR] failed to create cluster: ";

QuarnECSTerraformResource setupClusterECSResource() {
  commons::FieldsMap<commons::ECSClusterWrapper> fields;
  quarn_ecs::Setup(fields);
  quarn_ecs_instance_types::Setup(fields);
  quarn_ecs_launch_specification::Setup(fields);
  quarn_ecs_autoscaler::Setup(fields);
  quarn_ecs_strategy::Setup(fields);
  quarn_ecs_scheduling::Setup(fields);
  return commons::NewQuarnECSResource(std::move(fields));
}

// Built once, with the resource definition; only read afterwards.
QuarnECSTerraformResource const& quarnECSResource() {
  static QuarnECSTerraformResource const resource = setupClusterECSResource();
  return resource;
}

std::string const& resourceName() { return quarnECSResource().GetName(); }

Result<std::shared_ptr<aws::Service>> service(Client const& meta) {
  if (!meta.quarn) return Error("the cluster service is not configured");
  return meta.quarn->CloudProviderAWS();
}

apiclient::client::Context background() { return apiclient::client::Context::Background(); }

Status resourceTarvenixClusterECSRead(schema::ResourceData& resourceData, Client const& meta);

// Sends the create once: an instance-profile refusal ends it like any other
// error, with the refusing entry alone. The created record.
Result<std::optional<aws::ECSCluster>> createECSCluster(schema::ResourceData const& resourceData, aws::ECSCluster cluster,
                                     Client const& meta) {
  if (auto st = commons::LogConfiguration("Cluster create", cluster); !st) return std::move(st).error();
  auto svc = service(meta);
  if (!svc) return std::move(svc).error();
  aws::CreateECSClusterInput const input{.Cluster = std::move(cluster)};
  if (!resourceData.GetString("iam_instance_profile").empty())
    if (auto st = retry::Sleep(kInstanceProfilePause); !st) return std::move(st).error();

  std::optional<aws::ECSCluster> created;
  auto sent = commons::CreateOnce([&]() -> Status {
    auto out = (*svc)->CreateECSCluster(background(), input);
    if (!out) return std::move(out).error();
    created = std::move(out->Cluster);
    return {};
  });
  if (!sent) return sent.error().Wrap("[ERROR] failed to create cluster: {}");
  return created;
}

Status resourceTarvenixClusterECSCreate(schema::ResourceData& resourceData, Client const& meta) {
  commons::Logf("onCreate() -> {} -> started...", resourceName());
  auto cluster = quarnECSResource().OnCreate(resourceData, meta);
  if (!cluster) return std::move(cluster).error();
  auto created = createECSCluster(resourceData, std::move(*cluster), meta);
  if (!created) return std::move(created).error();
  if (auto st = commons::StoreCreatedID(resourceData, *created, kCreateFailed, "cluster",
                                        &aws::CheckTimes<aws::ECSCluster>);
      !st)
    return st;
  commons::Logf("===> Cluster created successfully: {} <===", resourceData.Id());
  return resourceTarvenixClusterECSRead(resourceData, meta);
}

Status resourceTarvenixClusterECSRead(schema::ResourceData& resourceData, Client const& meta) {
  commons::Logf("onRead() -> {} -> started for {}...", resourceName(), resourceData.Id());
  auto svc = service(meta);
  if (!svc) return std::move(svc).error();
  auto read = (*svc)->ReadECSCluster(background(), aws::ReadECSClusterInput{.ClusterID = resourceData.Id()});
  // Gone from the service, by its code or by an answer without the cluster:
  // the host drops it from its state.
  if (!read && !commons::IsNotFound(read.error(), kCantGetCluster)) return read.error().Wrap("failed to read cluster: {}");
  if (!read || !read->Cluster) {
    resourceData.SetGone(commons::GoneAnswer(read, "cluster"));
    return {};
  }
  if (auto st = quarnECSResource().OnRead(std::move(*read->Cluster), resourceData, meta); !st) return st;
  commons::Logf("===> Cluster read successfully: {} <===", resourceData.Id());
  return {};
}

// Starts the roll of the cluster; the answer's deployment is not followed.
Status rollECSCluster(aws::Service& svc, std::string const& clusterId, std::optional<int64_t> batchSizePercentage) {
  aws::ECSRoll roll;
  roll.ClusterID = clusterId;
  if (batchSizePercentage) roll.SetBatchSizePercentage(*batchSizePercentage);
  auto rolled = svc.RollECS(background(), aws::ECSRollClusterInput{.Roll = std::move(roll)});
  if (!rolled) return std::move(rolled).error();
  return {};
}

// Sends the changed members (the id goes into the path, not the body), then
// rolls the cluster when `update_policy` asks for it.
Status updateECSCluster(aws::ECSCluster cluster, schema::ResourceData& resourceData, Client const& meta) {
  std::string const id = resourceData.Id();
  auto svc = service(meta);
  if (!svc) return std::move(svc).error();
  auto update = [&]() -> Status {
    if (auto st = commons::LogConfiguration("Cluster update", cluster); !st) return st;
    auto updated = (*svc)->UpdateECSCluster(background(), aws::UpdateECSClusterInput{.Cluster = std::move(cluster)});
    if (!updated) return updated.error().Wrap("[ERROR] Failed to update cluster [{1}]: {0}", id);
    return {};
  };
  return commons::UpdateAndRollCluster(resourceData, id, update, [&](std::optional<int64_t> batchSizePercentage) {
    return rollECSCluster(**svc, id, batchSizePercentage);
  });
}

Status resourceTarvenixClusterECSUpdate(schema::ResourceData& resourceData, Client const& meta) {
  commons::Logf("onUpdate() -> {} -> started for {}...", resourceName(), resourceData.Id());
  auto update = quarnECSResource().OnUpdate(resourceData, meta);
  if (!update) return std::move(update).error();
  auto& [changed, cluster] = *update;
  if (changed) {
    cluster.SetId(resourceData.Id());
    if (auto st = updateECSCluster(std::move(cluster), resourceData, meta); !st) return st;
  }
  commons::Logf("===> Cluster updated successfully: {} <===", resourceData.Id());
  return resourceTarvenixClusterECSRead(resourceData, meta);
}

// A failed delete keeps the id: the host still holds the cluster.
Status deleteECSCluster(schema::ResourceData& resourceData, Client const& meta) {
  aws::DeleteECSClusterInput const input{.ClusterID = resourceData.Id()};
  if (auto st = commons::LogConfiguration("Cluster delete", input); !st) return st;
  auto svc = service(meta);
  if (!svc) return std::move(svc).error();
  auto deleted = (*svc)->DeleteECSCluster(background(), input);
  if (!deleted) return deleted.error().Wrap("[ERROR] onDelete() -> Failed to delete cluster: {}");
  return {};
}

Status resourceTarvenixClusterECSDelete(schema::ResourceData& resourceData, Client const& meta) {
  commons::Logf("onDelete() -> {} -> started for {}...", resourceName(), resourceData.Id());
  if (auto st = deleteECSCluster(resourceData, meta); !st) return st;
  commons::Logf("===> Cluster deleted successfully: {} <===", resourceData.Id());
  resourceData.SetId("");
  return {};
}

}  // namespace

schema::Resource resourceTarvenixQuarnECS() {
  return schema::Resource{
      .schema = quarnECSResource().GetSchemaMap(),
      .createFunc = schema::WithMeta<Client>(resourceTarvenixClusterECSCreate),
      .readFunc = schema::WithMeta<Client>(resourceTarvenixClusterECSRead),
      .updateFunc = schema::WithMeta<Client>(resourceTarvenixClusterECSUpdate),
      .deleteFunc = schema::WithMeta<Client>(resourceTarvenixClusterECSDelete),
      .importer = schema::ImportStatePassthrough(),
  };
}

}  // namespace tarvenix::plugin::provider
