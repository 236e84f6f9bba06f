/*
 * Builds the errors that field callbacks return and ties a failed store to the name of its field.
 */
#include "plugin/commons/common_tarvenix_resource.h"

#include <fmt/format.h>

#include "apiclient/log/quote.h"

namespace tarvenix::plugin::commons {

// Doubled braces in the format print as single ones, so only the name and the quoted message are
// substituted.
Error FailedReadingField(std::string_view fieldName, Error const& err) {
  // The host's error in the literal form Go prints for an error value.
  return Errorf("failed reading field {} - &errors.errorString{{s:{}}}", fieldName,
                apiclient::log::Quote(err.message()));
}

Error FieldImmutable(std::string_view fieldName) {
  return Errorf("field [{}] is immutable, cannot be changed post creation", fieldName);
}

Status SetOrFail(schema::ResourceData& resourceData, std::string_view fieldName, schema::Datum const& value) {
  if (auto st = resourceData.Set(fieldName, value); !st) return FailedReadingField(fieldName, st.error());
  return {};
}

}  // namespace tarvenix::plugin::commons
