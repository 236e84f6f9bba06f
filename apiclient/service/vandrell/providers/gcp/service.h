// The GCP group service: the operations on "/gcp/gce/group", and the GKE
// import that turns an existing cluster into a proposed group.
#pragma once

#include <memory>

#include "apiclient/client/client.h"
#include "apiclient/client/context.h"
#include "apiclient/service/vandrell/providers/gcp/operations.h"
#include "common/result.h"

namespace tarvenix::apiclient::vandrell::gcp {

// Every operation builds its own request; one service may serve any number of
// threads. Operations whose path names a group refuse an empty id, "." and
// ".." before anything is sent. The caller's input is never changed: the id
// of an update goes into the path and is left out of that request's body only.
// The single-group operations answer with the first item, or with no group
// (and no error) when the answer holds none.
class Service {
 public:
  virtual ~Service() = default;

  virtual Result<CreateGroupOutput> Create(client::Context const& ctx, CreateGroupInput const& input) = 0;
  virtual Result<ReadGroupOutput> Read(client::Context const& ctx, ReadGroupInput const& input) = 0;
  virtual Result<UpdateGroupOutput> Update(client::Context const& ctx, UpdateGroupInput const& input) = 0;
  virtual Result<DeleteGroupOutput> Delete(client::Context const& ctx, DeleteGroupInput const& input) = 0;
  virtual Result<ListGroupsOutput> List(client::Context const& ctx, ListGroupsInput const& input) = 0;
  // POST "/gcp/gce/group/gke/import" with the query values "clusterId",
  // "zone" and "dryRun" (always all three) and {"group": ...} as the body.
  virtual Result<ImportGKEClusterOutput> ImportGKECluster(client::Context const& ctx,
                                                          ImportGKEClusterInput const& input) = 0;
  virtual Result<StatusGroupOutput> Status(client::Context const& ctx, StatusGroupInput const& input) = 0;
};

// The check of the creation and update times of a group: absent, or RFC 3339
// text. Every answer's groups are checked as they are read but the one Create
// answers: the service made it, so the caller keeps its id first and then
// runs this check.
Status CheckTimes(Group const& group);

// A new GCP group service on the given API client (whose configuration is
// shared, not copied).
std::shared_ptr<Service> New(client::Client apiClient);

}  // namespace tarvenix::apiclient::vandrell::gcp
