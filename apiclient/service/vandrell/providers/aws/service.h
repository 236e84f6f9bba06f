// The AWS group service: the operations on "/aws/ec2/group".
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "apiclient/client/client.h"
#include "apiclient/client/context.h"
#include "apiclient/service/vandrell/providers/aws/operations.h"
#include "common/result.h"

namespace tarvenix::apiclient::vandrell::aws {

// Every operation builds its own request; one service may serve any number of
// threads. Operations whose path names a group (or a roll, or a scale type)
// refuse an empty value, "." and ".." before anything is sent. The caller's
// input is never changed: ids that go into the path are left out of the body
// of that one request only.
class Service {
 public:
  virtual ~Service() = default;

  virtual Result<ListGroupsOutput> List(client::Context const& ctx, ListGroupsInput const& input) = 0;
  virtual Result<CreateGroupOutput> Create(client::Context const& ctx, CreateGroupInput const& input) = 0;
  virtual Result<ReadGroupOutput> Read(client::Context const& ctx, ReadGroupInput const& input) = 0;
  virtual Result<UpdateGroupOutput> Update(client::Context const& ctx, UpdateGroupInput const& input) = 0;
  virtual Result<DeleteGroupOutput> Delete(client::Context const& ctx, DeleteGroupInput const& input) = 0;
  virtual Result<StatusGroupOutput> Status(client::Context const& ctx, StatusGroupInput const& input) = 0;
  virtual Result<RollGroupOutput> DeploymentStatus(client::Context const& ctx, DeploymentStatusInput const& input) = 0;
  virtual Result<RollGroupOutput> DeploymentStatusECS(client::Context const& ctx,
                                                      DeploymentStatusInput const& input) = 0;
  virtual Result<StopDeploymentOutput> StopDeployment(client::Context const& ctx, StopDeploymentInput const& input) = 0;
  virtual Result<DetachGroupOutput> Detach(client::Context const& ctx, DetachGroupInput const& input) = 0;
  virtual Result<RollGroupOutput> Roll(client::Context const& ctx, RollGroupInput const& input) = 0;
  virtual Result<RollGroupOutput> RollECS(client::Context const& ctx, RollECSGroupInput const& input) = 0;
  virtual Result<GetInstanceHealthinessOutput> GetInstanceHealthiness(client::Context const& ctx,
                                                                      GetInstanceHealthinessInput const& input) = 0;
  virtual Result<GetGroupEventsOutput> GetGroupEvents(client::Context const& ctx, GetGroupEventsInput const& input) = 0;
  // Without an input (neither environment id nor name known) it fails and sends nothing.
  virtual Result<ImportBeanstalkOutput> ImportBeanstalkEnv(client::Context const& ctx,
                                                           std::optional<ImportBeanstalkInput> const& input) = 0;
  virtual Result<BeanstalkMaintenanceOutput> StartBeanstalkMaintenance(client::Context const& ctx,
                                                                       BeanstalkMaintenanceInput const& input) = 0;
  // The status of the last answer item; absent without items or without a status.
  virtual Result<std::optional<std::string>> GetBeanstalkMaintenanceStatus(client::Context const& ctx,
                                                                           BeanstalkMaintenanceInput const& input) = 0;
  virtual Result<BeanstalkMaintenanceOutput> FinishBeanstalkMaintenance(client::Context const& ctx,
                                                                        BeanstalkMaintenanceInput const& input) = 0;
  virtual Result<ScaleGroupOutput> Scale(client::Context const& ctx, ScaleGroupInput const& input) = 0;
  virtual Result<CreateSuspensionsOutput> CreateSuspensions(client::Context const& ctx,
                                                            CreateSuspensionsInput const& input) = 0;
  virtual Result<ListSuspensionsOutput> ListSuspensions(client::Context const& ctx,
                                                        ListSuspensionsInput const& input) = 0;
  virtual Result<DeleteSuspensionsOutput> DeleteSuspensions(client::Context const& ctx,
                                                            DeleteSuspensionsInput const& input) = 0;
};

// The check of the creation and update times of a group: absent, or RFC 3339
// text. Every answer's groups are checked as they are read but the one Create
// answers: the service made it, so the caller keeps its id first and then
// runs this check.
Status CheckTimes(Group const& group);
// The same for the expiry times of suspensions, which CreateSuspensions
// answers unchecked.
Status CheckTimes(SuspendProcesses const& processes);

// A new AWS group service on the given API client (whose configuration is
// shared, not copied).
std::shared_ptr<Service> New(client::Client apiClient);

}  // namespace tarvenix::apiclient::vandrell::aws
