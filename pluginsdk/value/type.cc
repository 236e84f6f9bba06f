// Types and their JSON form.
#include <cassert>
#include <ostream>

#include <nlohmann/json.hpp>

#include "pluginsdk/value/internal.h"
#include "pluginsdk/value/value.h"

namespace tarvenix::pluginsdk::value {

// Builds, compares, names and serialises types, each a handle on a shared description that does
// not change once built, so copying a type copies a pointer. A handle without a description stands
// for dynamic, so code that reads rep_ directly must first know that the kind is another one.
// Equality rests on CompareTypes, which walks both trees in step. The JSON writer and reader are
// recursive counterparts that work through the public accessors and factories.
struct Type::Rep {
  Kind kind = Kind::kDynamic;
  Type element;                              // list, set, map
  std::map<std::string, Type> attributes;    // object
};

namespace {

// Deeper type descriptions than this come from a broken or hostile peer; no
// schema comes close.
constexpr int kMaxTypeDepth = 64;

// Allocated once and never freed, so a reference handed out stays valid even while static objects
// are being destroyed.
std::map<std::string, Type> const& emptyAttributes() {
  static auto const* empty = new std::map<std::string, Type>();
  return *empty;
}

Type const& dynamicType() {
  static auto const* dynamic = new Type();
  return *dynamic;
}

}  // namespace

Type::Type() = default;

Type Type::String() {
  // One description serves all string types, so comparing two of them ends at the pointer check in
  // CompareTypes.
  static auto const rep = std::make_shared<Rep const>(Rep{.kind = Kind::kString});
  Type t;
  t.rep_ = rep;
  return t;
}

Type Type::Number() {
  static auto const rep = std::make_shared<Rep const>(Rep{.kind = Kind::kNumber});
  Type t;
  t.rep_ = rep;
  return t;
}

Type Type::Bool() {
  static auto const rep = std::make_shared<Rep const>(Rep{.kind = Kind::kBool});
  Type t;
  t.rep_ = rep;
  return t;
}

Type Type::Dynamic() { return Type(); }

Type Type::List(Type element) {
  Type t;
  t.rep_ = std::make_shared<Rep const>(Rep{.kind = Kind::kList, .element = std::move(element)});
  return t;
}

Type Type::Set(Type element) {
  Type t;
  t.rep_ = std::make_shared<Rep const>(Rep{.kind = Kind::kSet, .element = std::move(element)});
  return t;
}

Type Type::Map(Type element) {
  Type t;
  t.rep_ = std::make_shared<Rep const>(Rep{.kind = Kind::kMap, .element = std::move(element)});
  return t;
}

Type Type::Object(std::map<std::string, Type> attributes) {
  Type t;
  t.rep_ = std::make_shared<Rep const>(Rep{.kind = Kind::kObject, .attributes = std::move(attributes)});
  return t;
}

// A kind other than dynamic implies that rep_ is set; the accessors below rely on this before they
// dereference it.
Kind Type::kind() const { return rep_ ? rep_->kind : Kind::kDynamic; }

bool Type::IsPrimitive() const {
  auto k = kind();
  return k == Kind::kString || k == Kind::kNumber || k == Kind::kBool;
}

bool Type::IsCollection() const {
  auto k = kind();
  return k == Kind::kList || k == Kind::kSet || k == Kind::kMap;
}

// Where asserts are compiled out, a wrong kind yields the dynamic type instead of reading through
// a null rep_. The reference points into the shared description, so some copy of the type must
// outlive it.
Type const& Type::Element() const {
  assert(IsCollection());
  return IsCollection() ? rep_->element : dynamicType();
}

std::map<std::string, Type> const& Type::Attributes() const {
  assert(kind() == Kind::kObject);
  return kind() == Kind::kObject ? rep_->attributes : emptyAttributes();
}

bool operator==(Type const& a, Type const& b) { return internal::CompareTypes(a, b) == 0; }

int internal::CompareTypes(Type const& a, Type const& b) {
  // Catches shared descriptions and also two dynamic types, whose pointers are both null. Past the
  // kind check below, both pointers are therefore set.
  if (a.rep_ == b.rep_) return 0;
  // Kinds rank in the order the enum declares them, so string sorts before number. Reordering Kind
  // would change the order of set elements that differ in type.
  if (a.kind() != b.kind()) return a.kind() < b.kind() ? -1 : 1;
  switch (a.kind()) {
    case Kind::kList:
    case Kind::kSet:
    case Kind::kMap:
      return CompareTypes(a.rep_->element, b.rep_->element);
    case Kind::kObject: {
      auto const& x = a.rep_->attributes;
      auto const& y = b.rep_->attributes;
      auto i = x.begin();
      auto j = y.begin();
      // Names are compared before types, and a shorter list that matches so far sorts first: {a:
      // string} against {a: string, b: bool} runs out on the left and gives -1.
      for (; i != x.end() && j != y.end(); ++i, ++j) {
        if (int c = i->first.compare(j->first)) return c < 0 ? -1 : 1;
        if (int c = CompareTypes(i->second, j->second)) return c;
      }
      if (i == x.end() && j == y.end()) return 0;
      return i == x.end() ? -1 : 1;
    }
    default:
      return 0;
  }
}

namespace {

// Appends to one buffer throughout the recursion. Primitives and objects return from inside the
// switch; collections break out to the shared tail, which writes the element and the closing
// bracket, so a list of sets of bool becomes ["list",["set","bool"]].
void writeTypeJSON(Type const& t, std::string& out) {
  switch (t.kind()) {
    case Kind::kString: out += "\"string\""; return;
    case Kind::kNumber: out += "\"number\""; return;
    case Kind::kBool: out += "\"bool\""; return;
    case Kind::kDynamic: out += "\"dynamic\""; return;
    case Kind::kList: out += "[\"list\","; break;
    case Kind::kSet: out += "[\"set\","; break;
    case Kind::kMap: out += "[\"map\","; break;
    case Kind::kObject: {
      out += "[\"object\",{";
      bool first = true;
      for (auto const& [name, at] : t.Attributes()) {
        if (!first) out += ',';
        first = false;
        // Dumping the name as JSON quotes and escapes it. The replace handler substitutes invalid
        // UTF-8, where the default handler would throw.
        out += nlohmann::json(name).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
        out += ':';
        writeTypeJSON(at, out);
      }
      out += "}]";
      return;
    }
  }
  writeTypeJSON(t.Element(), out);
  out += ']';
}

Result<Type> typeFromJSON(nlohmann::json const& j, int depth) {
  // The top level has depth 0, so 64 lists around a string still pass and a 65th fails. The check
  // comes first to bound the recursion.
  if (depth > kMaxTypeDepth) return Errorf(ErrorKind::kDecode, "type description nested too deeply");
  if (j.is_string()) {
    auto const& name = j.get_ref<std::string const&>();
    if (name == "string") return Type::String();
    if (name == "number") return Type::Number();
    if (name == "bool") return Type::Bool();
    if (name == "dynamic") return Type::Dynamic();
    return Errorf(ErrorKind::kDecode, "invalid primitive type name \"{}\"", name);
  }
  // The emptiness test must precede j[0], because indexing a const array out of range is
  // undefined.
  if (!j.is_array() || j.empty() || !j[0].is_string())
    return Errorf(ErrorKind::kDecode, "invalid type description");
  auto const& kind = j[0].get_ref<std::string const&>();
  if (kind == "list" || kind == "set" || kind == "map") {
    // Also guarantees that j[1] exists for the recursive call.
    if (j.size() != 2) return Errorf(ErrorKind::kDecode, "unexpected extra data in type description");
    auto element = typeFromJSON(j[1], depth + 1);
    if (!element) return element.error();
    if (kind == "list") return Type::List(std::move(*element));
    if (kind == "set") return Type::Set(std::move(*element));
    return Type::Map(std::move(*element));
  }
  if (kind == "object") {
    // Newer hosts may add a third element listing optional attributes; it
    // says nothing about the shape of a value, so it is read over.
    if (j.size() < 2 || j.size() > 3 || !j[1].is_object())
      return Errorf(ErrorKind::kDecode, "invalid object type description");
    std::map<std::string, Type> attributes;
    for (auto const& [name, at] : j[1].items()) {
      // The first attribute that fails ends the whole parse; no partial object type is returned.
      auto t = typeFromJSON(at, depth + 1);
      if (!t) return t.error();
      attributes.emplace(name, std::move(*t));
    }
    return Type::Object(std::move(attributes));
  }
  if (kind == "tuple") return Errorf(ErrorKind::kDecode, "tuple types are not supported");
  return Errorf(ErrorKind::kDecode, "invalid complex type kind name \"{}\"", kind);
}

}  // namespace

// Attributes come out in name order, so equal types give the same text. FromJSON reads it back to
// an equal type, provided names are valid UTF-8 and nesting stays within the depth limit.
std::string Type::ToJSON() const {
  std::string out;
  writeTypeJSON(*this, out);
  return out;
}

Result<Type> Type::FromJSON(std::string_view json) {
  // The false argument turns exceptions off: malformed text gives a discarded value, which becomes
  // an ordinary error result.
  auto j = nlohmann::json::parse(json, nullptr, false);
  if (j.is_discarded()) return Errorf(ErrorKind::kDecode, "invalid type description: not JSON");
  return typeFromJSON(j, 0);
}

// Nests through collections, as in "list of set of string", but stops at an object, whose
// attributes are not spelled out.
std::string Type::FriendlyName() const {
  switch (kind()) {
    case Kind::kString: return "string";
    case Kind::kNumber: return "number";
    case Kind::kBool: return "bool";
    case Kind::kDynamic: return "dynamic";
    case Kind::kList: return "list of " + Element().FriendlyName();
    case Kind::kSet: return "set of " + Element().FriendlyName();
    case Kind::kMap: return "map of " + Element().FriendlyName();
    case Kind::kObject: return "object";
  }
  return "dynamic";
}

std::ostream& operator<<(std::ostream& os, Type const& t) { return os << t.ToJSON(); }

}  // namespace tarvenix::pluginsdk::value
