// The host's type system and values: primitive types string, number and bool;
// collections list, set and map; structural object; and the dynamic pseudo
// type. Any value may be null or (while planning) unknown.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"

namespace tarvenix::pluginsdk::value {

enum class Kind { kString, kNumber, kBool, kList, kSet, kMap, kObject, kDynamic };

class Type;
class Value;
namespace internal {
int CompareTypes(Type const& a, Type const& b);
// Builders that reuse a complete list, set, map or object type (decoders
// share one type among all values of a slot).
Value MakeCollection(Type const& type, std::vector<Value> elements);
Value MakeMap(Type const& type, std::map<std::string, Value> elements);
Value MakeObject(Type const& type, std::map<std::string, Value> attributes);
}  // namespace internal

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

  // A short human name for messages: "string", "list of number", "object".
  std::string FriendlyName() const;

 private:
  friend int internal::CompareTypes(Type const& a, Type const& b);
  struct Rep;
  std::shared_ptr<Rep const> rep_;  // nullptr for dynamic
};

// A number as the host sends it: an integer when it fits in 64 bits, else a
// double. The host's numbers are arbitrary precision: a decimal that is
// neither an exact int64 nor an exact double (0.1 written in a configuration,
// integers beyond 64 bits) is kept losslessly as its decimal text, so that it
// goes back to the host exactly as it came.
//
// Every value has exactly one form: an integral double that fits in int64
// becomes an int, and decimal text that is exact as either becomes that; so
// equality is a plain comparison of forms.
class Number {
 public:
  Number() = default;
  static Number Int(int64_t v);
  static Number Float(double v);  // NaN is not a number the host can hold
  // Decimal text: optional sign, digits with an optional fraction, optional
  // exponent ("-12", "0.1", "1.5e300", ".5").
  static Result<Number> Parse(std::string_view text);

  bool IsInt() const { return isInt_; }
  bool IsDecimal() const { return !text_.empty(); }  // kept as decimal text
  int64_t AsInt() const;    // truncates a non-integral value; saturates out of range
  double AsDouble() const;  // nearest double
  // Shortest text that reads back the same value, without exponent where the
  // text stays reasonably short ("5", "0.1", "1e+400" only for huge values);
  // infinities are "+Inf" and "-Inf".
  std::string ToString() const;
  friend bool operator==(Number const& a, Number const& b);

 private:
  bool isInt_ = true;
  int64_t i_ = 0;
  double f_ = 0;
  std::string text_;  // canonical decimal text when neither int nor double is exact
};

// A value keeps the type it was built with. Children placed into a
// collection or object take the slot's type when they are null or unknown,
// and are converted (see Convert) when they are known values of another
// type; a slot declared dynamic keeps whatever it is given.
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
  // deterministic order (that of Compare). Elements that contain unknowns are
  // never merged: they cannot be told equal yet.
  static Value Set(Type element, std::vector<Value> elements);
  static Value Map(Type element, std::map<std::string, Value> elements);
  // Attributes absent from `attributes` are null; names the type lacks are a
  // bug (asserts) and are left out.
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

  // An object's attribute with the host's rules: of a null object a null, of
  // an unknown object an unknown, each of the attribute's type; a name the
  // type lacks (or a value that is no object) gives a null of dynamic type.
  Value GetAttr(std::string_view name) const;

  // Structural equality: same type, same nullness/unknownness, same contents.
  friend bool operator==(Value const& a, Value const& b);

 private:
  friend int Compare(Value const& a, Value const& b);
  friend Value internal::MakeCollection(Type const& type, std::vector<Value> elements);
  friend Value internal::MakeMap(Type const& type, std::map<std::string, Value> elements);
  friend Value internal::MakeObject(Type const& type, std::map<std::string, Value> attributes);
  struct Rep;
  std::shared_ptr<Rep const> rep_;
};

// A total order of values, consistent with ==: <0, 0 or >0. Sets keep their
// elements in this order (strings by bytes, numbers by value, bools false
// first; unknown before null before known).
int Compare(Value const& a, Value const& b);

// The value as one of the given type, by the host's safe conversions: to
// dynamic unchanged; a null or unknown keeps its state; number and bool to
// string; string to number (decimal text) and to bool ("true", "false", "1",
// "0"); list and set into each other; map and object into each other;
// elements and attributes converted in turn. An object target gets null for
// attributes the source lacks; a source attribute the target lacks is an
// error. Errors name the path, e.g. `.tags[0]: a number is required`.
Result<Value> Convert(Value const& v, Type const& type);

// Codecs, driven by the schema type.
//
// msgpack (the host's DynamicValue): nil is null at any level; any extension
// value decodes as unknown and unknowns are written as fixext1 type 0
// (d4 00 00); a dynamic-typed slot holding a value of a known type is the
// two-element array [bin(type JSON), value]; objects are maps with exactly one
// entry per attribute; numbers are written as integers when integral, else
// float64, else (arbitrary precision) as decimal text. Encoding converts a
// value that does not conform to the type (see Convert); what cannot be
// converted is written by its own type, so the host reports the mismatch.
//
// NumberForm::kDecimalText writes every number as its decimal text instead.
// The host holds a number it decodes from an integer or a float64 at that
// code's precision, and one it decodes from text (as it reads its state
// file) at a higher one; equal numbers of the two kinds count as a change
// where the host compares stored objects as they are, as after a refresh.
enum class NumberForm { kCompact, kDecimalText };
Result<Value> DecodeMsgpack(std::string_view bytes, Type const& type);
std::string EncodeMsgpack(Value const& v, Type const& type, NumberForm numbers = NumberForm::kCompact);

// JSON (DynamicValue json and the raw state): objects get null for absent
// attributes; numbers may also come as decimal strings, bools as "true" /
// "false" strings, strings as numbers or bools; a dynamic slot is
// {"value":V,"type":T}. Unknown values cannot be written.
Result<Value> DecodeJSON(std::string_view json, Type const& type);
// As DecodeJSON, but object attributes the type lacks are dropped, at any
// depth, instead of failing: the stored state of an older schema.
Result<Value> DecodeJSONLenient(std::string_view json, Type const& type);
Result<std::string> EncodeJSON(Value const& v);                     // by the value's own type
Result<std::string> EncodeJSON(Value const& v, Type const& type);  // dynamic slots wrapped

// Readable renderings for logs and test failures, e.g.
// {"name":"a","ports":[80,443],"id":<unknown>}.
std::ostream& operator<<(std::ostream& os, Type const& t);
std::ostream& operator<<(std::ostream& os, Number const& n);
std::ostream& operator<<(std::ostream& os, Value const& v);

}  // namespace tarvenix::pluginsdk::value
