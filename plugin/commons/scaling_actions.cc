/*
 * Finds policy blocks that set action values without an action_type and builds the error naming
 * them. The plan-time validator wraps the same check that callbacks can call directly, so both
 * give the same message.
 */
#include "plugin/commons/scaling_actions.h"

#include <utility>

namespace tarvenix::plugin::commons {
namespace {

// Set: a non-empty text, or a number other than 0.
bool isSet(pluginsdk::schema::Map const& block, char const* key) {
  auto it = block.find(key);
  if (it == block.end()) return false;
  if (it->second.IsString()) return !it->second.AsString().empty();
  // A value of any other type counts as not set.
  return it->second.IsInt() && it->second.AsInt() != 0;
}

}  // namespace

std::optional<Error> ActionTypeMissing(pluginsdk::schema::Map const& block, std::string_view where) {
  if (isSet(block, "action_type")) return std::nullopt;
  std::string list;
  // Names follow the table's order, not the block's: minimum and adjustment set together give
  // "adjustment, minimum".
  for (char const* value : kScalingActionTexts)
    if (isSet(block, value)) list += (list.empty() ? "" : ", ") + std::string(value);
  if (list.empty()) return std::nullopt;
  return Errorf("{}: {} set without action_type: a scaling action is sent only with its action_type; set "
                "action_type or remove {}",
                where, list, list);
}

pluginsdk::schema::ValidateResult RefuseActionTextsWithoutType(pluginsdk::schema::Datum const& block,
                                                               std::string const& key) {
  pluginsdk::schema::ValidateResult result;
  if (!block.IsMap()) return result;
  if (auto missing = ActionTypeMissing(block.AsMap(), key)) result.errors.push_back(std::move(*missing));
  return result;
}

}  // namespace tarvenix::plugin::commons
