/*
 * Turns typed calls on AWS groups into HTTP requests and decodes the answers into typed outputs. A
 * typical method expands the path, builds a request, passes it through send and decodes the items,
 * returning at the first step that fails, so a bad path ends the call before anything is sent.
 * Where an id belongs in the path only, the method clears it in a copy of the input and sends that
 * copy as the body. Answers are decoded with their times checked, except those of the create
 * calls, whose callers run CheckTimes afterwards. The only member the methods share is the client.
 */
#include "apiclient/service/vandrell/providers/aws/service.h"

#include <fmt/format.h>

#include <string_view>
#include <utility>

#include "apiclient/client/path.h"
#include "apiclient/client/times.h"

namespace tarvenix::apiclient::vandrell::aws {
namespace {

// List (GET) and Create (POST) share this path and differ only in the method.
constexpr std::string_view kGroupPath = "/aws/ec2/group";
// The name in braces must match the key handed to ExpandPath letter for letter; the Beanstalk
// maintenance paths below spell it groupID instead.
constexpr std::string_view kGroupIDPath = "/aws/ec2/group/{groupId}";

// Query parameters are text, so flags are spelled out as words before they go into Params.
std::string boolText(bool b) { return b ? "true" : "false"; }

// ---- Times set by the service -----------------------------------------------

// Answer items whose records hold points in time are checked after decoding;
// other records decode as they are.
template <class T>
Status checkTimes(T const&) {
  // Chosen only when no overload below fits the record exactly. A new overload has to stand above
  // decodeItems: placed after it in this unnamed namespace, it would not be found, and this
  // template would accept the record without a check and without a compile error.
  return OkStatus();
}
Status checkTimes(Group const& g) { return client::CheckCreatedUpdated(g); }
Status checkTimes(Instance const& i) { return client::CheckTime(i.CreatedAt); }
Status checkTimes(SuspendProcesses const& p) {
  // Stops at the first suspension whose expiry fails; a record without suspensions passes.
  for (auto const& s : p.Suspensions) {
    if (auto st = client::CheckTime(s.ExpiresAt); !st) return st;
  }
  return OkStatus();
}

// Each item is read and its times checked before the next one, so the error
// returned is that of the first item that does not decode.
template <class T>
Result<std::vector<T>> decodeItems(client::HTTPResponse const& response) {
  // The unary plus turns the captureless lambda into a plain function pointer. The lambda is
  // needed because checkTimes is an overload set, and its name alone does not say which function
  // is meant for T.
  return client::DecodeItems<T>(response, +[](T const& item) { return checkTimes(item); });
}

// ---- The service ------------------------------------------------------------

class ServiceOp final : public Service {
 public:
  explicit ServiceOp(client::Client apiClient) : Client(std::move(apiClient)) {}

  // The input is unnamed because nothing in it reaches the request; the answer is the whole
  // decoded list, and no items give an empty Groups.
  Result<ListGroupsOutput> List(client::Context const& ctx, ListGroupsInput const&) override {
    auto response = send(ctx, client::NewRequest(client::kMethodGet, kGroupPath));
    if (!response) return response.error();
    auto groups = decodeItems<Group>(*response);
    if (!groups) return groups.error();
    return ListGroupsOutput{.Groups = std::move(*groups)};
  }

  // The created group comes back with its times unchecked (CheckTimes).
  Result<CreateGroupOutput> Create(client::Context const& ctx, CreateGroupInput const& input) override {
    // The input is sent whole as the body; there is no id to take out, as the path has no
    // placeholder.
    auto group = sendForCreated<Group>(ctx, client::NewRequest(client::kMethodPost, kGroupPath, input));
    if (!group) return group.error();
    return CreateGroupOutput{.Group = std::move(*group)};
  }

  Result<ReadGroupOutput> Read(client::Context const& ctx, ReadGroupInput const& input) override {
    auto path = client::ExpandPath(kGroupIDPath, {{"groupId", input.GroupID}});
    if (!path) return path.error();
    auto group = sendForGroup(ctx, client::NewRequest(client::kMethodGet, *path));
    if (!group) return group.error();
    // Group can be unset although the call succeeded, namely when the answer held no items;
    // callers must test it.
    return ReadGroupOutput{.Group = std::move(*group)};
  }

