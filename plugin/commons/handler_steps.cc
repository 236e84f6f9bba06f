/*
 * Tells an API error carrying the caller's not-found code from other failures.
 */
#include "plugin/commons/handler_steps.h"

namespace tarvenix::plugin::commons {

bool IsNotFound(Error const& err, std::string_view notFoundCode) {
  return err.kind() == ErrorKind::kApi && err.HasCode(notFoundCode);
}

}  // namespace tarvenix::plugin::commons
