// The values resource code reads from and writes to ResourceData: nil, bool,
// int, float, string, list, map and set. They are what the legacy SDK hands
// out as interface{}: an integer attribute reads as an int, a nested block as
// a map with every sub-key present, a set attribute as a Set keyed by hash.
#pragma once

#include <concepts>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace tarvenix::pluginsdk::schema {

class Datum;
using List = std::vector<Datum>;
using Map = std::map<std::string, Datum>;

// A set's hash function: the element's identity. Negative codes are negated.
using SetFunc = std::function<int64_t(Datum const&)>;

// A set of elements keyed by their hash code (decimal text). Iteration order
// is the codes sorted as strings ("100" before "99"), as the legacy SDK does.
class Set {
 public:
  Set() = default;
  explicit Set(SetFunc f);
  Set(SetFunc f, List const& items);

  void Add(Datum const& item);
  void Remove(Datum const& item);
  bool Contains(Datum const& item) const;
  size_t Len() const { return m_.size(); }
  bool Empty() const { return m_.empty(); }

  // The elements in code order.
  List ToList() const;
  // Code -> element.
  std::map<std::string, Datum> const& Codes() const { return m_; }
  SetFunc const& F() const { return f_; }

  Set Difference(Set const& other) const;
  Set Intersection(Set const& other) const;
  Set Union(Set const& other) const;
  // Same codes holding equal elements.
  bool Equal(Set const& other) const;
  // Same codes.
  bool HashEqual(Set const& other) const;

  // Adds an element; a computed element gets a "~" code that never collides.
  // Returns the code used.
  std::string AddWithCode(Datum const& item, bool computed);
  std::string Hash(Datum const& item) const;
  void SetF(SetFunc f) { f_ = std::move(f); }

 private:
  SetFunc f_;
  std::map<std::string, Datum> m_;
};

class Datum {
 public:
  enum class Kind { kNil, kBool, kInt, kFloat, kString, kList, kMap, kSet };

  Datum() = default;
  Datum(std::nullptr_t) {}                           // NOLINT implicit
  Datum(std::nullopt_t) {}                           // NOLINT implicit
  Datum(bool b) : v_(b) {}                           // NOLINT implicit
  template <std::integral T>
    requires(!std::same_as<T, bool> && !std::same_as<T, char>)
  Datum(T i) : v_(static_cast<int64_t>(i)) {}        // NOLINT implicit
  Datum(double f) : v_(f) {}                         // NOLINT implicit
  Datum(float f) : v_(static_cast<double>(f)) {}     // NOLINT implicit
  Datum(std::string s) : v_(std::move(s)) {}         // NOLINT implicit
  Datum(std::string_view s) : v_(std::string(s)) {}  // NOLINT implicit
  Datum(char const* s) : v_(std::string(s)) {}       // NOLINT implicit
  Datum(List l) : v_(std::move(l)) {}                // NOLINT implicit
  Datum(Map m) : v_(std::move(m)) {}                 // NOLINT implicit
  Datum(Set s) : v_(std::move(s)) {}                 // NOLINT implicit
  // Conveniences for handler code: an absent optional is nil; vectors and
  // string-keyed maps of convertible values become lists and maps.
  template <typename T>
  Datum(std::optional<T> const& o) : Datum(o ? Datum(*o) : Datum()) {}  // NOLINT implicit
  template <typename T>
    requires(!std::same_as<T, Datum> && std::constructible_from<Datum, T const&>)
  Datum(std::vector<T> const& v) : v_(List(v.begin(), v.end())) {}  // NOLINT implicit
  template <typename T>
    requires(!std::same_as<T, Datum> && std::constructible_from<Datum, T const&>)
  Datum(std::map<std::string, T> const& m) : v_(Map(m.begin(), m.end())) {}  // NOLINT implicit

  Kind kind() const { return static_cast<Kind>(v_.index()); }
  bool IsNil() const { return kind() == Kind::kNil; }
  bool IsBool() const { return kind() == Kind::kBool; }
  bool IsInt() const { return kind() == Kind::kInt; }
  bool IsFloat() const { return kind() == Kind::kFloat; }
  bool IsString() const { return kind() == Kind::kString; }
  bool IsList() const { return kind() == Kind::kList; }
  bool IsMap() const { return kind() == Kind::kMap; }
  bool IsSet() const { return kind() == Kind::kSet; }

  // Accessors for the exact kind; the wrong kind is a bug (asserts).
  bool AsBool() const;
  int64_t AsInt() const;
  double AsFloat() const;
  std::string const& AsString() const;
  List const& AsList() const;
  Map const& AsMap() const;
  Set const& AsSet() const;
  List& AsList();
  Map& AsMap();
  Set& AsSet();

  // Lenient accessors, as resource code reads a value of an expected kind:
  // the value when it has that kind, else the zero value. An int reads as a
  // float and a set as its element list.
  bool BoolOr(bool fallback = false) const;
  int64_t IntOr(int64_t fallback = 0) const;
  double FloatOr(double fallback = 0) const;
  std::string StringOr(std::string fallback = {}) const;
  List ListOr() const;
  Map MapOr() const;

  // Map element by key; nil when this is no map or the key is absent.
  Datum const& operator[](std::string_view key) const;

  // Deep equality: same kind and contents; sets compare by code and element.
  friend bool operator==(Datum const& a, Datum const& b);

  // The Go name of the kind, for error messages: "int", "string", "[]interface {}".
  std::string_view GoTypeName() const;

 private:
  std::variant<std::monostate, bool, int64_t, double, std::string, List, Map, Set> v_;
};

// The string elements of a list or set (others are left out).
std::vector<std::string> ToStrings(Datum const& d);

// A readable rendering for logs and test failures: nil, true, 5, "s", [..], {..}, set{..}.
std::ostream& operator<<(std::ostream& os, Datum const& d);
std::string ToString(Datum const& d);

}  // namespace tarvenix::pluginsdk::schema