  Result<UpdateGroupOutput> Update(client::Context const& ctx, UpdateGroupInput const& input) override {
    std::optional<std::string> groupId;
    // Without a Group the id stays unset, so ExpandPath is handed an empty optional rather than
    // this code reading through a missing Group.
    if (input.Group) groupId = input.Group->ID;
    auto path = client::ExpandPath(kGroupIDPath, {{"groupId", groupId}});
    if (!path) return path.error();
    // The id travels in the path only; cleared by plain assignment, so the
    // body carries no "id" at all (not a null).
    UpdateGroupInput body = input;
    // Reads through body.Group, so the path check above has to come first: it is the only step
    // between an input without a Group and this line.
    body.Group->ID.reset();
    auto request = client::NewRequest(client::kMethodPut, *path, std::move(body));
    // Both flags are read from input, not from body, which was moved into the request just above.
    // An unset flag adds no parameter, while one set to false is sent as "false", so the two cases
    // stay distinct.
    if (input.ShouldResumeStateful) request.Params["shouldResumeStateful"] = {boolText(*input.ShouldResumeStateful)};
    if (input.AutoApplyTags) request.Params["autoApplyTags"] = {boolText(*input.AutoApplyTags)};
    auto group = sendForGroup(ctx, request);
    if (!group) return group.error();
    return UpdateGroupOutput{.Group = std::move(*group)};
  }

  Result<DeleteGroupOutput> Delete(client::Context const& ctx, DeleteGroupInput const& input) override {
    auto path = client::ExpandPath(kGroupIDPath, {{"groupId", input.GroupID}});
    if (!path) return path.error();
    auto request = client::NewRequest(client::kMethodDelete, *path);
    // A body is attached only when stateful deallocation was asked for. It is built afresh with
    // that one field, so the group id stays in the path alone.
    if (input.StatefulDeallocation) {
      request.SetObj(DeleteGroupInput{.StatefulDeallocation = input.StatefulDeallocation});
    }
    auto response = send(ctx, request);
    if (!response) return response.error();
    return DeleteGroupOutput{};
  }

  // Within this class the name Status means this method and hides the result type Status. Helpers
  // that return the type, such as checkTimes, therefore stand outside the class.
  Result<StatusGroupOutput> Status(client::Context const& ctx, StatusGroupInput const& input) override {
    auto path = client::ExpandPath("/aws/ec2/group/{groupId}/status", {{"groupId", input.GroupID}});
    if (!path) return path.error();
    auto response = send(ctx, client::NewRequest(client::kMethodGet, *path));
    if (!response) return response.error();
    auto instances = decodeItems<Instance>(*response);
    if (!instances) return instances.error();
    return StatusGroupOutput{.Instances = std::move(*instances)};
  }

  Result<RollGroupOutput> DeploymentStatus(client::Context const& ctx, DeploymentStatusInput const& input) override {
    // Differs from the ECS variant below only in the path segment, "roll" against "clusterRoll";
    // both return the same output type.
    return deploymentStatus(ctx, "/aws/ec2/group/{groupId}/roll/{rollId}", input);
  }

  Result<RollGroupOutput> DeploymentStatusECS(client::Context const& ctx, DeploymentStatusInput const& input) override {
    return deploymentStatus(ctx, "/aws/ec2/group/{groupId}/clusterRoll/{rollId}", input);
  }

  Result<StopDeploymentOutput> StopDeployment(client::Context const& ctx, StopDeploymentInput const& input) override {
    // The same address that DeploymentStatus reads with GET; here a PUT changes the roll's status.
    auto path = client::ExpandPath("/aws/ec2/group/{groupId}/roll/{rollId}",
                                   {{"groupId", input.GroupID}, {"rollId", input.RollID}});
    if (!path) return path.error();
    // Built from scratch, so there are no ids to clear as in the other PUT calls. The type is
    // written aws::Roll because the bare name Roll means the method of this class.
    StopDeploymentInput body{.Roll = aws::Roll{.Status = "STOPPED"}};
    auto response = send(ctx, client::NewRequest(client::kMethodPut, *path, std::move(body)));
    if (!response) return response.error();
    return StopDeploymentOutput{};
  }

