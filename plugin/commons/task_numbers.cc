#include "plugin/commons/task_numbers.h"

#include <string>

#include "apiclient/util/stringutil/strings.h"

namespace tarvenix::plugin::commons {

Result<std::optional<int64_t>> TaskNumberOf(pluginsdk::schema::Map const& block, char const* attribute) {
  auto it = block.find(attribute);
  std::string text = it == block.end() ? "" : it->second.StringOr();
  if (text.empty()) return std::optional<int64_t>();
  int64_t value = 0;
  if (auto st = apiclient::stringutil::ParseInt(text, value); !st) return std::move(st).error();
  return std::optional<int64_t>(value);
}

}  // namespace tarvenix::plugin::commons
