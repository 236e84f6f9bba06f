// The cluster service on AWS: Kubernetes clusters ("/quarn/aws/k8s/cluster")
// with their rolls, instances and right-sizing suggestions, their launch
// specs ("/quarn/aws/k8s/launchSpec"), ECS clusters ("/quarn/aws/ecs/cluster")
// with their rolls, and ECS launch specs ("/quarn/aws/ecs/launchSpec").
#pragma once

#include <memory>

#include "apiclient/client/client.h"
#include "apiclient/client/context.h"
#include "apiclient/client/times.h"
#include "apiclient/service/quarn/providers/aws/operations.h"
#include "common/result.h"

namespace tarvenix::apiclient::quarn::aws {

// The check of the creation and update times a record holds: absent, or RFC
// 3339 text.
template <class R>
Status CheckTimes(R const& record) {
  return client::CheckCreatedUpdated(record);
}

// Every operation sends one request, without retry; only a 200 answer
// succeeds, any other status is the API error list of the answer. Single-record
// operations answer without a record, and without an error, when the service
// sends no items. Operations whose path names a cluster, a roll or a launch
// spec refuse an empty value, "." and ".." before anything is sent; an update
// or a roll without its record has no id and is refused the same way. The
// caller's input is never changed: ids that go into the path are left out of
// the body of that one request only. Times in answers (creation and update
// times) must be RFC 3339 text, except those of the roll statuses that Roll and
// RollECS answer, which are kept as sent, and those of the record a create
// answers: the service made it, so the caller keeps its id and then runs
// CheckTimes on it. One service may serve any number of threads.
class Service {
 public:
  virtual ~Service() = default;

  // Kubernetes clusters.
  virtual Result<ListClustersOutput> ListClusters(client::Context const& ctx, ListClustersInput const& input) = 0;
  virtual Result<CreateClusterOutput> CreateCluster(client::Context const& ctx, CreateClusterInput const& input) = 0;
  virtual Result<ReadClusterOutput> ReadCluster(client::Context const& ctx, ReadClusterInput const& input) = 0;
  virtual Result<UpdateClusterOutput> UpdateCluster(client::Context const& ctx, UpdateClusterInput const& input) = 0;
  // Whatever a 200 answer's body holds is not read (so for detach).
  virtual Result<DeleteClusterOutput> DeleteCluster(client::Context const& ctx, DeleteClusterInput const& input) = 0;

  // Rolls of a Kubernetes cluster. CreateRoll and Roll post to the same path
  // with different bodies and answers; the cluster resource rolls with Roll.
  virtual Result<ListRollsOutput> ListRolls(client::Context const& ctx, ListRollsInput const& input) = 0;
  virtual Result<CreateRollOutput> CreateRoll(client::Context const& ctx, CreateRollInput const& input) = 0;
  virtual Result<ReadRollOutput> ReadRoll(client::Context const& ctx, ReadRollInput const& input) = 0;
  virtual Result<UpdateRollOutput> UpdateRoll(client::Context const& ctx, UpdateRollInput const& input) = 0;
  virtual Result<RollClusterOutput> Roll(client::Context const& ctx, RollClusterInput const& input) = 0;

  // Nodes and right-sizing of a Kubernetes cluster.
  virtual Result<ListClusterInstancesOutput> ListClusterInstances(client::Context const& ctx,
                                                                  ListClusterInstancesInput const& input) = 0;
  virtual Result<DetachClusterInstancesOutput> DetachClusterInstances(client::Context const& ctx,
                                                                      DetachClusterInstancesInput const& input) = 0;
  // The input also goes out as the body of the GET.
  virtual Result<ListResourceSuggestionsOutput> ListResourceSuggestions(client::Context const& ctx,
                                                                        ListResourceSuggestionsInput const& input) = 0;

  // Kubernetes launch specs. List sends "quarnId" in the query when the
  // input holds one (an empty one as an empty value).
  virtual Result<ListLaunchSpecsOutput> ListLaunchSpecs(client::Context const& ctx,
                                                        ListLaunchSpecsInput const& input) = 0;
  virtual Result<CreateLaunchSpecOutput> CreateLaunchSpec(client::Context const& ctx,
                                                          CreateLaunchSpecInput const& input) = 0;
  virtual Result<ReadLaunchSpecOutput> ReadLaunchSpec(client::Context const& ctx, ReadLaunchSpecInput const& input) = 0;
  virtual Result<UpdateLaunchSpecOutput> UpdateLaunchSpec(client::Context const& ctx,
                                                          UpdateLaunchSpecInput const& input) = 0;
  virtual Result<DeleteLaunchSpecOutput> DeleteLaunchSpec(client::Context const& ctx,
                                                          DeleteLaunchSpecInput const& input) = 0;

  // ECS clusters and their rolls.
  virtual Result<ListECSClustersOutput> ListECSClusters(client::Context const& ctx,
                                                        ListECSClustersInput const& input) = 0;
  virtual Result<CreateECSClusterOutput> CreateECSCluster(client::Context const& ctx,
                                                          CreateECSClusterInput const& input) = 0;
  virtual Result<ReadECSClusterOutput> ReadECSCluster(client::Context const& ctx, ReadECSClusterInput const& input) = 0;
  virtual Result<UpdateECSClusterOutput> UpdateECSCluster(client::Context const& ctx,
                                                          UpdateECSClusterInput const& input) = 0;
  virtual Result<DeleteECSClusterOutput> DeleteECSCluster(client::Context const& ctx,
                                                          DeleteECSClusterInput const& input) = 0;
  virtual Result<ECSRollClusterOutput> RollECS(client::Context const& ctx, ECSRollClusterInput const& input) = 0;

  // ECS launch specs; list as for the Kubernetes ones.
  virtual Result<ListECSLaunchSpecsOutput> ListECSLaunchSpecs(client::Context const& ctx,
                                                              ListECSLaunchSpecsInput const& input) = 0;
  virtual Result<CreateECSLaunchSpecOutput> CreateECSLaunchSpec(client::Context const& ctx,
                                                                CreateECSLaunchSpecInput const& input) = 0;
  virtual Result<ReadECSLaunchSpecOutput> ReadECSLaunchSpec(client::Context const& ctx,
                                                            ReadECSLaunchSpecInput const& input) = 0;
  virtual Result<UpdateECSLaunchSpecOutput> UpdateECSLaunchSpec(client::Context const& ctx,
                                                                UpdateECSLaunchSpecInput const& input) = 0;
  virtual Result<DeleteECSLaunchSpecOutput> DeleteECSLaunchSpec(client::Context const& ctx,
                                                                DeleteECSLaunchSpecInput const& input) = 0;
};

// A new cluster service on the given API client (whose configuration is
// shared, not copied).
std::shared_ptr<Service> New(client::Client apiClient);

}  // namespace tarvenix::apiclient::quarn::aws
