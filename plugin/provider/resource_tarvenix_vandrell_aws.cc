// The `tarvenix_vandrell_aws` resource: its definition and its create, read,
// update and delete handlers over the AWS group service, with the create's
// retry while an instance profile is refused, the wait for healthy capacity,
// the roll after an update with its retry and its wait for progress, and the
// stateful deallocation of a delete. Import is by id.
#include "plugin/provider/resource_tarvenix_vandrell_aws.h"

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include <nlohmann/json.hpp>

#include "apiclient/client/context.h"
#include "apiclient/log/quote.h"
#include "apiclient/service/vandrell/providers/aws/operations.h"
#include "apiclient/service/vandrell/providers/aws/service.h"
#include "apiclient/service/vandrell/service.h"
#include "apiclient/util/stringutil/strings.h"
#include "plugin/commons/api_errors.h"
#include "plugin/commons/common_tarvenix_resource.h"
#include "plugin/commons/common_vandrell_aws.h"
#include "plugin/commons/datum_json.h"
#include "plugin/commons/handler_steps.h"
#include "plugin/provider/resources.h"
#include "plugin/vandrell_aws/fields.h"
#include "plugin/vandrell_aws_block_devices/fields.h"
#include "plugin/vandrell_aws_instance_types/fields.h"
#include "plugin/vandrell_aws_integrations/fields.h"
#include "plugin/vandrell_aws_launch_configuration/fields.h"
#include "plugin/vandrell_aws_network_interface/fields.h"
#include "plugin/vandrell_aws_scaling_policies/fields.h"
#include "plugin/vandrell_aws_scheduled_task/fields.h"
#include "plugin/vandrell_aws_stateful/fields.h"
#include "plugin/vandrell_aws_strategy/fields.h"
#include "pluginsdk/retry/retry.h"
#include "pluginsdk/schema/schema.h"

