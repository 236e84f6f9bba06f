/*
 * Implements the dynamically typed value that schema code passes around, and the hash-keyed set it
 * can contain. A Set maps the text of a hash code to an item, so membership and set algebra
 * compare codes, and plain items with equal codes count as one. A Datum can be read strictly,
 * where the kind must match, or with a fallback for other kinds. Equality and printing descend
 * through nested lists, maps and sets.
 */
#include "pluginsdk/schema/datum.h"

#include <cassert>
#include <ostream>
#include <sstream>

#include "pluginsdk/schema/gofmt.h"

namespace tarvenix::pluginsdk::schema {

// --- Set -----------------------------------------------------------------

Set::Set(SetFunc f) : f_(std::move(f)) {}

Set::Set(SetFunc f, List const& items) : f_(std::move(f)) {
  for (auto const& i : items) Add(i);
}

// Without a hash function each item gets the code "0", so plain adds keep just one item. The sign
// is dropped, so hashes 5 and -5 both give "5".
std::string Set::Hash(Datum const& item) const {
  int64_t code = f_ ? f_(item) : 0;
  if (code < 0) code = -code;
  return std::to_string(code);
}

std::string Set::AddWithCode(Datum const& item, bool computed) {
  std::string code = Hash(item);
  // Computed items must not merge, since equal hashes say nothing about values still unknown.
  // Three of them with hash 12 get the codes "~12", "~121" and "~122".
  if (computed) {
    code = "~" + code;
    std::string tmp = code;
    int count = 0;
    while (m_.count(tmp) != 0) {
      ++count;
      tmp = code + std::to_string(count);
    }
    code = tmp;
  }
  // emplace leaves an existing entry alone, so a plain duplicate is ignored and the first item
  // stays.
  m_.emplace(code, item);
  return code;
}

void Set::Add(Datum const& item) { AddWithCode(item, false); }

// Looks up the plain code, as Contains does, so an item stored under a "~" code is not matched.
void Set::Remove(Datum const& item) { m_.erase(Hash(item)); }

bool Set::Contains(Datum const& item) const { return m_.count(Hash(item)) != 0; }

List Set::ToList() const {
  List out;
  out.reserve(m_.size());
  for (auto const& [code, v] : m_) out.push_back(v);
  return out;
}

// Compares stored codes without hashing again, so both sets should use the same hash function; the
// result takes this set's function.
Set Set::Difference(Set const& other) const {
  Set r(f_);
  for (auto const& [k, v] : m_)
    if (other.m_.count(k) == 0) r.m_.emplace(k, v);
  return r;
}

Set Set::Intersection(Set const& other) const {
  Set r(f_);
  for (auto const& [k, v] : m_)
    if (other.m_.count(k) != 0) r.m_.emplace(k, v);
  return r;
}

Set Set::Union(Set const& other) const {
  Set r(f_);
  r.m_ = m_;
  // Assignment, unlike emplace, replaces: where both sets have a code, the item from other wins.
  for (auto const& [k, v] : other.m_) r.m_[k] = v;
  return r;
}

bool Set::Equal(Set const& other) const { return m_ == other.m_; }

// Compares codes only, where Equal compares the items too. The size test comes first so that both
// iterators reach their end together.
bool Set::HashEqual(Set const& other) const {
  if (m_.size() != other.m_.size()) return false;
  for (auto a = m_.begin(), b = other.m_.begin(); a != m_.end(); ++a, ++b)
    if (a->first != b->first) return false;
  return true;
}

// --- Datum ---------------------------------------------------------------

bool Datum::AsBool() const { assert(IsBool()); return std::get<bool>(v_); }
// For this and the other As accessors the caller must check the kind first: a mismatch trips the
// assert, or makes std::get throw when asserts are compiled out.
int64_t Datum::AsInt() const { assert(IsInt()); return std::get<int64_t>(v_); }
double Datum::AsFloat() const { assert(IsFloat()); return std::get<double>(v_); }
std::string const& Datum::AsString() const { assert(IsString()); return std::get<std::string>(v_); }
List const& Datum::AsList() const { assert(IsList()); return std::get<List>(v_); }
Map const& Datum::AsMap() const { assert(IsMap()); return std::get<Map>(v_); }
Set const& Datum::AsSet() const { assert(IsSet()); return std::get<Set>(v_); }
List& Datum::AsList() { assert(IsList()); return std::get<List>(v_); }
Map& Datum::AsMap() { assert(IsMap()); return std::get<Map>(v_); }
Set& Datum::AsSet() { assert(IsSet()); return std::get<Set>(v_); }

bool Datum::BoolOr(bool fallback) const { return IsBool() ? AsBool() : fallback; }

int64_t Datum::IntOr(int64_t fallback) const { return IsInt() ? AsInt() : fallback; }

// Widens an integer, so 3 reads as 3.0; IntOr does not convert the other way and returns its
// fallback for a float.
double Datum::FloatOr(double fallback) const {
  if (IsFloat()) return AsFloat();
  if (IsInt()) return static_cast<double>(AsInt());
  return fallback;
}

std::string Datum::StringOr(std::string fallback) const { return IsString() ? AsString() : fallback; }

// Takes a set as well, listing its items in the order of their codes, and gives an empty list for
// other kinds.
List Datum::ListOr() const {
  if (IsList()) return AsList();
  if (IsSet()) return AsSet().ToList();
  return {};
}

Map Datum::MapOr() const { return IsMap() ? AsMap() : Map{}; }

// A missing key or a non-map gives a reference to a shared nil, so a chain such as d["a"]["b"]
// ends in nil instead of failing.
Datum const& Datum::operator[](std::string_view key) const {
  static Datum const kNil;
  if (!IsMap()) return kNil;
  auto const& m = AsMap();
  auto it = m.find(std::string(key));
  return it == m.end() ? kNil : it->second;
}

bool operator==(Datum const& a, Datum const& b) {
  // Kinds must match before values are compared, so the integer 1 and the float 1.0 differ. The
  // accessors below depend on this test.
  if (a.kind() != b.kind()) return false;
  switch (a.kind()) {
    case Datum::Kind::kNil: return true;
    case Datum::Kind::kBool: return a.AsBool() == b.AsBool();
    case Datum::Kind::kInt: return a.AsInt() == b.AsInt();
    case Datum::Kind::kFloat: return a.AsFloat() == b.AsFloat();
    case Datum::Kind::kString: return a.AsString() == b.AsString();
    case Datum::Kind::kList: return a.AsList() == b.AsList();
    case Datum::Kind::kMap: return a.AsMap() == b.AsMap();
    case Datum::Kind::kSet: return a.AsSet().Equal(b.AsSet());
  }
  return false;
}

std::string_view Datum::GoTypeName() const {
  switch (kind()) {
    case Kind::kNil: return "<nil>";
    case Kind::kBool: return "bool";
    case Kind::kInt: return "int";
    case Kind::kFloat: return "float64";
    case Kind::kString: return "string";
    case Kind::kList: return "[]interface {}";
    case Kind::kMap: return "map[string]interface {}";
    case Kind::kSet: return "*schema.Set";
  }
  return "";
}

// A map with a = 1 and b = "x" prints as {a:1,b:"x"}; a set also shows the code in front of each
// item.
std::ostream& operator<<(std::ostream& os, Datum const& d) {
  switch (d.kind()) {
    case Datum::Kind::kNil: return os << "nil";
    case Datum::Kind::kBool: return os << (d.AsBool() ? "true" : "false");
    case Datum::Kind::kInt: return os << d.AsInt();
    case Datum::Kind::kFloat: return os << GoFormatFloat(d.AsFloat(), 'g');
    case Datum::Kind::kString: return os << '"' << d.AsString() << '"';
    case Datum::Kind::kList: {
      os << '[';
      bool first = true;
      for (auto const& e : d.AsList()) {
        if (!first) os << ',';
        first = false;
        os << e;
      }
      return os << ']';
    }
    case Datum::Kind::kMap: {
      os << '{';
      bool first = true;
      for (auto const& [k, v] : d.AsMap()) {
        if (!first) os << ',';
        first = false;
        os << k << ':' << v;
      }
      return os << '}';
    }
    case Datum::Kind::kSet: {
      os << "set{";
      bool first = true;
      for (auto const& [k, v] : d.AsSet().Codes()) {
        if (!first) os << ',';
        first = false;
        os << k << ':' << v;
      }
      return os << '}';
    }
  }
  return os;
}

std::vector<std::string> ToStrings(Datum const& d) {
  std::vector<std::string> out;
  // Elements that are not strings are skipped, so the result can be shorter than the input and
  // positions may shift.
  for (auto const& e : d.ListOr())
    if (e.IsString()) out.push_back(e.AsString());
  return out;
}

// Uses the printed form, so a string datum comes back with its quotes; AsString or StringOr gives
// the bare text.
std::string ToString(Datum const& d) {
  std::ostringstream os;
  os << d;
  return os.str();
}

}  // namespace tarvenix::pluginsdk::schema
