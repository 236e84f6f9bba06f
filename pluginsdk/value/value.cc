// Values: construction, access, equality, order and conversion.
#include <algorithm>
#include <cassert>
#include <ostream>

#include <nlohmann/json.hpp>

#include "pluginsdk/value/internal.h"
#include "pluginsdk/value/value.h"

namespace tarvenix::pluginsdk::value {

// Builds values, orders and compares them, converts them between types and prints them. The public
// collection and object factories lead to the internal builders, which fit each child to its slot,
// converting it if need be; conversion in turn rebuilds its results through the same builders. A
// description is filled in completely before a Value takes it as shared and const, so copies can
// share it. States are declared in the order Compare ranks them, so moving one changes how sets
// are sorted.
enum class State : uint8_t { kUnknown, kNull, kKnown };

// Only the fields that match the type's kind are filled; the others keep their defaults. A Value
// without a Rep is the null of dynamic type, so each reader tests rep_ first or has already ruled
// that case out.
struct Value::Rep {
  Type type;
  State state = State::kNull;
  // True for an unknown itself and for a parent of anything that holds one. It is worked out
  // during building, so asking later needs no walk.
  bool containsUnknown = false;
  std::string str;
  Number num;
  bool b = false;
  std::vector<Value> elements;               // list, set
  std::map<std::string, Value> attributes;   // map elements, object attributes
};

namespace {

// One instance per type, never freed, for accessors that must return a reference when there is no
// Rep.
template <typename T>
T const& emptyOf() {
  static auto const* empty = new T();
  return *empty;
}

// A child placed into a slot of type `slot`: nulls and unknowns take the
// slot's type, known values that do not fit are converted where the host
// would convert them.
Value fitToSlot(Value v, Type const& slot) {
  // A dynamic slot accepts the child with its own type, so children of one collection may differ
  // in type there.
  if (slot.kind() == Kind::kDynamic || v.type() == slot) return v;
  if (v.IsNull()) return Value::Null(slot);
  if (v.IsUnknown()) return Value::Unknown(slot);
  // Convert only reads v, so v is still intact for the fallback below. Where asserts are compiled
  // out, a child that cannot be converted stays in the slot with its own type.
  auto converted = Convert(v, slot);
  assert(converted.has_value());
  return converted ? std::move(*converted) : std::move(v);
}

}  // namespace

Value::Value() = default;

Value Value::Null(Type type) {
  Value v;
  // The null of dynamic type is always the value without a Rep, the same as a default-constructed
  // one.
  if (type.kind() == Kind::kDynamic) return v;
  auto rep = std::make_shared<Rep>();
  rep->type = std::move(type);
  rep->state = State::kNull;
  v.rep_ = std::move(rep);
  return v;
}

// Even a dynamic unknown needs a Rep, because a missing one reads as null.
Value Value::Unknown(Type type) {
  auto rep = std::make_shared<Rep>();
  rep->type = std::move(type);
  rep->state = State::kUnknown;
  rep->containsUnknown = true;
  Value v;
  v.rep_ = std::move(rep);
  return v;
}

Value Value::String(std::string s) {
  auto rep = std::make_shared<Rep>();
  rep->type = Type::String();
  rep->state = State::kKnown;
  rep->str = std::move(s);
  Value v;
  v.rep_ = std::move(rep);
  return v;
}

Value Value::Num(Number n) {
  auto rep = std::make_shared<Rep>();
  rep->type = Type::Number();
  rep->state = State::kKnown;
  rep->num = std::move(n);
  Value v;
  v.rep_ = std::move(rep);
  return v;
}

Value Value::Int(int64_t i) { return Num(Number::Int(i)); }
Value Value::Float(double f) { return Num(Number::Float(f)); }

Value Value::Bool(bool b) {
  auto rep = std::make_shared<Rep>();
  rep->type = Type::Bool();
  rep->state = State::kKnown;
  rep->b = b;
  Value v;
  v.rep_ = std::move(rep);
  return v;
}

// The elements are fitted before sorting, because conversion decides what is equal: a set of
// string given the number 1 and the string "1" turns both into "1" and keeps one. The unknown flag
// can be taken before duplicates go, since those removed hold no unknowns.
Value internal::MakeCollection(Type const& type, std::vector<Value> elements) {
  assert(type.kind() == Kind::kList || type.kind() == Kind::kSet);
  auto rep = std::make_shared<Value::Rep>();
  rep->state = State::kKnown;
  Type const& element = type.Element();
  for (auto& e : elements) {
    e = fitToSlot(std::move(e), element);
    rep->containsUnknown = rep->containsUnknown || e.ContainsUnknown();
  }
  if (type.kind() == Kind::kSet) {
    // Elements that hold unknowns cannot be told equal to anything yet, so
    // only wholly known duplicates are merged.
    std::sort(elements.begin(), elements.end(), [](Value const& a, Value const& b) { return Compare(a, b) < 0; });
    // std::unique sees neighbours only, which is why the sort comes first. Testing a alone is
    // enough, as values that compare equal hold unknowns in the same places. From 2, unknown, 1,
    // 2, unknown the sort gives unknown, unknown, 1, 2, 2, and four elements remain.
    elements.erase(std::unique(elements.begin(), elements.end(),
                               [](Value const& a, Value const& b) {
                                 return !a.ContainsUnknown() && Compare(a, b) == 0;
                               }),
                   elements.end());
  }
  rep->elements = std::move(elements);
  rep->type = type;
  Value v;
  v.rep_ = std::move(rep);
  return v;
}

// Keys are already unique, so only the values need fitting; an empty map holds no unknowns.
Value internal::MakeMap(Type const& type, std::map<std::string, Value> elements) {
  assert(type.kind() == Kind::kMap);
  auto rep = std::make_shared<Value::Rep>();
  rep->state = State::kKnown;
  for (auto& [key, e] : elements) {
    e = fitToSlot(std::move(e), type.Element());
    rep->containsUnknown = rep->containsUnknown || e.ContainsUnknown();
  }
  rep->attributes = std::move(elements);
  rep->type = type;
  Value v;
  v.rep_ = std::move(rep);
  return v;
}

// The result has exactly one entry per attribute of the type. With types a and b and only b given,
// a becomes a null of its type and b is moved over.
Value internal::MakeObject(Type const& type, std::map<std::string, Value> attributes) {
  assert(type.kind() == Kind::kObject);
  auto rep = std::make_shared<Value::Rep>();
  rep->state = State::kKnown;
  auto const& types = type.Attributes();
  // Both maps are in name order: one walk pairs them, and the given entries
  // move over whole, without copying their names.
  auto given = attributes.begin();
  for (auto const& [name, at] : types) {
    while (given != attributes.end() && given->first < name) ++given;
    if (given != attributes.end() && given->first == name) {
      // The iterator steps on before its node is extracted, since extraction invalidates iterators
      // to that node for this map. Taking nodes out also leaves behind just the names the type
      // lacks, which the assert after the loop looks for.
      auto node = attributes.extract(given++);
      node.mapped() = fitToSlot(std::move(node.mapped()), at);
      rep->containsUnknown = rep->containsUnknown || node.mapped().ContainsUnknown();
      // Names arrive in ascending order, so the end is the right hint and no search is needed.
      rep->attributes.insert(rep->attributes.end(), std::move(node));
    } else {
      rep->attributes.emplace_hint(rep->attributes.end(), name, Value::Null(at));
    }
  }
  // Names the type lacks are a caller's bug; they are left out.
  assert(attributes.empty());
  rep->type = type;
  Value v;
  v.rep_ = std::move(rep);
  return v;
}

Value Value::List(Type element, std::vector<Value> elements) {
  return internal::MakeCollection(Type::List(std::move(element)), std::move(elements));
}

Value Value::Set(Type element, std::vector<Value> elements) {
  return internal::MakeCollection(Type::Set(std::move(element)), std::move(elements));
}

Value Value::Map(Type element, std::map<std::string, Value> elements) {
  return internal::MakeMap(Type::Map(std::move(element)), std::move(elements));
}

Value Value::Object(std::map<std::string, Type> attributeTypes, std::map<std::string, Value> attributes) {
  return internal::MakeObject(Type::Object(std::move(attributeTypes)), std::move(attributes));
}

Value Value::Object(std::map<std::string, Value> attributes) {
  std::map<std::string, Type> types;
  // Types must be collected before the attributes are moved away. Each slot then has its value's
  // own type, so the builder converts nothing.
  for (auto const& [name, a] : attributes) types.emplace(name, a.type());
  return Object(std::move(types), std::move(attributes));
}

Type const& Value::type() const { return rep_ ? rep_->type : emptyOf<Type>(); }
bool Value::IsNull() const { return !rep_ || rep_->state == State::kNull; }
bool Value::IsUnknown() const { return rep_ && rep_->state == State::kUnknown; }
bool Value::ContainsUnknown() const { return rep_ && rep_->containsUnknown; }

// Where asserts are compiled out, a value without a Rep gives the shared empty string, and one of
// another kind gives the unused default field. The number and bool accessors fall back likewise,
// to 0 and false.
std::string const& Value::AsString() const {
  assert(IsKnownAndNotNull() && type().kind() == Kind::kString);
  return rep_ ? rep_->str : emptyOf<std::string>();
}

Number const& Value::AsNumber() const {
  assert(IsKnownAndNotNull() && type().kind() == Kind::kNumber);
  return rep_ ? rep_->num : emptyOf<Number>();
}

bool Value::AsBool() const {
  assert(IsKnownAndNotNull() && type().kind() == Kind::kBool);
  return rep_ && rep_->b;
}

std::vector<Value> const& Value::Elements() const {
  assert(IsKnownAndNotNull() && (type().kind() == Kind::kList || type().kind() == Kind::kSet));
  return rep_ ? rep_->elements : emptyOf<std::vector<Value>>();
}

// Maps and objects share one field, so the kind tells them apart, not the storage.
std::map<std::string, Value> const& Value::MapElements() const {
  assert(IsKnownAndNotNull() && type().kind() == Kind::kMap);
  return rep_ ? rep_->attributes : emptyOf<std::map<std::string, Value>>();
}

std::map<std::string, Value> const& Value::Attributes() const {
  assert(IsKnownAndNotNull() && type().kind() == Kind::kObject);
  return rep_ ? rep_->attributes : emptyOf<std::map<std::string, Value>>();
}

// Unlike the accessors above, this may be called on any value: null, unknown and non-objects give
// nullptr. The pointer leads into the shared Rep, so a copy of the value must stay alive while it
// is used.
Value const* Value::Attribute(std::string_view name) const {
  if (!IsKnownAndNotNull() || type().kind() != Kind::kObject) return nullptr;
  auto it = rep_->attributes.find(std::string(name));
  return it == rep_->attributes.end() ? nullptr : &it->second;
}

size_t Value::Length() const {
  assert(IsKnownAndNotNull() && type().IsCollection());
  if (!rep_) return 0;
  return type().kind() == Kind::kMap ? rep_->attributes.size() : rep_->elements.size();
}

Value Value::GetAttr(std::string_view name) const {
  if (type().kind() != Kind::kObject) return Value();
  // The type is asked before the state, because a null or unknown object stores no attributes yet
  // still knows their types.
  auto const& types = type().Attributes();
  auto t = types.find(std::string(name));
  if (t == types.end()) return Value();
  if (IsNull()) return Null(t->second);
  if (IsUnknown()) return Unknown(t->second);
  auto const* a = Attribute(name);
  return a ? *a : Null(t->second);
}

bool operator==(Value const& a, Value const& b) { return Compare(a, b) == 0; }

int Compare(Value const& a, Value const& b) {
  if (a.rep_ == b.rep_) return 0;
  // Type comes before content, so the number 1 and the string "1" are never equal, and the string
  // sorts first.
  if (int c = internal::CompareTypes(a.type(), b.type())) return c;
  State sa = a.rep_ ? a.rep_->state : State::kNull;
  State sb = b.rep_ ? b.rep_->state : State::kNull;
  if (sa != sb) return sa < sb ? -1 : 1;
  // Two nulls, or two unknowns, of one type compare equal. The set builder therefore has to check
  // for unknowns itself before it merges.
  if (sa != State::kKnown) return 0;
  auto const& x = *a.rep_;
  auto const& y = *b.rep_;
  switch (x.type.kind()) {
    case Kind::kString: {
      int c = x.str.compare(y.str);
      return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    case Kind::kNumber: return internal::CompareNumbers(x.num, y.num);
    case Kind::kBool: return x.b == y.b ? 0 : (x.b ? 1 : -1);
    case Kind::kList:
    case Kind::kSet: {
      // Elements decide before length does: [2] sorts after [1,5], while [1,2] sorts before
      // [1,2,3].
      size_t n = std::min(x.elements.size(), y.elements.size());
      for (size_t i = 0; i < n; ++i)
        if (int c = Compare(x.elements[i], y.elements[i])) return c;
      if (x.elements.size() == y.elements.size()) return 0;
      return x.elements.size() < y.elements.size() ? -1 : 1;
    }
    case Kind::kMap:
    case Kind::kObject: {
      auto i = x.attributes.begin();
      auto j = y.attributes.begin();
      // Objects reaching this point have equal types and so the same names, which leaves their
      // values to decide. Maps may differ in keys: {a:1} sorts before {a:1,b:2}.
      for (; i != x.attributes.end() && j != y.attributes.end(); ++i, ++j) {
        if (int c = i->first.compare(j->first)) return c < 0 ? -1 : 1;
        if (int c = Compare(i->second, j->second)) return c;
      }
      if (i == x.attributes.end() && j == y.attributes.end()) return 0;
      return i == x.attributes.end() ? -1 : 1;
    }
    case Kind::kDynamic: return 0;
  }
  return 0;
}

namespace {

Result<Value> convert(Value const& v, Type const& to, std::string& path);

Error conversionError(std::string const& path, std::string_view message) {
  return Error(internal::AtPath(path, message), ErrorKind::kValidation);
}

// The caller has dealt with equal types, nulls and unknowns, and both types are primitive. Number
// and bool do not convert into each other, though each converts to string.
Result<Value> convertPrimitive(Value const& v, Type const& to, std::string const& path) {
  Kind from = v.type().kind();
  switch (to.kind()) {
    case Kind::kString:
      if (from == Kind::kNumber) return Value::String(v.AsNumber().ToString());
      if (from == Kind::kBool) return Value::String(v.AsBool() ? "true" : "false");
      return conversionError(path, "a string is required");
    case Kind::kNumber:
      if (from == Kind::kString) {
        auto n = Number::Parse(v.AsString());
        if (!n) return conversionError(path, "a number is required");
        return Value::Num(std::move(*n));
      }
      return conversionError(path, "a number is required");
    case Kind::kBool:
      if (from == Kind::kString) {
        auto const& s = v.AsString();
        // Only these exact spellings count: "True" is an error, and so is the number 1, although
        // the string "1" is accepted.
        if (s == "true" || s == "1") return Value::Bool(true);
        if (s == "false" || s == "0") return Value::Bool(false);
      }
      return conversionError(path, "a bool is required");
    default:
      return conversionError(path, "unsupported conversion");
  }
}

// The path is one buffer shared by the whole recursion. Each level appends its step, converts the
// child and cuts the path back to its mark. On an error nothing is cut back, since the message
// already holds the path and the whole conversion ends.
Result<Value> convert(Value const& v, Type const& to, std::string& path) {
  // This shortcut precedes the null and unknown cases, so a null sent to a dynamic target keeps
  // its original type.
  if (to.kind() == Kind::kDynamic || v.type() == to) return v;
  if (v.IsNull()) return Value::Null(to);
  if (v.IsUnknown()) return Value::Unknown(to);
  Kind from = v.type().kind();
  if (to.IsPrimitive()) {
    if (!v.type().IsPrimitive()) return conversionError(path, "a " + to.FriendlyName() + " is required");
    return convertPrimitive(v, to, path);
  }
  switch (to.kind()) {
    case Kind::kList:
    case Kind::kSet: {
      if (from != Kind::kList && from != Kind::kSet)
        return conversionError(path, std::string(to.kind() == Kind::kList ? "a list" : "a set") + " is required");
      std::vector<Value> out;
      out.reserve(v.Elements().size());
      for (size_t i = 0; i < v.Elements().size(); ++i) {
        auto mark = path.size();
        internal::AppendIndexStep(path, i);
        auto e = convert(v.Elements()[i], to.Element(), path);
        if (!e) return e.error();
        // Without this, the step for the second element would read [0][1] instead of [1].
        path.resize(mark);
        out.push_back(std::move(*e));
      }
      // For a set target the builder sorts and merges, so the result may be shorter than the
      // source: the list ["a","b","a"] becomes a set of two.
      return internal::MakeCollection(to, std::move(out));
    }
    case Kind::kMap: {
      if (from != Kind::kMap && from != Kind::kObject) return conversionError(path, "a map is required");
      // Either source is a name-to-value map underneath, but each accessor asserts its own kind,
      // so the right one must be picked. An object {a: 1, b: "x"} becomes a map of string with "1"
      // and "x".
      auto const& in = from == Kind::kMap ? v.MapElements() : v.Attributes();
      std::map<std::string, Value> out;
      for (auto const& [key, e] : in) {
        auto mark = path.size();
        internal::AppendKeyStep(path, key);
        auto c = convert(e, to.Element(), path);
        if (!c) return c.error();
        path.resize(mark);
        out.emplace(key, std::move(*c));
      }
      return internal::MakeMap(to, std::move(out));
    }
    case Kind::kObject: {
      if (from != Kind::kMap && from != Kind::kObject) return conversionError(path, "an object is required");
      auto const& in = from == Kind::kMap ? v.MapElements() : v.Attributes();
      auto const& types = to.Attributes();
      // Runs before any attribute is converted, so a surplus name is reported ahead of a
      // conversion error. The path names the enclosing object, and the message names the
      // attribute.
      for (auto const& [name, e] : in)
        if (!types.count(name))
          return conversionError(path, "unsupported attribute \"" + name + "\"");
      std::map<std::string, Value> out;
      for (auto const& [name, at] : types) {
        auto it = in.find(name);
        if (it == in.end()) {
          // A source that omits the attribute is no error, even when it is a map that lacks the
          // key.
          out.emplace(name, Value::Null(at));
          continue;
        }
        auto mark = path.size();
        internal::AppendAttrStep(path, name);
        auto c = convert(it->second, at, path);
        if (!c) return c.error();
        path.resize(mark);
        out.emplace(name, std::move(*c));
      }
      // By now there is one entry for each attribute of the type and no other, as the builder's
      // assert requires.
      return internal::MakeObject(to, std::move(out));
    }
    default:
      return conversionError(path, "unsupported conversion");
  }
}

// Unknown and null are handled first because the accessors below assert a known value.
void print(std::ostream& os, Value const& v) {
  if (v.IsUnknown()) {
    os << "<unknown>";
    return;
  }
  if (v.IsNull()) {
    os << "null";
    return;
  }
  switch (v.type().kind()) {
    case Kind::kString:
      os << nlohmann::json(v.AsString()).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
      return;
    case Kind::kNumber: os << v.AsNumber().ToString(); return;
    case Kind::kBool: os << (v.AsBool() ? "true" : "false"); return;
    case Kind::kList:
    case Kind::kSet: {
      // The prefix keeps kinds apart in the output: a list prints as [1,2], a set as set[1,2], a
      // map as map{"a":1} and an object as {"a":1}.
      os << (v.type().kind() == Kind::kSet ? "set[" : "[");
      bool first = true;
      for (auto const& e : v.Elements()) {
        if (!first) os << ',';
        first = false;
        print(os, e);
      }
      os << ']';
      return;
    }
    case Kind::kMap:
    case Kind::kObject: {
      os << (v.type().kind() == Kind::kMap ? "map{" : "{");
      bool first = true;
      // Both branches are const references to the same map type, so the choice copies nothing.
      for (auto const& [key, e] : v.type().kind() == Kind::kMap ? v.MapElements() : v.Attributes()) {
        if (!first) os << ',';
        first = false;
        os << nlohmann::json(key).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << ':';
        print(os, e);
      }
      os << '}';
      return;
    }
    case Kind::kDynamic: os << "null"; return;
  }
}

}  // namespace

// Paths start empty at the value passed in, so error paths are relative to it and not to anything
// that contains it.
Result<Value> Convert(Value const& v, Type const& type) {
  std::string path;
  return convert(v, type, path);
}

std::ostream& operator<<(std::ostream& os, Value const& v) {
  print(os, v);
  return os;
}

// Steps are joined without a separator of their own: .tags followed by index 0 gives .tags[0].
void internal::AppendAttrStep(std::string& path, std::string_view name) {
  path += '.';
  path += name;
}

void internal::AppendIndexStep(std::string& path, size_t index) {
  path += '[';
  path += std::to_string(index);
  path += ']';
}

// The key is quoted as JSON, which tells the map key ["0"] from the list index [0] and keeps keys
// with brackets or quotes readable.
void internal::AppendKeyStep(std::string& path, std::string_view key) {
  path += '[';
  path += nlohmann::json(std::string(key)).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  path += ']';
}

std::string internal::AtPath(std::string const& path, std::string_view message) {
  // An error at the top level has no path, so the message stands alone without a leading colon.
  if (path.empty()) return std::string(message);
  return path + ": " + std::string(message);
}

}  // namespace tarvenix::pluginsdk::value
