// The host's type system and values: primitive types string, number and bool;
// collections list, set and map; structural object; and the dynamic pseudo
// type. Any value may be null or (while planning) unknown.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"

namespace tarvenix::pluginsdk::value {

enum class Kind { kString, kNumber, kBool, kList, kSet, kMap, kObject, kDynamic };

class Type {
 public:
  Type();  // dynamic
  static Type String();
  static Type Number();
  static Type Bool();
  static Type Dynamic();
  static Type List(Type element);
  static Type Set(Type element);
  static Type Map(Type element);
  static Type Object(std::map<std::string, Type> attributes);

  Kind kind() const;
  bool IsPrimitive() const;   // string, number, bool
  bool IsCollection() const;  // list, set, map
  Type const& Element() const;                              // list, set, map
  std::map<std::string, Type> const& Attributes() const;    // object

  // The type JSON of schemas: "string", ["list","number"], ["object",{...}], "dynamic".
  std::string ToJSON() const;
  static Result<Type> FromJSON(std::string_view json);

  friend bool operator==(Type const& a, Type const& b);

 private:
  struct Rep;
  std::shared_ptr<Rep const> rep_;
};

// A number as the host sends it: an integer when it fits in 64 bits, else a
// double. Decimal text beyond either (the host's numbers are arbitrary
// precision) is kept as the nearest double.
class Number {
 public:
  Number() = default;
  static Number Int(int64_t v);
  static Number Float(double v);
  bool IsInt() const { return isInt_; }
  int64_t AsInt() const;    // truncates a non-integral double
  double AsDouble() const;
  std::string ToString() const;  // shortest text that reads back the same value
  friend bool operator==(Number const& a, Number const& b);

 private:
  bool isInt_ = true;
  int64_t i_ = 0;
  double f_ = 0;
};

class Value {
 public:
  Value();  // null of dynamic type
  static Value Null(Type type);
  static Value Unknown(Type type);
  static Value String(std::string s);
  static Value Num(Number n);
  static Value Int(int64_t i);
  static Value Float(double f);
  static Value Bool(bool b);
  static Value List(Type element, std::vector<Value> elements);
  // Duplicates (equal values) are removed; elements are kept in a stable,
  // deterministic order.
  static Value Set(Type element, std::vector<Value> elements);
  static Value Map(Type element, std::map<std::string, Value> elements);
  static Value Object(std::map<std::string, Type> attributeTypes, std::map<std::string, Value> attributes);
  static Value Object(std::map<std::string, Value> attributes);  // types taken from the values

  Type const& type() const;
  bool IsNull() const;
  bool IsUnknown() const;
  // True when this value or anything inside it is unknown.
  bool ContainsUnknown() const;
  bool IsKnownAndNotNull() const { return !IsNull() && !IsUnknown(); }

  // Accessors; calling one for the wrong kind, or on null/unknown, is a bug (asserts).
  std::string const& AsString() const;
  Number const& AsNumber() const;
  bool AsBool() const;
  std::vector<Value> const& Elements() const;              // list, set
  std::map<std::string, Value> const& MapElements() const;  // map
  std::map<std::string, Value> const& Attributes() const;   // object
  Value const* Attribute(std::string_view name) const;      // object; nullptr when absent
  size_t Length() const;                                    // list, set, map

  // Structural equality: same type, same nullness/unknownness, same contents.
  friend bool operator==(Value const& a, Value const& b);

 private:
  struct Rep;
  std::shared_ptr<Rep const> rep_;
};

// Codecs. Unknown values are the msgpack extension type 0 with an empty (or
// zero) payload; the JSON form cannot hold unknowns.
Result<Value> DecodeMsgpack(std::string_view bytes, Type const& type);
std::string EncodeMsgpack(Value const& v, Type const& type);
Result<Value> DecodeJSON(std::string_view json, Type const& type);
Result<std::string> EncodeJSON(Value const& v);

}  // namespace tarvenix::pluginsdk::value
