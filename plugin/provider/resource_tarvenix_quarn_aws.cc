// The `tarvenix_quarn_aws` resource: a Kubernetes cluster on AWS under the
// cluster service. Its definition, and its create (after a pause when an
// instance profile is configured, retried while the cloud does not yet know
// the profile), read, update (with the roll that `update_policy` asks for,
// not waited for) and delete handlers. Import is by id.
#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "apiclient/client/context.h"
#include "apiclient/service/quarn/service.h"
#include "common/result.h"
#include "plugin/commons/api_errors.h"
#include "plugin/commons/cluster_roll.h"
#include "plugin/commons/common_quarn_aws.h"
#include "plugin/commons/common_tarvenix_resource.h"
#include "plugin/commons/handler_steps.h"
#include "plugin/provider/client.h"
#include "plugin/provider/resources.h"
#include "plugin/quarn_aws/fields.h"
#include "plugin/quarn_aws_auto_scaling/fields.h"
#include "plugin/quarn_aws_instance_types/fields.h"
#include "plugin/quarn_aws_launch_configuration/fields.h"
#include "plugin/quarn_aws_scheduling/fields.h"
#include "plugin/quarn_aws_strategy/fields.h"
#include "pluginsdk/retry/retry.h"
#include "pluginsdk/schema/resource_data.h"
#include "pluginsdk/schema/schema.h"

