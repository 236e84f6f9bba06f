#include "plugin/lumexa_target/fields.h"

#include <string_view>

#include "plugin/commons/lumexa_fields.h"

namespace tarvenix::plugin::lumexa_target {

void Setup(commons::FieldsMap<commons::LumexaTargetWrapper>& fields) {
  using apiclient::lumexa::Target;
  using F = commons::LumexaFields<Target>;
  constexpr std::string_view kAffinity = "Lumexa_Target";
  fields.Add(F::Text(kAffinity, "balancer_id", F::kRequired, &Target::BalancerID, &Target::SetBalancerId));
  fields.Add(F::Text(kAffinity, "target_set_id", F::kRequired, &Target::TargetSetID, &Target::SetTargetSetId));
  // Removed, the port and the name are not sent: the service keeps them.
  fields.Add(F::Int(kAffinity, "port", F::kSentWhenSet | F::kKeptByService, &Target::Port, &Target::SetPort));
  fields.Add(F::Text(kAffinity, "host", F::kRequired | F::kSentWhenSet, &Target::Host, &Target::SetHost));
  fields.Add(F::Text(kAffinity, "name", F::kSentWhenSet | F::kKeptByService, &Target::Name, &Target::SetName));
  // A weight of 0 drains the target: it is sent, on create as on update.
  fields.Add(F::Int(kAffinity, "weight", F::kRequired, &Target::Weight, &Target::SetWeight));
  fields.Add(F::Tags(kAffinity, &Target::Tags, &Target::SetTags));
}

}  // namespace tarvenix::plugin::lumexa_target
