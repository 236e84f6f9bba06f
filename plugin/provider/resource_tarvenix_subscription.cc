// The `tarvenix_subscription` resource: its definition and its create, read,
// update and delete handlers over the subscription service. It cannot be
// imported.
#include <string>
#include <string_view>
#include <utility>

#include "apiclient/client/context.h"
#include "apiclient/service/subscription/service.h"
#include "common/result.h"
#include "plugin/commons/common_subscription.h"
#include "plugin/commons/common_tarvenix_resource.h"
#include "plugin/commons/handler_steps.h"
#include "plugin/provider/client.h"
#include "plugin/provider/resources.h"
#include "plugin/subscription/fields.h"
#include "pluginsdk/schema/resource_data.h"
#include "pluginsdk/schema/schema.h"

namespace tarvenix::plugin::provider {
namespace {

namespace subscription = apiclient::subscription;
namespace schema = pluginsdk::schema;
using commons::SubscriptionTerraformResource;

// The service's code for an id it does not hold.
constexpr std::string_view kSubscriptionDoesntExist = "SUBSCRIPTION_DOESNT_EXIST";

// `Setup` is written as `plugin::subscription::Setup` because plain `subscription` is an alias for
// the API client's namespace in this file. The map must be complete before it is moved into the
// resource.
SubscriptionTerraformResource setupSubscription() {
  commons::FieldsMap<subscription::Subscription> fields;
  plugin::subscription::Setup(fields);
  return commons::NewSubscriptionResource(std::move(fields));
}

// Built once, with the resource definition; only read afterwards.
SubscriptionTerraformResource const& subscriptionResource() {
  // Initialized by the first call, which C++ makes thread-safe; the handlers and the schema then
  // all work from this one definition.
  static SubscriptionTerraformResource const resource = setupSubscription();
  return resource;
}

std::string const& resourceName() { return subscriptionResource().GetName(); }

// Returns a plain pointer that the client record keeps owning, so it must not be held longer than
// `meta`. A record without the service gives an error instead of a null pointer.
Result<subscription::Service*> service(Client const& meta) {
  if (!meta.subscription) return Error("the subscription service is not configured");
  return meta.subscription.get();
}

// Declared ahead because create, which ends with a read, is defined before it.
Status resourceTarvenixSubscriptionRead(schema::ResourceData& resourceData, Client const& meta);

// Sends the create once; the new id.
Result<std::string> createSubscription(subscription::Subscription record, Client const& meta) {
  // The service is looked up before `record` is moved into the request, so a missing service fails
  // with nothing sent.
  auto svc = service(meta);
  if (!svc) return std::move(svc).error();
  auto created = (*svc)->Create(apiclient::client::Context::Background(),
                                subscription::CreateSubscriptionInput{.Subscription = std::move(record)});
  if (!created) return created.error().Wrap("[ERROR] failed to create subscription: {}");
  // Without the created record there is no id to keep, and a resource
  // without an id would be taken for one that was never made.
  if (!created->Subscription)
    return Error("[ERROR] failed to create subscription: the service answered without the created subscription");
  // Refers into `created`, which lives until the function returns; the result gets its own copy of
  // the string.
  auto const& id = created->Subscription->ID;
  // An empty id is refused just like an absent one, since an empty id is how the state marks a
  // resource that does not exist. An answer with "abc" returns "abc"; one with "" fails the
  // create.
  if (!id || id->empty())
    return Error("[ERROR] failed to create subscription: the service answered with a subscription without an id");
  return *id;
}

Status resourceTarvenixSubscriptionCreate(schema::ResourceData& resourceData, Client const& meta) {
  commons::Logf("onCreate() -> {} -> started...", resourceName());
  auto record = subscriptionResource().OnCreate(resourceData, meta);
  if (!record) return std::move(record).error();
  auto id = createSubscription(std::move(*record), meta);
  if (!id) return std::move(id).error();
  // Set before the read, which asks for the subscription by this id. If the read then fails, the
  // id of the created subscription is already stored.
  resourceData.SetId(*id);
  commons::Logf("===> Subscription created successfully: {} <===", resourceData.Id());
  return resourceTarvenixSubscriptionRead(resourceData, meta);
}

// A subscription the service no longer holds is dropped from the state, so
// that the next plan creates it again; every other error fails the read.
Status resourceTarvenixSubscriptionRead(schema::ResourceData& resourceData, Client const& meta) {
  commons::Logf("onRead() -> {} -> started for {}...", resourceName(), resourceData.Id());
  auto svc = service(meta);
  if (!svc) return std::move(svc).error();
  auto read = (*svc)->Read(apiclient::client::Context::Background(),
                           subscription::ReadSubscriptionInput{.SubscriptionID = resourceData.Id()});
  // Has to come before the general error check below, which would otherwise turn a missing
  // subscription into a failed read. It returns success, since being gone is a valid result of a
  // read.
  if (!read && commons::IsNotFound(read.error(), kSubscriptionDoesntExist)) {
    resourceData.SetGone(read.error().message());
    return {};
  }
  if (!read) return read.error().Wrap("[ERROR] Failed to read subscription: {}");
  // The request succeeded but carried no record. This is treated as gone too, and it keeps the
  // dereference below from touching an empty value.
  if (!read->Subscription) {
    resourceData.SetGone("the service answered without the subscription");
    return {};
  }
  // Moves the record out of the answer, which is not used again. An error while laying it into the
  // state skips the success line.
  if (auto st = subscriptionResource().OnRead(std::move(*read->Subscription), resourceData, meta); !st) return st;
  commons::Logf("===> Subscription read successfully: {} <===", resourceData.Id());
  return {};
}

// Sends the changed members; the id goes into the path, not the body.
Status updateSubscription(subscription::Subscription record, schema::ResourceData& resourceData, Client const& meta) {
  // The input is built first and the log text is taken from it, so the logged JSON shows the
  // record that is sent. `record` has been moved from after this line and must not be read again.
  subscription::UpdateSubscriptionInput input{.Subscription = std::move(record)};
  auto json = commons::ToJson(*input.Subscription);
  // A record that cannot be turned into JSON ends the update before any request.
  if (!json) return std::move(json).error();
  commons::Logf("===> Subscrption update configuration: {}", *json);

  auto svc = service(meta);
  if (!svc) return std::move(svc).error();
  auto updated = (*svc)->Update(apiclient::client::Context::Background(), input);
  // {0} is the wrapped error and {1} the id, numbered because the id is printed first: for "abc"
  // the message starts "[ERROR] failed to update subscription abc: ".
  if (!updated) return updated.error().Wrap("[ERROR] failed to update subscription {1}: {0}", resourceData.Id());
  return {};
}

Status resourceTarvenixSubscriptionUpdate(schema::ResourceData& resourceData, Client const& meta) {
  commons::Logf("onUpdate() -> {} -> started for {}...", resourceName(), resourceData.Id());
  auto update = subscriptionResource().OnUpdate(resourceData, meta);
  if (!update) return std::move(update).error();
  // References into `update`, so the record can be moved on without a copy.
  auto& [changed, record] = *update;
  // Without a change no request is sent, yet the read below still refreshes the state.
  if (changed) {
    // The record has to carry the id before it is moved, because the update input is given no id
    // separately.
    record.SetId(resourceData.Id());
    if (auto st = updateSubscription(std::move(record), resourceData, meta); !st) return st;
  }
  commons::Logf("===> Subscription updated successfully: {} <===", resourceData.Id());
  return resourceTarvenixSubscriptionRead(resourceData, meta);
}

// The id is cleared only after the service has confirmed the delete. On an error it stays, so the
// host keeps the subscription in its state and can try again.
Status resourceTarvenixSubscriptionDelete(schema::ResourceData& resourceData, Client const& meta) {
  commons::Logf("onDelete() -> {} -> started for {}...", resourceName(), resourceData.Id());
  auto svc = service(meta);
  if (!svc) return std::move(svc).error();
  auto deleted = (*svc)->Delete(apiclient::client::Context::Background(),
                                subscription::DeleteSubscriptionInput{.SubscriptionID = resourceData.Id()});
  if (!deleted) return deleted.error().Wrap("[ERROR] Failed to delete subscription: {}");
  resourceData.SetId("");
  return {};
}

}  // namespace

// Leaves `.importer` unset, which is what makes the resource not importable. The first call also
// builds the shared definition, through `GetSchemaMap`.
schema::Resource resourceTarvenixSubscription() {
  return schema::Resource{
      .schema = subscriptionResource().GetSchemaMap(),
      .createFunc = schema::WithMeta<Client>(resourceTarvenixSubscriptionCreate),
      .readFunc = schema::WithMeta<Client>(resourceTarvenixSubscriptionRead),
      .updateFunc = schema::WithMeta<Client>(resourceTarvenixSubscriptionUpdate),
      .deleteFunc = schema::WithMeta<Client>(resourceTarvenixSubscriptionDelete),
  };
}

}  // namespace tarvenix::plugin::provider
