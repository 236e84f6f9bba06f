// The strategy fields of `tarvenix_dornetta_aws`: `strategy` (a new, wrapped
// or cloned EMR cluster), `release_label`, `retries` and
// `provisioning_timeout`, over the scaler's Strategy record.
#pragma once

#include "apiclient/service/dornetta/dornetta.h"
#include "plugin/commons/common_dornetta_aws.h"
#include "plugin/commons/common_tarvenix_resource.h"
#include "pluginsdk/schema/datum.h"

namespace tarvenix::plugin::dornetta_aws_strategy {

// Registers the four fields.
void Setup(commons::FieldsMap<commons::DornettaAWSWrapper>& fields);

// The time-out of a `provisioning_timeout` value (its list of blocks): a
// `timeout` of 15 or more and a non-empty `timeout_action`, each left out
// otherwise.
apiclient::dornetta::ProvisioningTimeout expandProvisioningTimeout(schema::List const& blocks);

}  // namespace tarvenix::plugin::dornetta_aws_strategy
