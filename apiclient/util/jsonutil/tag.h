// JSON tags of record fields.
#pragma once

#include <optional>
#include <string_view>

#include "common/result.h"

namespace tarvenix::apiclient::jsonutil {

// The parsed tag of one model-record field.
struct JSONTag {
  std::string_view apiName;   // the JSON key
  bool stringFormat = false;  // ",omitempty,string": the value goes out as JSON text
  bool ignore = false;        // "-": never written
};

// The strict form used by the null-aware marshaller: exactly "-", or a
// non-empty key followed by ",omitempty" or ",omitempty,string".
constexpr std::optional<JSONTag> TryParseJSONTag(std::string_view tag) {
  if (tag == "-") return JSONTag{{}, false, true};
  auto comma = tag.find(',');
  if (comma == std::string_view::npos || comma == 0) return std::nullopt;
  auto rest = tag.substr(comma + 1);
  if (rest == "omitempty") return JSONTag{tag.substr(0, comma), false, false};
  if (rest == "omitempty,string") return JSONTag{tag.substr(0, comma), true, false};
  return std::nullopt;
}

// TryParseJSONTag with the marshaller's error: "malformed json tag: <tag>".
Result<JSONTag> ParseJSONTag(std::string_view tag);

// The tag of a plain record field, read as the ordinary JSON writer reads
// it: "-" skips the field, the text before the first comma is the key (the
// field's own name when empty), then any of the options "omitempty" and
// "string".
struct PlainTag {
  std::string_view name;
  bool omitEmpty = false;
  bool asString = false;
  bool ignore = false;
};

constexpr PlainTag ParsePlainTag(std::string_view tag, std::string_view fieldName) {
  PlainTag out;
  if (tag == "-") {
    out.ignore = true;
    return out;
  }
  auto comma = tag.find(',');
  out.name = tag.substr(0, comma);
  if (out.name.empty()) out.name = fieldName;
  while (comma != std::string_view::npos) {
    tag = tag.substr(comma + 1);
    comma = tag.find(',');
    auto option = tag.substr(0, comma);
    if (option == "omitempty") out.omitEmpty = true;
    if (option == "string") out.asString = true;
  }
  return out;
}

}  // namespace tarvenix::apiclient::jsonutil
