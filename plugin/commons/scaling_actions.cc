#include "plugin/commons/scaling_actions.h"

#include <utility>

namespace tarvenix::plugin::commons {
namespace {

bool hasText(pluginsdk::schema::Map const& block, char const* key) {
  auto it = block.find(key);
  return it != block.end() && it->second.IsString() && !it->second.AsString().empty();
}

}  // namespace

std::optional<Error> ActionTypeMissing(pluginsdk::schema::Map const& block, std::string_view where) {
  if (hasText(block, "action_type")) return std::nullopt;
  std::string list;
  for (char const* text : kScalingActionTexts)
    if (hasText(block, text)) list += (list.empty() ? "" : ", ") + std::string(text);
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
