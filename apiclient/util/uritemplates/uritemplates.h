// URI templates (RFC 6570, levels 1 to 4) for the service's API paths, such as
// "/aws/ec2/group/{groupId}".
//
// Values are typed: a text, a list of texts or a map of texts (numbers and
// booleans in their plain text form). Records are not taken in place of a
// Values map, nor as a variable's value, and lists and maps do not nest: every
// caller passes a map of texts, so the "expected Values, struct, or pointer to
// struct" failure of an untyped argument cannot arise and has no counterpart.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include <fmt/format.h>

#include "common/result.h"

namespace tarvenix::apiclient::uritemplates {

// One variable's value: a text, a list of texts or a map from text to text.
// Numbers and booleans are taken in their plain text form ("5", "true").
class Value {
 public:
  using List = std::vector<std::string>;
  using Map = std::map<std::string, std::string>;

  Value(std::string text) : v_(std::move(text)) {}        // NOLINT implicit
  Value(std::string_view text) : v_(std::string(text)) {}  // NOLINT implicit
  Value(char const* text) : v_(std::string(text)) {}       // NOLINT implicit
  Value(List list) : v_(std::move(list)) {}               // NOLINT implicit
  Value(Map map) : v_(std::move(map)) {}                  // NOLINT implicit
  Value(bool b) : v_(std::string(b ? "true" : "false")) {}  // NOLINT implicit
  template <typename N>
    requires(std::is_arithmetic_v<N> && !std::is_same_v<N, bool> && !std::is_same_v<N, char>)
  Value(N n) : v_(formatNumber(n)) {}  // NOLINT implicit

  std::string const* text() const { return std::get_if<std::string>(&v_); }
  List const* list() const { return std::get_if<List>(&v_); }
  Map const* map() const { return std::get_if<Map>(&v_); }

 private:
  template <typename N>
  static std::string formatNumber(N n);

  std::variant<std::string, List, Map> v_;
};

using Values = std::map<std::string, Value, std::less<>>;

struct templateTerm {
  std::string name;
  bool explode = false;
  int64_t truncate = 0;
};

struct templatePart {
  std::string raw;
  std::vector<templateTerm> terms;
  std::string first;
  std::string sep;
  bool named = false;
  std::string ifemp;
  bool allowReserved = false;
};

class Template {
 public:
  Result<std::string> Expand(Values const& values) const;

  std::string const& raw() const { return raw_; }
  std::vector<templatePart> const& parts() const { return parts_; }

 private:
  friend Result<Template> Parse(std::string_view rawTemplate);
  std::string raw_;
  std::vector<templatePart> parts_;
};

Result<Template> Parse(std::string_view rawTemplate);

// Parses the template anew and expands it with the values.
Result<std::string> Expand(std::string_view path, Values const& values);

template <typename N>
std::string Value::formatNumber(N n) {
  return fmt::format("{}", n);
}

}  // namespace tarvenix::apiclient::uritemplates