namespace tarvenix::plugin::provider {
namespace {

namespace aws = apiclient::quarn::aws;
namespace retry = pluginsdk::retry;
namespace schema = pluginsdk::schema;
using commons::QuarnAWSTerraformResource;

// The service's code for a cluster id it does not hold.
constexpr std::string_view kClusterDoesntExist = "CLUSTER_DOESNT_EXIST";
// A new instance profile takes a while to reach the cloud's every region:
// the create waits this long first, then retries the refusal for at most
// kCreateTimeout.
constexpr std::chrono::seconds kInstanceProfilePause{10};
constexpr std::chrono::seconds kCreateTimeout{60};

QuarnAWSTerraformResource setupClusterAWSResource() {
  commons::FieldsMap<commons::AWSClusterWrapper> fields;
  quarn_aws::Setup(fields);
  quarn_aws_auto_scaling::Setup(fields);
  quarn_aws_instance_types::Setup(fields);
  quarn_aws_launch_configuration::Setup(fields);
  quarn_aws_strategy::Setup(fields);
  quarn_aws_scheduling::Setup(fields);
  return commons::NewQuarnAWSResource(std::move(fields));
}

// Built once, with the resource definition; only read afterwards.
QuarnAWSTerraformResource const& quarnAWSResource() {
  static QuarnAWSTerraformResource const resource = setupClusterAWSResource();
  return resource;
}

std::string const& resourceName() { return quarnAWSResource().GetName(); }

Result<std::shared_ptr<aws::Service>> service(Client const& meta) {
  if (!meta.quarn) return Error("the cluster service is not configured");
  return meta.quarn->CloudProviderAWS();
}

apiclient::client::Context background() { return apiclient::client::Context::Background(); }

Status resourceTarvenixClusterAWSRead(schema::ResourceData& resourceData, Client const& meta);

// Sends the create, retrying the instance-profile refusal; the created record.
Result<std::optional<aws::Cluster>> createAWSCluster(schema::ResourceData const& resourceData, aws::Cluster cluster,
                                     Client const& meta) {
  if (auto st = commons::LogConfiguration("Cluster create", cluster); !st) return std::move(st).error();
  auto svc = service(meta);
  if (!svc) return std::move(svc).error();
  if (!resourceData.GetString("iam_instance_profile").empty())
    if (auto st = retry::Sleep(kInstanceProfilePause); !st) return std::move(st).error();

  aws::CreateClusterInput const input{.Cluster = std::move(cluster)};
  std::optional<aws::Cluster> created;
  auto sent = commons::RetryWhileInstanceProfileRefused(kCreateTimeout, [&]() -> Status {
    auto out = (*svc)->CreateCluster(background(), input);
    if (!out) return std::move(out).error();
    created = std::move(out->Cluster);
    return {};
  });
  if (!sent) return sent.error().Wrap("[ERROR] failed to create cluster: {}");
  return created;
}

Status resourceTarvenixClusterAWSCreate(schema::ResourceData& resourceData, Client const& meta) {
  commons::Logf("onCreate() -> {} -> started...", resourceName());
  auto cluster = quarnAWSResource().OnCreate(resourceData, meta);
  if (!cluster) return std::move(cluster).error();
  auto created = createAWSCluster(resourceData, std::move(*cluster), meta);
  if (!created) return std::move(created).error();
  if (auto st = commons::StoreCreatedID(resourceData, *created, "[ERROR] failed to create cluster: ", "cluster",
                                        &aws::CheckTimes<aws::Cluster>);
      !st)
    return st;
  commons::Logf("===> Cluster created successfully: {} <===", resourceData.Id());
  return resourceTarvenixClusterAWSRead(resourceData, meta);
}

Status resourceTarvenixClusterAWSRead(schema::ResourceData& resourceData, Client const& meta) {
  commons::Logf("onRead() -> {} -> started for {}...", resourceName(), resourceData.Id());
  auto svc = service(meta);
  if (!svc) return std::move(svc).error();
  auto read = (*svc)->ReadCluster(background(), aws::ReadClusterInput{.ClusterID = resourceData.Id()});
  // Gone from the service, by its code or by an answer without the cluster:
  // the host drops it from its state.
  if (!read && !commons::IsNotFound(read.error(), kClusterDoesntExist))
    return read.error().Wrap("failed to read cluster: {}");
  if (!read || !read->Cluster) {
    resourceData.SetGone(commons::GoneAnswer(read, "cluster"));
    return {};
  }
  if (auto st = quarnAWSResource().OnRead(std::move(*read->Cluster), resourceData, meta); !st) return st;
  commons::Logf("===> Cluster read successfully: {} <===", resourceData.Id());
  return {};
}

// Starts the roll of the cluster; the answer's deployment is not followed.
Status rollCluster(aws::Service& svc, std::string const& clusterId, std::optional<int64_t> batchSizePercentage) {
  aws::Roll roll;
  roll.ClusterID = clusterId;
  if (batchSizePercentage) roll.SetBatchSizePercentage(*batchSizePercentage);
  auto rolled = svc.Roll(background(), aws::RollClusterInput{.Roll = std::move(roll)});
  if (!rolled) return std::move(rolled).error();
  return {};
}

// Sends the changed members (the id goes into the path, not the body), then
// rolls the cluster when `update_policy` asks for it.
Status updateAWSCluster(aws::Cluster cluster, schema::ResourceData& resourceData, Client const& meta) {
  std::string const id = resourceData.Id();
  auto svc = service(meta);
  if (!svc) return std::move(svc).error();
  auto update = [&]() -> Status {
    if (auto st = commons::LogConfiguration("Cluster update", cluster); !st) return st;
    auto updated = (*svc)->UpdateCluster(background(), aws::UpdateClusterInput{.Cluster = std::move(cluster)});
    if (!updated) return updated.error().Wrap("[ERROR] Failed to update cluster [{1}]: {0}", id);
    return {};
  };
  return commons::UpdateAndRollCluster(resourceData, id, update, [&](std::optional<int64_t> batchSizePercentage) {
    return rollCluster(**svc, id, batchSizePercentage);
  });
}

Status resourceTarvenixClusterAWSUpdate(schema::ResourceData& resourceData, Client const& meta) {
  commons::Logf("onUpdate() -> {} -> started for {}...", resourceName(), resourceData.Id());
  auto update = quarnAWSResource().OnUpdate(resourceData, meta);
  if (!update) return std::move(update).error();
  auto& [changed, cluster] = *update;
  if (changed) {
    cluster.SetId(resourceData.Id());
    if (auto st = updateAWSCluster(std::move(cluster), resourceData, meta); !st) return st;
  }
  commons::Logf("===> Cluster updated successfully: {} <===", resourceData.Id());
  return resourceTarvenixClusterAWSRead(resourceData, meta);
}

Status deleteAWSCluster(schema::ResourceData& resourceData, Client const& meta) {
  aws::DeleteClusterInput const input{.ClusterID = resourceData.Id()};
  if (auto st = commons::LogConfiguration("Cluster delete", input); !st) return st;

  auto svc = service(meta);
  if (!svc) return std::move(svc).error();
  auto deleted = (*svc)->DeleteCluster(background(), input);
  if (!deleted) return deleted.error().Wrap("[ERROR] onDelete() -> Failed to delete cluster: {}");
  return {};
}

Status resourceTarvenixClusterAWSDelete(schema::ResourceData& resourceData, Client const& meta) {
  commons::Logf("onDelete() -> {} -> started for {}...", resourceName(), resourceData.Id());
  if (auto st = deleteAWSCluster(resourceData, meta); !st) return st;
  commons::Logf("===> Cluster deleted successfully: {} <===", resourceData.Id());
  resourceData.SetId("");
  return {};
}

}  // namespace

schema::Resource resourceTarvenixQuarnAWS() {
  return schema::Resource{
      .schema = quarnAWSResource().GetSchemaMap(),
      .createFunc = schema::WithMeta<Client>(resourceTarvenixClusterAWSCreate),
      .readFunc = schema::WithMeta<Client>(resourceTarvenixClusterAWSRead),
      .updateFunc = schema::WithMeta<Client>(resourceTarvenixClusterAWSUpdate),
      .deleteFunc = schema::WithMeta<Client>(resourceTarvenixClusterAWSDelete),
      .importer = schema::ImportStatePassthrough(),
  };
}

}  // namespace tarvenix::plugin::provider
