// The `tarvenix_vandrell_azure` resource: its definition and its create,
// read, update and delete handlers over the Azure group service, with the
// roll after an update and its retry while the service refuses a roll below
// the group's minimum. Import is by id.
#include "plugin/provider/resource_tarvenix_vandrell_azure.h"

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include <nlohmann/json.hpp>

#include "apiclient/client/context.h"
#include "apiclient/service/vandrell/providers/azure/service.h"
#include "apiclient/service/vandrell/service.h"
#include "plugin/commons/api_errors.h"
#include "plugin/commons/common_tarvenix_resource.h"
#include "plugin/commons/common_vandrell_azure.h"
#include "plugin/commons/datum_json.h"
#include "plugin/commons/handler_steps.h"
#include "plugin/provider/resources.h"
#include "plugin/vandrell_azure/fields.h"
#include "plugin/vandrell_azure_health_check/fields.h"
#include "plugin/vandrell_azure_image/fields.h"
#include "plugin/vandrell_azure_integrations/fields.h"
#include "plugin/vandrell_azure_launch_configuration/fields.h"
#include "plugin/vandrell_azure_load_balancer/fields.h"
#include "plugin/vandrell_azure_login/fields.h"
#include "plugin/vandrell_azure_network/fields.h"
#include "plugin/vandrell_azure_scaling_policies/fields.h"
#include "plugin/vandrell_azure_scheduled_task/fields.h"
#include "plugin/vandrell_azure_strategy/fields.h"
#include "plugin/vandrell_azure_vm_sizes/fields.h"
#include "pluginsdk/retry/retry.h"
#include "pluginsdk/schema/schema.h"