  Result<DetachGroupOutput> Detach(client::Context const& ctx, DetachGroupInput const& input) override {
    auto path = client::ExpandPath("/aws/ec2/group/{groupId}/detachInstances", {{"groupId", input.GroupID}});
    if (!path) return path.error();
    // The input is const, so the id is cleared in a copy. The path was expanded from input before
    // this and is not affected.
    DetachGroupInput body = input;
    body.GroupID.reset();
    auto response = send(ctx, client::NewRequest(client::kMethodPut, *path, std::move(body)));
    if (!response) return response.error();
    return DetachGroupOutput{};
  }

  Result<RollGroupOutput> Roll(client::Context const& ctx, RollGroupInput const& input) override {
    auto path = client::ExpandPath("/aws/ec2/group/{groupId}/roll", {{"groupId", input.GroupID}});
    if (!path) return path.error();
    RollGroupInput body = input;
    body.GroupID.reset();
    // Starting a roll answers with the same kind of status list as asking for one, so both go
    // through rollStatuses.
    return rollStatuses(ctx, client::NewRequest(client::kMethodPut, *path, std::move(body)));
  }

  Result<RollGroupOutput> RollECS(client::Context const& ctx, RollECSGroupInput const& input) override {
    auto path = client::ExpandPath("/aws/ec2/group/{groupId}/clusterRoll", {{"groupId", input.GroupID}});
    if (!path) return path.error();
    RollECSGroupInput body = input;
    body.GroupID.reset();
    // The ECS roll is started with POST while the plain roll uses PUT; the two calls are not
    // interchangeable by path alone.
    return rollStatuses(ctx, client::NewRequest(client::kMethodPost, *path, std::move(body)));
  }

  Result<GetInstanceHealthinessOutput> GetInstanceHealthiness(client::Context const& ctx,
                                                              GetInstanceHealthinessInput const& input) override {
    auto path = client::ExpandPath("/aws/ec2/group/{groupId}/instanceHealthiness", {{"groupId", input.GroupID}});
    if (!path) return path.error();
    auto response = send(ctx, client::NewRequest(client::kMethodGet, *path));
    if (!response) return response.error();
    // InstanceHealth has no checkTimes overload, so these items pass through the template that
    // accepts everything; Status, by contrast, checks the creation time of each Instance.
    auto instances = decodeItems<InstanceHealth>(*response);
    if (!instances) return instances.error();
    return GetInstanceHealthinessOutput{.Instances = std::move(*instances)};
  }

  Result<GetGroupEventsOutput> GetGroupEvents(client::Context const& ctx, GetGroupEventsInput const& input) override {
    auto path = client::ExpandPath("/aws/ec2/group/{groupId}/events", {{"groupId", input.GroupID}});
    if (!path) return path.error();
    // The service takes the input as a body although the method is GET; the
    // id goes both in the path and in the body.
    auto request = client::NewRequest(client::kMethodGet, *path, input);
    // The start date is added to the query as well, while the input it comes from is already
    // attached as the body.
    if (input.FromDate) request.Params["fromDate"] = {*input.FromDate};
    auto response = send(ctx, request);
    if (!response) return response.error();
    auto events = decodeItems<GroupEvent>(*response);
    if (!events) return events.error();
    return GetGroupEventsOutput{.GroupEvents = std::move(*events)};
  }

  Result<ImportBeanstalkOutput> ImportBeanstalkEnv(client::Context const& ctx,
                                                   std::optional<ImportBeanstalkInput> const& input) override {
    // The input itself is optional here, so its absence is refused before a request is built. An
    // input that is present but names neither id nor name gets past this test and is sent with the
    // region only.
    if (!input) {
      return Error("cannot import a Beanstalk environment without an input: an environment id or name is required",
                   ErrorKind::kValidation);
    }
    auto request = client::NewRequest(client::kMethodGet, "/aws/ec2/group/beanstalk/import");
    // The id wins over the name: with id "e-1" and name "web", only environmentId=e-1 is sent.
    if (input->EnvironmentId) {
      request.Params["environmentId"] = {*input->EnvironmentId};
    } else if (input->EnvironmentName) {
      request.Params["environmentName"] = {*input->EnvironmentName};
    }
    // Unlike the other parameters this one is present in every request, with empty text when no
    // region was given.
    request.Params["region"] = {input->Region.value_or("")};
    auto group = sendForGroup(ctx, request);
    if (!group) return group.error();
    return ImportBeanstalkOutput{.Group = std::move(*group)};
  }

  Result<BeanstalkMaintenanceOutput> StartBeanstalkMaintenance(client::Context const& ctx,
                                                               BeanstalkMaintenanceInput const& input) override {
    return maintenanceStep(ctx, "/aws/ec2/group/{groupID}/beanstalk/maintenance/start", input);
  }

