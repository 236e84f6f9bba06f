/*
 * Registers the routing rule's attributes through the shared LumexaFields factories, which tie
 * each name to a member and a setter of RoutingRule. No callbacks are written here, so how an
 * attribute is read and sent is settled by its factory, its flags and, for priority and strategy,
 * a default.
 */
#include "plugin/lumexa_routing_rule/fields.h"

#include <string_view>

#include "plugin/commons/lumexa_fields.h"

namespace tarvenix::plugin::lumexa_routing_rule {

void Setup(commons::FieldsMap<commons::LumexaRoutingRuleWrapper>& fields) {
  using apiclient::lumexa::RoutingRule;
  using F = commons::LumexaFields<RoutingRule>;
  constexpr std::string_view kAffinity = "Lumexa_Routing_Rule";
  fields.Add(F::Text(kAffinity, "balancer_id", F::kRequired, &RoutingRule::BalancerID, &RoutingRule::SetBalancerId));
  fields.Add(F::Text(kAffinity, "listener_id", F::kRequired, &RoutingRule::ListenerID, &RoutingRule::SetListenerId));
  fields.Add(F::Text(kAffinity, "route", F::kRequired, &RoutingRule::Route, &RoutingRule::SetRoute));
  // Both always sent: unset, they go out as their defaults.
  fields.Add(F::Int(kAffinity, "priority", 0, &RoutingRule::Priority, &RoutingRule::SetPriority, int64_t{1}));
  // The default is the round-robin enum value turned into text, since the attribute itself is a
  // string.
  fields.Add(F::Text(kAffinity, "strategy", 0, &RoutingRule::Strategy, &RoutingRule::SetStrategy,
                     apiclient::lumexa::String(apiclient::lumexa::Strategy::kRoundRobin)));
  // Removed, the middleware list is not sent: the service keeps it.
  fields.Add(F::TextList(kAffinity, "middleware_ids", F::kKeptByService, &RoutingRule::MiddlewareIDs,
                         &RoutingRule::SetMiddlewareIDs));
  // Unlike the middleware list, this one must be configured.
  fields.Add(F::TextList(kAffinity, "target_set_ids", F::kRequired, &RoutingRule::TargetSetIDs,
                         &RoutingRule::SetTargetSetIDs));
  fields.Add(F::Tags(kAffinity, &RoutingRule::Tags, &RoutingRule::SetTags));
}

}  // namespace tarvenix::plugin::lumexa_routing_rule