namespace tarvenix::plugin::provider {
namespace {

namespace azure = apiclient::vandrell::azure;
namespace retry = pluginsdk::retry;
namespace schema = pluginsdk::schema;
using apiclient::client::Context;
using commons::VandrellAzureTerraformResource;

// The service's code for a group it does not hold.
constexpr std::string_view kGroupDoesntExist = "GROUP_DOESNT_EXIST";

// The create's step returns either success or a non-retryable error, so this limit never leads to
// a second send.
constexpr std::chrono::seconds kCreateTimeout{60};
// How long the roll is tried, and how long a refused roll waits first.
constexpr std::chrono::seconds kRollTimeout{300};
// Each refusal costs this wait out of kRollTimeout: at 60 s apiece, about five refusals use up the
// 300 s.
constexpr std::chrono::seconds kRollRetryWait{60};

// The field map is filled by setupVandrellAzureFields and then moved into the resource, which owns
// it from there on.
VandrellAzureTerraformResource setupVandrellAzureResource() {
  commons::FieldsMap<commons::VandrellAzureWrapper> fields;
  setupVandrellAzureFields(fields);
  return commons::NewVandrellAzureResource(std::move(fields));
}

// Built once, with the resource definition; only read afterwards.
VandrellAzureTerraformResource const& vandrellAzureResource() {
  // A function-local static is initialised on the first call, once even when several threads
  // arrive together. It lives until the program ends, so callers may keep the reference.
  static VandrellAzureTerraformResource const resource = setupVandrellAzureResource();
  return resource;
}

std::string const& resourceName() { return vandrellAzureResource().GetName(); }

// The handlers and their helpers get the service through this check, so an unconfigured client
// ends in an error instead of a null dereference.
Result<std::shared_ptr<azure::Service>> service(Client const& meta) {
  if (!meta.vandrell) return Error("the group service is not configured");
  return meta.vandrell->CloudProviderAzure();
}

// The first item of a block list, when it is a block.
std::optional<schema::Map> firstBlock(schema::Datum const& list) {
  // An empty list and a first item that is not a map, such as a null block, both give nullopt, so
  // callers need a single test. Items after the first are ignored.
  auto items = list.ListOr();
  if (items.empty() || !items.front().IsMap()) return std::nullopt;
  return items.front().AsMap();
}

// Shared by updateAzureGroup, which tests for the block before it sends anything, and
// rollAzureGroup, which tests again before it rolls.
Error missingRollConfig(std::string const& id) {
  return Errorf("[ERROR] onRoll() -> Field [{}] is missing, skipping roll for group [{}]", "roll_config", id);
}

// `update_policy`'s block when the data holds one.
std::optional<schema::Map> updatePolicy(schema::ResourceData& resourceData) {
  // Presence alone is not enough: an `update_policy` that is present but holds an empty list or a
  // null block still comes back as nullopt from firstBlock.
  auto [value, present] = resourceData.GetOkExists("update_policy");
  if (!present) return std::nullopt;
  return firstBlock(value);
}

// ---- create ------------------------------------------------------------------------

Status resourceTarvenixVandrellAzureRead(schema::ResourceData& resourceData, Client const& meta);

// Sends the create once and stores the new group's id (kept when the
// answered group's times fail the check: the group exists).
Status createAzureGroup(azure::Group group, schema::ResourceData& resourceData, Client const& meta) {
  // Logging has to come before the group is moved into the input below. If it fails, the create
  // stops with nothing sent.
  if (auto st = commons::LogConfiguration("Group create", group); !st) return st;
  auto svc = service(meta);
  if (!svc) return std::move(svc).error();

  azure::CreateGroupInput const input{.Group = std::move(group)};
  // Lives outside the step because a StepResult carries only success or an error; the step hands
  // the answered group out through this variable.
  std::optional<azure::Group> created;
  auto sent = retry::Retry(kCreateTimeout, [&]() -> retry::StepResult {
    auto out = (*svc)->Create(Context::Background(), input);
    if (!out) {
      commons::Logf("error: {}", out.error());
      // Not retried: an error can also arrive after the service has acted, and a second send could
      // then make a second group.
      return retry::NonRetryableError(std::move(out).error());
    }
    created = std::move(out->Group);
    return std::nullopt;
  });
  if (!sent) return sent.error().Wrap("[ERROR] failed to create group: {}");
  // An answer without a group leaves `created` empty, and that case is passed on to this call as
  // well.
  return commons::StoreCreatedID(resourceData, created, "[ERROR] failed to create group: ", "group",
                                 &azure::CheckTimes);
}

Status resourceTarvenixVandrellAzureCreate(schema::ResourceData& resourceData, Client const& meta) {
  commons::Logf("onCreate() -> {} -> started...", resourceName());
  auto group = vandrellAzureResource().OnCreate(resourceData, meta);
  if (!group) return std::move(group).error();
  if (auto st = createAzureGroup(std::move(*group), resourceData, meta); !st) return st;
  commons::Logf("===> Vandrell created successfully: {} <===", resourceData.Id());
  // The read looks the group up by resourceData.Id(), so it can only run once createAzureGroup has
  // stored the id.
  return resourceTarvenixVandrellAzureRead(resourceData, meta);
}

// ---- read --------------------------------------------------------------------------

Status resourceTarvenixVandrellAzureRead(schema::ResourceData& resourceData, Client const& meta) {
  commons::Logf("onRead() -> {} -> {}", resourceName(), resourceData.Id());
  auto svc = service(meta);
  if (!svc) return std::move(svc).error();
  auto read = (*svc)->Read(Context::Background(), azure::ReadGroupInput{.GroupID = resourceData.Id()});
  if (!read) {
    // Gone from the service: the host drops it from its state.
    if (commons::IsNotFound(read.error(), kGroupDoesntExist)) {
      // Returns success, not an error, so a group that has disappeared does not fail the read.
      // Every other error is wrapped and returned below, with the resource left as it was.
      resourceData.SetGone(read.error().message());
      return {};
    }
    return read.error().Wrap("failed to read group: {}");
  }
  // A successful answer may still hold no group. It is treated like a missing one, and the test
  // also guards the dereference in the OnRead call below.
  if (!read->Group) {
    resourceData.SetGone("the service answered without the group");
    return {};
  }
  if (auto st = vandrellAzureResource().OnRead(std::move(*read->Group), resourceData, meta); !st) return st;
  commons::Logf("===> Vandrell read successfully: {} <===", resourceData.Id());
  return {};
}

// ---- roll ------------------------------------------------------------------------

// The roll request of a `roll_config` list, for the group.
azure::RollGroupInput expandVandrellAzureRollConfig(schema::Datum const& rollConfig, std::string const& groupID) {
  // Starts with the group id alone; a member is set only when the block gives a usable value. For
  // example, a batch_size_percentage of 20, a grace_period of -1 and an empty health_check_type
  // produce a request with the id and the batch size of 20, nothing else.
  azure::RollGroupInput input{.GroupID = groupID};
  auto block = firstBlock(rollConfig);
  // Reached when the list is not empty but its first item is not a map: the roll is then requested
  // with the id only.
  if (!block) return input;
  auto const member = [&](char const* key) { return (*block)[key]; };
  if (auto v = member("batch_size_percentage"); v.IsInt()) input.BatchSizePercentage = v.AsInt();
  // -1 stands for "not set" and is left out of the request, whereas 0 is an ordinary value and is
  // sent.
  if (auto v = member("grace_period"); v.IsInt() && v.AsInt() != -1) input.GracePeriod = v.AsInt();
  if (auto v = member("health_check_type").StringOr(); !v.empty()) input.HealthCheckType = v;
  return input;
}

// Rolls the group as `update_policy`'s `roll_config` says, trying again
// while the service refuses a roll below the group's minimum; nothing waits
// for the roll to finish.
Status rollAzureGroup(schema::ResourceData& resourceData, azure::Service& svc) {
  std::string const id = resourceData.Id();
  auto [policy, present] = resourceData.GetOkExists("update_policy");
  if (!present) return Errorf("[ERROR] onRoll() -> Missing update policy for group [{}]", id);
  auto policyItems = policy.ListOr();
  // A policy without a usable first item means there is nothing to roll, which counts as success.
  // It also makes the front() call below valid.
  if (policyItems.empty() || policyItems.front().IsNil()) return {};

  schema::Datum const rollConfig = policyItems.front()["roll_config"];
  if (rollConfig.ListOr().empty()) return missingRollConfig(id);
  azure::RollGroupInput input = expandVandrellAzureRollConfig(rollConfig, id);
  commons::Logf("onRoll() -> Rolling group [{}] with configuration {}", id, commons::DatumToJSON(rollConfig).dump(2));

  // The step has three outcomes: an accepted roll ends the loop, a refusal below the minimum waits
  // and asks for another attempt, and any other error ends it at once.
  return retry::Retry(kRollTimeout, [&]() -> retry::StepResult {
    input.GroupID = id;
    auto rolled = svc.Roll(Context::Background(), input);
    if (rolled) {
      commons::Logf("onRoll() -> Successfully rolled group [{}]", id);
      return std::nullopt;
    }
    if (auto refused = commons::RollBelowMinimumError(rolled.error())) {
      // The wait happens inside the attempt, before the retry is requested, so it counts against
      // kRollTimeout. If the sleep itself fails, its error ends the loop and replaces the refusal.
      if (auto st = retry::Sleep(kRollRetryWait); !st) return retry::NonRetryableError(std::move(st).error());
      return retry::RetryableError(std::move(*refused));
    }
    return retry::NonRetryableError(std::move(rolled).error());
  });
}

// ---- update ------------------------------------------------------------------------

// Sends the partial group (which carries the resource's id), then rolls it
// when `update_policy` asks for a roll. A roll the configuration cannot make
// (no `roll_config`) is refused before the update is sent.
Status updateAzureGroup(azure::Group group, schema::ResourceData& resourceData, Client const& meta) {
  std::string const id = resourceData.Id();
  auto policy = updatePolicy(resourceData);
  // Without a policy block this short-circuits to false, and so does the test on the next line, so
  // `*policy` is never dereferenced when empty.
  bool const shouldRoll = policy && (*policy)["should_roll"].BoolOr();
  if (shouldRoll && (*policy)["roll_config"].ListOr().empty()) return missingRollConfig(id);

  if (auto st = commons::LogConfiguration("Group update", group); !st) return st;
  auto svc = service(meta);
  if (!svc) return std::move(svc).error();
  azure::UpdateGroupInput const input{.Group = std::move(group)};
  auto updated = (*svc)->Update(Context::Background(), input);
  // The placeholders are positional: {0} is the service's error and {1} the id, so the id is
  // printed first although it is passed last.
  if (!updated) return updated.error().Wrap("[ERROR] Failed to update group [{1}]: {0}", id);

  // Also taken when there is no `update_policy` block at all, not just when `should_roll` is
  // false.
  if (!shouldRoll) {
    commons::Logf("onRoll() -> Field [{}] is false, skipping group roll", "should_roll");
    return {};
  }
  // The group update has already been accepted here, so a failure from this point on concerns the
  // roll only.
  if (auto st = rollAzureGroup(resourceData, **svc); !st) {
    commons::Logf("[ERROR] Group [{}] roll failed, error: {}", id, st.error());
    // A roll that did not happen leaves the whole change to the next apply,
    // which sends the update again and rolls.
    resourceData.Partial(true);
    // The error makes the update handler return before its final read, so the resource data is not
    // refreshed from the service after a failed roll.
    return st;
  }
  return {};
}

Status resourceTarvenixVandrellAzureUpdate(schema::ResourceData& resourceData, Client const& meta) {
  commons::Logf("onUpdate() -> {} -> started for {}...", resourceName(), resourceData.Id());
  auto update = vandrellAzureResource().OnUpdate(resourceData, meta);
  if (!update) return std::move(update).error();
  // These names refer into `update`, which must therefore stay alive until the group has been
  // moved out.
  auto& [changed, group] = *update;
  // With no change reported, neither the update nor the roll is sent, even if `should_roll` is
  // set; the handler goes straight to the read.
  if (changed) {
    // The update input has no separate group id, unlike read and delete, so the id must be put
    // into the group before it is sent.
    group.SetId(resourceData.Id());
    if (auto st = updateAzureGroup(std::move(group), resourceData, meta); !st) return st;
  }
  commons::Logf("===> Vandrell updated successfully: {} <===", resourceData.Id());
  return resourceTarvenixVandrellAzureRead(resourceData, meta);
}

// ---- delete ------------------------------------------------------------------------

Status deleteAzureGroup(schema::ResourceData& resourceData, Client const& meta) {
  azure::DeleteGroupInput const input{.GroupID = resourceData.Id()};
  if (auto st = commons::LogConfiguration("Group delete", input); !st) return st;
  auto svc = service(meta);
  if (!svc) return std::move(svc).error();
  auto deleted = (*svc)->Delete(Context::Background(), input);
  // Any error is returned to the delete handler, which then leaves the id in place, so the delete
  // can be run again.
  if (!deleted) return deleted.error().Wrap("[ERROR] onDelete() -> Failed to delete group: {}");
  return {};
}

Status resourceTarvenixVandrellAzureDelete(schema::ResourceData& resourceData, Client const& meta) {
  commons::Logf("onDelete() -> {} -> started for {}...", resourceName(), resourceData.Id());
  if (auto st = deleteAzureGroup(resourceData, meta); !st) return st;
  commons::Logf("===> Vandrell deleted successfully: {} <===", resourceData.Id());
  // Cleared only after the service has confirmed the delete, and after the log line that still
  // needs the id. An empty id tells the host that the resource no longer exists.
  resourceData.SetId("");
  return {};
}

}  // namespace

// Defined outside the unnamed namespace, so unlike the helpers above it can be called from other
// source files. All the Setup calls add to the one map the caller passes in; a new field group has
// to be added here to reach the schema.
void setupVandrellAzureFields(commons::FieldsMap<commons::VandrellAzureWrapper>& fields) {
  vandrell_azure::Setup(fields);
  vandrell_azure_health_check::Setup(fields);
  vandrell_azure_image::Setup(fields);
  vandrell_azure_integrations::Setup(fields);
  vandrell_azure_launch_configuration::Setup(fields);
  vandrell_azure_load_balancer::Setup(fields);
  vandrell_azure_login::Setup(fields);
  vandrell_azure_network::Setup(fields);
  vandrell_azure_strategy::Setup(fields);
  vandrell_azure_vm_sizes::Setup(fields);
  vandrell_azure_scheduled_task::Setup(fields);
  vandrell_azure_scaling_policies::Setup(fields);
}

// Asking for the schema builds the shared resource if nothing has used it yet. The importer only
// takes over the given id, which is enough because the read handler finds the group by id alone
// and fills in the rest.
schema::Resource resourceTarvenixVandrellAzure() {
  return schema::Resource{
      .schema = vandrellAzureResource().GetSchemaMap(),
      .createFunc = schema::WithMeta<Client>(resourceTarvenixVandrellAzureCreate),
      .readFunc = schema::WithMeta<Client>(resourceTarvenixVandrellAzureRead),
      .updateFunc = schema::WithMeta<Client>(resourceTarvenixVandrellAzureUpdate),
      .deleteFunc = schema::WithMeta<Client>(resourceTarvenixVandrellAzureDelete),
      .importer = schema::ImportStatePassthrough(),
  };
}

}  // namespace tarvenix::plugin::provider
