// The scaling policies of `tarvenix_vandrell_aws`: the sets
// `scaling_up_policy`, `scaling_down_policy` and `scaling_target_policy`,
// which travel as the lists "up", "down" and "target" of the group's
// "scaling". Up and down policies fire on a threshold of a metric and may
// carry an action; target policies hold the metric at a target value.
#pragma once

#include <vector>

#include "apiclient/service/vandrell/providers/aws/scaling.h"
#include "plugin/commons/common_tarvenix_resource.h"
#include "plugin/commons/common_vandrell_aws.h"
#include "pluginsdk/schema/datum.h"

namespace tarvenix::plugin::vandrell_aws_scaling_policies {

// Registers the three sets, up, down, target.
void Setup(commons::FieldsMap<commons::VandrellWrapper>& fields);

// The policies of one set's blocks, in the set's order. A block without a
// namespace is left out. Never fails.
std::vector<apiclient::vandrell::aws::ScalingPolicy> expandAWSGroupScalingPolicies(schema::List const& blocks);

// The dimensions of one block; elements without both `name` and `value` are
// passed over.
std::vector<apiclient::vandrell::aws::Dimension> expandAWSGroupScalingPolicyDimensions(schema::List const& list);

// Which set a flattened policy goes to: the two sets of blocks differ.
enum class PolicyKind { kUpDown, kTarget };

// One block per policy. Up and down blocks carry the action when it has a
// type, and the threshold, operator, evaluation periods and period the
// policy holds (all four, with zero values, when there is an action);
// target blocks carry the target and the predictive mode.
schema::List flattenAWSGroupScalingPolicy(std::vector<apiclient::vandrell::aws::ScalingPolicy> const& policies,
                                          PolicyKind kind);

}  // namespace tarvenix::plugin::vandrell_aws_scaling_policies
