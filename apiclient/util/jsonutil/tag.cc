/*
 * Turns the strict tag parser's empty result into a marshalling error that quotes the tag.
 */
#include "apiclient/util/jsonutil/tag.h"

namespace tarvenix::apiclient::jsonutil {

Result<JSONTag> ParseJSONTag(std::string_view tag) {
  if (auto parsed = TryParseJSONTag(tag)) return *parsed;
  return Errorf(ErrorKind::kMarshal, "malformed json tag: {}", tag);
}

}  // namespace tarvenix::apiclient::jsonutil
