// The cluster service on GKE: Quarn clusters over GKE clusters
// ("/quarn/gcp/k8s/cluster") with the import that proposes one for a GKE
// cluster, and their launch specs ("/quarn/gcp/k8s/launchSpec") with the
// import that proposes one for a node pool.
#pragma once

#include <memory>

#include "apiclient/client/client.h"
#include "apiclient/client/context.h"
#include "apiclient/service/quarn/providers/gcp/launch_spec.h"
#include "apiclient/service/quarn/providers/gcp/quarn.h"
#include "common/result.h"

namespace tarvenix::apiclient::quarn::gcp {

// Every operation sends one request, without retry; only a 200 answer
// succeeds, any other status is the API error list of the answer.
// Single-record operations answer without a record, and without an error,
// when the service sends no items. Operations whose path names a cluster or a
// launch spec refuse an empty value, "." and ".." before anything is sent; an
// update without its record has no id and is refused the same way. The
// caller's input is never changed: the id that goes into the path is left out
// of the body of that one request only. The cluster's times must be RFC 3339
// text, except in CreateCluster's answer (CheckTimes below). One service may
// serve any number of threads.
class Service {
 public:
  virtual ~Service() = default;

  // Launch specs. List sends "quarnId" in the query when the input holds one
  // (an empty one as an empty value).
  virtual Result<ListLaunchSpecsOutput> ListLaunchSpecs(client::Context const& ctx,
                                                        ListLaunchSpecsInput const& input) = 0;
  virtual Result<CreateLaunchSpecOutput> CreateLaunchSpec(client::Context const& ctx,
                                                          CreateLaunchSpecInput const& input) = 0;
  virtual Result<ReadLaunchSpecOutput> ReadLaunchSpec(client::Context const& ctx, ReadLaunchSpecInput const& input) = 0;
  virtual Result<UpdateLaunchSpecOutput> UpdateLaunchSpec(client::Context const& ctx,
                                                          UpdateLaunchSpecInput const& input) = 0;
  // Whatever a 200 answer's body holds is not read.
  virtual Result<DeleteLaunchSpecOutput> DeleteLaunchSpec(client::Context const& ctx,
                                                          DeleteLaunchSpecInput const& input) = 0;
  // Proposes a launch spec for a node pool of a cluster; creates nothing.
  // "quarnId" and "nodePoolName" always go in the query (an absent value as
  // an empty one); the body is {}.
  virtual Result<ImportQuarnGKELaunchSpecOutput> ImportQuarnGKELaunchSpec(
      client::Context const& ctx, ImportQuarnGKELaunchSpecInput const& input) = 0;

  // Clusters.
  virtual Result<ListClustersOutput> ListClusters(client::Context const& ctx, ListClustersInput const& input) = 0;
  virtual Result<CreateClusterOutput> CreateCluster(client::Context const& ctx, CreateClusterInput const& input) = 0;
  virtual Result<ReadClusterOutput> ReadCluster(client::Context const& ctx, ReadClusterInput const& input) = 0;
  virtual Result<UpdateClusterOutput> UpdateCluster(client::Context const& ctx, UpdateClusterInput const& input) = 0;
  // Whatever a 200 answer's body holds is not read.
  virtual Result<DeleteClusterOutput> DeleteCluster(client::Context const& ctx, DeleteClusterInput const& input) = 0;
  // Proposes a cluster for a GKE cluster; creates nothing. "location" and
  // "clusterName" always go in the query (an absent value as an empty one);
  // the body holds only the input's cluster part ({} without one). The
  // answer's first item is {"cluster": proposal}.
  virtual Result<ImportQuarnGKEClusterOutput> ImportQuarnGKECluster(client::Context const& ctx,
                                                                    ImportQuarnGKEClusterInput const& input) = 0;
};

// The check of the creation and update times of a cluster: absent, or RFC 3339
// text. Every answer's clusters are checked as they are read but the one
// CreateCluster answers: the service made it, so the caller keeps its id first
// and then runs this check.
Status CheckTimes(Cluster const& cluster);

// A new cluster service on the given API client (whose configuration is
// shared, not copied).
std::shared_ptr<Service> New(client::Client apiClient);

}  // namespace tarvenix::apiclient::quarn::gcp
