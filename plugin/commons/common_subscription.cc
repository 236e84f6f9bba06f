/*
 * Fills and reads subscription records by passing the bare record to the field walks. Create and
 * update start from an empty record, while read works on the record it is given; no state stays
 * behind between calls.
 */
#include "plugin/commons/common_subscription.h"

#include <string>

namespace tarvenix::plugin::commons {

using apiclient::subscription::Subscription;

Subscription NewSubscription() { return Subscription(); }

Result<Subscription> SubscriptionTerraformResource::OnCreate(schema::ResourceData& resourceData,
                                                             Client const& meta) const {
  Subscription subscription = NewSubscription();
  // A failing callback can leave the record half filled; it is dropped here and only the error
  // gets out.
  if (auto st = resource_.OnCreate(subscription, resourceData, meta); !st) return std::move(st).error();
  return subscription;
}

Status SubscriptionTerraformResource::OnRead(Subscription subscription, schema::ResourceData& resourceData,
                                             Client const& meta) const {
  // The walk takes a non-const reference, which binds to this by-value parameter, so callbacks
  // cannot alter the caller's object.
  return resource_.OnRead(subscription, resourceData, meta);
}

Result<std::pair<bool, Subscription>> SubscriptionTerraformResource::OnUpdate(schema::ResourceData& resourceData,
                                                                              Client const& meta) const {
  Subscription subscription = NewSubscription();
  auto changed = resource_.OnUpdate(subscription, resourceData, meta);
  if (!changed) return std::move(changed).error();
  // If the only changed attribute has no update callback, the walk skips it and this returns false
  // with an empty record.
  return std::pair{*changed, std::move(subscription)};
}

SubscriptionTerraformResource NewSubscriptionResource(FieldsMap<Subscription> fields) {
  return SubscriptionTerraformResource(
      GenericResource<Subscription>(std::string(kSubscriptionResourceName), NewGenericFields(std::move(fields))));
}

}  // namespace tarvenix::plugin::commons
