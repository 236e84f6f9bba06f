// A JSON document read into a plain tree that keeps every number's text, so
// that numbers of any precision reach a value exactly as written. The value
// model decodes its JSON form from this tree; test hosts read configuration
// with it too.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/result.h"

namespace tarvenix::pluginsdk::value {

struct JSONNode {
  enum class Kind { kNull, kBool, kNumber, kString, kArray, kObject };
  Kind kind = Kind::kNull;
  bool b = false;
  std::string text;                                       // number or string
  std::vector<JSONNode> items;                            // array
  std::vector<std::pair<std::string, JSONNode>> members;  // object, in document order
};

// Documents nested deeper than this are refused by default: no state is, and
// the tree is freed recursively.
inline constexpr size_t kMaxJSONDepth = 512;

// Parses one JSON document. Fails (kDecode) with "invalid JSON at byte N" on
// malformed text and "JSON nested too deeply" past maxDepth open arrays/objects.
Result<JSONNode> ParseJSONTree(std::string_view text, size_t maxDepth = kMaxJSONDepth);

}  // namespace tarvenix::pluginsdk::value
