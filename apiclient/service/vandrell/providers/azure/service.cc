/*
 * Carries out the Azure group, task, roll and node signal operations over HTTP and turns the
 * answers into output records. Typically an operation expands its ids into a path, sends a copy of
 * the input with ids from the path cleared, and returns at the first step that fails. send makes
 * the round trip, sendFor decodes every item and sendForFirst keeps one; creating a group goes
 * through a Collection instead. No operation changes a member of the service object, so nothing is
 * carried from one call to the next.
 */
#include "apiclient/service/vandrell/providers/azure/service.h"

#include <fmt/format.h>

#include <string_view>
#include <utility>

#include "apiclient/client/collection.h"
#include "apiclient/client/path.h"
#include "apiclient/client/record_operations.h"
#include "apiclient/client/times.h"
#include "apiclient/util/jsonutil/unmarshal.h"

namespace tarvenix::apiclient::vandrell::azure {
namespace {

// Names in braces are placeholders and must match the keys given to ExpandPath. Group paths begin
// with /compute/azure and task paths with /azure/compute; the order of the two words really
// differs.
constexpr std::string_view kGroupPath = "/compute/azure/group";
constexpr std::string_view kGroupIDPath = "/compute/azure/group/{groupId}";
constexpr std::string_view kTaskPath = "/azure/compute/task";
constexpr std::string_view kTaskIDPath = "/azure/compute/task/{taskId}";
// Serves two operations that differ by method: PUT starts a roll and GET lists the rolls of the
// group.
constexpr std::string_view kRollPath = "/compute/azure/group/{groupId}/roll";
constexpr std::string_view kRollIDPath = "/compute/azure/group/{groupId}/roll/{rollId}";

// Answer items whose records hold points in time are checked after decoding;
// other records decode as they are.
template <class T>
Status checkTimes(T const&) {
  // The fallback for types without an overload of their own. RollStatus ends up here, which is why
  // its times pass unchecked.
  return OkStatus();
}
// The first bad time ends the check, so the error for UpdatedAt is only seen once CreatedAt has
// passed.
Status checkTimes(Group const& g) {
  if (auto st = client::CheckTime(g.CreatedAt); !st) return st;
  return client::CheckTime(g.UpdatedAt);
}
Status checkTimes(Node const& n) { return client::CheckTime(n.CreatedAt); }

// The checkTimes overloads must be declared above this template. They live in the unnamed
// namespace, where argument-dependent lookup does not find them, so one added further down would
// be passed over silently in favour of the generic version.
template <class T>
Result<std::vector<T>> decodeItems(client::HTTPResponse const& response) {
  // The plus sign turns the lambda into a plain function pointer. The lambda is needed because
  // checkTimes is an overload set; inside it, the type of item picks the overload.
  return client::DecodeItems<T>(response, +[](T const& item) { return checkTimes(item); });
}

class ServiceOp final : public Service {
 public:
  // groups_ is declared before Client and so is built first, while apiClient is still intact.
  // Swapping the two members would hand groups_ a client that has already been moved from.
  explicit ServiceOp(client::Client apiClient)
      : groups_(apiClient, kGroupPath, "groupId", &checkTimes), Client(std::move(apiClient)) {}

  Result<ListGroupsOutput> List(client::Context const& ctx, ListGroupsInput const&) override {
    auto groups = sendFor<Group>(ctx, client::NewRequest(client::kMethodGet, kGroupPath));
    if (!groups) return groups.error();
    return ListGroupsOutput{.Groups = std::move(*groups)};
  }

  // The created group comes back with its times unchecked (CheckTimes).
  Result<CreateGroupOutput> Create(client::Context const& ctx, CreateGroupInput const& input) override {
    // A malformed time does not fail the call, so the caller still learns of a group that now
    // exists. Whoever needs valid times has to run CheckTimes on the result.
    return client::Into(groups_.CreateUnchecked(ctx, input), &CreateGroupOutput::Group);
  }

  Result<ReadGroupOutput> Read(client::Context const& ctx, ReadGroupInput const& input) override {
    auto path = client::ExpandPath(kGroupIDPath, {{"groupId", input.GroupID}});
    if (!path) return path.error();
    // An answer without items gives an empty Group and no error.
    auto group = sendForFirst<Group>(ctx, client::NewRequest(client::kMethodGet, *path));
    if (!group) return group.error();
    return ReadGroupOutput{.Group = std::move(*group)};
  }

  Result<UpdateGroupOutput> Update(client::Context const& ctx, UpdateGroupInput const& input) override {
    std::optional<std::string> groupId;
    // Without a Group the id stays unset, and the path expansion is then given an unset value.
    if (input.Group) groupId = input.Group->ID;
    auto path = client::ExpandPath(kGroupIDPath, {{"groupId", groupId}});
    if (!path) return path.error();
    // The id travels in the path only; cleared by plain assignment, so the
    // body carries no "id" at all (not a null).
    UpdateGroupInput body = input;
    // Changes the copy, as the caller's input is const. The dereference needs a Group, and the
    // path check above is the only step that stands before it.
    body.Group->ID.reset();
    auto group = sendForFirst<Group>(ctx, client::NewRequest(client::kMethodPut, *path, std::move(body)));
    if (!group) return group.error();
    return UpdateGroupOutput{.Group = std::move(*group)};
  }

