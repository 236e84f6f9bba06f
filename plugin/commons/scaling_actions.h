// The action of an up or down scaling policy, as every group family's policy
// blocks hold it: `action_type` and the texts that go with it (`adjustment`,
// `min_target_capacity`, `max_target_capacity`, `minimum`, `maximum`,
// `target`; the GCP group's `adjustment` is a number). The service is sent an
// action only with its type, so a block that sets the others without it is
// refused rather than dropped:
//
//   .elem = schema::Resource{.schema = ..., .validateFunc = commons::RefuseActionTextsWithoutType},
//   ...
//   if (auto missing = commons::ActionTypeMissing(block, attribute)) return std::move(*missing);
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "common/result.h"
#include "pluginsdk/schema/datum.h"
#include "pluginsdk/schema/schema.h"

namespace tarvenix::plugin::commons {

// The action's values besides its type, in the order the messages name them.
inline constexpr char const* kScalingActionTexts[] = {
    "adjustment", "min_target_capacity", "max_target_capacity", "minimum", "maximum", "target",
};

// For a block that sets action values (a non-empty text, a number other
// than 0) but no `action_type`: "<where>: adjustment, minimum set without
// action_type: a scaling action is sent only with its action_type; set
// action_type or remove adjustment, minimum". None for any other block.
std::optional<Error> ActionTypeMissing(pluginsdk::schema::Map const& block, std::string_view where);

// The plan-time check of an up or down policy block: ActionTypeMissing's
// error, the block's address as `where`. Values still unknown at plan time
// are checked by the create and update callbacks with ActionTypeMissing.
pluginsdk::schema::ValidateResult RefuseActionTextsWithoutType(pluginsdk::schema::Datum const& block,
                                                               std::string const& key);

}  // namespace tarvenix::plugin::commons
