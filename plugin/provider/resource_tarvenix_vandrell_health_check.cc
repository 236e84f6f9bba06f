// The `tarvenix_health_check` resource: its definition and its create, read,
// update and delete handlers over the health-check service. Import is by id.
#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "apiclient/client/context.h"
#include "apiclient/service/healthcheck/service.h"
#include "common/result.h"
#include "plugin/commons/api_errors.h"
#include "plugin/commons/common_health_check.h"
#include "plugin/commons/common_tarvenix_resource.h"
#include "plugin/health_check/fields.h"
#include "plugin/provider/client.h"
#include "plugin/provider/resources.h"
#include "pluginsdk/schema/resource_data.h"
#include "pluginsdk/schema/schema.h"

namespace tarvenix::plugin::provider {
namespace {

namespace healthcheck = apiclient::healthcheck;
namespace schema = pluginsdk::schema;
using commons::HealthCheckTerraformResource;

// The service's code for an id it does not hold.
constexpr std::string_view kHealthCheckDoesntExist = "HEALTH_CHECK_DOESNT_EXIST";
// The create is retried while the service refuses an instance profile that
// it cannot see yet, for at most this long.
constexpr std::chrono::seconds kCreateTimeout{60};

// A single package supplies all the fields of this resource. The registry is moved into the
// resource, so further packages would have to be set up before that.
HealthCheckTerraformResource setupHealthCheckResource() {
  commons::FieldsMap<commons::HealthCheckWrapper> fields;
  health_check::Setup(fields);
  return commons::NewHealthCheckResource(std::move(fields));
}

// Built once, with the resource definition; only read afterwards.
HealthCheckTerraformResource const& healthCheckResource() {
  static HealthCheckTerraformResource const resource = setupHealthCheckResource();
  return resource;
}

// Reads the name from the shared resource object, so a log line is enough to trigger the set-up if
// it has not run yet.
std::string const& resourceName() { return healthCheckResource().GetName(); }

// Returns a borrowed pointer: the client in `meta` keeps ownership, so the pointer must not be
// deleted or kept beyond that client's life. A missing service becomes an error here, which lets
// callers dereference the result after one check.
Result<healthcheck::Service*> service(Client const& meta) {
  if (!meta.healthCheck) return Error("the health check service is not configured");
  return meta.healthCheck.get();
}

// Declared ahead because the create handler, defined before the read, finishes by calling it.
Status resourceTarvenixHealthCheckRead(schema::ResourceData& resourceData, Client const& meta);

// Sends the create, retrying the instance-profile refusal; the new id.
Result<std::string> createHealthCheck(healthcheck::HealthCheck healthCheck, Client const& meta) {
  // Serialized before the move into `input` below, which empties `healthCheck`. If the conversion
  // fails, nothing is sent.
  auto json = commons::ToJson(healthCheck);
  if (!json) return std::move(json).error();
  commons::Logf("===> HealthCheck create configuration: {}", *json);

  auto svc = service(meta);
  if (!svc) return std::move(svc).error();
  healthcheck::CreateHealthCheckInput const input{.HealthCheck = std::move(healthCheck)};
  // Declared outside the lambda so that the answer of the successful attempt survives the retry
  // loop.
  std::optional<healthcheck::CreateHealthCheckOutput> output;
  // The lambda may run more than once. It only reads the constant `input`, so every attempt sends
  // the same health check, and it fills `output` only when an attempt succeeds.
  auto created = commons::RetryWhileInstanceProfileRefused(kCreateTimeout, [&]() -> Status {
    auto out = (*svc)->Create(apiclient::client::Context::Background(), input);
    if (!out) return std::move(out).error();
    output = std::move(*out);
    return {};
  });
  // Covers a refusal that is not retried as well as one that lasts until the time is up; both end
  // with the same prefix.
  if (!created) return created.error().Wrap("[ERROR] failed to create HealthCheck: {}");

  // Without the created record there is no id to keep, and a resource
  // without an id would be taken for one that was never made.
  if (!output || !output->HealthCheck)
    return Error("[ERROR] failed to create HealthCheck: the service answered without the created health check");
  // A reference into `output`, which is local to this function; the return below copies the string
  // out before it is destroyed.
  auto const& id = output->HealthCheck->ID;
  // The id is optional, so absence and an empty string are separate cases and both are refused: an
  // ID of "" gives this error, while "hc-1" is returned.
  if (!id || id->empty())
    return Error("[ERROR] failed to create HealthCheck: the service answered with a health check without an id");
  return *id;
}

Status resourceTarvenixHealthCheckCreate(schema::ResourceData& resourceData, Client const& meta) {
  commons::Logf("onCreate() -> {} -> started...", resourceName());
  auto healthCheck = healthCheckResource().OnCreate(resourceData, meta);
  if (!healthCheck) return std::move(healthCheck).error();
  auto id = createHealthCheck(std::move(*healthCheck), meta);
  if (!id) return std::move(id).error();
  // Has to come before the read, which looks the health check up by this id. It also means that a
  // read that fails with an error leaves the id in place, so the new health check is not lost from
  // the state.
  resourceData.SetId(*id);
  commons::Logf("===> HealthCheck created successfully: {} <===", resourceData.Id());
  return resourceTarvenixHealthCheckRead(resourceData, meta);
}

// Works from the stored id and has three ends: an error, success with the resource marked as gone,
// and success with the fields written by OnRead. Create and update rely on it to store the
// service's view.
Status resourceTarvenixHealthCheckRead(schema::ResourceData& resourceData, Client const& meta) {
  commons::Logf("onRead() -> {} -> started for {}...", resourceName(), resourceData.Id());
  auto svc = service(meta);
  if (!svc) return std::move(svc).error();
  auto read = (*svc)->Read(apiclient::client::Context::Background(),
                           healthcheck::ReadHealthCheckInput{.HealthCheckID = resourceData.Id()});
  if (!read) {
    // Gone from the service: the host drops it from its state.
    if (read.error().kind() == ErrorKind::kApi && read.error().HasCode(kHealthCheckDoesntExist)) {
      resourceData.SetGone(read.error().message());
      return {};
    }
    // Reached by any error other than the not-found code, such as a failed connection. The
    // resource is not marked as gone here, since such an error does not show that the health check
    // is missing.
    return read.error().Wrap("failed to read health check: {}");
  }
  // A successful answer without a record is treated as gone too. Returning here also keeps the
  // dereference below from reaching an empty optional.
  if (!read->HealthCheck) {
    resourceData.SetGone("the service answered without the health check");
    return {};
  }
  // The record is moved into OnRead, so `read` must not be used for its contents afterwards.
  if (auto st = healthCheckResource().OnRead(std::move(*read->HealthCheck), resourceData, meta); !st) return st;
  commons::Logf("===> HealthCheck read successfully: {} <===", resourceData.Id());
  return {};
}

// Sends the changed members; the id goes into the path, not the body.
Status updateHealthCheck(healthcheck::HealthCheck healthCheck, schema::ResourceData& resourceData, Client const& meta) {
  // The move comes first here, so the JSON is made from `input.HealthCheck` and not from the
  // emptied parameter. The log thus shows the same record that is sent.
  healthcheck::UpdateHealthCheckInput input{.HealthCheck = std::move(healthCheck)};
  auto json = commons::ToJson(*input.HealthCheck);
  if (!json) return std::move(json).error();
  commons::Logf("===> HealthCheck update configuration: {}", *json);

  auto svc = service(meta);
  if (!svc) return std::move(svc).error();
  auto updated = (*svc)->Update(apiclient::client::Context::Background(), input);
  // The id is {1} and the service's error {0}; for "hc-1" the message starts "[ERROR] Failed to
  // update HealthCheck [hc-1]: ".
  if (!updated) return updated.error().Wrap("[ERROR] Failed to update HealthCheck [{1}]: {0}", resourceData.Id());
  return {};
}

Status resourceTarvenixHealthCheckUpdate(schema::ResourceData& resourceData, Client const& meta) {
  commons::Logf("onUpdate() -> {} -> started for {}...", resourceName(), resourceData.Id());
  auto update = healthCheckResource().OnUpdate(resourceData, meta);
  if (!update) return std::move(update).error();
  // A reference binding, so setting the id and moving the health check act on `update` directly.
  auto& [changed, healthCheck] = *update;
  if (changed) {
    // The update input has no id of its own in this code, so the health check must carry it before
    // it is sent.
    healthCheck.SetId(resourceData.Id());
    if (auto st = updateHealthCheck(std::move(healthCheck), resourceData, meta); !st) return st;
  }
  commons::Logf("===> HealthCheck updated successfully: {} <===", resourceData.Id());
  return resourceTarvenixHealthCheckRead(resourceData, meta);
}

// A health check that the service no longer holds counts as deleted: what the
// delete asks for is already true.
Status deleteHealthCheck(schema::ResourceData& resourceData, Client const& meta) {
  healthcheck::DeleteHealthCheckInput const input{.HealthCheckID = resourceData.Id()};
  auto json = commons::ToJson(input);
  if (!json) return std::move(json).error();
  commons::Logf("===> HealthCheck delete configuration: {}", *json);

  auto svc = service(meta);
  if (!svc) return std::move(svc).error();
  auto deleted = (*svc)->Delete(apiclient::client::Context::Background(), input);
  if (!deleted) {
    // The error kind is checked before the code, so only an answer from the service itself can
    // count as already deleted. Success is returned so that the caller goes on to clear the id.
    if (deleted.error().kind() == ErrorKind::kApi && deleted.error().HasCode(kHealthCheckDoesntExist)) {
      commons::Logf("===> HealthCheck already deleted: {} <===", resourceData.Id());
      return {};
    }
    // All other errors are passed on, and the delete handler then returns before it clears the id.
    return deleted.error().Wrap("[ERROR] onDelete() -> Failed to delete HealthCheck: {}");
  }
  return {};
}

Status resourceTarvenixHealthCheckDelete(schema::ResourceData& resourceData, Client const& meta) {
  commons::Logf("onDelete() -> {} -> started for {}...", resourceName(), resourceData.Id());
  if (auto st = deleteHealthCheck(resourceData, meta); !st) return st;
  commons::Logf("===> HealthCheck deleted successfully: {} <===", resourceData.Id());
  // An empty id tells the host that the resource no longer exists. It is set last, since the log
  // line above still prints the old id.
  resourceData.SetId("");
  return {};
}

}  // namespace

// Fetching the schema map runs the field set-up, so the definition and the handlers share one
// resource object. An import starts from the id alone, and the read handler needs no more than
// that for its request.
schema::Resource resourceTarvenixHealthCheck() {
  return schema::Resource{
      .schema = healthCheckResource().GetSchemaMap(),
      .createFunc = schema::WithMeta<Client>(resourceTarvenixHealthCheckCreate),
      .readFunc = schema::WithMeta<Client>(resourceTarvenixHealthCheckRead),
      .updateFunc = schema::WithMeta<Client>(resourceTarvenixHealthCheckUpdate),
      .deleteFunc = schema::WithMeta<Client>(resourceTarvenixHealthCheckDelete),
      .importer = schema::ImportStatePassthrough(),
  };
}

}  // namespace tarvenix::plugin::provider