  Result<DeleteGroupOutput> Delete(client::Context const& ctx, DeleteGroupInput const& input) override {
    auto path = client::ExpandPath(kGroupIDPath, {{"groupId", input.GroupID}});
    if (!path) return path.error();
    auto response = send(ctx, client::NewRequest(client::kMethodDelete, *path));
    if (!response) return response.error();
    return DeleteGroupOutput{};
  }

  Result<StatusGroupOutput> Status(client::Context const& ctx, StatusGroupInput const& input) override {
    auto path = client::ExpandPath("/compute/azure/group/{groupId}/status", {{"groupId", input.GroupID}});
    if (!path) return path.error();
    auto nodes = sendFor<Node>(ctx, client::NewRequest(client::kMethodGet, *path));
    if (!nodes) return nodes.error();
    return StatusGroupOutput{.Nodes = std::move(*nodes)};
  }

  Result<DetachGroupOutput> Detach(client::Context const& ctx, DetachGroupInput const& input) override {
    auto path = client::ExpandPath("/compute/azure/group/{groupId}/detachNodes", {{"groupId", input.GroupID}});
    if (!path) return path.error();
    DetachGroupInput body = input;
    // The id is already in the path; the instance list and the options stay in the body.
    body.GroupID.reset();
    auto response = send(ctx, client::NewRequest(client::kMethodPut, *path, std::move(body)));
    if (!response) return response.error();
    return DetachGroupOutput{};
  }

  Result<ListTasksOutput> ListTasks(client::Context const& ctx, ListTasksInput const&) override {
    auto tasks = sendFor<Task>(ctx, client::NewRequest(client::kMethodGet, kTaskPath));
    if (!tasks) return tasks.error();
    return ListTasksOutput{.Tasks = std::move(*tasks)};
  }

  Result<CreateTaskOutput> CreateTask(client::Context const& ctx, CreateTaskInput const& input) override {
    auto request = client::NewRequest(client::kMethodPost, kTaskPath);
    // Sends the bare task without a "task" envelope. With no task set, the request goes out
    // without an object.
    if (input.Task) request.SetObj(*input.Task);
    auto task = sendForFirst<Task>(ctx, request);
    if (!task) return task.error();
    return CreateTaskOutput{.Task = std::move(*task)};
  }

  Result<ReadTaskOutput> ReadTask(client::Context const& ctx, ReadTaskInput const& input) override {
    auto path = client::ExpandPath(kTaskIDPath, {{"taskId", input.TaskID}});
    if (!path) return path.error();
    auto task = sendForFirst<Task>(ctx, client::NewRequest(client::kMethodGet, *path));
    if (!task) return task.error();
    return ReadTaskOutput{.Task = std::move(*task)};
  }

  Result<UpdateTaskOutput> UpdateTask(client::Context const& ctx, UpdateTaskInput const& input) override {
    std::optional<std::string> taskId;
    if (input.Task) taskId = input.Task->ID;
    auto path = client::ExpandPath(kTaskIDPath, {{"taskId", taskId}});
    if (!path) return path.error();
    // As in CreateTask, the inner task alone becomes the body. The dereference needs input.Task
    // and is reached only after the path check has passed.
    Task body = *input.Task;
    body.ID.reset();
    auto task = sendForFirst<Task>(ctx, client::NewRequest(client::kMethodPut, *path, std::move(body)));
    if (!task) return task.error();
    return UpdateTaskOutput{.Task = std::move(*task)};
  }

  Result<DeleteTaskOutput> DeleteTask(client::Context const& ctx, DeleteTaskInput const& input) override {
    auto path = client::ExpandPath(kTaskIDPath, {{"taskId", input.TaskID}});
    if (!path) return path.error();
    auto response = send(ctx, client::NewRequest(client::kMethodDelete, *path));
    if (!response) return response.error();
    return DeleteTaskOutput{};
  }

  Result<RollGroupOutput> Roll(client::Context const& ctx, RollGroupInput const& input) override {
    auto path = client::ExpandPath(kRollPath, {{"groupId", input.GroupID}});
    if (!path) return path.error();
    RollGroupInput body = input;
    body.GroupID.reset();
    // The item type is optional so that a null entry keeps its place: an answer with one roll
    // followed by null gives two entries, the second of them empty.
    auto items = sendFor<std::optional<RollItem>>(ctx, client::NewRequest(client::kMethodPut, *path, std::move(body)));
    if (!items) return items.error();
    return RollGroupOutput{.Items = std::move(*items)};
  }

