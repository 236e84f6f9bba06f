// The records of an Azure group's scaling policies and scheduled tasks, of the
// Azure compute task API, of rolls and of node signals.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "apiclient/util/jsonutil/record.h"

namespace tarvenix::apiclient::vandrell::azure {

// clang-format off
// Every member of the action is text, the numeric ones included.
#define TARVENIX_AZURE_ACTION_FIELDS(FIELD)                                                          \
  FIELD(std::optional<std::string>, Type,              "type,omitempty",              SetType)              \
  FIELD(std::optional<std::string>, Adjustment,        "adjustment,omitempty",        SetAdjustment)        \
  FIELD(std::optional<std::string>, MinTargetCapacity, "minTargetCapacity,omitempty", SetMinTargetCapacity) \
  FIELD(std::optional<std::string>, MaxTargetCapacity, "maxTargetCapacity,omitempty", SetMaxTargetCapacity) \
  FIELD(std::optional<std::string>, Maximum,           "maximum,omitempty",           SetMaximum)           \
  FIELD(std::optional<std::string>, Minimum,           "minimum,omitempty",           SetMinimum)           \
  FIELD(std::optional<std::string>, Target,            "target,omitempty",            SetTarget)

// These rows have a fourth column that the rows of the operation records lack: the name of the
// setter for the member. A row that should have no setter puts TARVENIX_NO_SETTER there.
#define TARVENIX_AZURE_DIMENSION_FIELDS(FIELD)                        \
  FIELD(std::optional<std::string>, Name,  "name,omitempty",  SetName) \
  FIELD(std::optional<std::string>, Value, "value,omitempty", SetValue)

// Adjustment, MinTargetCapacity and MaxTargetCapacity are integers here but text in Action,
// although the keys are the same, so a value cannot be assigned from one record to the other
// without conversion. Threshold is the one fractional number. The azure:: prefix on Action is
// required because the member carries the name of its type.
#define TARVENIX_AZURE_SCALING_POLICY_FIELDS(FIELD)                                                      \
  FIELD(std::optional<std::string>,            PolicyName,        "policyName,omitempty",        SetPolicyName)        \
  FIELD(std::optional<std::string>,            MetricName,        "metricName,omitempty",        SetMetricName)        \
  FIELD(std::optional<std::string>,            Statistic,         "statistic,omitempty",         SetStatistic)         \
  FIELD(std::optional<std::string>,            Unit,              "unit,omitempty",              SetUnit)              \
  FIELD(std::optional<double>,                 Threshold,         "threshold,omitempty",         SetThreshold)         \
  FIELD(std::optional<int64_t>,                Adjustment,        "adjustment,omitempty",        SetAdjustment)        \
  FIELD(std::optional<int64_t>,                MinTargetCapacity, "minTargetCapacity,omitempty", SetMinTargetCapacity) \
  FIELD(std::optional<int64_t>,                MaxTargetCapacity, "maxTargetCapacity,omitempty", SetMaxTargetCapacity) \
  FIELD(std::optional<std::string>,            Namespace,         "namespace,omitempty",         SetNamespace)         \
  FIELD(std::optional<int64_t>,                EvaluationPeriods, "evaluationPeriods,omitempty", SetEvaluationPeriods) \
  FIELD(std::optional<int64_t>,                Period,            "period,omitempty",            SetPeriod)            \
  FIELD(std::optional<int64_t>,                Cooldown,          "cooldown,omitempty",          SetCooldown)          \
  FIELD(std::optional<std::string>,            Operator,          "operator,omitempty",          SetOperator)          \
  FIELD(std::optional<std::vector<Dimension>>, Dimensions,        "dimensions,omitempty",        SetDimensions)        \
  FIELD(std::optional<azure::Action>,          Action,            "action,omitempty",            SetAction)

// The optional around the vector keeps an unset list apart from one that is set but empty, a
// difference that the plain vectors of the operation outputs cannot express. Code that reads Up or
// Down has to test the optional before it walks the list.
#define TARVENIX_AZURE_SCALING_FIELDS(FIELD)                                          \
  FIELD(std::optional<std::vector<ScalingPolicy>>, Up,   "up,omitempty",   SetUp)   \
  FIELD(std::optional<std::vector<ScalingPolicy>>, Down, "down,omitempty", SetDown)

// Nothing here ties the members to one another. Adjustment and AdjustmentPercentage, for example,
// may both be set and both are then kept; the record does not choose between them. The capacities
// are integers, as in ScalingPolicy and unlike the text members of Action.
#define TARVENIX_AZURE_SCHEDULED_TASK_FIELDS(FIELD)                                                            \
  FIELD(std::optional<bool>,        IsEnabled,            "isEnabled,omitempty",            SetIsEnabled)            \
  FIELD(std::optional<std::string>, Frequency,            "frequency,omitempty",            SetFrequency)            \
  FIELD(std::optional<std::string>, CronExpression,       "cronExpression,omitempty",       SetCronExpression)       \
  FIELD(std::optional<std::string>, TaskType,             "taskType,omitempty",             SetTaskType)             \
  FIELD(std::optional<int64_t>,     ScaleTargetCapacity,  "scaleTargetCapacity,omitempty",  SetScaleTargetCapacity)  \
  FIELD(std::optional<int64_t>,     ScaleMinCapacity,     "scaleMinCapacity,omitempty",     SetScaleMinCapacity)     \
  FIELD(std::optional<int64_t>,     ScaleMaxCapacity,     "scaleMaxCapacity,omitempty",     SetScaleMaxCapacity)     \
  FIELD(std::optional<int64_t>,     BatchSizePercentage,  "batchSizePercentage,omitempty",  SetBatchSizePercentage)  \
  FIELD(std::optional<int64_t>,     GracePeriod,          "gracePeriod,omitempty",          SetGracePeriod)          \
  FIELD(std::optional<int64_t>,     Adjustment,           "adjustment,omitempty",           SetAdjustment)           \
  FIELD(std::optional<int64_t>,     AdjustmentPercentage, "adjustmentPercentage,omitempty", SetAdjustmentPercentage)

// The key is "tasks", but the entries are ScheduledTask records. They share neither type nor
// members with azure::Task, whose own list is the one that ListTasksOutput returns.
#define TARVENIX_AZURE_SCHEDULING_FIELDS(FIELD) \
  FIELD(std::optional<std::vector<ScheduledTask>>, Tasks, "tasks,omitempty", SetTasks)

// Action is a text value here, not the Action record, so no azure:: prefix is needed even though
// the member bears that name.
#define TARVENIX_AZURE_TASK_POLICY_FIELDS(FIELD)                       \
  FIELD(std::optional<std::string>, Cron,   "cron,omitempty",   SetCron) \
  FIELD(std::optional<std::string>, Action, "action,omitempty", SetAction)

// The two texts together name the VM; there is no id member, and either of them can be unset as
// far as this record is concerned.
#define TARVENIX_AZURE_TASK_INSTANCE_FIELDS(FIELD)                                                \
  FIELD(std::optional<std::string>, VMName,            "vmName,omitempty",            SetVMName) \
  FIELD(std::optional<std::string>, ResourceGroupName, "resourceGroupName,omitempty", SetResourceGroupName)

// The setter for ID is SetId, while the id setters of the roll and signal records end in a capital
// ID, such as SetGroupID; callers depend on the exact spelling. Policies and Instances are
// optional vectors, so unset and empty stay distinct. When a task is updated, its ID moves into
// the path and is cleared from the body.
#define TARVENIX_AZURE_TASK_FIELDS(FIELD)                                                    \
  FIELD(std::optional<std::string>,               ID,          "id,omitempty",          SetId)          \
  FIELD(std::optional<std::string>,               Name,        "name,omitempty",        SetName)        \
  FIELD(std::optional<std::string>,               Description, "description,omitempty", SetDescription) \
  FIELD(std::optional<std::vector<TaskPolicy>>,   Policies,    "policies,omitempty",    SetPolicies)    \
  FIELD(std::optional<std::vector<TaskInstance>>, Instances,   "instances,omitempty",   SetInstances)   \
  FIELD(std::optional<std::string>,               State,       "state,omitempty",       SetState)

// Value is a whole number and says nothing without Unit: 40 cannot be read as a share or as a
// count until the unit text is known.
#define TARVENIX_AZURE_ROLL_PROGRESS_FIELDS(FIELD)                     \
  FIELD(std::optional<std::string>, Unit,  "unit,omitempty",  SetUnit) \
  FIELD(std::optional<int64_t>,     Value, "value,omitempty", SetValue)

// The times of a roll status are kept as the text the service sent, unchecked.
#define TARVENIX_AZURE_ROLL_STATUS_FIELDS(FIELD)                                               \
  FIELD(std::optional<std::string>,         GroupID,   "groupId,omitempty",   SetGroupID)         \
  FIELD(std::optional<std::string>,         RollID,    "id,omitempty",        SetRollID)          \
  FIELD(std::optional<std::string>,         Status,    "status,omitempty",    SetStatus)          \
  FIELD(std::optional<azure::RollProgress>, Progress,  "progress,omitempty",  SetProgress)        \
  FIELD(std::optional<std::string>,         CreatedAt, "createdAt,omitempty", TARVENIX_NO_SETTER) \
  FIELD(std::optional<std::string>,         UpdatedAt, "updatedAt,omitempty", TARVENIX_NO_SETTER)

// Status is the only thing that can be sent here; the ids of the roll are held by StopRollInput,
// outside this record.
#define TARVENIX_AZURE_ROLL_FIELDS(FIELD) \
  FIELD(std::optional<std::string>, Status, "status,omitempty", SetStatus)

// The same members, keys and order as NodeSignalInput. That record is what gets sent, and this one
// is what the answer is decoded into, so a key changed in one of them usually has to be changed in
// the other.
#define TARVENIX_AZURE_NODE_SIGNAL_FIELDS(FIELD)                           \
  FIELD(std::optional<std::string>, NodeID, "nodeId,omitempty", SetNodeID) \
  FIELD(std::optional<std::string>, PoolID, "poolId,omitempty", SetPoolID) \
  FIELD(std::optional<std::string>, Signal, "signal,omitempty", SetSignal)
// clang-format on

// What a scaling policy does when it fires.
struct Action : jsonutil::ModelRecord {
  // The record name is a literal here, while the operation records derive theirs from the type
  // name; renaming this struct leaves "azure.Action" as it is unless the text is changed too. The
  // struct has to come before ScalingPolicy, which holds one by value.
  TARVENIX_MODEL_RECORD(Action, "azure.Action", TARVENIX_AZURE_ACTION_FIELDS)
};

// One metric dimension of a policy.
struct Dimension : jsonutil::ModelRecord {
  // Declared ahead of ScalingPolicy because the rows of that record name this type in a vector.
  TARVENIX_MODEL_RECORD(Dimension, "azure.Dimension", TARVENIX_AZURE_DIMENSION_FIELDS)
};

// One scale-up or scale-down policy.
struct ScalingPolicy : jsonutil::ModelRecord {
  // The direction is not stored in the policy: it follows from whether the policy sits in the Up
  // or the Down list of Scaling. Moving one between the lists changes its direction without
  // changing the record.
  TARVENIX_MODEL_RECORD(ScalingPolicy, "azure.ScalingPolicy", TARVENIX_AZURE_SCALING_POLICY_FIELDS)
};

// The group's "scaling".
struct Scaling : jsonutil::ModelRecord {
  // Expands rows that name ScalingPolicy, so it has to follow that struct.
  TARVENIX_MODEL_RECORD(Scaling, "azure.Scaling", TARVENIX_AZURE_SCALING_FIELDS)
};

// One scheduled action on the group.
struct ScheduledTask : jsonutil::ModelRecord {
  // Frequency and CronExpression are both free text and independently optional; the record checks
  // neither of them nor asks for one of the two.
  TARVENIX_MODEL_RECORD(ScheduledTask, "azure.ScheduledTask", TARVENIX_AZURE_SCHEDULED_TASK_FIELDS)
};

// The group's "scheduling".
struct Scheduling : jsonutil::ModelRecord {
  // Wraps the list in an object of its own, so the JSON has "tasks" one level below the group's
  // scheduling and not directly in the group.
  TARVENIX_MODEL_RECORD(Scheduling, "azure.Scheduling", TARVENIX_AZURE_SCHEDULING_FIELDS)
};

// When a task of the compute task API runs and what it does.
struct TaskPolicy : jsonutil::ModelRecord {
  // Cron is kept as text and is not parsed or checked here.
  TARVENIX_MODEL_RECORD(TaskPolicy, "azure.TaskPolicy", TARVENIX_AZURE_TASK_POLICY_FIELDS)
};

// A VM that a task acts on.
struct TaskInstance : jsonutil::ModelRecord {
  // Like TaskPolicy, it has to be complete before Task, which holds vectors of both.
  TARVENIX_MODEL_RECORD(TaskInstance, "azure.TaskInstance", TARVENIX_AZURE_TASK_INSTANCE_FIELDS)
};

// A task of the Azure compute task API.
struct Task : jsonutil::ModelRecord {
  // Used in both directions: it is the body of a create or an update and the item type of the
  // answers. A member added to its rows therefore shows up in requests as soon as a caller sets
  // it.
  TARVENIX_MODEL_RECORD(Task, "azure.Task", TARVENIX_AZURE_TASK_FIELDS)
};

// How far a roll has come.
struct RollProgress : jsonutil::ModelRecord {
  // Shared by RollStatus and by the RollItem of the operation records, so a change to its rows
  // affects the answer to starting a roll as well as the status queries.
  TARVENIX_MODEL_RECORD(RollProgress, "azure.RollProgress", TARVENIX_AZURE_ROLL_PROGRESS_FIELDS)
};

// The state of one roll of a group.
struct RollStatus : jsonutil::ModelRecord {
  // CreatedAt and UpdatedAt have no setters and are meant to be read from answers. They may hold
  // any text, so code that needs a point in time must parse them and be ready for failure, unlike
  // the times of a Node.
  TARVENIX_MODEL_RECORD(RollStatus, "azure.RollStatus", TARVENIX_AZURE_ROLL_STATUS_FIELDS)
};

// The change a stopped roll sends.
struct Roll : jsonutil::ModelRecord {
  // Shares its name with the Roll method of the service implementation; inside that class the bare
  // name means the method, so the type needs its azure:: prefix there.
  TARVENIX_MODEL_RECORD(Roll, "azure.Roll", TARVENIX_AZURE_ROLL_FIELDS)
};

// A signal about one node.
struct NodeSignal : jsonutil::ModelRecord {
  // The service decodes one of these to check the answer to a node signal and then discards it, so
  // its members do not reach the caller.
  TARVENIX_MODEL_RECORD(NodeSignal, "azure.NodeSignal", TARVENIX_AZURE_NODE_SIGNAL_FIELDS)
};

// The row lists are expanded above; they are not for use elsewhere.
#undef TARVENIX_AZURE_ACTION_FIELDS
#undef TARVENIX_AZURE_DIMENSION_FIELDS
#undef TARVENIX_AZURE_SCALING_POLICY_FIELDS
#undef TARVENIX_AZURE_SCALING_FIELDS
#undef TARVENIX_AZURE_SCHEDULED_TASK_FIELDS
#undef TARVENIX_AZURE_SCHEDULING_FIELDS
#undef TARVENIX_AZURE_TASK_POLICY_FIELDS
#undef TARVENIX_AZURE_TASK_INSTANCE_FIELDS
#undef TARVENIX_AZURE_TASK_FIELDS
#undef TARVENIX_AZURE_ROLL_PROGRESS_FIELDS
#undef TARVENIX_AZURE_ROLL_STATUS_FIELDS
#undef TARVENIX_AZURE_ROLL_FIELDS
#undef TARVENIX_AZURE_NODE_SIGNAL_FIELDS

}  // namespace tarvenix::apiclient::vandrell::azure