  Result<std::optional<std::string>> GetBeanstalkMaintenanceStatus(client::Context const& ctx,
                                                                   BeanstalkMaintenanceInput const& input) override {
    auto path =
        client::ExpandPath("/aws/ec2/group/{groupID}/beanstalk/maintenance/status", {{"groupID", input.GroupID}});
    if (!path) return path.error();
    auto response = send(ctx, client::NewRequest(client::kMethodGet, *path));
    if (!response) return response.error();
    auto items = decodeItems<BeanstalkMaintenanceItem>(*response);
    if (!items) return items.error();
    BeanstalkMaintenanceOutput out;
    // Each item overwrites the status, so the last one decides: items with statuses "A" and then
    // "B" return "B". With no items the status keeps its initial value. The status is copied
    // before the item is moved, because the moved-from item may no longer hold it.
    for (auto& item : *items) {
      out.Status = item.Status;
      out.Items.push_back(std::move(item));
    }
    return out.Status;
  }

  Result<BeanstalkMaintenanceOutput> FinishBeanstalkMaintenance(client::Context const& ctx,
                                                                BeanstalkMaintenanceInput const& input) override {
    return maintenanceStep(ctx, "/aws/ec2/group/{groupID}/beanstalk/maintenance/finish", input);
  }

  Result<ScaleGroupOutput> Scale(client::Context const& ctx, ScaleGroupInput const& input) override {
    // The scale type is part of the path, so it is expanded and checked together with the group
    // id.
    auto path = client::ExpandPath("/aws/ec2/group/{groupId}/scale/{type}",
                                   {{"groupId", input.GroupID}, {"type", input.ScaleType}});
    if (!path) return path.error();
    ScaleGroupInput body = input;
    // Only the group id is cleared; ScaleType and Adjustment stay set in the copy.
    body.GroupID.reset();
    auto request = client::NewRequest(client::kMethodPut, *path, std::move(body));
    // Read from input because body has been moved away. The number is written as text, so 3
    // becomes adjustment=3; when unset, the parameter is left out.
    if (input.Adjustment) request.Params["adjustment"] = {fmt::format("{}", *input.Adjustment)};
    auto response = send(ctx, request);
    if (!response) return response.error();
    auto items = decodeItems<ScaleItem>(*response);
    if (!items) return items.error();
    return ScaleGroupOutput{.Items = std::move(*items)};
  }

  // The suspensions made come back with their times unchecked (CheckTimes).
  Result<CreateSuspensionsOutput> CreateSuspensions(client::Context const& ctx,
                                                    CreateSuspensionsInput const& input) override {
    auto path = client::ExpandPath("/aws/ec2/group/{groupId}/suspension", {{"groupId", input.GroupID}});
    if (!path) return path.error();
    CreateSuspensionsInput body = input;
    body.GroupID.reset();
    // Uses sendForCreated rather than sendForSuspensions, so a bad expiry time in the answer does
    // not hide from the caller that the suspensions were made.
    auto processes =
        sendForCreated<SuspendProcesses>(ctx, client::NewRequest(client::kMethodPost, *path, std::move(body)));
    if (!processes) return processes.error();
    return CreateSuspensionsOutput{.SuspendProcesses = std::move(*processes)};
  }

  Result<ListSuspensionsOutput> ListSuspensions(client::Context const& ctx,
                                                ListSuspensionsInput const& input) override {
    auto path = client::ExpandPath("/aws/ec2/group/{groupId}/suspension", {{"groupId", input.GroupID}});
    if (!path) return path.error();
    // Here a bad expiry time does fail the call: nothing was created, so nothing is lost by
    // returning the error.
    auto processes = sendForSuspensions(ctx, client::NewRequest(client::kMethodGet, *path));
    if (!processes) return processes.error();
    return ListSuspensionsOutput{.SuspendProcesses = std::move(*processes)};
  }

  Result<DeleteSuspensionsOutput> DeleteSuspensions(client::Context const& ctx,
                                                    DeleteSuspensionsInput const& input) override {
    auto path = client::ExpandPath("/aws/ec2/group/{groupId}/suspension", {{"groupId", input.GroupID}});
    if (!path) return path.error();
    DeleteSuspensionsInput body = input;
    body.GroupID.reset();
    // This DELETE carries a body: the copied input without its group id.
    auto response = send(ctx, client::NewRequest(client::kMethodDelete, *path, std::move(body)));
    if (!response) return response.error();
    return DeleteSuspensionsOutput{};
  }

