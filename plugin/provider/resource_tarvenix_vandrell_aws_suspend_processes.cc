// The `tarvenix_vandrell_aws_suspension` resource: the suspended scaling
// processes of an existing AWS group. Its id is the group's id. Create
// suspends the configured processes; update suspends new ones and resumes
// every other process the group has suspended; delete resumes them all.
// Import is by group id.
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "apiclient/client/context.h"
#include "apiclient/service/vandrell/providers/aws/service.h"
#include "apiclient/service/vandrell/service.h"
#include "common/result.h"
#include "plugin/commons/common_tarvenix_resource.h"
#include "plugin/commons/common_vandrell_aws_suspend_processes.h"
#include "plugin/commons/handler_steps.h"
#include "plugin/provider/client.h"
#include "plugin/provider/resources.h"
#include "plugin/vandrell_aws_suspend_processes/fields.h"
#include "pluginsdk/retry/retry.h"
#include "pluginsdk/schema/resource_data.h"
#include "pluginsdk/schema/schema.h"

namespace tarvenix::plugin::provider {
namespace {

namespace aws = apiclient::vandrell::aws;
namespace retry = pluginsdk::retry;
namespace schema = pluginsdk::schema;
using commons::SuspendProcessesTerraformResource;

// The service's code for a group whose suspensions it cannot list.
constexpr std::string_view kSuspendProcessesDoesntExist = "SUSPEND_PROCESSES_DOESNT_EXIST";
// The create runs under the retry facility, but no error of it is retried.
constexpr std::chrono::seconds kCreateTimeout{60};

SuspendProcessesTerraformResource setupSuspendProcesses() {
  commons::FieldsMap<commons::SuspendProcessesWrapper> fields;
  vandrell_aws_suspend_processes::Setup(fields);
  return commons::NewSuspendProcessesResource(std::move(fields));
}

// Built once, with the resource definition; only read afterwards.
SuspendProcessesTerraformResource const& suspendProcessesResource() {
  static SuspendProcessesTerraformResource const resource = setupSuspendProcesses();
  return resource;
}

std::string const& resourceName() { return suspendProcessesResource().GetName(); }

Result<std::shared_ptr<aws::Service>> service(Client const& meta) {
  if (!meta.vandrell) return Error("the group service is not configured");
  return meta.vandrell->CloudProviderAWS();
}

// The first index of value in list, compared byte for byte.
std::pair<int, bool> findString(std::vector<std::string> const& list, std::string const& value) {
  for (size_t i = 0; i < list.size(); ++i)
    if (list[i] == value) return {static_cast<int>(i), true};
  return {-1, false};
}

// What the group has suspended now; nothing when the listing holds no item.
Result<std::vector<std::string>> listedProcesses(aws::Service& svc, std::string const& groupID) {
  auto listed = svc.ListSuspensions(apiclient::client::Context::Background(), {.GroupID = groupID});
  if (!listed) return listed.error().Wrap("[ERROR] failed to update suspend processes: {}");
  if (!listed->SuspendProcesses) return std::vector<std::string>{};
  return std::move(listed->SuspendProcesses->Processes);
}

Status resourceTarvenixAWSSuspendProcessesRead(schema::ResourceData& resourceData, Client const& meta);

// Suspends the record's processes on the group that `group_id` names, and
// stores the group's id as the resource's. Once the service has suspended
// them the id is kept, also when the answer's expiry times fail the check.
Status createSuspendProcesses(schema::ResourceData& resourceData, aws::SuspendProcesses suspendProcesses,
                              Client const& meta) {
  auto json = commons::ToJson(suspendProcesses);
  if (!json) return std::move(json).error();
  commons::Logf("===> SuspendProcesses create configuration: {}", *json);

  auto svc = service(meta);
  if (!svc) return std::move(svc).error();
  std::string groupID = resourceData.GetString("group_id");
  aws::CreateSuspensionsInput const input{.GroupID = groupID,
                                          .Suspensions = std::move(suspendProcesses.Suspensions)};
  aws::SuspendProcesses answered;
  auto created = retry::Retry(kCreateTimeout, [&]() -> retry::StepResult {
    auto out = (*svc)->CreateSuspensions(apiclient::client::Context::Background(), input);
    if (!out) return retry::NonRetryableError(std::move(out).error());
    if (out->SuspendProcesses) answered = std::move(*out->SuspendProcesses);
    return std::nullopt;
  });
  if (!created) return created.error().Wrap("[ERROR] failed to create SuspendProcesses for Vandrell: {}");
  return commons::StoreIDThenCheck(resourceData, groupID, answered,
                                   "[ERROR] failed to create SuspendProcesses for Vandrell: ", &aws::CheckTimes);
}

Status resourceTarvenixAWSSuspendProcessesCreate(schema::ResourceData& resourceData, Client const& meta) {
  commons::Logf("onCreate() -> {} -> started...", resourceName());
  auto suspendProcesses = suspendProcessesResource().OnCreate(resourceData, meta);
  if (!suspendProcesses) return std::move(suspendProcesses).error();
  if (auto st = createSuspendProcesses(resourceData, std::move(*suspendProcesses), meta); !st) return st;
  commons::Logf("===> SuspendProcesses created successfully for Vandrell: {} <===", resourceData.Id());
  return resourceTarvenixAWSSuspendProcessesRead(resourceData, meta);
}

Status resourceTarvenixAWSSuspendProcessesRead(schema::ResourceData& resourceData, Client const& meta) {
  commons::Logf("onRead() -> {} -> started for {}...", resourceName(), resourceData.Id());
  auto svc = service(meta);
  if (!svc) return std::move(svc).error();
  auto listed = (*svc)->ListSuspensions(apiclient::client::Context::Background(), {.GroupID = resourceData.Id()});
  if (!listed) {
    // The group is gone: the host drops the resource from its state.
    if (listed.error().kind() == ErrorKind::kApi && listed.error().HasCode(kSuspendProcessesDoesntExist)) {
      resourceData.SetGone(listed.error().message());
      return {};
    }
    return listed.error().Wrap("SUSPEND_PROCESSES:READ failed to read group: {}");
  }
  if (auto st = suspendProcessesResource().OnRead(std::move(listed->SuspendProcesses), resourceData, meta); !st)
    return st;
  commons::Logf("===> Vandrell read successfully: {} <===", resourceData.Id());
  return {};
}

// Brings the group's suspended processes to the record's names: suspends the
// missing ones (sending the whole list) and resumes every other one. A
// suspension without a name is sent, but names no process.
Status updateSuspendProcesses(aws::SuspendProcesses suspendProcesses, schema::ResourceData& resourceData,
                              Client const& meta) {
  std::string const groupID = resourceData.Id();
  std::vector<std::string> wanted;
  for (auto const& suspension : suspendProcesses.Suspensions)
    if (suspension.Name && !suspension.Name->empty()) wanted.push_back(*suspension.Name);

  auto svc = service(meta);
  if (!svc) return std::move(svc).error();
  auto current = listedProcesses(**svc, groupID);
  if (!current) return std::move(current).error();

  std::vector<std::string> toRemove;
  for (auto const& process : *current)
    if (!findString(wanted, process).second) toRemove.push_back(process);
  bool toAdd = false;
  for (auto const& name : wanted)
    if (!findString(*current, name).second) toAdd = true;

  aws::SuspendProcesses logged{.Suspensions = suspendProcesses.Suspensions, .Processes = wanted};
  auto json = commons::ToJson(logged);
  if (!json) return std::move(json).error();
  commons::Logf("===> Suspend Processes update configuration: {}", *json);

  if (toAdd) {
    auto added = (*svc)->CreateSuspensions(
        apiclient::client::Context::Background(),
        {.GroupID = groupID, .Suspensions = std::move(suspendProcesses.Suspensions)});
    if (!added) return added.error().Wrap("[ERROR] failed to update suspend processes: {}");
  }
  if (!toRemove.empty()) {
    auto removed = (*svc)->DeleteSuspensions(apiclient::client::Context::Background(),
                                             {.GroupID = groupID, .Processes = std::move(toRemove)});
    if (!removed) return removed.error().Wrap("[ERROR] onDelete() -> Failed to delete suspendProcesses for Vandrell: {}");
  }
  return {};
}

Status resourceTarvenixAWSSuspendProcessesUpdate(schema::ResourceData& resourceData, Client const& meta) {
  std::string const id = resourceData.Id();
  commons::Logf("onUpdate() -> {} -> started for {}...", resourceName(), id);
  auto update = suspendProcessesResource().OnUpdate(resourceData, meta);
  if (!update) return std::move(update).error();
  auto& [changed, suspendProcesses] = *update;
  if (changed) {
    if (auto st = updateSuspendProcesses(std::move(suspendProcesses), resourceData, meta); !st) return st;
  }
  commons::Logf("===> SuspendProcesses updated successfully: {} <===", id);
  return resourceTarvenixAWSSuspendProcessesRead(resourceData, meta);
}

// Resumes every process the group has suspended, also those this resource
// did not configure.
Status deleteSuspendProcesses(schema::ResourceData& resourceData, Client const& meta) {
  auto svc = service(meta);
  if (!svc) return std::move(svc).error();
  auto current = listedProcesses(**svc, resourceData.Id());
  if (!current) return std::move(current).error();
  aws::DeleteSuspensionsInput const input{.GroupID = resourceData.Id(), .Processes = std::move(*current)};
  auto json = commons::ToJson(input);
  if (!json) return std::move(json).error();
  commons::Logf("===> suspendProcesses delete configuration: {}", *json);

  auto deleted = (*svc)->DeleteSuspensions(apiclient::client::Context::Background(), input);
  if (!deleted) return deleted.error().Wrap("[ERROR] onDelete() -> Failed to delete suspendProcesses for Vandrell: {}");
  return {};
}

Status resourceTarvenixAWSSuspendProcessesDelete(schema::ResourceData& resourceData, Client const& meta) {
  commons::Logf("onDelete() -> {} -> started for {}...", resourceName(), resourceData.Id());
  if (auto st = deleteSuspendProcesses(resourceData, meta); !st) return st;
  commons::Logf("===> SuspendProcesses deleted successfully for Vandrell: {} <===", resourceData.Id());
  resourceData.SetId("");
  return {};
}

}  // namespace

schema::Resource resourceTarvenixVandrellSuspendProcesses() {
  return schema::Resource{
      .schema = suspendProcessesResource().GetSchemaMap(),
      .createFunc = schema::WithMeta<Client>(resourceTarvenixAWSSuspendProcessesCreate),
      .readFunc = schema::WithMeta<Client>(resourceTarvenixAWSSuspendProcessesRead),
      .updateFunc = schema::WithMeta<Client>(resourceTarvenixAWSSuspendProcessesUpdate),
      .deleteFunc = schema::WithMeta<Client>(resourceTarvenixAWSSuspendProcessesDelete),
      .importer = schema::ImportStatePassthrough(),
  };
}

}  // namespace tarvenix::plugin::provider
