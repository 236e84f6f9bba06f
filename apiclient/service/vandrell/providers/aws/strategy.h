// The strategy block of an AWS group: spot/on-demand mix, draining, fallback,
// persistence, revert to spot, signals and the scaling strategy.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "apiclient/util/jsonutil/record.h"

namespace tarvenix::apiclient::vandrell::aws {

// clang-format off
#define TARVENIX_AWS_SCALING_STRATEGY_FIELDS(FIELD)                                                                      \
  FIELD(std::optional<bool>,        TerminateAtEndOfBillingHour, "terminateAtEndOfBillingHour,omitempty", SetTerminateAtEndOfBillingHour) \
  FIELD(std::optional<std::string>, TerminationPolicy,           "terminationPolicy,omitempty",           SetTerminationPolicy)

// The three switches are optional booleans, so an unset one differs from one that holds false;
// test for a value before reading it. BlockDevicesMode is plain text here, not an enum, so a
// mistyped mode still compiles.
#define TARVENIX_AWS_PERSISTENCE_FIELDS(FIELD)                                                                           \
  FIELD(std::optional<bool>,        ShouldPersistPrivateIP,    "shouldPersistPrivateIp,omitempty",    SetShouldPersistPrivateIP)    \
  FIELD(std::optional<bool>,        ShouldPersistBlockDevices, "shouldPersistBlockDevices,omitempty", SetShouldPersistBlockDevices) \
  FIELD(std::optional<bool>,        ShouldPersistRootDevice,   "shouldPersistRootDevice,omitempty",   SetShouldPersistRootDevice)   \
  FIELD(std::optional<std::string>, BlockDevicesMode,          "blockDevicesMode,omitempty",          SetBlockDevicesMode)

// TimeWindows can be absent, present but empty, or filled, and its type keeps the three cases
// apart. The nested template type reaches FIELD as one argument because it contains no comma; a
// map type with two parameters, written out in a row, would be split in two by the preprocessor.
#define TARVENIX_AWS_REVERT_TO_SPOT_FIELDS(FIELD)                                                    \
  FIELD(std::optional<std::string>,              PerformAt,   "performAt,omitempty",   SetPerformAt) \
  FIELD(std::optional<std::vector<std::string>>, TimeWindows, "timeWindows,omitempty", SetTimeWindows)

// The AWS part of the macro name matters: the preprocessor ignores namespaces, and the Azure model
// has a Signal row list of its own.
#define TARVENIX_AWS_SIGNAL_FIELDS(FIELD)                                   \
  FIELD(std::optional<std::string>, Name,    "name,omitempty",    SetName) \
  FIELD(std::optional<int64_t>,     Timeout, "timeout,omitempty", SetTimeout)
// clang-format on

struct ScalingStrategy : jsonutil::ModelRecord {
  // Each row of the list gives, in order, the C++ type, the member name, the text that starts with
  // the wire key, and the setter. A new setting is therefore one more row, with a backslash ending
  // the row before it.
  TARVENIX_MODEL_RECORD(ScalingStrategy, "aws.ScalingStrategy", TARVENIX_AWS_SCALING_STRATEGY_FIELDS)
};

// Has to be complete before Strategy, which holds it by value inside std::optional.
struct Persistence : jsonutil::ModelRecord {
  TARVENIX_MODEL_RECORD(Persistence, "aws.Persistence", TARVENIX_AWS_PERSISTENCE_FIELDS)
};

struct RevertToSpot : jsonutil::ModelRecord {
  TARVENIX_MODEL_RECORD(RevertToSpot, "aws.RevertToSpot", TARVENIX_AWS_REVERT_TO_SPOT_FIELDS)
};

// Strategy keeps these in a list, so one strategy can carry several signals, while it has at most
// one Persistence.
struct Signal : jsonutil::ModelRecord {
  // The record name carries the provider because the Azure model also has a record called Signal.
  TARVENIX_MODEL_RECORD(Signal, "aws.Signal", TARVENIX_AWS_SIGNAL_FIELDS)
};

// clang-format off
// The key of FallbackToOnDemand is "fallbackToOd" on the wire.
#define TARVENIX_AWS_STRATEGY_FIELDS(FIELD)                                                                            \
  FIELD(std::optional<double>,              Risk,                     "risk,omitempty",                     SetRisk)                     \
  FIELD(std::optional<int64_t>,             OnDemandCount,            "onDemandCount,omitempty",            SetOnDemandCount)            \
  FIELD(std::optional<int64_t>,             DrainingTimeout,          "drainingTimeout,omitempty",          SetDrainingTimeout)          \
  FIELD(std::optional<std::string>,         AvailabilityVsCost,       "availabilityVsCost,omitempty",       SetAvailabilityVsCost)       \
  FIELD(std::optional<std::string>,         LifetimePeriod,           "lifetimePeriod,omitempty",           SetLifetimePeriod)           \
  FIELD(std::optional<bool>,                UtilizeReservedInstances, "utilizeReservedInstances,omitempty", SetUtilizeReservedInstances) \
  FIELD(std::optional<bool>,                FallbackToOnDemand,       "fallbackToOd,omitempty",             SetFallbackToOnDemand)       \
  FIELD(std::optional<int64_t>,             SpinUpTime,               "spinUpTime,omitempty",               SetSpinUpTime)               \
  FIELD(std::optional<std::vector<Signal>>, Signals,                  "signals,omitempty",                  SetSignals)                  \
  FIELD(std::optional<aws::Persistence>,    Persistence,              "persistence,omitempty",              SetPersistence)              \
  FIELD(std::optional<aws::RevertToSpot>,   RevertToSpot,             "revertToSpot,omitempty",             SetRevertToSpot)             \
  FIELD(std::optional<aws::ScalingStrategy>, ScalingStrategy,         "scalingStrategy,omitempty",          SetScalingStrategy)
// clang-format on

struct Strategy : jsonutil::ModelRecord {
  // Persistence, RevertToSpot and ScalingStrategy are each both a type and a member here. Their
  // rows write the type with aws:: in front, since a plain name would change its meaning inside
  // the struct once the member is declared, which the language does not allow. Signals needs no
  // prefix, as its element type is Signal.
  TARVENIX_MODEL_RECORD(Strategy, "aws.Strategy", TARVENIX_AWS_STRATEGY_FIELDS)
};

// The row lists are expanded above; they are not for use elsewhere.
#undef TARVENIX_AWS_SCALING_STRATEGY_FIELDS
#undef TARVENIX_AWS_PERSISTENCE_FIELDS
#undef TARVENIX_AWS_REVERT_TO_SPOT_FIELDS
#undef TARVENIX_AWS_SIGNAL_FIELDS
#undef TARVENIX_AWS_STRATEGY_FIELDS

}  // namespace tarvenix::apiclient::vandrell::aws
