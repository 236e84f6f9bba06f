// The `tarvenix_vandrell_aws_beanstalk` resource: an Elastic Beanstalk
// environment taken over as an AWS group. Create asks the service for the
// group it proposes for the environment, lays the configuration over it and
// creates that group; updates change the group as the AWS group's update does
// and start, end or report the group's Beanstalk maintenance mode. No sleep
// before the create, no roll, no capacity wait, no stateful deallocation.
// Import is by group id.
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "apiclient/client/context.h"
#include "apiclient/service/vandrell/providers/aws/operations.h"
#include "apiclient/service/vandrell/providers/aws/service.h"
#include "apiclient/service/vandrell/service.h"
#include "common/result.h"
#include "plugin/commons/api_errors.h"
#include "plugin/commons/common_tarvenix_resource.h"
#include "plugin/commons/common_vandrell_aws_beanstalk.h"
#include "plugin/provider/client.h"
#include "plugin/provider/resource_tarvenix_vandrell_aws.h"
#include "plugin/provider/resources.h"
#include "plugin/vandrell_aws_beanstalk/fields.h"
#include "plugin/vandrell_aws_beanstalk_scheduled_task/fields.h"
#include "pluginsdk/retry/retry.h"
#include "pluginsdk/schema/resource_data.h"
#include "pluginsdk/schema/schema.h"

