// The core fields of `tarvenix_vandrell_aws`: identity, capacity, health
// check, placement and tags; the classic balancers, target groups and target
// sets that feed the group's one balancer list; signals and revert to spot;
// and the attributes only the handlers read (`update_policy`,
// `wait_for_capacity`, `wait_for_capacity_timeout`).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "apiclient/service/vandrell/providers/aws/group.h"
#include "common/result.h"
#include "plugin/commons/common_tarvenix_resource.h"
#include "plugin/commons/common_vandrell_aws.h"
#include "pluginsdk/schema/datum.h"

namespace tarvenix::plugin::vandrell_aws {

namespace aws = apiclient::vandrell::aws;

// The label of every field of the package in the adapters' log lines.
inline constexpr std::string_view kAffinity = "Vandrell_AWS";

// The `type` of each kind of balancer entry.
inline constexpr std::string_view kClassic = "CLASSIC";
inline constexpr std::string_view kTargetGroup = "TARGET_GROUP";
inline constexpr std::string_view kTargetSet = "LUMEXA_TARGET_SET";

// Registers the package's 24 fields.
void Setup(commons::FieldsMap<commons::VandrellWrapper>& fields);

// ---- placement ----------------------------------------------------------------

// Every text of the list in order, empty ones included.
std::vector<std::string> expandAWSGroupElasticIPs(schema::Datum const& list);

// One zone per text of the list, in order: "name:subnetId:placementGroupName",
// each part written only when non-empty, further parts ignored.
std::vector<aws::AvailabilityZone> expandAvailabilityZonesSlice(schema::Datum const& list);

// ---- balancers, signals, revert to spot (registered by Setup) ------------------

// Adds `elastic_load_balancers`, `target_group_arns`, `lumexa_target_sets`,
// `signal` and `revert_to_spot`; part of Setup.
void addBalancerSignalAndRevertFields(commons::FieldsMap<commons::VandrellWrapper>& fields);

using MakeBalancer = std::function<Result<aws::LoadBalancer>(std::string const& item)>;

// One entry per non-empty text of the list, in order; the first entry that
// cannot be made fails the whole list.
Result<std::vector<aws::LoadBalancer>> expandBalancersContent(schema::Datum const& list, MakeBalancer const& make);

// The target group's name in its ARN: what lies between "targetgroup/" and
// the ARN's last slash.
Result<std::string> extractTargetGroupFromArn(std::string_view arn);

// One "LUMEXA_TARGET_SET" entry per item of the set, in the set's order.
std::vector<aws::LoadBalancer> expandAWSGroupLumexaTargetSets(schema::Datum const& set);

// The set items of the list's "LUMEXA_TARGET_SET" entries, in list order.
schema::List flattenAWSGroupLumexaTargetSets(std::vector<aws::LoadBalancer> const& balancers);

// The entries of one kind ("CLASSIC", "TARGET_GROUP" or "LUMEXA_TARGET_SET")
// made from its attribute; none when the attribute is not set.
Result<std::vector<aws::LoadBalancer>> extractBalancers(std::string_view kind, schema::ResourceData const& d);

// The update callback of the three balancer attributes: the first to run
// builds the whole list from all three (target sets, then target groups, then
// classic balancers) and marks every kind done; with no entry at all the list
// goes out as null.
Status onBalancersUpdate(commons::VandrellWrapper& wrapper, schema::ResourceData const& d);

// One signal per item of the set; the name upper-cased, a timeout only when
// positive.
std::vector<aws::Signal> expandSignals(schema::Datum const& set);

// The set hash of a signal: its name upper-cased, as the state keeps it, and
// its timeout.
int64_t hashSignal(schema::Datum const& item);

// The revert-to-spot window of the list's first item.
aws::RevertToSpot expandAWSGroupRevertToSpot(schema::Datum const& list);

}  // namespace tarvenix::plugin::vandrell_aws
