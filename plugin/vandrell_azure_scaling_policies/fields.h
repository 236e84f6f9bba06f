// `scaling_up_policy` and `scaling_down_policy` of `tarvenix_vandrell_azure`:
// metric-driven policies, the `up` and `down` lists of the group's scaling.
#pragma once

#include <string_view>
#include <vector>

#include "apiclient/service/vandrell/providers/azure/scaling.h"
#include "plugin/commons/common_vandrell_azure.h"
#include "pluginsdk/schema/datum.h"
#include "pluginsdk/schema/schema.h"

namespace tarvenix::plugin::vandrell_azure_scaling_policies {

inline constexpr std::string_view kAffinity = "Vandrell_Azure_Scaling_Policies";

void Setup(commons::FieldsMap<commons::VandrellAzureWrapper>& fields);

// The set of policies with the attributes every policy has, and with those of
// up and down policies added. Each call builds new schemas.
pluginsdk::schema::Schema baseScalingPolicySchema();
pluginsdk::schema::Schema upDownScalingPolicySchema();

// One policy per block with a namespace, in the set's order. The action's
// texts are sent only in an action, with its `action_type`; a block that sets
// them without it is refused before this (commons::ActionTypeMissing).
std::vector<apiclient::vandrell::azure::ScalingPolicy> expandAzureGroupScalingPolicies(
    pluginsdk::schema::List const& blocks);
std::vector<apiclient::vandrell::azure::Dimension> expandAzureGroupScalingPolicyDimensions(
    pluginsdk::schema::List const& blocks);
// The blocks a read stores. `threshold`, `operator`, `evaluation_periods` and
// `period` are written whenever the policy holds them, with or without an
// action; with an action, all of them and the action's texts.
pluginsdk::schema::List flattenAzureGroupScalingPolicy(std::vector<apiclient::vandrell::azure::ScalingPolicy> const& policies);

}  // namespace tarvenix::plugin::vandrell_azure_scaling_policies