namespace tarvenix::plugin::provider {
namespace {

namespace aws = apiclient::vandrell::aws;
namespace retry = pluginsdk::retry;
namespace schema = pluginsdk::schema;
using apiclient::client::Context;
using commons::VandrellAWSBeanstalkTerraformResource;

// The service's code for a group it does not hold.
constexpr std::string_view kGroupDoesntExist = "GROUP_DOESNT_EXIST";
// The maintenance step is tried again while the status does not allow it.
constexpr std::chrono::seconds kMaintenanceTimeout{60};

// Maintenance: the steps the configuration may ask for, and the two statuses
// that decide them (any other status is passing).
constexpr std::string_view kStart = "START";
constexpr std::string_view kEnd = "END";
constexpr std::string_view kStatus = "STATUS";
constexpr std::string_view kActive = "ACTIVE";
constexpr std::string_view kAwaitUserUpdate = "AWAIT_USER_UPDATE";

VandrellAWSBeanstalkTerraformResource setupVandrellAWSBeanstalk() {
  commons::FieldsMap<commons::VandrellAWSBeanstalkWrapper> fields;
  vandrell_aws_beanstalk::Setup(fields);
  vandrell_aws_beanstalk_scheduled_task::Setup(fields);
  return commons::NewVandrellAWSBeanstalkResource(std::move(fields));
}

// Built once, with the resource definition; only read afterwards.
VandrellAWSBeanstalkTerraformResource const& beanstalkResource() {
  static VandrellAWSBeanstalkTerraformResource const resource = setupVandrellAWSBeanstalk();
  return resource;
}

std::string const& resourceName() { return beanstalkResource().GetName(); }

Result<std::shared_ptr<aws::Service>> service(Client const& meta) {
  if (!meta.vandrell) return Error("the group service is not configured");
  return meta.vandrell->CloudProviderAWS();
}

// ---- create ------------------------------------------------------------------------

Status resourceTarvenixAWSBeanstalkGroupRead(schema::ResourceData& resourceData, Client const& meta);

// The group the service proposes for the configured environment: by id when
// one is set, else by name, in the configured region. With neither set there
// is nothing to ask for, and the service refuses before sending anything.
Result<std::optional<aws::Group>> importBeanstalkGroup(schema::ResourceData& resourceData, Client const& meta) {
  std::optional<aws::ImportBeanstalkInput> input;
  std::string region = resourceData.GetString("region");
  if (auto id = resourceData.GetStringIfSet("beanstalk_environment_id")) {
    input = aws::ImportBeanstalkInput{.EnvironmentId = std::move(*id), .Region = std::move(region)};
  } else if (auto name = resourceData.GetStringIfSet("beanstalk_environment_name")) {
    input = aws::ImportBeanstalkInput{.EnvironmentName = std::move(*name), .Region = std::move(region)};
  }

  auto svc = service(meta);
  if (!svc) return std::move(svc).error();
  auto imported = (*svc)->ImportBeanstalkEnv(Context::Background(), input);
  if (!imported) {
    auto const groupGone = [](ApiErrorDetail const& d) { return d.code == kGroupDoesntExist; };
    if (auto gone = commons::FirstEntryWhere(imported.error(), groupGone)) {
      resourceData.SetId("");
      return std::move(*gone);
    }
    return imported.error().Wrap("BEANSTALK:IMPORT failed to read group: {}");
  }
  return std::move(imported->Group);
}

// Sends the create, retrying while the instance profile is refused; the new id
// goes into the resource data.
Status createBeanstalkGroup(aws::Group group, schema::ResourceData& resourceData, Client const& meta) {
  auto json = commons::ToJson(group);
  if (!json) return std::move(json).error();
  commons::Logf("===> Group create configuration: {}", *json);

  auto svc = service(meta);
  if (!svc) return std::move(svc).error();
  return sendGroupCreate(**svc, std::move(group), resourceData, "BEANSTALK:Create failed to create group: ");
}

Status resourceTarvenixAWSBeanstalkGroupCreate(schema::ResourceData& resourceData, Client const& meta) {
  commons::Logf("onCreate() -> {} -> started...", resourceName());
  auto imported = importBeanstalkGroup(resourceData, meta);
  if (!imported) return std::move(imported).error();
  if (!*imported) return Error("[ERROR] Failed to import group. Does the Beanstalk environment exist?");
  auto group = beanstalkResource().OnCreate(std::move(**imported), resourceData, meta);
  if (!group) return std::move(group).error();
  if (auto st = createBeanstalkGroup(std::move(*group), resourceData, meta); !st) return st;
  commons::Logf("===> AWSBeanstalkGroup created successfully: {} <===", resourceData.Id());
  return resourceTarvenixAWSBeanstalkGroupRead(resourceData, meta);
}

// ---- read --------------------------------------------------------------------------

Status resourceTarvenixAWSBeanstalkGroupRead(schema::ResourceData& resourceData, Client const& meta) {
  commons::Logf("onRead() -> {} -> started for {}...", resourceName(), resourceData.Id());
  auto svc = service(meta);
  if (!svc) return std::move(svc).error();
  auto group = readGroup(**svc, resourceData, "BEANSTALK:READ failed to read group: ");
  if (!group) return std::move(group).error();
  if (!*group) return {};
  if (auto st = beanstalkResource().OnRead(std::move(**group), resourceData, meta); !st) return st;
  commons::Logf("===> Vandrell read successfully: {} <===", resourceData.Id());
  return {};
}

// ---- update ------------------------------------------------------------------------

// One attempt of the maintenance step: the status, then what the step asks
// for of it. Start and finish are sent at most once per attempt that reaches
// them, and the step does not wait for the status to follow. A step already
// in effect (starting while maintenance waits for the user, ending while the
// group is active) succeeds without a request.
retry::StepResult maintenanceStep(aws::Service& svc, aws::BeanstalkMaintenanceInput const& input,
                                  std::string_view operation) {
  bool const acts = operation == kStart || operation == kEnd;
  auto status = svc.GetBeanstalkMaintenanceStatus(Context::Background(), input);
  if (!status) {
    // Only a step that acts on the status needs it: it asks again.
    if (acts) return retry::RetryableError(std::move(status).error());
    return std::nullopt;
  }
  // No status item: a passing state.
  std::string const current = status->value_or("");
  if (operation == kStart) {
    if (current == kAwaitUserUpdate) {
      commons::Logf("===> Beanstalk Maintenance Mode already started, group status is: {} <===", current);
      return std::nullopt;
    }
    if (current != kActive)
      return retry::RetryableError(Errorf("===> Unable to start maintenance, group status is: {} <===", current));
    auto started = svc.StartBeanstalkMaintenance(Context::Background(), input);
    if (!started) return retry::NonRetryableError(std::move(started).error());
    commons::Logf("===> Sending request to begin Beanstalk Maintenance Mode <===");
    return std::nullopt;
  }
  if (operation == kEnd) {
    if (current == kActive) {
      commons::Logf("===> Beanstalk Maintenance Mode already ended, group status is: {} <===", current);
      return std::nullopt;
    }
    if (current != kAwaitUserUpdate)
      return retry::RetryableError(Errorf("===> Unable to end Maintenance state, group status is: {} <===", current));
    auto finished = svc.FinishBeanstalkMaintenance(Context::Background(), input);
    if (!finished) return retry::NonRetryableError(std::move(finished).error());
    commons::Logf("===> Sending request to end Beanstalk Maintenance Mode <===");
    return std::nullopt;
  }
  if (operation == kStatus) commons::Logf("===> Beanstalk Maintenance Status: {} <===", current);
  return std::nullopt;
}

Status toggleMaintenanceMode(schema::ResourceData& resourceData, Client const& meta, std::string_view operation) {
  auto svc = service(meta);
  if (!svc) return std::move(svc).error();
  aws::BeanstalkMaintenanceInput const input{.GroupID = resourceData.Id()};
  auto resolved =
      retry::Retry(kMaintenanceTimeout, [&]() -> retry::StepResult { return maintenanceStep(**svc, input, operation); });
  if (!resolved) return resolved.error().Wrap("BEANSTALK:MaintenanceMode failed to resolve Maintenance Mode {}");
  return {};
}

// The maintenance step runs on every update, before the group update.
Status resourceTarvenixAWSBeanstalkGroupUpdate(schema::ResourceData& resourceData, Client const& meta) {
  commons::Logf("onUpdate() -> {} -> started for {}...", resourceName(), resourceData.Id());
  auto update = beanstalkResource().OnUpdate(resourceData, meta);
  if (!update) return std::move(update).error();
  std::string const operation = beanstalkResource().MaintenanceState(resourceData, meta);
  if (auto st = toggleMaintenanceMode(resourceData, meta, operation); !st) return st;
  // The maintenance step is done, whatever happens to the group update.
  resourceData.SetPartial("maintenance");
  auto& [changed, group] = *update;
  if (changed) {
    group.SetId(resourceData.Id());
    if (auto st = updateGroup(std::move(group), resourceData, meta); !st) return st;
  }
  resourceData.Partial(false);
  commons::Logf("===> Beanstalk Vandrell updated successfully: {} <===", resourceData.Id());
  return resourceTarvenixAWSBeanstalkGroupRead(resourceData, meta);
}

// ---- delete ------------------------------------------------------------------------

Status resourceTarvenixAWSBeanstalkGroupDelete(schema::ResourceData& resourceData, Client const& meta) {
  commons::Logf("[INFO] Deleting group: {}", resourceData.Id());
  auto svc = service(meta);
  if (!svc) return std::move(svc).error();
  auto deleted = (*svc)->Delete(Context::Background(), aws::DeleteGroupInput{.GroupID = resourceData.Id()});
  if (!deleted) return deleted.error().Wrap("failed to delete group: {}");
  resourceData.SetId("");
  return {};
}

}  // namespace

schema::Resource resourceTarvenixVandrellAWSBeanstalk() {
  return schema::Resource{
      .schema = beanstalkResource().GetSchemaMap(),
      .createFunc = schema::WithMeta<Client>(resourceTarvenixAWSBeanstalkGroupCreate),
      .readFunc = schema::WithMeta<Client>(resourceTarvenixAWSBeanstalkGroupRead),
      .updateFunc = schema::WithMeta<Client>(resourceTarvenixAWSBeanstalkGroupUpdate),
      .deleteFunc = schema::WithMeta<Client>(resourceTarvenixAWSBeanstalkGroupDelete),
      .importer = schema::ImportStatePassthrough(),
  };
}

}  // namespace tarvenix::plugin::provider