namespace tarvenix::plugin::provider {
namespace {

namespace aws = apiclient::vandrell::aws;
namespace retry = pluginsdk::retry;
namespace schema = pluginsdk::schema;
using apiclient::client::Context;
using commons::VandrellTerraformResource;

// The service's code for a group it does not hold.
constexpr std::string_view kGroupDoesntExist = "GROUP_DOESNT_EXIST";

// A new instance profile takes a while to reach every region: the create
// waits this long first, then retries while the profile is refused.
constexpr std::chrono::seconds kInstanceProfileWait{10};
constexpr std::chrono::seconds kCreateTimeout{60};
// How long a refused roll waits before it is tried again, and how long the
// roll is tried without a `wait_for_roll_timeout`.
constexpr std::chrono::seconds kRollRetryWait{60};
constexpr int64_t kDefaultRollTimeoutSeconds = 300;

// The field packages, in their order; all add to the one registry.
VandrellTerraformResource setupVandrellResource() {
  commons::FieldsMap<commons::VandrellWrapper> fields;
  vandrell_aws::Setup(fields);
  vandrell_aws_block_devices::Setup(fields);
  vandrell_aws_instance_types::Setup(fields);
  vandrell_aws_integrations::Setup(fields);
  vandrell_aws_launch_configuration::Setup(fields);
  vandrell_aws_network_interface::Setup(fields);
  vandrell_aws_scaling_policies::Setup(fields);
  vandrell_aws_scheduled_task::Setup(fields);
  vandrell_aws_stateful::Setup(fields);
  vandrell_aws_strategy::Setup(fields);
  return commons::NewVandrellResource(std::move(fields));
}

// Built once, with the resource definition; only read afterwards.
VandrellTerraformResource const& vandrellResource() {
  static VandrellTerraformResource const resource = setupVandrellResource();
  return resource;
}

std::string const& resourceName() { return vandrellResource().GetName(); }

Result<std::shared_ptr<aws::Service>> service(Client const& meta) {
  if (!meta.vandrell) return Error("the group service is not configured");
  return meta.vandrell->CloudProviderAWS();
}

// ---- reading the handler-only attributes ---------------------------------------

// The first item of a block list, when it is a block.
std::optional<schema::Map> firstBlock(schema::Datum const& list) {
  auto items = list.ListOr();
  if (items.empty() || !items.front().IsMap()) return std::nullopt;
  return items.front().AsMap();
}

schema::Datum member(schema::Map const& block, std::string const& key) {
  auto it = block.find(key);
  return it == block.end() ? schema::Datum() : it->second;
}

// An integer of a block; 0 when it is missing or not an integer.
int64_t intOf(schema::Map const& block, std::string const& key) { return member(block, key).IntOr(); }

// The roll's own time limit and the progress it waits for.
struct RollWait {
  int64_t timeout = 0;
  int64_t percentage = 0;
};
RollWait rollWait(schema::Map const& rollConfig) {
  return {.timeout = intOf(rollConfig, "wait_for_roll_timeout"),
          .percentage = intOf(rollConfig, "wait_for_roll_percentage")};
}

Error missingRollConfig(std::string const& id) {
  return Errorf("[ERROR] onRoll() -> Field [{}] is missing, skipping roll for group [{}]", "roll_config", id);
}
Error invalidRollWait(RollWait const& wait) {
  return Errorf("invalid timeout/complete durations: timeout={}, complete={}", wait.timeout, wait.percentage);
}
Error rollWaitFailed(Error const& err) { return err.Wrap("[ERROR] Timed out when waiting for minimum roll percentage: {}"); }

// ---- create ------------------------------------------------------------------------

Status resourceTarvenixVandrellAWSRead(schema::ResourceData& resourceData, Client const& meta);

// Sends the create, retrying while the instance profile is refused; the new id
// goes into the resource data.
Status createGroup(schema::ResourceData& resourceData, aws::Group group, Client const& meta) {
  auto json = commons::ToJson(group);
  if (!json) return std::move(json).error();
  commons::Logf("===> Group create configuration: {}", *json);

  auto svc = service(meta);
  if (!svc) return std::move(svc).error();
  if (resourceData.GetStringIfSet("iam_instance_profile"))
    if (auto st = retry::Sleep(kInstanceProfileWait); !st) return std::move(st).error();

  return sendGroupCreate(**svc, std::move(group), resourceData, "[ERROR] failed to create group: ");
}

// Waits until `capacity` instances of the group report "HEALTHY", for at
// most `timeoutSeconds`; a capacity or a time limit of 0 does not wait.
Status awaitReady(std::string const& groupID, int64_t timeoutSeconds, int64_t capacity, aws::Service& svc) {
  if (capacity == 0 || timeoutSeconds == 0) return {};
  aws::GetInstanceHealthinessInput const input{.GroupID = groupID};
  auto ready = retry::Retry(std::chrono::seconds(timeoutSeconds), [&]() -> retry::StepResult {
    auto out = svc.GetInstanceHealthiness(Context::Background(), input);
    if (!out)
      return retry::NonRetryableError(
          out.error().Wrap("[ERROR] awaitReady() -> getInstanceHealthiness [{1}] API call failed, error: {0}", groupID));
    int64_t healthy = 0;
    for (auto const& instance : out->Instances)
      if (instance.HealthStatus == "HEALTHY") ++healthy;
    if (healthy >= capacity) {
      commons::Logf("awaitReady() -> Target number of health instances reached [{}]", groupID);
      return std::nullopt;
    }
    commons::Logf("===> waiting for {} more healthy instances <===\n", capacity - healthy);
    return retry::RetryableError(Errorf("===> waiting for {} more healthy instances <===", capacity - healthy));
  });
  if (!ready) return ready.error().Wrap("[ERROR] Instances not ready: {}");
  return {};
}

Status resourceTarvenixVandrellAWSCreate(schema::ResourceData& resourceData, Client const& meta) {
  commons::Logf("onCreate() -> {} -> started...", resourceName());
  auto group = vandrellResource().OnCreate(resourceData, meta);
  if (!group) return std::move(group).error();

  // A wait the group can never satisfy is refused before the group is made.
  auto waitFor = resourceData.GetIntIfPresent("wait_for_capacity");
  if (waitFor) {
    int64_t target = group->Capacity ? group->Capacity->Target.value_or(0) : 0;
    if (*waitFor > target)
      return Error("[ERROR] Your target healthy capacity must be less than or equal to your desired capcity");
  }

  if (auto st = createGroup(resourceData, std::move(*group), meta); !st) return st;
  std::string const id = resourceData.Id();

  if (waitFor) {
    if (auto timeout = resourceData.GetIntIfPresent("wait_for_capacity_timeout")) {
      auto svc = service(meta);
      if (!svc) return std::move(svc).error();
      if (auto st = awaitReady(id, *timeout, *waitFor, **svc); !st)
        return st.error().Wrap("[ERROR] Timed out when creating group: {}");
    }
  }
  commons::Logf("===> Vandrell created successfully: {} <===", resourceData.Id());
  return resourceTarvenixVandrellAWSRead(resourceData, meta);
}

// ---- read --------------------------------------------------------------------------

Status resourceTarvenixVandrellAWSRead(schema::ResourceData& resourceData, Client const& meta) {
  commons::Logf("onRead() -> {} -> started for {}...", resourceName(), resourceData.Id());
  auto svc = service(meta);
  if (!svc) return std::move(svc).error();
  auto group = readGroup(**svc, resourceData, "failed to read group: ");
  if (!group) return std::move(group).error();
  if (!*group) return {};
  if (auto st = vandrellResource().OnRead(std::move(**group), resourceData, meta); !st) return st;
  commons::Logf("===> Vandrell read successfully: {} <===", resourceData.Id());
  return {};
}

// ---- roll ------------------------------------------------------------------------

// Each block of the roll is read from the first item of its list; a list
// without items gives nothing for the block, an absent item an empty record.
template <typename Record, typename Fill>
std::optional<Record> expandBlock(schema::Datum const& list, Fill const& fill) {
  auto items = list.ListOr();
  if (items.empty()) return std::nullopt;
  Record out;
  if (items.front().IsMap()) fill(items.front().AsMap(), out);
  return out;
}

std::optional<aws::OnFailure> expandOnFailure(schema::Datum const& list) {
  return expandBlock<aws::OnFailure>(list, [](schema::Map const& block, aws::OnFailure& out) {
    if (auto action = member(block, "action_type").StringOr(); !action.empty()) out.SetActionType(action);
    if (auto v = member(block, "should_handle_all_batches"); v.IsBool()) out.SetShouldHandleAllBatches(v.AsBool());
    if (auto v = member(block, "batch_num"); v.IsInt() && v.AsInt() >= 0) out.SetBatchNum(v.AsInt());
    if (auto v = member(block, "draining_timeout"); v.IsInt() && v.AsInt() >= 0) out.SetDrainingTimeout(v.AsInt());
    if (auto v = member(block, "should_decrement_target_capacity"); v.IsBool())
      out.SetShouldDecrementTargetCapacity(v.AsBool());
  });
}

std::optional<aws::RollStrategy> expandStrategy(schema::Datum const& list) {
  return expandBlock<aws::RollStrategy>(list, [](schema::Map const& block, aws::RollStrategy& out) {
    if (auto action = member(block, "action").StringOr(); !action.empty()) out.SetAction(action);
    if (auto v = member(block, "should_drain_instances"); v.IsBool()) out.SetShouldDrainInstances(v.AsBool());
    if (auto v = member(block, "batch_min_healthy_percentage"); v.IsInt() && v.AsInt() >= 0)
      out.BatchMinHealthyPercentage = v.AsInt();
    if (auto onFailure = expandOnFailure(member(block, "on_failure"))) out.SetOnFailure(std::move(onFailure));
  });
}

// The roll request of a `roll_config` list, for the group.
aws::RollGroupInput expandVandrellRollConfig(schema::Datum const& rollConfig, std::string const& groupID) {
  aws::RollGroupInput input{.GroupID = groupID};
  auto block = firstBlock(rollConfig);
  if (!block) return input;
  if (auto v = member(*block, "batch_size_percentage"); v.IsInt()) input.BatchSizePercentage = v.AsInt();
  if (auto v = member(*block, "grace_period"); v.IsInt() && v.AsInt() != -1) input.GracePeriod = v.AsInt();
  if (auto v = member(*block, "health_check_type").StringOr(); !v.empty()) input.HealthCheckType = v;
  input.Strategy = expandStrategy(member(*block, "strategy"));
  return input;
}

// The id of the roll the answer started: the first status in progress or starting.
std::string getRollStatus(aws::RollGroupOutput const& answer) {
  using apiclient::stringutil::ToUpper;
  for (auto const& status : answer.RollGroupStatus) {
    if (!status.RollStatus) continue;
    auto word = ToUpper(*status.RollStatus);
    if (word == "IN_PROGRESS" || word == "STARTING") return status.RollID.value_or("");
  }
  return "";
}

// Waits until the roll's first batch status reports the percentage asked for.
Status awaitReadyRoll(std::string const& groupID, schema::Map const& rollConfig, bool ecs,
                      aws::RollGroupOutput const& answer, aws::Service& svc) {
  commons::Logf("awaitReadyRoll() Waiting for deployment of group: {}", groupID);
  RollWait const wait = rollWait(rollConfig);
  std::string const rollID = getRollStatus(answer);
  if (wait.timeout <= 0 || wait.percentage <= 0) return invalidRollWait(wait);
  if (rollID.empty()) return Errorf("invalid roll id: {}", rollID);

  aws::DeploymentStatusInput const input{.GroupID = groupID, .RollID = rollID};
  auto reached = retry::Retry(std::chrono::seconds(wait.timeout), [&]() -> retry::StepResult {
    auto out = ecs ? svc.DeploymentStatusECS(Context::Background(), input)
                   : svc.DeploymentStatus(Context::Background(), input);
    if (!out)
      return retry::NonRetryableError(
          out.error().Wrap("call to roll status of group {1} failed: {0}", apiclient::log::Quote(groupID)));
    // A percentage, with a fraction when batches do not divide evenly.
    double progress = 0;
    if (!out->RollGroupStatus.empty() && out->RollGroupStatus.front().Progress)
      progress = out->RollGroupStatus.front().Progress->Value.value_or(0);
    if (progress < wait.percentage) {
      commons::Logf("awaitReadyRoll() Waiting for at least {}% of batches to complete, current status: {}%",
                    wait.percentage, progress);
      return retry::RetryableError(Errorf("roll at {}% complete", progress));
    }
    return std::nullopt;
  });
  if (!reached) return reached.error().Wrap("did not reach target deployment amount: {}");
  commons::Logf("awaitReadyRoll() Target deployment percentage reached for group: {}", groupID);
  return {};
}

// Rolls the group as `update_policy`'s `roll_config` says, an ECS cluster
// roll when the group has an ECS integration, and waits for its progress.
// Once the service accepts a roll request, `acceptedRollID` holds the id of
// the roll it started ("" when its answer shows none in progress), also when
// the wait then fails.
Status rollGroup(schema::ResourceData& resourceData, aws::Service& svc, std::optional<std::string>& acceptedRollID) {
  std::string const id = resourceData.Id();
  auto [policy, present] = resourceData.GetOkExists("update_policy");
  if (!present) return Errorf("[ERROR] onRoll() -> Missing update policy for group [{}]", id);
  auto policyItems = policy.ListOr();
  if (policyItems.empty() || policyItems.front().IsNil()) return {};

  schema::Datum const rollConfig = policyItems.front()["roll_config"];
  auto rollItems = rollConfig.ListOr();
  if (rollItems.empty()) return missingRollConfig(id);
  schema::Map const rollBlock = rollItems.front().MapOr();

  aws::RollGroupInput const input = expandVandrellRollConfig(rollConfig, id);
  commons::Logf("onRoll() -> Rolling group [{}] with configuration {}", id, commons::DatumToJSON(rollConfig).dump(2));

  int64_t const timeout = intOf(rollBlock, "wait_for_roll_timeout");
  auto const deadline = std::chrono::seconds(timeout != 0 ? timeout : kDefaultRollTimeoutSeconds);
  bool const ecs = resourceData.GetOk("integration_ecs").second;

  return retry::Retry(deadline, [&]() -> retry::StepResult {
    Result<aws::RollGroupOutput> rolled = Error("no roll sent");
    if (ecs) {
      aws::RollECSGroupInput const ecsInput{
          .GroupID = id, .Roll = aws::RollECSWrapper{.BatchSizePercentage = input.BatchSizePercentage}};
      rolled = svc.RollECS(Context::Background(), ecsInput);
    } else {
      rolled = svc.Roll(Context::Background(), input);
    }
    if (!rolled) {
      if (auto refused = commons::RollBelowMinimumError(rolled.error())) {
        if (auto st = retry::Sleep(kRollRetryWait); !st) return retry::NonRetryableError(std::move(st).error());
        return retry::RetryableError(std::move(*refused));
      }
      return retry::NonRetryableError(std::move(rolled).error());
    }
    acceptedRollID = getRollStatus(*rolled);
    if (auto st = awaitReadyRoll(id, rollBlock, ecs, *rolled, svc); !st)
      return retry::NonRetryableError(rollWaitFailed(st.error()));
    commons::Logf("onRoll() -> Successfully rolled group [{}]", id);
    return std::nullopt;
  });
}

// A roll the service accepted whose wait then failed (its status could not
// be read, it ran out of time, Terraform asked the provider to stop): the
// update and the roll are on the service, and the apply fails naming both.
Error acceptedRollNotAwaited(std::string const& groupID, std::string const& rollID, Error const& err) {
  return err.Wrap(
      "[ERROR] Group [{1}] roll [{2}] was accepted: the update and the roll are applied and kept in the state, but "
      "waiting for the roll failed: {0}",
      groupID, rollID);
}

// The update and then the roll or the capacity wait, as updateGroup says;
// `acceptedRollID` as rollGroup sets it.
Status sendUpdateThenRollOrWait(aws::Group group, schema::ResourceData& resourceData, Client const& meta,
                                std::optional<std::string>& acceptedRollID);

// ---- update ------------------------------------------------------------------------

Status resourceTarvenixVandrellAWSUpdate(schema::ResourceData& resourceData, Client const& meta) {
  commons::Logf("onUpdate() -> {} -> started for {}...", resourceName(), resourceData.Id());
  auto update = vandrellResource().OnUpdate(resourceData, meta);
  if (!update) return std::move(update).error();
  auto& [changed, group] = *update;
  if (changed) {
    group.SetId(resourceData.Id());
    // What a failure leaves applied is updateGroup's to say.
    if (auto st = updateGroup(std::move(group), resourceData, meta); !st) return st;
  }
  // The whole change is on the service: a read that fails now keeps it.
  resourceData.Partial(false);
  commons::Logf("===> Vandrell updated successfully: {} <===", resourceData.Id());
  return resourceTarvenixVandrellAWSRead(resourceData, meta);
}

// ---- delete ------------------------------------------------------------------------

Status deleteGroup(schema::ResourceData& resourceData, Client const& meta) {
  aws::DeleteGroupInput input{.GroupID = resourceData.Id()};
  auto [deallocation, present] = resourceData.GetOkExists("stateful_deallocation");
  if (auto block = present ? firstBlock(deallocation) : std::nullopt) {
    auto option = [&](char const* key) -> std::optional<bool> {
      if (member(*block, key).BoolOr()) return true;
      return std::nullopt;
    };
    input.StatefulDeallocation = aws::StatefulDeallocation{
        .ShouldDeleteImages = option("should_delete_images"),
        .ShouldDeleteNetworkInterfaces = option("should_delete_network_interfaces"),
        .ShouldDeleteVolumes = option("should_delete_volumes"),
        .ShouldDeleteSnapshots = option("should_delete_snapshots"),
    };
  }
  auto json = commons::ToJson(input);
  if (!json) return std::move(json).error();
  commons::Logf("===> Group delete configuration: {}", *json);

  auto svc = service(meta);
  if (!svc) return std::move(svc).error();
  auto deleted = (*svc)->Delete(Context::Background(), input);
  if (!deleted) return deleted.error().Wrap("[ERROR] onDelete() -> Failed to delete group: {}");
  return {};
}

Status resourceTarvenixVandrellAWSDelete(schema::ResourceData& resourceData, Client const& meta) {
  commons::Logf("onDelete() -> {} -> started for {}...", resourceName(), resourceData.Id());
  if (auto st = deleteGroup(resourceData, meta); !st) return st;
  commons::Logf("===> Vandrell deleted successfully: {} <===", resourceData.Id());
  resourceData.SetId("");
  return {};
}

}  // namespace

Status sendGroupCreate(aws::Service& svc, aws::Group group, schema::ResourceData& resourceData,
                       std::string_view failure) {
  aws::CreateGroupInput const input{.Group = std::move(group)};
  std::optional<aws::CreateGroupOutput> output;
  auto created = commons::RetryWhileInstanceProfileRefused(kCreateTimeout, [&]() -> Status {
    auto out = svc.Create(Context::Background(), input);
    if (!out) return std::move(out).error();
    output = std::move(*out);
    return {};
  });
  if (!created) return created.error().Wrap("{1}{0}", std::string(failure));
  return commons::StoreCreatedID(resourceData, output ? output->Group : std::nullopt, failure, "group",
                                 &aws::CheckTimes);
}

Result<std::optional<aws::Group>> readGroup(aws::Service& svc, schema::ResourceData& resourceData,
                                            std::string_view failure) {
  auto read = svc.Read(Context::Background(), aws::ReadGroupInput{.GroupID = resourceData.Id()});
  if (!read) {
    // Gone from the service: the host drops it from its state.
    if (read.error().kind() == ErrorKind::kApi && read.error().HasCode(kGroupDoesntExist)) {
      resourceData.SetGone(read.error().message());
      return std::nullopt;
    }
    return read.error().Wrap("{1}{0}", std::string(failure));
  }
  if (!read->Group) resourceData.SetGone("the service answered without the group");
  return std::move(read->Group);
}

Status updateGroup(aws::Group group, schema::ResourceData& resourceData, Client const& meta) {
  std::optional<std::string> acceptedRollID;
  auto st = sendUpdateThenRollOrWait(std::move(group), resourceData, meta, acceptedRollID);
  if (st) return {};
  if (acceptedRollID) {
    // The service took the roll: the update and the roll are applied,
    // whatever ended the wait after it. The state records them, so that the
    // next apply neither sends the update again nor rolls a second time.
    resourceData.Partial(false);
    return acceptedRollNotAwaited(resourceData.Id(), *acceptedRollID, st.error());
  }
  // Nothing counts as applied until the update and its roll or capacity wait
  // are done: the next apply sends the (idempotent) update again and rolls
  // or waits again.
  resourceData.Partial(true);
  return st;
}

namespace {

Status sendUpdateThenRollOrWait(aws::Group group, schema::ResourceData& resourceData, Client const& meta,
                                std::optional<std::string>& acceptedRollID) {
  std::string const id = resourceData.Id();
  aws::UpdateGroupInput input;
  bool shouldRoll = false;
  std::optional<schema::Map> policy;
  if (auto [value, present] = resourceData.GetOkExists("update_policy"); present) policy = firstBlock(value);
  if (policy) {
    if (member(*policy, "should_resume_stateful").BoolOr()) {
      commons::Logf("Resuming paused stateful instances on group [{}]...", id);
      input.ShouldResumeStateful = true;
    }
    if (member(*policy, "auto_apply_tags").BoolOr()) {
      commons::Logf("Updating tags without rolling the group");
      input.AutoApplyTags = true;
    }
    shouldRoll = member(*policy, "should_roll").BoolOr();
  }

  // What the configuration alone shows to be wrong is refused before the
  // group changes.
  auto waitFor = resourceData.GetIntIfPresent("wait_for_capacity");
  auto desired = resourceData.GetIntIfPresent("desired_capacity");
  if (shouldRoll) {
    auto rollItems = member(*policy, "roll_config").ListOr();
    if (rollItems.empty()) return missingRollConfig(id);
    if (RollWait wait = rollWait(rollItems.front().MapOr()); wait.timeout <= 0 || wait.percentage <= 0)
      return rollWaitFailed(invalidRollWait(wait));
  } else if (waitFor && desired && *desired < *waitFor) {
    return Error("[ERROR] You've asked to wait for a healthy capacity that is above your desired capacity");
  }

  auto json = commons::ToJson(group);
  if (!json) return std::move(json).error();
  commons::Logf("===> Group update configuration: {}", *json);

  auto svc = service(meta);
  if (!svc) return std::move(svc).error();
  input.Group = std::move(group);
  auto updated = (*svc)->Update(Context::Background(), input);
  if (!updated) return updated.error().Wrap("[ERROR] Failed to update group [{1}]: {0}", id);

  if (shouldRoll) {
    if (auto st = rollGroup(resourceData, **svc, acceptedRollID); !st) {
      commons::Logf("[ERROR] Group [{}] roll failed, error: {}", id, st.error());
      return st;
    }
    return {};
  }
  commons::Logf("onRoll() -> Field [{}] is false, skipping group roll", "should_roll");
  if (waitFor && desired) {
    if (auto timeout = resourceData.GetIntIfPresent("wait_for_capacity_timeout")) {
      if (auto st = awaitReady(id, *timeout, *waitFor, **svc); !st)
        return st.error().Wrap("[ERROR] Timed out when updating group: {}");
    }
  }
  return {};
}

}  // namespace

schema::Resource resourceTarvenixVandrellAWS() {
  return schema::Resource{
      .schema = vandrellResource().GetSchemaMap(),
      .createFunc = schema::WithMeta<Client>(resourceTarvenixVandrellAWSCreate),
      .readFunc = schema::WithMeta<Client>(resourceTarvenixVandrellAWSRead),
      .updateFunc = schema::WithMeta<Client>(resourceTarvenixVandrellAWSUpdate),
      .deleteFunc = schema::WithMeta<Client>(resourceTarvenixVandrellAWSDelete),
      .importer = schema::ImportStatePassthrough(),
  };
}

}  // namespace tarvenix::plugin::provider
