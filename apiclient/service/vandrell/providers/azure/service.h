// The Azure group service: groups under "/compute/azure/group" (with their
// nodes, rolls and scaling), tasks of the Azure compute task API under
// "/azure/compute/task", and node signals.
#pragma once

#include <memory>

#include "apiclient/client/client.h"
#include "apiclient/client/context.h"
#include "apiclient/service/vandrell/providers/azure/operations.h"
#include "common/result.h"

namespace tarvenix::apiclient::vandrell::azure {

// Every operation sends one request and accepts only the status 200; it keeps
// no state, so one service may serve any number of threads. Operations whose
// path names a group, task, roll or scale type refuse an empty value, "." and
// ".." before anything is sent. The caller's input is never changed: ids that
// go into the path are left out of the body of that one request only.
// Single-record outputs hold the answer's first item, absent (with no error)
// when it has none.
class Service {
 public:
  virtual ~Service() = default;

  virtual Result<ListGroupsOutput> List(client::Context const& ctx, ListGroupsInput const& input) = 0;
  virtual Result<CreateGroupOutput> Create(client::Context const& ctx, CreateGroupInput const& input) = 0;
  virtual Result<ReadGroupOutput> Read(client::Context const& ctx, ReadGroupInput const& input) = 0;
  // The path names the id of the input's group, which the body leaves out.
  virtual Result<UpdateGroupOutput> Update(client::Context const& ctx, UpdateGroupInput const& input) = 0;
  virtual Result<DeleteGroupOutput> Delete(client::Context const& ctx, DeleteGroupInput const& input) = 0;
  virtual Result<StatusGroupOutput> Status(client::Context const& ctx, StatusGroupInput const& input) = 0;
  virtual Result<DetachGroupOutput> Detach(client::Context const& ctx, DetachGroupInput const& input) = 0;
  virtual Result<ListTasksOutput> ListTasks(client::Context const& ctx, ListTasksInput const& input) = 0;
  // The task itself is the body, not wrapped.
  virtual Result<CreateTaskOutput> CreateTask(client::Context const& ctx, CreateTaskInput const& input) = 0;
  virtual Result<ReadTaskOutput> ReadTask(client::Context const& ctx, ReadTaskInput const& input) = 0;
  virtual Result<UpdateTaskOutput> UpdateTask(client::Context const& ctx, UpdateTaskInput const& input) = 0;
  virtual Result<DeleteTaskOutput> DeleteTask(client::Context const& ctx, DeleteTaskInput const& input) = 0;
  // Every answer item, an item that is JSON null as an absent entry.
  virtual Result<RollGroupOutput> Roll(client::Context const& ctx, RollGroupInput const& input) = 0;
  // A GET with a body: {"rollId": ...}.
  virtual Result<RollStatusOutput> GetRollStatus(client::Context const& ctx, RollStatusInput const& input) = 0;
  // A GET with the body {}.
  virtual Result<ListRollStatusOutput> ListRollStatus(client::Context const& ctx,
                                                      ListRollStatusInput const& input) = 0;
  virtual Result<StopRollOutput> StopRoll(client::Context const& ctx, StopRollInput const& input) = 0;
  // The whole answer body (not the envelope) must be one node signal.
  virtual Result<NodeSignalOutput> CreateNodeSignal(client::Context const& ctx, NodeSignalInput const& input) = 0;
  // The adjustment goes into the query as well as the body.
  virtual Result<ScaleGroupOutput> Scale(client::Context const& ctx, ScaleGroupInput const& input) = 0;
};

// The check of the creation and update times of a group: absent, or RFC 3339
// text. Every answer's groups are checked as they are read but the one Create
// answers: the service made it, so the caller keeps its id first and then
// runs this check.
Status CheckTimes(Group const& group);

// A new Azure group service on the given API client (whose configuration is
// shared, not copied).
std::shared_ptr<Service> New(client::Client apiClient);

}  // namespace tarvenix::apiclient::vandrell::azure
