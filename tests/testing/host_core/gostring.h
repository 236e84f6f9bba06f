// How the host writes values and paths into its messages: cty's Go-syntax
// rendering of values and types (cty.StringVal("a"), cty.NullVal(cty.String))
// and its HCL-like attribute paths (.check[0].port, .tags["k"]).
#pragma once

#include <string>
#include <vector>

#include "pluginsdk/value/value.h"

namespace tarvenix::testing::host_core {

namespace value = ::tarvenix::pluginsdk::value;

// One step into a value: an attribute of an object, or an element of a
// collection with its key (a number for lists, a string for maps, the element
// itself for sets).
struct PathStep {
  enum class Kind { kAttr, kIndex };
  Kind kind = Kind::kAttr;
  std::string name;
  value::Value key;

  static PathStep Attr(std::string name) { return PathStep{Kind::kAttr, std::move(name), {}}; }
  static PathStep Index(value::Value key) { return PathStep{Kind::kIndex, {}, std::move(key)}; }
};
using Path = std::vector<PathStep>;

// A problem found at a place in a value.
struct PathError {
  Path path;
  std::string message;
};

// ".check[0].port", ".tags[\"k\"]", "[...]" for set elements.
std::string FormatCtyPath(Path const& path);
// "<path>: message", or just the message at the root.
std::string FormatError(PathError const& e);
// "<prefix><path>: message" (prefix typically a resource address).
std::string FormatErrorPrefixed(PathError const& e, std::string const& prefix);

std::string GoString(value::Type const& t);
std::string GoString(value::Value const& v);
// A Go string literal as strconv.Quote writes it.
std::string GoQuote(std::string const& s);

}  // namespace tarvenix::testing::host_core