  Result<RollStatusOutput> GetRollStatus(client::Context const& ctx, RollStatusInput const& input) override {
    auto path = client::ExpandPath(kRollIDPath, {{"groupId", input.GroupID}, {"rollId", input.RollID}});
    if (!path) return path.error();
    // The service takes the input as a body although the method is GET; the
    // roll id goes both in the path and in the body.
    RollStatusInput body = input;
    body.GroupID.reset();
    auto status = sendForFirst<RollStatus>(ctx, client::NewRequest(client::kMethodGet, *path, std::move(body)));
    if (!status) return status.error();
    return RollStatusOutput{.RollStatus = std::move(*status)};
  }

  Result<ListRollStatusOutput> ListRollStatus(client::Context const& ctx, ListRollStatusInput const& input) override {
    auto path = client::ExpandPath(kRollPath, {{"groupId", input.GroupID}});
    if (!path) return path.error();
    ListRollStatusInput body = input;
    // This clears the only member, so the GET carries a record with nothing set.
    body.GroupID.reset();
    auto statuses = sendFor<RollStatus>(ctx, client::NewRequest(client::kMethodGet, *path, std::move(body)));
    if (!statuses) return statuses.error();
    return ListRollStatusOutput{.Items = std::move(*statuses)};
  }

  Result<StopRollOutput> StopRoll(client::Context const& ctx, StopRollInput const& input) override {
    auto path = client::ExpandPath(kRollIDPath, {{"groupId", input.GroupID}, {"rollId", input.RollID}});
    if (!path) return path.error();
    StopRollInput body = input;
    body.GroupID.reset();
    // Here the roll id is cleared too, unlike in GetRollStatus, which repeats it in the body.
    body.RollID.reset();
    auto response = send(ctx, client::NewRequest(client::kMethodPut, *path, std::move(body)));
    if (!response) return response.error();
    return StopRollOutput{};
  }

  Result<NodeSignalOutput> CreateNodeSignal(client::Context const& ctx, NodeSignalInput const& input) override {
    auto response = send(ctx, client::NewRequest(client::kMethodPost, "/compute/azure/node/signal", input));
    if (!response) return response.error();
    // The answer is the signal itself, not an envelope; it is checked, then dropped.
    auto signal = jsonutil::UnmarshalText<NodeSignal>(response->Body);
    // An answer that cannot be decoded fails the call even though the request itself succeeded, so
    // an error from here does not prove that the signal was not received.
    if (!signal) return signal.error();
    return NodeSignalOutput{};
  }

  Result<ScaleGroupOutput> Scale(client::Context const& ctx, ScaleGroupInput const& input) override {
    auto path = client::ExpandPath("/compute/azure/group/{groupId}/scale/{type}",
                                   {{"groupId", input.GroupID}, {"type", input.ScaleType}});
    if (!path) return path.error();
    ScaleGroupInput body = input;
    body.GroupID.reset();
    auto request = client::NewRequest(client::kMethodPut, *path, std::move(body));
    // The adjustment is sent twice, as a parameter in decimal text and as a number in the body.
    // For ScaleType "up" and Adjustment 3, the path ends in /scale/up, the parameter is "3" and
    // the body keeps both "type" and "adjustment". Unset, it appears in neither place.
    if (input.Adjustment) request.Params["adjustment"] = {fmt::format("{}", *input.Adjustment)};
    auto response = send(ctx, request);
    if (!response) return response.error();
    return ScaleGroupOutput{};
  }

 private:
  // Every operation except Create passes through here, so a change to how failed answers are
  // handled belongs in this one place.
  Result<client::HTTPResponse> send(client::Context const& ctx, client::Request const& request) const {
    return client::RequireOK(Client.Do(ctx, request));
  }

  // Every item of the answer, in order.
  template <class T>
  Result<std::vector<T>> sendFor(client::Context const& ctx, client::Request const& request) const {
    auto response = send(ctx, request);
    if (!response) return response.error();
    return decodeItems<T>(*response);
  }

  // The first item of the answer; none, without an error, when it has none.
  template <class T>
  Result<std::optional<T>> sendForFirst(client::Context const& ctx, client::Request const& request) const {
    // The whole list is decoded and checked before the first item is taken, so a bad later item
    // fails the call as well.
    auto items = sendFor<T>(ctx, request);
    if (!items) return items.error();
    return client::FirstOf(std::move(*items));
  }

  client::Collection<Group> const groups_;
  client::Client Client;
};

}  // namespace

// Gives callers outside this unit the check that decoded groups go through here, chiefly for the
// result of Create.
Status CheckTimes(Group const& group) { return checkTimes(group); }

std::shared_ptr<Service> New(client::Client apiClient) { return std::make_shared<ServiceOp>(std::move(apiClient)); }

}  // namespace tarvenix::apiclient::vandrell::azure
