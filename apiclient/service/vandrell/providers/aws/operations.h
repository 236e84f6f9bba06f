// The records that the AWS group operations take and return, with the
// roll-strategy, on-failure and suspension model records they carry.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "apiclient/service/vandrell/providers/aws/group.h"
#include "apiclient/util/jsonutil/record.h"

namespace tarvenix::apiclient::vandrell::aws {

// ---- Model records of rolls and suspensions ---------------------------------

// clang-format off
#define TARVENIX_AWS_ON_FAILURE_FIELDS(FIELD)                                                                            \
  FIELD(std::optional<std::string>, ActionType,                    "actionType,omitempty",                    SetActionType)                    \
  FIELD(std::optional<bool>,        ShouldHandleAllBatches,        "shouldHandleAllBatches,omitempty",        SetShouldHandleAllBatches)        \
  FIELD(std::optional<int64_t>,     BatchNum,                      "batchNum,omitempty",                      SetBatchNum)                      \
  FIELD(std::optional<int64_t>,     DrainingTimeout,               "drainingTimeout,omitempty",               SetDrainingTimeout)               \
  FIELD(std::optional<bool>,        ShouldDecrementTargetCapacity, "shouldDecrementTargetCapacity,omitempty", SetShouldDecrementTargetCapacity)

// BatchMinHealthyPercentage has no setter: callers set it directly.
#define TARVENIX_AWS_ROLL_STRATEGY_FIELDS(FIELD)                                                                        \
  FIELD(std::optional<std::string>,    Action,                    "action,omitempty",                    SetAction)               \
  FIELD(std::optional<bool>,           ShouldDrainInstances,      "shouldDrainInstances,omitempty",      SetShouldDrainInstances) \
  FIELD(std::optional<int64_t>,        BatchMinHealthyPercentage, "batchMinHealthyPercentage,omitempty", TARVENIX_NO_SETTER)      \
  FIELD(std::optional<aws::OnFailure>, OnFailure,                 "onFailure,omitempty",                 SetOnFailure)

// ExpiresAt (RFC 3339 text) is set by the service only.
#define TARVENIX_AWS_SUSPENSION_FIELDS(FIELD)                                                \
  FIELD(std::optional<std::string>, Name,         "name,omitempty",         SetName)         \
  FIELD(std::optional<int64_t>,     TTLInMinutes, "ttlInMinutes,omitempty", SetTTLInMinutes) \
  FIELD(std::optional<std::string>, ExpiresAt,    "expiresAt,omitempty",    TARVENIX_NO_SETTER)
// clang-format on

struct OnFailure : jsonutil::ModelRecord {
  // Declared ahead of RollStrategy, which stores it in a std::optional and so needs the complete
  // type. Since the members are optional, a BatchNum of 0 is a value that was set and differs from
  // a BatchNum left out.
  TARVENIX_MODEL_RECORD(OnFailure, "aws.OnFailure", TARVENIX_AWS_ON_FAILURE_FIELDS)
};

// Travels as the "strategy" of a RollGroupInput. BatchMinHealthyPercentage is a whole number of
// percent: half is 50, while assigning 0.5 would be cut to 0 by the conversion to int64_t.
struct RollStrategy : jsonutil::ModelRecord {
  // Model rows have four columns, so a member without a setter still needs TARVENIX_NO_SETTER in
  // the last one; leaving the column out would give FIELD too few arguments. The OnFailure row
  // says aws::OnFailure because the member has the same name as its type.
  TARVENIX_MODEL_RECORD(RollStrategy, "aws.RollStrategy", TARVENIX_AWS_ROLL_STRATEGY_FIELDS)
};

// One suspended scaling process.
struct Suspension : jsonutil::ModelRecord {
  // The same record goes both ways: CreateSuspensionsInput sends it and SuspendProcesses brings it
  // back. An entry copied from a reply into a new request therefore still holds the ExpiresAt it
  // came with.
  TARVENIX_MODEL_RECORD(Suspension, "aws.Suspension", TARVENIX_AWS_SUSPENSION_FIELDS)
};

// ---- Operation records -------------------------------------------------------
//
// Plain records: written member by member in declaration order, absent members
// and empty lists left out; "-" members never go into a body. Ids that travel
// in the path are left out of the body (GetGroupEvents alone sends its id in
// both).

// clang-format off
#define TARVENIX_AWS_GROUP_ID_FIELDS(FIELD) \
  FIELD(std::optional<std::string>, GroupID, "groupId,omitempty")
// Shared by five records: the create input and the create, read, update and Beanstalk import
// outputs. A row added here appears in all of them. UpdateGroupInput has its own list because it
// also carries query flags.
#define TARVENIX_AWS_GROUP_BODY_FIELDS(FIELD) \
  FIELD(std::optional<aws::Group>, Group, "group,omitempty")
// Expands to nothing but still takes FIELD, so that it can be passed wherever a row list is
// expected. The records built from it have no members of their own.
#define TARVENIX_AWS_NO_FIELDS(FIELD)

// Lists in the operation records are plain vectors, not optionals. A reply without "groups" and a
// reply with an empty list both leave Groups empty, and a caller cannot tell them apart
// afterwards.
#define TARVENIX_AWS_LIST_GROUPS_OUTPUT_FIELDS(FIELD) \
  FIELD(std::vector<aws::Group>, Groups, "groups,omitempty")

// The two flags go into the query, never into the body.
#define TARVENIX_AWS_UPDATE_GROUP_INPUT_FIELDS(FIELD)              \
  FIELD(std::optional<aws::Group>, Group,                "group,omitempty") \
  FIELD(std::optional<bool>,       ShouldResumeStateful, "-")               \
  FIELD(std::optional<bool>,       AutoApplyTags,        "-")

// Four separate choices, each with three states: unset leaves its key out, while false and true
// are both written. Setting ShouldDeleteVolumes to false is thus not the same request as leaving
// it alone.
#define TARVENIX_AWS_STATEFUL_DEALLOCATION_FIELDS(FIELD)                                        \
  FIELD(std::optional<bool>, ShouldDeleteImages,            "shouldDeleteImages,omitempty")            \
  FIELD(std::optional<bool>, ShouldDeleteNetworkInterfaces, "shouldDeleteNetworkInterfaces,omitempty") \
  FIELD(std::optional<bool>, ShouldDeleteVolumes,           "shouldDeleteVolumes,omitempty")           \
  FIELD(std::optional<bool>, ShouldDeleteSnapshots,         "shouldDeleteSnapshots,omitempty")

// With GroupID moved to the path and only ShouldDeleteImages set to true, the body is
// {"statefulDeallocation": {"shouldDeleteImages": true}}. If StatefulDeallocation is absent, its
// key is left out as a whole.
#define TARVENIX_AWS_DELETE_GROUP_INPUT_FIELDS(FIELD)                                           \
  FIELD(std::optional<std::string>,               GroupID,              "groupId,omitempty") \
  FIELD(std::optional<aws::StatefulDeallocation>, StatefulDeallocation, "statefulDeallocation,omitempty")

// SpotRequestID uses the key "zudiDizianceRequestId" here but "spotRequestId" in InstanceHealth.
// The key belongs to the record, not to the member name, so a row copied from one list to the
// other would look for the wrong key. CreatedAt is kept as text and is not turned into a time
// value.
#define TARVENIX_AWS_INSTANCE_FIELDS(FIELD)                                      \
  FIELD(std::optional<std::string>, ID,               "instanceId,omitempty")            \
  FIELD(std::optional<std::string>, SpotRequestID,    "zudiDizianceRequestId,omitempty") \
  FIELD(std::optional<std::string>, InstanceType,     "instanceType,omitempty")          \
  FIELD(std::optional<std::string>, Status,           "status,omitempty")                \
  FIELD(std::optional<std::string>, Product,          "product,omitempty")               \
  FIELD(std::optional<std::string>, AvailabilityZone, "availabilityZone,omitempty")      \
  FIELD(std::optional<std::string>, PrivateIP,        "privateIp,omitempty")             \
  FIELD(std::optional<std::string>, PublicIP,         "publicIp,omitempty")              \
  FIELD(std::optional<std::string>, CreatedAt,        "createdAt,omitempty")

// Instance can stay unqualified because the member is called Instances; only an exact match
// between member and type name needs the aws:: prefix.
#define TARVENIX_AWS_STATUS_GROUP_OUTPUT_FIELDS(FIELD) \
  FIELD(std::vector<Instance>, Instances, "instances,omitempty")

// RollID travels as "id", not "rollId". RollGroupStatus and StopDeploymentInput use the same pair
// of member and key, so the id read from a roll's status can be put into either input unchanged.
#define TARVENIX_AWS_DEPLOYMENT_STATUS_INPUT_FIELDS(FIELD)        \
  FIELD(std::optional<std::string>, GroupID, "groupId,omitempty") \
  FIELD(std::optional<std::string>, RollID,  "id,omitempty")

// Value is a double, so a progress of 37.5 keeps its fraction. SubEvent also has a Value, but that
// one is an int64_t; the two are not interchangeable.
#define TARVENIX_AWS_PROGRESS_FIELDS(FIELD)                    \
  FIELD(std::optional<std::string>, Unit,  "unit,omitempty")  \
  FIELD(std::optional<double>,      Value, "value,omitempty")

// Progress is optional as a whole and again in its parts, so check the record first and then its
// Value before reading a number. RollStatus travels as "status", and both times stay text.
#define TARVENIX_AWS_ROLL_GROUP_STATUS_FIELDS(FIELD)                \
  FIELD(std::optional<std::string>,    RollID,     "id,omitempty")        \
  FIELD(std::optional<std::string>,    RollStatus, "status,omitempty")    \
  FIELD(std::optional<aws::Progress>,  Progress,   "progress,omitempty")  \
  FIELD(std::optional<std::string>,    CreatedAt,  "createdAt,omitempty") \
  FIELD(std::optional<std::string>,    UpdatedAt,  "updatedAt,omitempty")

// The member is named after its element type, hence aws::RollGroupStatus, while the key is
// "groupDeploymentStatus". It is a list, so a reply can carry several rolls or none; check for
// empty before taking the first.
#define TARVENIX_AWS_ROLL_GROUP_OUTPUT_FIELDS(FIELD) \
  FIELD(std::vector<aws::RollGroupStatus>, RollGroupStatus, "groupDeploymentStatus,omitempty")

// Holds nothing but the wanted status and exists to give the stop request its nested "roll"
// object.
#define TARVENIX_AWS_ROLL_FIELDS(FIELD) \
  FIELD(std::optional<std::string>, Status, "status,omitempty")

// GroupID and RollID say which roll is meant, and Roll holds the status to give it. The "roll" key
// also occurs in RollECSGroupInput, but with a RollECSWrapper under it, so the two records cannot
// stand in for each other.
#define TARVENIX_AWS_STOP_DEPLOYMENT_INPUT_FIELDS(FIELD)            \
  FIELD(std::optional<std::string>, GroupID, "groupId,omitempty")   \
  FIELD(std::optional<std::string>, RollID,  "id,omitempty")        \
  FIELD(std::optional<aws::Roll>,   Roll,    "roll,omitempty")

// InstanceIDs travels as "instancesToDetach". Because an empty list is left out, a request without
// instances has no such key at all, rather than an empty array; a caller that means to detach
// something has to fill the list first.
#define TARVENIX_AWS_DETACH_GROUP_INPUT_FIELDS(FIELD)                                       \
  FIELD(std::optional<std::string>, GroupID,                       "groupId,omitempty")                       \
  FIELD(std::vector<std::string>,   InstanceIDs,                   "instancesToDetach,omitempty")             \
  FIELD(std::optional<bool>,        ShouldDecrementTargetCapacity, "shouldDecrementTargetCapacity,omitempty") \
  FIELD(std::optional<bool>,        ShouldTerminateInstances,      "shouldTerminateInstances,omitempty")      \
  FIELD(std::optional<int64_t>,     DrainingTimeout,               "drainingTimeout,omitempty")

// BatchSizePercentage is a whole number of percent: 20 is sent as 20, and 12.5 cannot be held.
// Strategy is a model record inside a plain one, so it has setters, whereas the members of this
// record are assigned directly.
#define TARVENIX_AWS_ROLL_GROUP_INPUT_FIELDS(FIELD)                                   \
  FIELD(std::optional<std::string>,       GroupID,             "groupId,omitempty")             \
  FIELD(std::optional<int64_t>,           BatchSizePercentage, "batchSizePercentage,omitempty") \
  FIELD(std::optional<int64_t>,           GracePeriod,         "gracePeriod,omitempty")         \
  FIELD(std::optional<std::string>,       HealthCheckType,     "healthCheckType,omitempty")     \
  FIELD(std::optional<aws::RollStrategy>, Strategy,            "strategy,omitempty")

// The ECS roll puts its settings one level deeper than RollGroupInput does. A batch size of 20
// gives {"roll": {"batchSizePercentage": 20}} here, but {"batchSizePercentage": 20} for a plain
// group roll.
#define TARVENIX_AWS_ROLL_ECS_WRAPPER_FIELDS(FIELD)                                  \
  FIELD(std::optional<int64_t>,     BatchSizePercentage, "batchSizePercentage,omitempty") \
  FIELD(std::optional<std::string>, Comment,             "comment,omitempty")

// An unset Roll leaves out the whole "roll" object. To send just a comment, Roll must still be
// given a value first, with Comment set inside it.
#define TARVENIX_AWS_ROLL_ECS_GROUP_INPUT_FIELDS(FIELD)                \
  FIELD(std::optional<std::string>,          GroupID, "groupId,omitempty") \
  FIELD(std::optional<aws::RollECSWrapper>,  Roll,    "roll,omitempty")

// Has its own GroupID, so an entry still names its group when it is taken out of the list.
// LifeCycle and HealthStatus are plain strings; code that compares them should expect values it
// does not know.
#define TARVENIX_AWS_INSTANCE_HEALTH_FIELDS(FIELD)                                 \
  FIELD(std::optional<std::string>, InstanceID,       "instanceId,omitempty")       \
  FIELD(std::optional<std::string>, SpotRequestID,    "spotRequestId,omitempty")    \
  FIELD(std::optional<std::string>, GroupID,          "groupId,omitempty")          \
  FIELD(std::optional<std::string>, AvailabilityZone, "availabilityZone,omitempty") \
  FIELD(std::optional<std::string>, LifeCycle,        "lifeCycle,omitempty")        \
  FIELD(std::optional<std::string>, HealthStatus,     "healthStatus,omitempty")

#define TARVENIX_AWS_GET_INSTANCE_HEALTHINESS_OUTPUT_FIELDS(FIELD) \
  FIELD(std::vector<InstanceHealth>, Instances, "instances,omitempty")

// FromDate is passed on as text, and the record neither parses nor reformats it, so the caller has
// to supply it in the form the service expects.
#define TARVENIX_AWS_GET_GROUP_EVENTS_INPUT_FIELDS(FIELD)            \
  FIELD(std::optional<std::string>, GroupID,  "groupId,omitempty")   \
  FIELD(std::optional<std::string>, FromDate, "fromDate,omitempty")

// One record for both NewSpots and TerminatedSpots in a SubEvent. An entry does not say which it
// is; only the list it came from does.
#define TARVENIX_AWS_SPOT_FIELDS(FIELD) \
  FIELD(std::optional<std::string>, ZudiDizianceRequestID, "zudiDizianceRequestId,omitempty")

// One flat record covers the different kinds of sub-event, so a given entry normally fills just
// part of it. Test each optional before use instead of relying on Type alone. Keys do not always
// follow the members: NumberOfBatches is "numOfBatches", and the old and new id lists end in "IDs"
// where "instanceIds" does not. Correcting the spelling in a row would stop it from matching the
// JSON.
#define TARVENIX_AWS_SUB_EVENT_FIELDS(FIELD)                                                  \
  FIELD(std::optional<std::string>,     Type,                "type,omitempty")                \
  FIELD(std::vector<Spot>,              NewSpots,            "newSpots,omitempty")            \
  FIELD(std::vector<NewInstance>,       NewInstances,        "newInstances,omitempty")        \
  FIELD(std::vector<Spot>,              TerminatedSpots,     "terminatedSpots,omitempty")     \
  FIELD(std::vector<TerminatedInstance>, TerminatedInstances, "terminatedInstances,omitempty") \
  FIELD(std::optional<std::string>,     ScalingPolicyName,   "scalingPolicyName,omitempty")   \
  FIELD(std::optional<int64_t>,         Value,               "value,omitempty")               \
  FIELD(std::optional<std::string>,     Unit,                "unit,omitempty")                \
  FIELD(std::optional<int64_t>,         Threshold,           "threshold,omitempty")           \
  FIELD(std::optional<std::string>,     InstanceID,          "instanceId,omitempty")          \
  FIELD(std::vector<std::string>,       InstanceIDs,         "instanceIds,omitempty")         \
  FIELD(std::optional<std::string>,     ID,                  "id,omitempty")                  \
  FIELD(std::optional<std::string>,     GroupID,             "groupId,omitempty")             \
  FIELD(std::optional<int64_t>,         CurrentBatch,        "currentBatch,omitempty")        \
  FIELD(std::optional<std::string>,     Status,              "status,omitempty")              \
  FIELD(std::optional<std::string>,     CreatedAt,           "createdAt,omitempty")           \
  FIELD(std::optional<int64_t>,         NumberOfBatches,     "numOfBatches,omitempty")        \
  FIELD(std::optional<int64_t>,         GracePeriod,         "gracePeriod,omitempty")         \
  FIELD(std::vector<std::string>,       OldSpotRequestIDs,   "oldSpotRequestIDs,omitempty")   \
  FIELD(std::vector<std::string>,       NewSpotRequestIDs,   "newSpotRequestIDs,omitempty")   \
  FIELD(std::vector<std::string>,       OldInstanceIDs,      "oldInstanceIDs,omitempty")      \
  FIELD(std::vector<std::string>,       NewInstanceIDs,      "newInstanceIDs,omitempty")

// Groups the sub-events of one event under a common type and time. The SubEvent entries have a
// GroupID and CreatedAt of their own; these are separate values and are not filled from the outer
// ones.
#define TARVENIX_AWS_GROUP_EVENT_FIELDS(FIELD)                                \
  FIELD(std::optional<std::string>, GroupID,   "groupId,omitempty")   \
  FIELD(std::optional<std::string>, EventType, "eventType,omitempty") \
  FIELD(std::optional<std::string>, CreatedAt, "createdAt,omitempty") \
  FIELD(std::vector<SubEvent>,      SubEvents, "subEvents,omitempty")

#define TARVENIX_AWS_GET_GROUP_EVENTS_OUTPUT_FIELDS(FIELD) \
  FIELD(std::vector<GroupEvent>, GroupEvents, "groupEvents,omitempty")

// All three members are optional and none is tied to another, so the record itself does not insist
// that an environment is named. With none of them set it carries nothing.
#define TARVENIX_AWS_IMPORT_BEANSTALK_INPUT_FIELDS(FIELD)                           \
  FIELD(std::optional<std::string>, EnvironmentId,   "environmentId,omitempty")   \
  FIELD(std::optional<std::string>, EnvironmentName, "environmentName,omitempty") \
  FIELD(std::optional<std::string>, Region,          "region,omitempty")

#define TARVENIX_AWS_BEANSTALK_MAINTENANCE_ITEM_FIELDS(FIELD) \
  FIELD(std::optional<std::string>, Status, "status,omitempty")

// Status occurs on two levels: here for the reply and in each BeanstalkMaintenanceItem for that
// item. Neither is computed from the other, so read the one that is meant.
#define TARVENIX_AWS_BEANSTALK_MAINTENANCE_OUTPUT_FIELDS(FIELD)                \
  FIELD(std::vector<BeanstalkMaintenanceItem>, Items,  "items,omitempty")     \
  FIELD(std::optional<std::string>,            Status, "status,omitempty")

// ScaleType travels as "type". Adjustment is a signed int64_t, so the record would also hold a
// negative number; the direction of the scaling is not checked here.
#define TARVENIX_AWS_SCALE_GROUP_INPUT_FIELDS(FIELD)                    \
  FIELD(std::optional<std::string>, GroupID,    "groupId,omitempty")    \
  FIELD(std::optional<std::string>, ScaleType,  "type,omitempty")       \
  FIELD(std::optional<int64_t>,     Adjustment, "adjustment,omitempty")

// Differs from ScaleUpOnDemandItem only in its id: a request id here, an instance id there. The
// zone and instance type have the same keys in both.
#define TARVENIX_AWS_SCALE_UP_SPOT_ITEM_FIELDS(FIELD)                                           \
  FIELD(std::optional<std::string>, ZudiDizianceRequestID, "zudiDizianceRequestId,omitempty") \
  FIELD(std::optional<std::string>, AvailabilityZone,      "availabilityZone,omitempty")      \
  FIELD(std::optional<std::string>, InstanceType,          "instanceType,omitempty")

#define TARVENIX_AWS_SCALE_UP_ON_DEMAND_ITEM_FIELDS(FIELD)                            \
  FIELD(std::optional<std::string>, InstanceID,       "instanceId,omitempty")       \
  FIELD(std::optional<std::string>, AvailabilityZone, "availabilityZone,omitempty") \
  FIELD(std::optional<std::string>, InstanceType,     "instanceType,omitempty")

// An instance on its way out is described by its id alone, with no zone or instance type as in the
// scale-up items. A caller that needs those has to look them up by id.
#define TARVENIX_AWS_SCALE_DOWN_SPOT_ITEM_FIELDS(FIELD) \
  FIELD(std::optional<std::string>, ZudiDizianceRequestID, "zudiDizianceRequestId,omitempty")

#define TARVENIX_AWS_SCALE_DOWN_ON_DEMAND_ITEM_FIELDS(FIELD) \
  FIELD(std::optional<std::string>, InstanceID, "instanceId,omitempty")

// The "new" lists hold what a scale-up adds and the "victim" lists what a scale-down removes, each
// split into spot and on-demand. "newInstances" is also a key in SubEvent, but the entries there
// are of a different type and have no members.
#define TARVENIX_AWS_SCALE_ITEM_FIELDS(FIELD)                                                       \
  FIELD(std::vector<ScaleUpSpotItem>,       NewSpotRequests,    "newSpotRequests,omitempty")    \
  FIELD(std::vector<ScaleUpOnDemandItem>,   NewInstances,       "newInstances,omitempty")       \
  FIELD(std::vector<ScaleDownSpotItem>,     VictimSpotRequests, "victimSpotRequests,omitempty") \
  FIELD(std::vector<ScaleDownOnDemandItem>, VictimInstances,    "victimInstances,omitempty")

// Items is written even when empty.
#define TARVENIX_AWS_SCALE_GROUP_OUTPUT_FIELDS(FIELD) \
  FIELD(std::vector<ScaleItem>, Items, "items")

// Suspensions holds full records, so each process can have its own TTLInMinutes. Deleting
// suspensions takes a list of plain strings instead.
#define TARVENIX_AWS_CREATE_SUSPENSIONS_INPUT_FIELDS(FIELD)                  \
  FIELD(std::optional<std::string>, GroupID,     "groupId,omitempty")     \
  FIELD(std::vector<Suspension>,    Suspensions, "suspensions,omitempty")

// Holds two lists side by side, records in Suspensions and bare strings in Processes. They are
// independent: an entry in one does not appear in the other by itself, so code that wants the full
// picture reads both.
#define TARVENIX_AWS_SUSPEND_PROCESSES_FIELDS(FIELD)                          \
  FIELD(std::vector<Suspension>,  Suspensions, "suspensions,omitempty") \
  FIELD(std::vector<std::string>, Processes,   "processes,omitempty")

// Used for the replies of both creating and listing suspensions, so one reader can handle either.
// The optional may be absent, which has to be checked before its lists are read.
#define TARVENIX_AWS_SUSPENSIONS_OUTPUT_FIELDS(FIELD) \
  FIELD(std::optional<aws::SuspendProcesses>, SuspendProcesses, "suspendProcesses,omitempty")

// If Processes is empty, the body has no "processes" key, so the request does not say which
// suspensions are meant. What happens then is decided by the service, not by this record.
#define TARVENIX_AWS_DELETE_SUSPENSIONS_INPUT_FIELDS(FIELD)               \
  FIELD(std::optional<std::string>, GroupID,   "groupId,omitempty")   \
  FIELD(std::vector<std::string>,   Processes, "processes,omitempty")
// clang-format on

// Records of several operations share one shape; each keeps its own name.
#define TARVENIX_AWS_OPERATION_RECORD(Record, ROWS) \
  struct Record {                                   \
    TARVENIX_PLAIN_RECORD_NAMED(Record, "aws." #Record, ROWS) \
  }

// The struct name is turned into text and joined to the prefix, so this line yields the name
// "aws.ListGroupsInput". Renaming a struct thus changes that name as well. The macro leaves out
// the closing semicolon, and each use has to supply it.
TARVENIX_AWS_OPERATION_RECORD(ListGroupsInput, TARVENIX_AWS_NO_FIELDS);
TARVENIX_AWS_OPERATION_RECORD(ListGroupsOutput, TARVENIX_AWS_LIST_GROUPS_OUTPUT_FIELDS);
TARVENIX_AWS_OPERATION_RECORD(CreateGroupInput, TARVENIX_AWS_GROUP_BODY_FIELDS);
// Same rows as the input but a separate type, so a request cannot be passed where a reply is
// expected. Group is absent if the reply has none.
TARVENIX_AWS_OPERATION_RECORD(CreateGroupOutput, TARVENIX_AWS_GROUP_BODY_FIELDS);
// The id-only row list also serves the status, instance healthiness, Beanstalk maintenance and
// suspension listing inputs. A row added to it reaches all five records.
TARVENIX_AWS_OPERATION_RECORD(ReadGroupInput, TARVENIX_AWS_GROUP_ID_FIELDS);
TARVENIX_AWS_OPERATION_RECORD(ReadGroupOutput, TARVENIX_AWS_GROUP_BODY_FIELDS);
// With both flags and a group set, the body still holds just "group". Whoever builds the request
// has to copy ShouldResumeStateful and AutoApplyTags into the query, since writing the record
// drops them.
TARVENIX_AWS_OPERATION_RECORD(UpdateGroupInput, TARVENIX_AWS_UPDATE_GROUP_INPUT_FIELDS);
TARVENIX_AWS_OPERATION_RECORD(UpdateGroupOutput, TARVENIX_AWS_GROUP_BODY_FIELDS);
// Not an operation's input or output but a part of DeleteGroupInput, and so it has to be declared
// before it.
TARVENIX_AWS_OPERATION_RECORD(StatefulDeallocation, TARVENIX_AWS_STATEFUL_DEALLOCATION_FIELDS);
TARVENIX_AWS_OPERATION_RECORD(DeleteGroupInput, TARVENIX_AWS_DELETE_GROUP_INPUT_FIELDS);
TARVENIX_AWS_OPERATION_RECORD(DeleteGroupOutput, TARVENIX_AWS_NO_FIELDS);
TARVENIX_AWS_OPERATION_RECORD(StatusGroupInput, TARVENIX_AWS_GROUP_ID_FIELDS);
// Declared between the status input and output because the output's list needs it as element type.
TARVENIX_AWS_OPERATION_RECORD(Instance, TARVENIX_AWS_INSTANCE_FIELDS);
TARVENIX_AWS_OPERATION_RECORD(StatusGroupOutput, TARVENIX_AWS_STATUS_GROUP_OUTPUT_FIELDS);
TARVENIX_AWS_OPERATION_RECORD(DeploymentStatusInput, TARVENIX_AWS_DEPLOYMENT_STATUS_INPUT_FIELDS);
// Progress, RollGroupStatus and RollGroupOutput build on each other in this order, and moving one
// above the record it uses breaks the compile.
TARVENIX_AWS_OPERATION_RECORD(Progress, TARVENIX_AWS_PROGRESS_FIELDS);
TARVENIX_AWS_OPERATION_RECORD(RollGroupStatus, TARVENIX_AWS_ROLL_GROUP_STATUS_FIELDS);
TARVENIX_AWS_OPERATION_RECORD(RollGroupOutput, TARVENIX_AWS_ROLL_GROUP_OUTPUT_FIELDS);
TARVENIX_AWS_OPERATION_RECORD(Roll, TARVENIX_AWS_ROLL_FIELDS);
TARVENIX_AWS_OPERATION_RECORD(StopDeploymentInput, TARVENIX_AWS_STOP_DEPLOYMENT_INPUT_FIELDS);
// An output without members still has its own type. If the reply gains a member, a new row list in
// place of the empty one is enough, and the other memberless records stay as they are.
TARVENIX_AWS_OPERATION_RECORD(StopDeploymentOutput, TARVENIX_AWS_NO_FIELDS);
TARVENIX_AWS_OPERATION_RECORD(DetachGroupInput, TARVENIX_AWS_DETACH_GROUP_INPUT_FIELDS);
TARVENIX_AWS_OPERATION_RECORD(DetachGroupOutput, TARVENIX_AWS_NO_FIELDS);
// RollStrategy, used by one of the rows, is declared near the top together with the other model
// records, so it is already complete here.
TARVENIX_AWS_OPERATION_RECORD(RollGroupInput, TARVENIX_AWS_ROLL_GROUP_INPUT_FIELDS);
TARVENIX_AWS_OPERATION_RECORD(RollECSWrapper, TARVENIX_AWS_ROLL_ECS_WRAPPER_FIELDS);
TARVENIX_AWS_OPERATION_RECORD(RollECSGroupInput, TARVENIX_AWS_ROLL_ECS_GROUP_INPUT_FIELDS);
TARVENIX_AWS_OPERATION_RECORD(GetInstanceHealthinessInput, TARVENIX_AWS_GROUP_ID_FIELDS);
TARVENIX_AWS_OPERATION_RECORD(InstanceHealth, TARVENIX_AWS_INSTANCE_HEALTH_FIELDS);
TARVENIX_AWS_OPERATION_RECORD(GetInstanceHealthinessOutput, TARVENIX_AWS_GET_INSTANCE_HEALTHINESS_OUTPUT_FIELDS);
TARVENIX_AWS_OPERATION_RECORD(GetGroupEventsInput, TARVENIX_AWS_GET_GROUP_EVENTS_INPUT_FIELDS);
// Needed by SubEvent, as are the two records that follow; all three must stay above it.
TARVENIX_AWS_OPERATION_RECORD(Spot, TARVENIX_AWS_SPOT_FIELDS);
// Entries of these two lists are accepted and their content is dropped.
TARVENIX_AWS_OPERATION_RECORD(NewInstance, TARVENIX_AWS_NO_FIELDS);
TARVENIX_AWS_OPERATION_RECORD(TerminatedInstance, TARVENIX_AWS_NO_FIELDS);
// Reads from the inside out: sub-events sit in a GroupEvent, and those sit in
// GetGroupEventsOutput. The declarations have to keep that order.
TARVENIX_AWS_OPERATION_RECORD(SubEvent, TARVENIX_AWS_SUB_EVENT_FIELDS);
TARVENIX_AWS_OPERATION_RECORD(GroupEvent, TARVENIX_AWS_GROUP_EVENT_FIELDS);
TARVENIX_AWS_OPERATION_RECORD(GetGroupEventsOutput, TARVENIX_AWS_GET_GROUP_EVENTS_OUTPUT_FIELDS);
TARVENIX_AWS_OPERATION_RECORD(ImportBeanstalkInput, TARVENIX_AWS_IMPORT_BEANSTALK_INPUT_FIELDS);
// The import answers with a group in the same shape as a read, so the result can be handled by the
// same code or placed in a CreateGroupInput.
TARVENIX_AWS_OPERATION_RECORD(ImportBeanstalkOutput, TARVENIX_AWS_GROUP_BODY_FIELDS);
TARVENIX_AWS_OPERATION_RECORD(BeanstalkMaintenanceInput, TARVENIX_AWS_GROUP_ID_FIELDS);
TARVENIX_AWS_OPERATION_RECORD(BeanstalkMaintenanceItem, TARVENIX_AWS_BEANSTALK_MAINTENANCE_ITEM_FIELDS);
TARVENIX_AWS_OPERATION_RECORD(BeanstalkMaintenanceOutput, TARVENIX_AWS_BEANSTALK_MAINTENANCE_OUTPUT_FIELDS);
TARVENIX_AWS_OPERATION_RECORD(ScaleGroupInput, TARVENIX_AWS_SCALE_GROUP_INPUT_FIELDS);
TARVENIX_AWS_OPERATION_RECORD(ScaleUpSpotItem, TARVENIX_AWS_SCALE_UP_SPOT_ITEM_FIELDS);
TARVENIX_AWS_OPERATION_RECORD(ScaleUpOnDemandItem, TARVENIX_AWS_SCALE_UP_ON_DEMAND_ITEM_FIELDS);
TARVENIX_AWS_OPERATION_RECORD(ScaleDownSpotItem, TARVENIX_AWS_SCALE_DOWN_SPOT_ITEM_FIELDS);
TARVENIX_AWS_OPERATION_RECORD(ScaleDownOnDemandItem, TARVENIX_AWS_SCALE_DOWN_ON_DEMAND_ITEM_FIELDS);
// Follows the four item records because each of its lists uses one of them.
TARVENIX_AWS_OPERATION_RECORD(ScaleItem, TARVENIX_AWS_SCALE_ITEM_FIELDS);
TARVENIX_AWS_OPERATION_RECORD(ScaleGroupOutput, TARVENIX_AWS_SCALE_GROUP_OUTPUT_FIELDS);
TARVENIX_AWS_OPERATION_RECORD(CreateSuspensionsInput, TARVENIX_AWS_CREATE_SUSPENSIONS_INPUT_FIELDS);
// Must come before the create and list outputs, which hold it by value in a std::optional.
TARVENIX_AWS_OPERATION_RECORD(SuspendProcesses, TARVENIX_AWS_SUSPEND_PROCESSES_FIELDS);
TARVENIX_AWS_OPERATION_RECORD(CreateSuspensionsOutput, TARVENIX_AWS_SUSPENSIONS_OUTPUT_FIELDS);
TARVENIX_AWS_OPERATION_RECORD(ListSuspensionsInput, TARVENIX_AWS_GROUP_ID_FIELDS);
TARVENIX_AWS_OPERATION_RECORD(ListSuspensionsOutput, TARVENIX_AWS_SUSPENSIONS_OUTPUT_FIELDS);
// Takes the process names as strings, so to delete what a listing returned, copy the Name of each
// Suspension into Processes and skip entries where Name is absent.
TARVENIX_AWS_OPERATION_RECORD(DeleteSuspensionsInput, TARVENIX_AWS_DELETE_SUSPENSIONS_INPUT_FIELDS);
TARVENIX_AWS_OPERATION_RECORD(DeleteSuspensionsOutput, TARVENIX_AWS_NO_FIELDS);

#undef TARVENIX_AWS_OPERATION_RECORD

// The row lists are expanded above; they are not for use elsewhere.
#undef TARVENIX_AWS_ON_FAILURE_FIELDS
#undef TARVENIX_AWS_ROLL_STRATEGY_FIELDS
#undef TARVENIX_AWS_SUSPENSION_FIELDS
#undef TARVENIX_AWS_GROUP_ID_FIELDS
#undef TARVENIX_AWS_GROUP_BODY_FIELDS
#undef TARVENIX_AWS_NO_FIELDS
#undef TARVENIX_AWS_LIST_GROUPS_OUTPUT_FIELDS
#undef TARVENIX_AWS_UPDATE_GROUP_INPUT_FIELDS
#undef TARVENIX_AWS_STATEFUL_DEALLOCATION_FIELDS
#undef TARVENIX_AWS_DELETE_GROUP_INPUT_FIELDS
#undef TARVENIX_AWS_INSTANCE_FIELDS
#undef TARVENIX_AWS_STATUS_GROUP_OUTPUT_FIELDS
#undef TARVENIX_AWS_DEPLOYMENT_STATUS_INPUT_FIELDS
#undef TARVENIX_AWS_PROGRESS_FIELDS
#undef TARVENIX_AWS_ROLL_GROUP_STATUS_FIELDS
#undef TARVENIX_AWS_ROLL_GROUP_OUTPUT_FIELDS
#undef TARVENIX_AWS_ROLL_FIELDS
#undef TARVENIX_AWS_STOP_DEPLOYMENT_INPUT_FIELDS
#undef TARVENIX_AWS_DETACH_GROUP_INPUT_FIELDS
#undef TARVENIX_AWS_ROLL_GROUP_INPUT_FIELDS
#undef TARVENIX_AWS_ROLL_ECS_WRAPPER_FIELDS
#undef TARVENIX_AWS_ROLL_ECS_GROUP_INPUT_FIELDS
#undef TARVENIX_AWS_INSTANCE_HEALTH_FIELDS
#undef TARVENIX_AWS_GET_INSTANCE_HEALTHINESS_OUTPUT_FIELDS
#undef TARVENIX_AWS_GET_GROUP_EVENTS_INPUT_FIELDS
#undef TARVENIX_AWS_SPOT_FIELDS
#undef TARVENIX_AWS_SUB_EVENT_FIELDS
#undef TARVENIX_AWS_GROUP_EVENT_FIELDS
#undef TARVENIX_AWS_GET_GROUP_EVENTS_OUTPUT_FIELDS
#undef TARVENIX_AWS_IMPORT_BEANSTALK_INPUT_FIELDS
#undef TARVENIX_AWS_BEANSTALK_MAINTENANCE_ITEM_FIELDS
#undef TARVENIX_AWS_BEANSTALK_MAINTENANCE_OUTPUT_FIELDS
#undef TARVENIX_AWS_SCALE_GROUP_INPUT_FIELDS
#undef TARVENIX_AWS_SCALE_UP_SPOT_ITEM_FIELDS
#undef TARVENIX_AWS_SCALE_UP_ON_DEMAND_ITEM_FIELDS
#undef TARVENIX_AWS_SCALE_DOWN_SPOT_ITEM_FIELDS
#undef TARVENIX_AWS_SCALE_DOWN_ON_DEMAND_ITEM_FIELDS
#undef TARVENIX_AWS_SCALE_ITEM_FIELDS
#undef TARVENIX_AWS_SCALE_GROUP_OUTPUT_FIELDS
#undef TARVENIX_AWS_CREATE_SUSPENSIONS_INPUT_FIELDS
#undef TARVENIX_AWS_SUSPEND_PROCESSES_FIELDS
#undef TARVENIX_AWS_SUSPENSIONS_OUTPUT_FIELDS
#undef TARVENIX_AWS_DELETE_SUSPENSIONS_INPUT_FIELDS

}  // namespace tarvenix::apiclient::vandrell::aws
