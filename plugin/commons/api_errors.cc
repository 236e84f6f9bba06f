#include "plugin/commons/api_errors.h"

namespace tarvenix::plugin::commons {

std::optional<Error> InvalidInstanceProfileError(Error const& err) {
  if (err.kind() != ErrorKind::kApi) return std::nullopt;
  auto const& details = err.details();
  for (size_t i = 0; i < details.size(); ++i) {
    if (details[i].code == kInvalidParameterValue &&
        details[i].message.find(kInvalidInstanceProfile) != std::string::npos)
      return err.Entry(i);
  }
  return std::nullopt;
}

}  // namespace tarvenix::plugin::commons
