// The records that the Azure group operations take and return.
//
// Plain records: written member by member in declaration order, absent members
// and empty lists left out. Ids that travel in the path are left out of the
// body of the request that names them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "apiclient/service/vandrell/providers/azure/group.h"
#include "apiclient/service/vandrell/providers/azure/scaling.h"
#include "apiclient/util/jsonutil/record.h"

namespace tarvenix::apiclient::vandrell::azure {

// clang-format off
#define TARVENIX_AZURE_NO_FIELDS(FIELD)
// A row list names the members of a record: C++ type, member name, then the JSON key with its
// option. The lists are only expanded at the record declarations further down. This one serves
// ReadGroupInput, DeleteGroupInput, StatusGroupInput and ListRollStatusInput, so a row added here
// reaches all four.
#define TARVENIX_AZURE_GROUP_ID_FIELDS(FIELD) \
  FIELD(std::optional<std::string>, GroupID, "groupId,omitempty")
// Shared by ReadTaskInput and DeleteTaskInput. The service uses the id for the path alone and
// sends no body with either.
#define TARVENIX_AZURE_TASK_ID_FIELDS(FIELD) \
  FIELD(std::optional<std::string>, TaskID, "taskId,omitempty")
// The type is written azure::Group because the member is itself called Group: unqualified, the
// name would change its meaning inside the struct, which is ill-formed. In an output record an
// empty Group means that the answer held no item, which is not an error.
#define TARVENIX_AZURE_GROUP_BODY_FIELDS(FIELD) \
  FIELD(std::optional<azure::Group>, Group, "group,omitempty")
// On create and update the service sends the inner Task by itself, so the "task" key does not
// appear in those bodies, whereas UpdateGroupInput is sent whole with its "group" key.
#define TARVENIX_AZURE_TASK_BODY_FIELDS(FIELD) \
  FIELD(std::optional<azure::Task>, Task, "task,omitempty")

// A plain vector, not an optional one: an answer without groups and an unset list look the same,
// both empty.
#define TARVENIX_AZURE_LIST_GROUPS_OUTPUT_FIELDS(FIELD) \
  FIELD(std::vector<azure::Group>, Groups, "groups,omitempty")
// Holds azure::Task of the compute task API, not the ScheduledTask entries that belong to a
// group's scheduling.
#define TARVENIX_AZURE_LIST_TASKS_OUTPUT_FIELDS(FIELD) \
  FIELD(std::vector<azure::Task>, Tasks, "tasks,omitempty")

// Each flag has three states: unset is left out, while true and false are both written. With
// ShouldTerminateInstances set to false the body says so; left unset, the body does not mention
// it. GroupID goes into the path and is cleared from the body. InstanceIDs goes out under the key
// "instancesToDetach".
#define TARVENIX_AZURE_DETACH_GROUP_INPUT_FIELDS(FIELD)                                                    \
  FIELD(std::optional<std::string>, GroupID,                       "groupId,omitempty")                       \
  FIELD(std::vector<std::string>,   InstanceIDs,                   "instancesToDetach,omitempty")             \
  FIELD(std::optional<bool>,        ShouldDecrementTargetCapacity, "shouldDecrementTargetCapacity,omitempty") \
  FIELD(std::optional<bool>,        ShouldTerminateInstances,      "shouldTerminateInstances,omitempty")      \
  FIELD(std::optional<int64_t>,     DrainingTimeout,               "drainingTimeout,omitempty")

// Action is plain text here, not the azure::Action record that a scaling policy holds under the
// same member name.
#define TARVENIX_AZURE_ROLL_STRATEGY_FIELDS(FIELD)                          \
  FIELD(std::optional<std::string>, Action,               "action,omitempty") \
  FIELD(std::optional<bool>,        ShouldDrainInstances, "shouldDrainInstances,omitempty")

// Strategy holds its record by value, so RollStrategy has to be declared before RollGroupInput in
// the list of records below.
#define TARVENIX_AZURE_ROLL_GROUP_INPUT_FIELDS(FIELD)                                        \
  FIELD(std::optional<std::string>,         GroupID,             "groupId,omitempty")             \
  FIELD(std::optional<int64_t>,             BatchSizePercentage, "batchSizePercentage,omitempty") \
  FIELD(std::optional<int64_t>,             GracePeriod,         "gracePeriod,omitempty")         \
  FIELD(std::optional<std::string>,         HealthCheckType,     "healthCheckType,omitempty")     \
  FIELD(std::optional<azure::RollStrategy>, Strategy,            "strategy,omitempty")

// The roll id is keyed "rollId" in requests but "id" in the answers (RollItem, RollStatus), so the
// rows cannot be shared between the two directions.
#define TARVENIX_AZURE_ROLL_STATUS_INPUT_FIELDS(FIELD)             \
  FIELD(std::optional<std::string>, GroupID, "groupId,omitempty") \
  FIELD(std::optional<std::string>, RollID,  "rollId,omitempty")

// Both ids fill the path and are cleared before sending, which leaves "roll" as the only key the
// body can carry. The azure:: prefix is needed because the member has the name of its type.
#define TARVENIX_AZURE_STOP_ROLL_INPUT_FIELDS(FIELD)                \
  FIELD(std::optional<std::string>, GroupID, "groupId,omitempty") \
  FIELD(std::optional<std::string>, RollID,  "rollId,omitempty")  \
  FIELD(std::optional<azure::Roll>, Roll,    "roll,omitempty")

// The path of this operation has no placeholders, so both ids stay in the body and the input is
// sent unchanged.
#define TARVENIX_AZURE_NODE_SIGNAL_INPUT_FIELDS(FIELD)            \
  FIELD(std::optional<std::string>, NodeID, "nodeId,omitempty") \
  FIELD(std::optional<std::string>, PoolID, "poolId,omitempty") \
  FIELD(std::optional<std::string>, Signal, "signal,omitempty")

// ScaleType has the key "type" and also fills the {type} segment of the path. Only GroupID is
// cleared from the body, so the type is sent in both places.
#define TARVENIX_AZURE_SCALE_GROUP_INPUT_FIELDS(FIELD)                   \
  FIELD(std::optional<std::string>, GroupID,    "groupId,omitempty")    \
  FIELD(std::optional<std::string>, ScaleType,  "type,omitempty")       \
  FIELD(std::optional<int64_t>,     Adjustment, "adjustment,omitempty")

// CreatedAt is RFC 3339 text, checked when an answer is read.
#define TARVENIX_AZURE_NODE_FIELDS(FIELD)                             \
  FIELD(std::optional<std::string>, ID,        "id,omitempty")        \
  FIELD(std::optional<std::string>, VMSize,    "vmSize,omitempty")    \
  FIELD(std::optional<std::string>, State,     "state,omitempty")     \
  FIELD(std::optional<std::string>, LifeCycle, "lifeCycle,omitempty") \
  FIELD(std::optional<std::string>, Region,    "region,omitempty")    \
  FIELD(std::optional<std::string>, IPAddress, "ipAddress,omitempty") \
  FIELD(std::optional<std::string>, CreatedAt, "createdAt,omitempty")

// The rows name Node without declaring it; this works because the list is expanded after the Node
// record.
#define TARVENIX_AZURE_STATUS_GROUP_OUTPUT_FIELDS(FIELD) \
  FIELD(std::vector<Node>, Nodes, "nodes,omitempty")

// Two keys differ from their member names: RollID is read from "id" and NumBatches from
// "numOfBatches". Renaming a member to match its key, or the key to match the member, changes
// either the callers or the wire format.
#define TARVENIX_AZURE_ROLL_ITEM_FIELDS(FIELD)                                  \
  FIELD(std::optional<std::string>,         GroupID,      "groupId,omitempty")      \
  FIELD(std::optional<std::string>,         RollID,       "id,omitempty")           \
  FIELD(std::optional<std::string>,         Status,       "status,omitempty")       \
  FIELD(std::optional<int64_t>,             CurrentBatch, "currentBatch,omitempty") \
  FIELD(std::optional<int64_t>,             NumBatches,   "numOfBatches,omitempty") \
  FIELD(std::optional<azure::RollProgress>, Progress,     "progress,omitempty")

// An item that is JSON null is an absent entry.
#define TARVENIX_AZURE_ROLL_GROUP_OUTPUT_FIELDS(FIELD) \
  FIELD(std::vector<std::optional<RollItem>>, Items, "items,omitempty")

// Stays empty when the service answers with no item, so callers have to test RollStatus even after
// a successful call.
#define TARVENIX_AZURE_ROLL_STATUS_OUTPUT_FIELDS(FIELD) \
  FIELD(std::optional<azure::RollStatus>, RollStatus, "rollStatus,omitempty")

// Unlike the items of RollGroupOutput, these are not optional, so an entry has no absent state of
// its own.
#define TARVENIX_AZURE_LIST_ROLL_STATUS_OUTPUT_FIELDS(FIELD) \
  FIELD(std::vector<azure::RollStatus>, Items, "items,omitempty")
// clang-format on

#define TARVENIX_AZURE_OPERATION_RECORD(Record, ROWS)           \
  struct Record {                                               \
    TARVENIX_PLAIN_RECORD_NAMED(Record, "azure." #Record, ROWS) \
  }

// Each line declares one struct. The macro turns the type name into text and joins it to the
// prefix, so this record is named "azure.ListGroupsInput"; renaming a type therefore renames the
// record as well.
TARVENIX_AZURE_OPERATION_RECORD(ListGroupsInput, TARVENIX_AZURE_NO_FIELDS);
TARVENIX_AZURE_OPERATION_RECORD(ListGroupsOutput, TARVENIX_AZURE_LIST_GROUPS_OUTPUT_FIELDS);
TARVENIX_AZURE_OPERATION_RECORD(CreateGroupInput, TARVENIX_AZURE_GROUP_BODY_FIELDS);
TARVENIX_AZURE_OPERATION_RECORD(CreateGroupOutput, TARVENIX_AZURE_GROUP_BODY_FIELDS);
TARVENIX_AZURE_OPERATION_RECORD(ReadGroupInput, TARVENIX_AZURE_GROUP_ID_FIELDS);
TARVENIX_AZURE_OPERATION_RECORD(ReadGroupOutput, TARVENIX_AZURE_GROUP_BODY_FIELDS);
TARVENIX_AZURE_OPERATION_RECORD(UpdateGroupInput, TARVENIX_AZURE_GROUP_BODY_FIELDS);
TARVENIX_AZURE_OPERATION_RECORD(UpdateGroupOutput, TARVENIX_AZURE_GROUP_BODY_FIELDS);
TARVENIX_AZURE_OPERATION_RECORD(DeleteGroupInput, TARVENIX_AZURE_GROUP_ID_FIELDS);
// An output without members: success is told by the Result around it, and nothing of the answer is
// handed on.
TARVENIX_AZURE_OPERATION_RECORD(DeleteGroupOutput, TARVENIX_AZURE_NO_FIELDS);
TARVENIX_AZURE_OPERATION_RECORD(StatusGroupInput, TARVENIX_AZURE_GROUP_ID_FIELDS);
// Must stay above StatusGroupOutput, whose vector names this type.
TARVENIX_AZURE_OPERATION_RECORD(Node, TARVENIX_AZURE_NODE_FIELDS);
TARVENIX_AZURE_OPERATION_RECORD(StatusGroupOutput, TARVENIX_AZURE_STATUS_GROUP_OUTPUT_FIELDS);
TARVENIX_AZURE_OPERATION_RECORD(DetachGroupInput, TARVENIX_AZURE_DETACH_GROUP_INPUT_FIELDS);
TARVENIX_AZURE_OPERATION_RECORD(DetachGroupOutput, TARVENIX_AZURE_NO_FIELDS);
TARVENIX_AZURE_OPERATION_RECORD(ListTasksInput, TARVENIX_AZURE_NO_FIELDS);
TARVENIX_AZURE_OPERATION_RECORD(ListTasksOutput, TARVENIX_AZURE_LIST_TASKS_OUTPUT_FIELDS);
TARVENIX_AZURE_OPERATION_RECORD(CreateTaskInput, TARVENIX_AZURE_TASK_BODY_FIELDS);
TARVENIX_AZURE_OPERATION_RECORD(CreateTaskOutput, TARVENIX_AZURE_TASK_BODY_FIELDS);
TARVENIX_AZURE_OPERATION_RECORD(ReadTaskInput, TARVENIX_AZURE_TASK_ID_FIELDS);
TARVENIX_AZURE_OPERATION_RECORD(ReadTaskOutput, TARVENIX_AZURE_TASK_BODY_FIELDS);
TARVENIX_AZURE_OPERATION_RECORD(UpdateTaskInput, TARVENIX_AZURE_TASK_BODY_FIELDS);
TARVENIX_AZURE_OPERATION_RECORD(UpdateTaskOutput, TARVENIX_AZURE_TASK_BODY_FIELDS);
TARVENIX_AZURE_OPERATION_RECORD(DeleteTaskInput, TARVENIX_AZURE_TASK_ID_FIELDS);
TARVENIX_AZURE_OPERATION_RECORD(DeleteTaskOutput, TARVENIX_AZURE_NO_FIELDS);
// Must stay above RollGroupInput, which needs the complete type for its optional member.
TARVENIX_AZURE_OPERATION_RECORD(RollStrategy, TARVENIX_AZURE_ROLL_STRATEGY_FIELDS);
TARVENIX_AZURE_OPERATION_RECORD(RollGroupInput, TARVENIX_AZURE_ROLL_GROUP_INPUT_FIELDS);
// Must stay above RollGroupOutput, which holds a vector of optional items of this type.
TARVENIX_AZURE_OPERATION_RECORD(RollItem, TARVENIX_AZURE_ROLL_ITEM_FIELDS);
TARVENIX_AZURE_OPERATION_RECORD(RollGroupOutput, TARVENIX_AZURE_ROLL_GROUP_OUTPUT_FIELDS);
TARVENIX_AZURE_OPERATION_RECORD(RollStatusInput, TARVENIX_AZURE_ROLL_STATUS_INPUT_FIELDS);
TARVENIX_AZURE_OPERATION_RECORD(RollStatusOutput, TARVENIX_AZURE_ROLL_STATUS_OUTPUT_FIELDS);
// Its only member goes into the path and is cleared, so the body sent with the request has no
// members set.
TARVENIX_AZURE_OPERATION_RECORD(ListRollStatusInput, TARVENIX_AZURE_GROUP_ID_FIELDS);
TARVENIX_AZURE_OPERATION_RECORD(ListRollStatusOutput, TARVENIX_AZURE_LIST_ROLL_STATUS_OUTPUT_FIELDS);
TARVENIX_AZURE_OPERATION_RECORD(StopRollInput, TARVENIX_AZURE_STOP_ROLL_INPUT_FIELDS);
TARVENIX_AZURE_OPERATION_RECORD(StopRollOutput, TARVENIX_AZURE_NO_FIELDS);
TARVENIX_AZURE_OPERATION_RECORD(NodeSignalInput, TARVENIX_AZURE_NODE_SIGNAL_INPUT_FIELDS);
TARVENIX_AZURE_OPERATION_RECORD(NodeSignalOutput, TARVENIX_AZURE_NO_FIELDS);
TARVENIX_AZURE_OPERATION_RECORD(ScaleGroupInput, TARVENIX_AZURE_SCALE_GROUP_INPUT_FIELDS);
TARVENIX_AZURE_OPERATION_RECORD(ScaleGroupOutput, TARVENIX_AZURE_NO_FIELDS);

#undef TARVENIX_AZURE_OPERATION_RECORD

// The row lists are expanded above; they are not for use elsewhere.
#undef TARVENIX_AZURE_NO_FIELDS
#undef TARVENIX_AZURE_GROUP_ID_FIELDS
#undef TARVENIX_AZURE_TASK_ID_FIELDS
#undef TARVENIX_AZURE_GROUP_BODY_FIELDS
#undef TARVENIX_AZURE_TASK_BODY_FIELDS
#undef TARVENIX_AZURE_LIST_GROUPS_OUTPUT_FIELDS
#undef TARVENIX_AZURE_LIST_TASKS_OUTPUT_FIELDS
#undef TARVENIX_AZURE_DETACH_GROUP_INPUT_FIELDS
#undef TARVENIX_AZURE_ROLL_STRATEGY_FIELDS
#undef TARVENIX_AZURE_ROLL_GROUP_INPUT_FIELDS
#undef TARVENIX_AZURE_ROLL_STATUS_INPUT_FIELDS
#undef TARVENIX_AZURE_STOP_ROLL_INPUT_FIELDS
#undef TARVENIX_AZURE_NODE_SIGNAL_INPUT_FIELDS
#undef TARVENIX_AZURE_SCALE_GROUP_INPUT_FIELDS
#undef TARVENIX_AZURE_NODE_FIELDS
#undef TARVENIX_AZURE_STATUS_GROUP_OUTPUT_FIELDS
#undef TARVENIX_AZURE_ROLL_ITEM_FIELDS
#undef TARVENIX_AZURE_ROLL_GROUP_OUTPUT_FIELDS
#undef TARVENIX_AZURE_ROLL_STATUS_OUTPUT_FIELDS
#undef TARVENIX_AZURE_LIST_ROLL_STATUS_OUTPUT_FIELDS

}  // namespace tarvenix::apiclient::vandrell::azure
