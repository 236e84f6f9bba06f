// The adapter of `tarvenix_subscription`. Its field callbacks work on the
// Subscription record itself; there is no wrapper.
//
//   auto sub = subscriptionResource().OnCreate(d, meta);      // a record to send
//   auto st = subscriptionResource().OnRead(*read, d, meta);  // the answer into d
#pragma once

#include <string_view>
#include <utility>

#include "apiclient/service/subscription/subscription.h"
#include "common/result.h"
#include "plugin/commons/common_tarvenix_resource.h"

namespace tarvenix::plugin::commons {

inline constexpr std::string_view kSubscriptionResourceName = "tarvenix_subscription";

// A new, empty record.
apiclient::subscription::Subscription NewSubscription();

class SubscriptionTerraformResource {
 public:
  explicit SubscriptionTerraformResource(GenericResource<apiclient::subscription::Subscription> resource)
      : resource_(std::move(resource)) {}

  ResourceName const& GetName() const { return resource_.GetName(); }
  schema::SchemaMap GetSchemaMap() const { return resource_.GetSchemaMap(); }
  GenericField<apiclient::subscription::Subscription> const* GetField(FieldName const& name) const {
    return resource_.GetField(name);
  }

  // Runs every create callback over a new record and returns it.
  Result<apiclient::subscription::Subscription> OnCreate(schema::ResourceData& resourceData, Client const& meta) const;
  // Writes the record that was read into the resource data, field by field;
  // the first failing callback ends the walk.
  Status OnRead(apiclient::subscription::Subscription subscription, schema::ResourceData& resourceData,
                Client const& meta) const;
  // Runs the update callback of each changed attribute over a new record:
  // whether any ran, and the record holding only the changed members.
  Result<std::pair<bool, apiclient::subscription::Subscription>> OnUpdate(schema::ResourceData& resourceData,
                                                                          Client const& meta) const;

 private:
  GenericResource<apiclient::subscription::Subscription> resource_;
};

// The adapter over a field registry, named kSubscriptionResourceName.
SubscriptionTerraformResource NewSubscriptionResource(FieldsMap<apiclient::subscription::Subscription> fields);

}  // namespace tarvenix::plugin::commons
