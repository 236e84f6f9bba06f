// The host's rules for planned and new objects: the proposed new state it
// sends with a plan request, and the checks it runs on what the provider
// plans and applies. The problems are worded as the host prints them.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "pluginsdk/value/value.h"
#include "tests/testing/host_core/gostring.h"
#include "tests/testing/host_core/schema.h"

namespace tarvenix::testing::host_core {

// Configured values, plus the prior values of computed attributes the
// configuration leaves null. Nested blocks are matched by index (lists), key
// (maps) or by their non-computed attributes (sets). prior and config must
// have the block's implied type; prior may be null.
value::Value ProposedNew(Block const& block, value::Value const& prior, value::Value const& config);

// Whether `planned` is a plan the provider may make for moving from `prior`
// to `config`. A legacy-SDK provider is allowed to break these rules; the host
// then only logs the problems.
std::vector<PathError> AssertPlanValid(Block const& block, value::Value const& prior, value::Value const& config,
                                       value::Value const& planned);

// Whether `actual` is a valid completion of the partly unknown `planned`:
// every known planned value kept, unknowns filled with values of their type.
// Checks both a final plan against the saved one and an apply result against
// its plan.
std::vector<PathError> AssertObjectCompatible(Block const& block, value::Value const& planned,
                                              value::Value const& actual);

// What the host makes of an object from a legacy-SDK provider: nested blocks
// are never null or unknown (null list and set blocks become empty, unknown
// blocks become blocks of unknown attributes).
value::Value NormalizeObjectFromLegacySDK(value::Value const& v, Block const& block);

// The host's value equality: numbers by value, unknown (nullopt) when either
// side holds an unknown that could decide it.
std::optional<bool> Equals(value::Value const& a, value::Value const& b);

// The value at a path, or nullopt where the path does not lead anywhere
// (an attribute of a null object, a missing element).
std::optional<value::Value> ApplyPath(value::Value const& v, Path const& path);

// Every path at which the value is unknown.
std::vector<Path> UnknownPaths(value::Value const& v);
// The value with every unknown replaced by a null of its type.
value::Value UnknownAsNull(value::Value const& v);

}  // namespace tarvenix::testing::host_core