 private:
  // Each request of this class leaves through here, so RequireOK is applied to all answers in one
  // place and callers have a single result to test.
  Result<client::HTTPResponse> send(client::Context const& ctx, client::Request const& request) const {
    return client::RequireOK(Client.Do(ctx, request));
  }

  // Single-group answers: the first item, or no group without an error.
  Result<std::optional<Group>> sendForGroup(client::Context const& ctx, client::Request const& request) const {
    auto response = send(ctx, request);
    if (!response) return response.error();
    auto groups = decodeItems<Group>(*response);
    if (!groups) return groups.error();
    return client::FirstOf(std::move(*groups));
  }

  // The first item of a create's answer, its times unchecked: what the
  // service made is kept by the caller before it runs CheckTimes.
  template <class T>
  Result<std::optional<T>> sendForCreated(client::Context const& ctx, client::Request const& request) const {
    auto response = send(ctx, request);
    if (!response) return response.error();
    // Calls client::DecodeItems directly, not the local decodeItems, which would add the time
    // checks. The two names differ only in their first letter, and swapping them would turn a
    // successful create into an error on a bad time.
    auto items = client::DecodeItems<T>(*response);
    if (!items) return items.error();
    return client::FirstOf(std::move(*items));
  }

  // The checked counterpart of sendForCreated for suspensions; later items in the answer are
  // dropped.
  Result<std::optional<SuspendProcesses>> sendForSuspensions(client::Context const& ctx,
                                                             client::Request const& request) const {
    auto response = send(ctx, request);
    if (!response) return response.error();
    auto items = decodeItems<SuspendProcesses>(*response);
    if (!items) return items.error();
    return client::FirstOf(std::move(*items));
  }

  Result<RollGroupOutput> rollStatuses(client::Context const& ctx, client::Request const& request) const {
    auto response = send(ctx, request);
    if (!response) return response.error();
    auto statuses = decodeItems<RollGroupStatus>(*response);
    if (!statuses) return statuses.error();
    // Keeps the full list of statuses, where the single-record helpers reduce the answer to its
    // first item.
    return RollGroupOutput{.RollGroupStatus = std::move(*statuses)};
  }

  Result<RollGroupOutput> deploymentStatus(client::Context const& ctx, std::string_view tmpl,
                                           DeploymentStatusInput const& input) const {
    // Any template passed in must name its placeholders groupId and rollId, as those are the keys
    // filled here.
    auto path = client::ExpandPath(tmpl, {{"groupId", input.GroupID}, {"rollId", input.RollID}});
    if (!path) return path.error();
    return rollStatuses(ctx, client::NewRequest(client::kMethodGet, *path));
  }

  Result<BeanstalkMaintenanceOutput> maintenanceStep(client::Context const& ctx, std::string_view tmpl,
                                                     BeanstalkMaintenanceInput const& input) const {
    auto path = client::ExpandPath(tmpl, {{"groupID", input.GroupID}});
    if (!path) return path.error();
    auto response = send(ctx, client::NewRequest(client::kMethodPut, *path));
    if (!response) return response.error();
    // The answer's content is not decoded, so the output is returned with its defaults. Callers
    // who want the state ask GetBeanstalkMaintenanceStatus.
    return BeanstalkMaintenanceOutput{};
  }

  // Held by value and used from const helpers, so sending a request does not alter this object's
  // own members.
  client::Client Client;
};

}  // namespace

// The check that List and Read run while decoding, offered separately for the group that Create
// returns unchecked. Callers should store the group first and then call this.
Status CheckTimes(Group const& group) { return client::CheckCreatedUpdated(group); }
// Forwards to the overload in the unnamed namespace, so created and listed suspensions are judged
// by the same rule.
Status CheckTimes(SuspendProcesses const& processes) { return checkTimes(processes); }

// The only way to obtain the implementation from outside, since ServiceOp lives in the unnamed
// namespace; callers see just the Service interface.
std::shared_ptr<Service> New(client::Client apiClient) { return std::make_shared<ServiceOp>(std::move(apiClient)); }

}  // namespace tarvenix::apiclient::vandrell::aws
