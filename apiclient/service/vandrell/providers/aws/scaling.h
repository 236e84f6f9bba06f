// Scaling policies and scheduled tasks of an AWS group.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "apiclient/util/jsonutil/record.h"

namespace tarvenix::apiclient::vandrell::aws {

// clang-format off
#define TARVENIX_AWS_TASK_FIELDS(FIELD)                                                                   \
  FIELD(std::optional<bool>,        IsEnabled,            "isEnabled,omitempty",            SetIsEnabled)            \
  FIELD(std::optional<std::string>, Type,                 "taskType,omitempty",             SetType)                 \
  FIELD(std::optional<std::string>, Frequency,            "frequency,omitempty",            SetFrequency)            \
  FIELD(std::optional<std::string>, CronExpression,       "cronExpression,omitempty",       SetCronExpression)       \
  FIELD(std::optional<std::string>, StartTime,            "startTime,omitempty",            SetStartTime)            \
  FIELD(std::optional<int64_t>,     ScaleTargetCapacity,  "scaleTargetCapacity,omitempty",  SetScaleTargetCapacity)  \
  FIELD(std::optional<int64_t>,     ScaleMinCapacity,     "scaleMinCapacity,omitempty",     SetScaleMinCapacity)     \
  FIELD(std::optional<int64_t>,     ScaleMaxCapacity,     "scaleMaxCapacity,omitempty",     SetScaleMaxCapacity)     \
  FIELD(std::optional<int64_t>,     BatchSizePercentage,  "batchSizePercentage,omitempty",  SetBatchSizePercentage)  \
  FIELD(std::optional<int64_t>,     GracePeriod,          "gracePeriod,omitempty",          SetGracePeriod)          \
  FIELD(std::optional<int64_t>,     TargetCapacity,       "targetCapacity,omitempty",       SetTargetCapacity)       \
  FIELD(std::optional<int64_t>,     MinCapacity,          "minCapacity,omitempty",          SetMinCapacity)          \
  FIELD(std::optional<int64_t>,     MaxCapacity,          "maxCapacity,omitempty",          SetMaxCapacity)          \
  FIELD(std::optional<int64_t>,     Adjustment,           "adjustment,omitempty",           SetAdjustment)           \
  FIELD(std::optional<int64_t>,     AdjustmentPercentage, "adjustmentPercentage,omitempty", SetAdjustmentPercentage)

// Each row gives the member's type, its name, its wire key with options, and its setter. The row
// names Task before that struct is declared; this works because a macro body is only text until it
// is expanded, and the expansion sits in Scheduling, below Task.
#define TARVENIX_AWS_SCHEDULING_FIELDS(FIELD) \
  FIELD(std::optional<std::vector<Task>>, Tasks, "tasks,omitempty", SetTasks)
// clang-format on

// One scheduled task.
struct Task : jsonutil::ModelRecord {
  // The wire key of Type is "taskType", not "type" as in Action. ScaleTargetCapacity and
  // TargetCapacity, like their minimum and maximum counterparts, are separate members with keys of
  // their own, so a value meant for one must not be put in the other. StartTime, Frequency and
  // CronExpression are declared as plain text, so their types put no limit on the format.
  TARVENIX_MODEL_RECORD(Task, "aws.Task", TARVENIX_AWS_TASK_FIELDS)
};

// The group's "scheduling".
struct Scheduling : jsonutil::ModelRecord {
  // Tasks is an optional vector, so "no list" and "an empty list" are two different states in
  // memory; test the optional before walking the tasks.
  TARVENIX_MODEL_RECORD(Scheduling, "aws.Scheduling", TARVENIX_AWS_SCHEDULING_FIELDS)
};

// clang-format off
// Every member of an action is text on the wire, the numeric ones too.
#define TARVENIX_AWS_ACTION_FIELDS(FIELD)                                                         \
  FIELD(std::optional<std::string>, Type,              "type,omitempty",              SetType)              \
  FIELD(std::optional<std::string>, Adjustment,        "adjustment,omitempty",        SetAdjustment)        \
  FIELD(std::optional<std::string>, MinTargetCapacity, "minTargetCapacity,omitempty", SetMinTargetCapacity) \
  FIELD(std::optional<std::string>, MaxTargetCapacity, "maxTargetCapacity,omitempty", SetMaxTargetCapacity) \
  FIELD(std::optional<std::string>, Maximum,           "maximum,omitempty",           SetMaximum)           \
  FIELD(std::optional<std::string>, Minimum,           "minimum,omitempty",           SetMinimum)           \
  FIELD(std::optional<std::string>, Target,            "target,omitempty",            SetTarget)

// Both halves are optional on their own, so a dimension can hold a name without a value, and code
// reading one must test each.
#define TARVENIX_AWS_DIMENSION_FIELDS(FIELD)                               \
  FIELD(std::optional<std::string>, Name,  "name,omitempty",  SetName)    \
  FIELD(std::optional<std::string>, Value, "value,omitempty", SetValue)

// Mode is text rather than an enum, so the type accepts any mode and the compiler cannot catch a
// misspelt one.
#define TARVENIX_AWS_PREDICTIVE_FIELDS(FIELD) \
  FIELD(std::optional<std::string>, Mode, "mode,omitempty", SetMode)
// clang-format on

// What a policy does when it fires.
struct Action : jsonutil::ModelRecord {
  // Adjustment, MinTargetCapacity, MaxTargetCapacity and Target also exist in ScalingPolicy, but
  // as numbers there. An adjustment of 2 is the text "2" here and the integer 2 in the policy, so
  // a value moved between the two records has to be converted.
  TARVENIX_MODEL_RECORD(Action, "aws.Action", TARVENIX_AWS_ACTION_FIELDS)
};

// One dimension of a policy's metric.
struct Dimension : jsonutil::ModelRecord {
  // Stands before ScalingPolicy because that record's Dimensions member is a vector of this type,
  // and the name must be known where the policy's row list is expanded.
  TARVENIX_MODEL_RECORD(Dimension, "aws.Dimension", TARVENIX_AWS_DIMENSION_FIELDS)
};

// The predictive settings of a target policy.
struct Predictive : jsonutil::ModelRecord {
  // Has to be a complete type before ScalingPolicy, since std::optional stores its value inside
  // itself; a forward declaration would not be enough. The same holds for Action.
  TARVENIX_MODEL_RECORD(Predictive, "aws.Predictive", TARVENIX_AWS_PREDICTIVE_FIELDS)
};

// clang-format off
#define TARVENIX_AWS_SCALING_POLICY_FIELDS(FIELD)                                                             \
  FIELD(std::optional<std::string>,            PolicyName,          "policyName,omitempty",          SetPolicyName)          \
  FIELD(std::optional<std::string>,            MetricName,          "metricName,omitempty",          SetMetricName)          \
  FIELD(std::optional<std::string>,            Namespace,           "namespace,omitempty",           SetNamespace)           \
  FIELD(std::optional<std::string>,            Source,              "source,omitempty",              SetSource)              \
  FIELD(std::optional<std::string>,            Statistic,           "statistic,omitempty",           SetStatistic)           \
  FIELD(std::optional<std::string>,            Unit,                "unit,omitempty",                SetUnit)                \
  FIELD(std::optional<double>,                 Threshold,           "threshold,omitempty",           SetThreshold)           \
  FIELD(std::optional<int64_t>,                Adjustment,          "adjustment,omitempty",          SetAdjustment)          \
  FIELD(std::optional<int64_t>,                MinTargetCapacity,   "minTargetCapacity,omitempty",   SetMinTargetCapacity)   \
  FIELD(std::optional<int64_t>,                MaxTargetCapacity,   "maxTargetCapacity,omitempty",   SetMaxTargetCapacity)   \
  FIELD(std::optional<int64_t>,                EvaluationPeriods,   "evaluationPeriods,omitempty",   SetEvaluationPeriods)   \
  FIELD(std::optional<int64_t>,                Period,              "period,omitempty",              SetPeriod)              \
  FIELD(std::optional<int64_t>,                Cooldown,            "cooldown,omitempty",            SetCooldown)            \
  FIELD(std::optional<std::string>,            Operator,            "operator,omitempty",            SetOperator)            \
  FIELD(std::optional<std::vector<Dimension>>, Dimensions,          "dimensions,omitempty",          SetDimensions)          \
  FIELD(std::optional<aws::Action>,            Action,              "action,omitempty",              SetAction)              \
  FIELD(std::optional<double>,                 Target,              "target,omitempty",              SetTarget)              \
  FIELD(std::optional<bool>,                   IsEnabled,           "isEnabled,omitempty",           SetIsEnabled)           \
  FIELD(std::optional<std::string>,            MaxCapacityPerScale, "maxCapacityPerScale,omitempty", SetMaxCapacityPerScale) \
  FIELD(std::optional<aws::Predictive>,        Predictive,          "predictive,omitempty",          SetPredictive)

// Target is a list of policies here, a double in ScalingPolicy and text in Action, so the name
// alone does not tell which type is meant. As with the task list, ScalingPolicy may be named early
// because the rows are expanded only in Scaling.
#define TARVENIX_AWS_SCALING_FIELDS(FIELD)                                            \
  FIELD(std::optional<std::vector<ScalingPolicy>>, Up,     "up,omitempty",     SetUp)   \
  FIELD(std::optional<std::vector<ScalingPolicy>>, Down,   "down,omitempty",   SetDown) \
  FIELD(std::optional<std::vector<ScalingPolicy>>, Target, "target,omitempty", SetTarget)
// clang-format on

// One scaling policy; the same record serves the three directions.
struct ScalingPolicy : jsonutil::ModelRecord {
  // The rows write aws::Action and aws::Predictive in full because the members bear the same names
  // as their types; inside the struct the bare name would come to mean the member, which C++ does
  // not allow after it was used as the type. Dimensions needs no such prefix, as its name differs
  // from Dimension. Threshold and Target are doubles, the capacities and periods are integers, and
  // MaxCapacityPerScale is text.
  TARVENIX_MODEL_RECORD(ScalingPolicy, "aws.ScalingPolicy", TARVENIX_AWS_SCALING_POLICY_FIELDS)
};

// The group's "scaling": its policies by direction.
struct Scaling : jsonutil::ModelRecord {
  // A policy holds no direction of its own: only the list it sits in tells up, down or target. The
  // three lists share one type, so the compiler will not notice a policy placed in the wrong one.
  // This expansion must stay above the #undef lines below.
  TARVENIX_MODEL_RECORD(Scaling, "aws.Scaling", TARVENIX_AWS_SCALING_FIELDS)
};

// The row lists are expanded above; they are not for use elsewhere.
#undef TARVENIX_AWS_TASK_FIELDS
#undef TARVENIX_AWS_SCHEDULING_FIELDS
#undef TARVENIX_AWS_ACTION_FIELDS
#undef TARVENIX_AWS_DIMENSION_FIELDS
#undef TARVENIX_AWS_PREDICTIVE_FIELDS
#undef TARVENIX_AWS_SCALING_POLICY_FIELDS
#undef TARVENIX_AWS_SCALING_FIELDS

}  // namespace tarvenix::apiclient::vandrell::aws
