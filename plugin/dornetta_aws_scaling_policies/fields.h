// The scaling-policy fields of `tarvenix_dornetta_aws`: up and down policies
// of the task group (the scaler's Scaling) and of the core group (its
// CoreScaling).
#pragma once

#include <vector>

#include "apiclient/service/dornetta/dornetta.h"
#include "plugin/commons/common_dornetta_aws.h"
#include "plugin/commons/common_tarvenix_resource.h"
#include "pluginsdk/schema/datum.h"

namespace tarvenix::plugin::dornetta_aws_scaling_policies {

// Registers the task group's two fields, then the core group's.
void Setup(commons::FieldsMap<commons::DornettaAWSWrapper>& fields);
void SetupTaskScalingPolicies(commons::FieldsMap<commons::DornettaAWSWrapper>& fields);
void SetupCoreScalingPolicies(commons::FieldsMap<commons::DornettaAWSWrapper>& fields);

// One policy per block whose namespace is not empty; numbers only when
// greater than 0, texts only when not empty, an action only with a type.
std::vector<apiclient::dornetta::ScalingPolicy> expandDornettaAWSScalingPolicies(schema::List const& blocks);
std::vector<apiclient::dornetta::Dimension> expandDornettaAWSScalingPolicyDimensions(schema::Map const& dimensions);
// One block per policy; the threshold, periods and operator whether or not
// the policy has an action.
schema::List flattenDornettaAWSScalingPolicy(std::vector<apiclient::dornetta::ScalingPolicy> const& policies);

}  // namespace tarvenix::plugin::dornetta_aws_scaling_policies
