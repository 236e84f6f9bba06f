/*
 * Fills a path template with values that are each checked first, so an absent, empty or dot-only
 * segment value ends in an error before the template is expanded.
 */
#include "apiclient/client/path.h"

#include "apiclient/util/uritemplates/uritemplates.h"

namespace tarvenix::apiclient::client {

Status RequirePathValue(std::string_view name, std::optional<std::string> const& value) {
  if (!value || value->empty()) return Errorf(ErrorKind::kValidation, "{} must not be empty", name);
  if (*value == "." || *value == "..") {
    return Errorf(ErrorKind::kValidation, "{} must not be \"{}\"", name, *value);
  }
  return OkStatus();
}

Result<std::string> ExpandPath(std::string_view tmpl, std::initializer_list<PathValue> values) {
  uritemplates::Values expanded;
  for (auto const& [name, value] : values) {
    if (auto st = RequirePathValue(name, value); !st) return st.error();
    // The dereference relies on the check above having refused an absent value.
    expanded.emplace(std::string(name), *value);
  }
  return uritemplates::Expand(tmpl, expanded);
}

}  // namespace tarvenix::apiclient::client
