/*
 * Converts between typed Value trees and the forms the legacy SDK works with: flat string maps for
 * state, Datum trees for configuration, and dotted keys that become attribute paths. The state and
 * configuration conversions walk a value by its type or by its CoreBlock and recurse into nested
 * values. Other passes take a value and a reference or block and settle differences between null,
 * empty, zero and unknown that the flat form cannot hold. No pass changes its input or keeps state
 * between calls; each returns a new value, and the caller decides the order.
 */
#include "pluginsdk/schema/shims.h"

#include <cmath>
#include <limits>
#include <string_view>
#include <utility>

#include <fmt/format.h>

#include "pluginsdk/schema/gofmt.h"
#include "pluginsdk/schema/resource_data_impl.h"

namespace tarvenix::pluginsdk::schema {
namespace {

using value::Kind;
using value::Type;
using value::Value;

// Stored as the whole text of a key, this marks an unknown value. The encoders write it and the
// decoders compare against it before they try to convert or count anything.
std::string const kUnknown(kUnknownVariableValue);

bool hasPrefix(std::string const& s, std::string const& p) { return s.compare(0, p.size(), p) == 0; }

bool isSeq(Type const& t) { return t.kind() == Kind::kList || t.kind() == Kind::kSet; }
bool isKnown(Value const& v) { return !v.IsUnknown(); }
bool isWhollyKnown(Value const& v) { return !v.ContainsUnknown(); }

// Whole numbers print without a fraction and decimals keep their own digits. Only a plain double
// goes through Go's 'f' format, which has no exponent, so the text matches what a Go formatter
// would put in the state.
std::string numberText(value::Number const& n) {
  if (n.IsInt()) return std::to_string(n.AsInt());
  if (n.IsDecimal()) return n.ToString();
  return GoFormatFloat(n.AsDouble(), 'f');
}

// The element map of a map or object value.
std::map<std::string, Value> const& mapping(Value const& v) {
  // Callers pass a known, non-null map or object. The result refers into that value, so the value
  // must outlive any loop over it.
  return v.type().kind() == Kind::kObject ? v.Attributes() : v.MapElements();
}

// --- value -> flatmap --------------------------------------------------------

void flatValue(Flatmap& m, std::string const& key, Value const& val);

// A null writes no key at all, and that absence is what fromFlatPrimitive later reads as null. The
// unknown check comes first because an unknown value has no content to read.
void flatPrimitive(Flatmap& m, std::string const& key, Value const& val) {
  if (val.IsUnknown()) {
    m[key] = kUnknown;
    return;
  }
  if (val.IsNull()) return;
  switch (val.type().kind()) {
    case Kind::kString: m[key] = val.AsString(); break;
    case Kind::kNumber: m[key] = numberText(val.AsNumber()); break;
    case Kind::kBool: m[key] = val.AsBool() ? "true" : "false"; break;
    default: break;
  }
}

// The prefix already ends in a dot, or is empty at the top level. A map {a: "x"} under "tags."
// gives "tags.a" = "x" and "tags.%" = "1". An object gets no "%" entry, since its attribute names
// are known from the type.
void flatMap(Flatmap& m, std::string const& prefix, Value const& val) {
  if (val.IsNull()) return;
  if (val.IsUnknown()) {
    if (val.type().kind() == Kind::kObject) {
      // A whole object cannot be unknown in the flat form: each attribute is.
      for (auto const& [name, aty] : val.type().Attributes()) flatValue(m, prefix + name, Value::Unknown(aty));
    } else {
      m[prefix + "%"] = kUnknown;
    }
    return;
  }
  auto const& elems = mapping(val);
  for (auto const& [name, av] : elems) flatValue(m, prefix + name, av);
  if (val.type().kind() != Kind::kObject) m[prefix + "%"] = std::to_string(elems.size());
}

// A null list writes nothing while an empty one writes "#" = "0", so the two stay distinct. A null
// primitive element writes no key but still counts: ["a", null] gives "0" = "a" and "#" = "2", and
// fromFlatList turns the missing index 1 back into null.
void flatSeq(Flatmap& m, std::string const& prefix, Value const& val) {
  if (val.IsNull()) return;
  if (val.IsUnknown()) {
    m[prefix + "#"] = kUnknown;
    return;
  }
  // Set elements get list indexes: any unique keys do here.
  size_t i = 0;
  for (auto const& av : val.Elements()) flatValue(m, prefix + std::to_string(i++), av);
  m[prefix + "#"] = std::to_string(i);
}

// Dispatches on the type alone, so null and unknown values of every kind reach the helper that
// knows how to encode them. The dot is added here, which is why the helpers append names and
// indexes directly to their prefix.
void flatValue(Flatmap& m, std::string const& key, Value const& val) {
  Type const& ty = val.type();
  if (ty.IsPrimitive() || ty.kind() == Kind::kDynamic) flatPrimitive(m, key, val);
  else if (ty.kind() == Kind::kObject || ty.kind() == Kind::kMap) flatMap(m, key + ".", val);
  else flatSeq(m, key + ".", val);
}

// --- flatmap -> value --------------------------------------------------------

Result<Value> fromFlat(Flatmap const& m, std::string const& key, Type const& ty);

// A missing key reads as an empty text, which is enough where the result is only compared with the
// unknown marker. Code that must tell missing from empty uses find instead.
std::string lookup(Flatmap const& m, std::string const& k) {
  auto it = m.find(k);
  return it == m.end() ? std::string() : it->second;
}

// Turns a container prefix back into the container's own key, "ports." into "ports", so that a
// marker stored there for the whole container can be found.
std::string trimDots(std::string const& prefix) {
  std::string s = prefix;
  while (!s.empty() && s.back() == '.') s.pop_back();
  return s;
}

// Absence means null and the marker means unknown; both must be ruled out before conversion. Other
// text is converted to the wanted type, so "8080" becomes the number 8080, and text that does not
// fit is an error naming the key.
Result<Value> fromFlatPrimitive(Flatmap const& m, std::string const& key, Type const& ty) {
  auto it = m.find(key);
  if (it == m.end()) return Value::Null(ty);
  if (it->second == kUnknown) return Value::Unknown(ty);
  auto v = value::Convert(Value::String(it->second), ty);
  if (!v) return Errorf("invalid value for \"{}\" in state: {}", key, v.error().message());
  return *v;
}

// The type drives the walk, not the keys present, so each attribute gets a value even if the map
// says nothing about it. A keyless primitive, for instance, comes back as null.
Result<Value> fromFlatObject(Flatmap const& m, std::string const& prefix, Type const& ty) {
  std::map<std::string, Value> vals;
  for (auto const& [name, aty] : ty.Attributes()) {
    auto v = fromFlat(m, prefix + name, aty);
    if (!v) return v;
    vals[name] = *v;
  }
  return Value::Object(ty.Attributes(), std::move(vals));
}

Result<Value> fromFlatMap(Flatmap const& m, std::string const& prefix, Type const& ty) {
  // Unknown can be recorded in two places: under the bare key or in the count entry. Both are
  // checked before the elements, and a missing count entry means null even if element keys exist.
  if (lookup(m, trimDots(prefix)) == kUnknown) return Value::Unknown(ty);
  auto cit = m.find(prefix + "%");
  if (cit == m.end()) return Value::Null(ty);
  if (cit->second == kUnknown) return Value::Unknown(ty);
  std::map<std::string, Value> vals;
  // Keys are sorted, so all entries sharing the prefix lie next to each other: the scan starts at
  // the first and stops at the first that lacks it. The rest of the key is the map key, dots
  // included, so "tags.a.b" under "tags." gives "a.b".
  for (auto it = m.lower_bound(prefix); it != m.end() && hasPrefix(it->first, prefix); ++it) {
    std::string key = it->first.substr(prefix.size());
    if (key == "%") continue;
    auto v = fromFlat(m, it->first, ty.Element());
    if (!v) return v;
    vals[key] = *v;
  }
  return Value::Map(ty.Element(), std::move(vals));
}

Result<Value> fromFlatList(Flatmap const& m, std::string const& prefix, Type const& ty) {
  if (lookup(m, trimDots(prefix)) == kUnknown) return Value::Unknown(ty);
  auto cit = m.find(prefix + "#");
  if (cit == m.end()) return Value::Null(ty);
  if (cit->second == kUnknown) return Value::Unknown(ty);
  // The count decides the length, not the keys found. A count of "3" with only index 0 present
  // gives three elements, the last two decoded from missing keys; text that is not a number, or a
  // negative one, is an error.
  auto count = GoParseInt(cit->second);
  if (!count || *count < 0) return Errorf("invalid count value for \"{}\" in state", prefix);
  std::vector<Value> vals;
  for (int64_t i = 0; i < *count; ++i) {
    auto v = fromFlat(m, prefix + std::to_string(i), ty.Element());
    if (!v) return v;
    vals.push_back(*v);
  }
  return Value::List(ty.Element(), std::move(vals));
}

// Element keys are hash codes or arbitrary indexes, so unlike a list the members have to be
// discovered by scanning the keys. The stored count is not checked against what is found; it
// matters only for unknown sets and for the single blank element below.
Result<Value> fromFlatSet(Flatmap const& m, std::string const& prefix, Type const& ty) {
  Type const& ety = ty.Element();
  if (lookup(m, trimDots(prefix)) == kUnknown) return Value::Unknown(ty);
  auto cit = m.find(prefix + "#");
  if (cit == m.end()) return Value::Null(ty);
  if (cit->second == kUnknown) return Value::Unknown(ty);
  std::string strCount = cit->second;
  std::map<std::string, bool> seen;
  std::vector<Value> vals;
  for (auto it = m.lower_bound(prefix); it != m.end() && hasPrefix(it->first, prefix); ++it) {
    std::string subKey = it->first.substr(prefix.size());
    if (subKey == "#") continue;
    std::string key = it->first;
    // Cuts the key down to the element's own key. For prefix "rule." and "rule.12.port" the dot is
    // at 3 in "12.port" counted from one, so the cut keeps "rule.12", from which fromFlat decodes
    // the whole element.
    if (auto dot = subKey.find('.'); dot != std::string::npos) key = it->first.substr(0, dot + prefix.size());
    // A nested element shows up once for each of its fields, so it is decoded at the first and
    // skipped afterwards.
    if (seen[key]) continue;
    seen[key] = true;
    auto v = fromFlat(m, key, ety);
    if (!v) return v;
    vals.push_back(*v);
  }
  // An element whose fields are all null leaves no keys, only the count: {port: null} in a set
  // flattens to just "rule.#" = "1". The count is then the sole trace of it, and an empty or
  // all-null element is rebuilt from the type.
  if (vals.empty() && strCount == "1") {
    // One element with nothing in it.
    switch (ety.kind()) {
      case Kind::kMap: vals.push_back(Value::Map(ety.Element(), {})); break;
      case Kind::kList: vals.push_back(Value::List(ety.Element(), {})); break;
      case Kind::kSet: vals.push_back(Value::Set(ety.Element(), {})); break;
      case Kind::kObject: {
        std::map<std::string, Value> attrs;
        for (auto const& [n, aty] : ety.Attributes()) attrs[n] = Value::Null(aty);
        vals.push_back(Value::Object(ety.Attributes(), std::move(attrs)));
        break;
      }
      default: vals.push_back(Value::Null(ety)); break;
    }
  }
  return Value::Set(ety, std::move(vals));
}

// Mirror of flatValue, and the point through which the container decoders recurse. A dynamic type
// is refused, because the flat text does not say which type to convert to.
Result<Value> fromFlat(Flatmap const& m, std::string const& key, Type const& ty) {
  switch (ty.kind()) {
    case Kind::kObject: return fromFlatObject(m, key + ".", ty);
    case Kind::kMap: return fromFlatMap(m, key + ".", ty);
    case Kind::kList: return fromFlatList(m, key + ".", ty);
    case Kind::kSet: return fromFlatSet(m, key + ".", ty);
    case Kind::kDynamic: return Errorf("cannot decode dynamic from flatmap");
    default: return fromFlatPrimitive(m, key, ty);
  }
}

// --- configuration shim ------------------------------------------------------

Datum numberDatum(value::Number const& n) {
  // Integral doubles become integers, so 3.0 gives the integer 3 while 2.5 stays a double. The
  // upper bound is strict because 2^63 is representable as a double but not as an int64_t, and
  // casting it would be undefined; -2^63 itself fits.
  if (n.IsInt()) return n.AsInt();
  double d = n.AsDouble();
  if (std::isfinite(d) && std::trunc(d) == d && d >= -9.2233720368547758e18 && d < 9.2233720368547758e18)
    return static_cast<int64_t>(d);
  return d;
}

// Collects the flat keys of unknown values: for ports = [80, unknown] it adds "ports.1". An
// unknown container is listed once under its own key and not entered. Set elements are numbered by
// iteration order, as ConfigValueFromBlock also orders its lists.
void computedKeys(Value const& val, std::string path, std::vector<std::string>& out) {
  if (val.IsNull()) return;
  if (val.IsUnknown()) {
    if (!path.empty()) out.push_back(path);
    return;
  }
  if (!path.empty()) path += ".";
  Type const& ty = val.type();
  if (isSeq(ty)) {
    size_t i = 0;
    for (auto const& sub : val.Elements()) computedKeys(sub, path + std::to_string(i++), out);
  } else if (ty.kind() == Kind::kMap || ty.kind() == Kind::kObject) {
    for (auto const& [k, sub] : mapping(val)) computedKeys(sub, path + k, out);
  }
}

// --- normalisation -----------------------------------------------------------

Value unknownBlockStub(CoreBlock const& b) {
  // Builds a known object whose attributes are all unknown. Nested lists and sets of blocks get
  // exactly one such stub, since the number of blocks is not known but their shape is; nested maps
  // stay empty because no key can be named.
  std::map<std::string, Value> vals;
  for (auto const& [name, a] : b.attributes) vals[name] = Value::Unknown(a.type);
  for (auto const& [name, nb] : b.blockTypes) {
    Type et = nb.block.ImpliedType();
    switch (nb.nesting) {
      case Nesting::kSingle:
      case Nesting::kGroup: vals[name] = unknownBlockStub(nb.block); break;
      case Nesting::kList: vals[name] = Value::List(et, {unknownBlockStub(nb.block)}); break;
      case Nesting::kSet: vals[name] = Value::Set(et, {unknownBlockStub(nb.block)}); break;
      case Nesting::kMap: vals[name] = Value::Map(et, {}); break;
    }
  }
  return Value::Object(b.ImpliedType().Attributes(), std::move(vals));
}

// Unknown is tested first and is never zero. An object counts as zero only when its type has no
// attributes, so one whose attributes are all null is still compared field by field.
bool isNullOrZero(Value const& v) {
  if (v.IsUnknown()) return false;
  if (v.IsNull()) return true;
  Type const& ty = v.type();
  switch (ty.kind()) {
    case Kind::kList:
    case Kind::kSet:
    case Kind::kMap: return v.Length() == 0;
    case Kind::kObject: return v.Attributes().empty();
    case Kind::kString: return v.AsString().empty();
    case Kind::kNumber: return v.AsNumber() == value::Number::Int(0);
    case Kind::kBool: return !v.AsBool();
    default: return false;
  }
}

// Two different integral numbers, or an integral and a fractional one, are never equivalent. Two
// fractional numbers are compared as doubles, so a decimal 0.1 and the double nearest to 0.1 match
// although their exact values differ.
bool equivalentNumbers(Value const& a, Value const& b) {
  if (a == b) return true;
  auto const& an = a.AsNumber();
  auto const& bn = b.AsNumber();
  auto integral = [](value::Number const& n) {
    if (n.IsInt()) return true;
    double d = n.AsDouble();
    return std::isfinite(d) && std::trunc(d) == d;
  };
  if (integral(an) != integral(bn)) return false;
  if (integral(an) && integral(bn)) return false;
  // Only float64 precision can matter to the legacy SDK.
  return an.AsDouble() == bn.AsDouble();
}

}  // namespace

// A null value gives nullopt rather than an empty map, and ValueFromFlatmap turns nullopt back
// into null. The value must be a map or object, as the walk starts in flatMap with an empty
// prefix.
std::optional<Flatmap> FlatmapFromValue(Value const& v) {
  if (v.IsNull()) return std::nullopt;
  Flatmap m;
  flatMap(m, "", v);
  return m;
}

// The type must be an object type, since decoding starts from its attributes with an empty prefix.
Result<Value> ValueFromFlatmap(std::optional<Flatmap> const& m, Type const& ty) {
  if (!m) return Value::Null(ty);
  return fromFlatObject(*m, "", ty);
}

// Unknown values turn into the marker string whatever their type, so a consumer can meet a string
// where it expects a number or list. A nil stays in a list, because dropping it would shift the
// later positions, but is left out of a map.
Datum ConfigValueFromValue(Value const& v) {
  if (v.IsUnknown()) return std::string(kUnknownVariableValue);
  if (v.IsNull()) return Datum();
  Type const& ty = v.type();
  switch (ty.kind()) {
    case Kind::kBool: return v.AsBool();
    case Kind::kString: return v.AsString();
    case Kind::kNumber: return numberDatum(v.AsNumber());
    case Kind::kList:
    case Kind::kSet: {
      List l;
      for (auto const& e : v.Elements()) l.push_back(ConfigValueFromValue(e));
      return l;
    }
    case Kind::kMap:
    case Kind::kObject: {
      Map m;
      for (auto const& [k, e] : mapping(v)) {
        Datum cv = ConfigValueFromValue(e);
        if (!cv.IsNil()) m[k] = std::move(cv);
      }
      return m;
    }
    default: return Datum();
  }
}

Datum ConfigValueFromBlock(Value const& v, CoreBlock const& block) {
  // Nil here means there is no configuration object at all, whereas an object with nothing set
  // gives an empty Map. NewResourceConfigShimmed relies on that difference.
  if (v.IsNull() || v.IsUnknown() || v.type().kind() != Kind::kObject) return Datum();
  Map ret;
  for (auto const& [name, a] : block.attributes) {
    Value const* av = v.Attribute(name);
    if (av == nullptr || av->IsNull()) continue;  // nulls are left out
    ret[name] = ConfigValueFromValue(*av);
  }
  for (auto const& [name, nb] : block.blockTypes) {
    Value const* bv = v.Attribute(name);
    if (bv == nullptr) continue;
    // A wholly unknown block collection becomes the marker itself, not a list holding it. This has
    // to come before the length checks, which need a known collection.
    if (bv->IsUnknown()) {
      ret[name] = std::string(kUnknownVariableValue);
      continue;
    }
    if (bv->IsNull()) continue;
    switch (nb.nesting) {
      case Nesting::kSingle:
      case Nesting::kGroup: ret[name] = ConfigValueFromBlock(*bv, nb.block); break;
      case Nesting::kList:
      case Nesting::kSet: {
        // Empty block collections are left out, as if never written.
        if (bv->Length() == 0) break;
        List elems;
        for (auto const& ev : bv->Elements())
          elems.push_back(ev.IsUnknown() ? Datum(std::string(kUnknownVariableValue)) : ConfigValueFromBlock(ev, nb.block));
        ret[name] = std::move(elems);
        break;
      }
      case Nesting::kMap: {
        if (bv->Length() == 0) break;
        Map elems;
        for (auto const& [ek, ev] : bv->MapElements())
          elems[ek] = ev.IsUnknown() ? Datum(std::string(kUnknownVariableValue)) : ConfigValueFromBlock(ev, nb.block);
        ret[name] = std::move(elems);
        break;
      }
    }
  }
  return ret;
}

// The config tree holds the values and computedKeys lists where the unknown ones sit. When the
// value is null or unknown as a whole, both stay as a default ResourceConfig has them.
ResourceConfig NewResourceConfigShimmed(Value const& v, CoreBlock const& block) {
  ResourceConfig c;
  Datum legacy = ConfigValueFromBlock(v, block);
  if (!legacy.IsNil()) {
    c.config = std::move(legacy);
    computedKeys(v, "", c.computedKeys);
  }
  return c;
}

// Here dst is the value the legacy code produced and src the reference to restore details from.
// With apply false the rules favour keeping planned unknowns; with apply true they favour the form
// already planned. Types are taken from dst, and the function recurses through maps, objects and
// lists of equal length.
Value NormalizeNullValues(Value const& dst, Value const& src, bool apply) {
  Type const& ty = dst.type();
  if (!src.IsNull() && src.IsUnknown()) {
    // While planning keep unknown placeholders a plain update would lose.
    if (dst.IsNull() && !apply) return src;
    return dst;
  }
  // During apply a change between null and empty collections prefers the
  // reference, so that the state matches the plan.
  if (ty.IsCollection() && apply) {
    bool dstEmpty = !dst.IsNull() && isKnown(dst) && dst.Length() == 0;
    bool srcEmpty = !src.IsNull() && isKnown(src) && src.Length() == 0;
    // Collections only: src null with dst [] gives null, and src [] with dst null gives []. A
    // collection with elements on either side goes on to the rules below.
    if ((src.IsNull() && dstEmpty) || (srcEmpty && dst.IsNull())) return src;
  }
  // From here on src is known and not null, and dst is known but may be null. The branches below
  // depend on this when they read lengths and elements.
  if (src.IsNull() || !isKnown(src) || !isKnown(dst)) return dst;

  switch (ty.kind()) {
    case Kind::kMap:
    case Kind::kObject: {
      bool isMap = ty.kind() == Kind::kMap;
      std::map<std::string, Value> dstMap;
      if (!dst.IsNull()) dstMap = mapping(dst);
      auto const& srcMap = mapping(src);
      for (auto const& [key, v] : srcMap) {
        auto it = dstMap.find(key);
        bool ok = it != dstMap.end();
        // Together with the check below, this leaves a key missing from a map missing in both
        // modes. A missing object attribute instead starts as null, so the recursive call can
        // restore an unknown while planning or an empty string in either mode.
        if (!ok && apply && isMap) continue;  // old map values do not come back
        Value dstVal;
        if (!ok) {
          if (!apply && isMap) continue;  // the plan shapes maps as it wants
          dstVal = Value::Null(v.type());
        } else {
          dstVal = it->second;
        }
        dstMap[key] = NormalizeNullValues(dstVal, v, apply);
      }
      // Reached by a map with no entries, or by an object without attributes on both sides. If dst
      // is null during apply, a wholly known src is taken as a whole, even one with entries, so
      // old values return here all together and not key by key.
      if (dstMap.empty()) {
        if (dst.IsNull() && isWhollyKnown(src) && apply) return src;
        return dst;
      }
      if (isMap) {
        // A known value that became unknown takes the reference value.
        for (auto const& [k, srcVal] : srcMap) {
          if (srcVal.IsNull() || !isKnown(srcVal)) continue;
          auto it = dstMap.find(k);
          if (it == dstMap.end()) continue;
          if (!it->second.IsNull() && !isKnown(it->second)) it->second = srcVal;
        }
        return Value::Map(ty.Element(), std::move(dstMap));
      }
      return Value::Object(ty.Attributes(), std::move(dstMap));
    }
    case Kind::kSet:
      // Applied sets cannot be correlated: a wholly known reference wins.
      if (isWhollyKnown(src) && apply) return src;
      break;
    case Kind::kList: {
      if (dst.IsNull()) {
        if (isWhollyKnown(src) && src.Length() == 0 && apply) return src;
        if (!apply && !src.IsNull()) {
          // Starts true, so an empty src also passes: while planning, a null dst against [] or
          // [unknown] gives src, while [1, unknown] leaves it null.
          bool allUnknown = true;
          for (auto const& e : src.Elements())
            if (isKnown(e)) {
              allUnknown = false;
              break;
            }
          if (allUnknown) return src;
        }
        return dst;
      }
      size_t srcLen = src.Length();
      // Elements are paired by position, which means something only when both lists have the same
      // length. After an insertion or removal dst is returned unchanged.
      if (srcLen == dst.Length() && srcLen > 0) {
        std::vector<Value> dsts = dst.Elements();
        auto const& srcs = src.Elements();
        for (size_t i = 0; i < srcLen; ++i) dsts[i] = NormalizeNullValues(dsts[i], srcs[i], apply);
        return Value::List(ty.Element(), std::move(dsts));
      }
      break;
    }
    case Kind::kString:
      // The flat form may lose the difference between null and "", so the reference decides. A
      // null against any other text stays null, because that is a real change.
      if (dst.IsNull() && src.AsString().empty()) return src;
      break;
    default: break;
  }
  return dst;
}

namespace {

// keepPriorEmptyCollections for one attribute's value, by its type.
Value keepPriorForm(Value const& read, Value const& prior) {
  Type const& ty = read.type();
  // Without equal types the prior form could not replace the read one, and an unknown on either
  // side settles nothing, so the read value stands.
  if (read.IsUnknown() || prior.IsUnknown() || !(ty == prior.type())) return read;
  if (ty.IsCollection()) {
    auto emptyOrNull = [](Value const& v) { return v.IsNull() || v.Length() == 0; };
    // The one place where prior replaces a value: read [] with prior null gives null, and the
    // reverse gives []. Everything else in this function only carries this choice to deeper
    // levels.
    if (emptyOrNull(read) && emptyOrNull(prior)) return prior;
  }
  if (read.IsNull() || prior.IsNull()) return read;
  switch (ty.kind()) {
    case Kind::kObject:
    case Kind::kMap: {
      std::map<std::string, Value> out = mapping(read);
      auto const& before = mapping(prior);
      for (auto& [key, v] : out)
        if (auto it = before.find(key); it != before.end()) v = keepPriorForm(v, it->second);
      return ty.kind() == Kind::kObject ? Value::Object(ty.Attributes(), std::move(out))
                                        : Value::Map(ty.Element(), std::move(out));
    }
    case Kind::kList: {
      // Lists of different length cannot be paired by index, so none of their elements are
      // adjusted.
      if (read.Length() != prior.Length()) return read;
      std::vector<Value> out = read.Elements();
      auto const& before = prior.Elements();
      for (size_t i = 0; i < out.size(); ++i) out[i] = keepPriorForm(out[i], before[i]);
      return Value::List(ty.Element(), std::move(out));
    }
    case Kind::kSet: {
      // An element takes the form of the prior element it equals but for
      // that difference.
      std::vector<Value> out = read.Elements();
      // Sets have no index to pair by, so each element is tried against every prior one. Read
      // {name: "a", tags: []} with prior {name: "a", tags: null} adapts to the prior element
      // exactly and is replaced; an element that matches none stays as read.
      for (auto& e : out)
        for (auto const& p : prior.Elements())
          if (Value kept = keepPriorForm(e, p); kept == p) {
            e = std::move(kept);
            break;
          }
      return Value::Set(ty.Element(), std::move(out));
    }
    default: return read;
  }
}

// KeepPriorEmptyCollections for one object of `block`.
Value keepPrior(Value const& read, Value const& prior, CoreBlock const& block) {
  // Both sides need to be known objects of one type before their attributes are read. The prior
  // value only lends its form; a real difference in content stays as read.
  if (read.IsNull() || read.IsUnknown() || prior.IsNull() || prior.IsUnknown() || !(read.type() == prior.type()))
    return read;
  std::map<std::string, Value> out = read.Attributes();
  auto const& before = prior.Attributes();
  for (auto const& [name, a] : block.attributes) {
    // What the service computes is taken as it answers.
    if (a.computed) continue;
    auto it = out.find(name);
    auto bt = before.find(name);
    if (it == out.end() || bt == before.end()) continue;
    it->second = keepPriorForm(it->second, bt->second);
  }
  for (auto const& [name, nb] : block.blockTypes) {
    auto it = out.find(name);
    auto bt = before.find(name);
    if (it == out.end() || bt == before.end()) continue;
    Value const& r = it->second;
    Value const& p = bt->second;
    // A null or unknown block collection is left as read, so the exchange of null and empty
    // applies to plain attributes and not to the block collections themselves.
    if (r.IsNull() || r.IsUnknown() || p.IsNull() || p.IsUnknown()) continue;
    switch (nb.nesting) {
      case Nesting::kSingle:
      case Nesting::kGroup: it->second = keepPrior(r, p, nb.block); break;
      case Nesting::kList: {
        if (r.Length() != p.Length()) break;
        std::vector<Value> elems = r.Elements();
        for (size_t i = 0; i < elems.size(); ++i) elems[i] = keepPrior(elems[i], p.Elements()[i], nb.block);
        it->second = Value::List(r.type().Element(), std::move(elems));
        break;
      }
      case Nesting::kSet: {
        // An element takes the form of the prior element it equals but for
        // that difference.
        std::vector<Value> elems = r.Elements();
        // The comparison covers the whole element, computed attributes included. As keepPrior
        // leaves those untouched, an element whose computed values changed matches no prior one
        // and keeps its read form.
        for (auto& e : elems)
          for (auto const& pe : p.Elements())
            if (Value kept = keepPrior(e, pe, nb.block); kept == pe) {
              e = std::move(kept);
              break;
            }
        it->second = Value::Set(r.type().Element(), std::move(elems));
        break;
      }
      case Nesting::kMap: {
        std::map<std::string, Value> elems = r.MapElements();
        for (auto& [k, e] : elems)
          if (auto pt = p.MapElements().find(k); pt != p.MapElements().end())
            e = keepPrior(e, pt->second, nb.block);
        it->second = Value::Map(r.type().Element(), std::move(elems));
        break;
      }
    }
  }
  return Value::Object(read.type().Attributes(), std::move(out));
}

}  // namespace

Value KeepPriorEmptyCollections(Value const& read, Value const& prior, CoreBlock const& block) {
  return keepPrior(read, prior, block);
}

// Marks computed attributes without a value as unknown, at every block level. A computed attribute
// that already has a value keeps it, and a null attribute that is not computed stays null.
Value SetUnknowns(Value const& v, CoreBlock const& block) {
  if (v.IsUnknown()) return v;
  Type ty = block.ImpliedType();
  if (v.IsNull()) {
    std::map<std::string, Value> objMap;
    bool allNull = true;
    for (auto const& [name, a] : block.attributes) {
      if (a.computed) {
        objMap[name] = Value::Unknown(a.type);
        allNull = false;
      } else {
        objMap[name] = Value::Null(a.type);
      }
    }
    // Without a computed attribute of its own there is nothing to announce, so the null stays
    // null. Otherwise a full object has to be built to carry the unknowns, with nested blocks set
    // to null.
    if (allNull) return v;
    for (auto const& [name, nb] : block.blockTypes) objMap[name] = Value::Null(ty.Attributes().at(name));
    return Value::Object(ty.Attributes(), std::move(objMap));
  }
  std::map<std::string, Value> newVals = v.Attributes();
  for (auto const& [name, a] : block.attributes) {
    auto it = newVals.find(name);
    if (a.computed && (it == newVals.end() || it->second.IsNull())) newVals[name] = Value::Unknown(a.type);
  }
  for (auto const& [name, nb] : block.blockTypes) {
    auto it = newVals.find(name);
    if (it == newVals.end()) continue;
    // This refers into newVals, so each case below finishes the new collection before assigning
    // over the entry it was read from.
    Value const& bv = it->second;
    if (bv.IsNull() || bv.IsUnknown()) continue;
    switch (nb.nesting) {
      case Nesting::kSingle:
      case Nesting::kGroup: it->second = SetUnknowns(bv, nb.block); break;
      case Nesting::kList:
      case Nesting::kSet: {
        std::vector<Value> elems;
        for (auto const& e : bv.Elements()) elems.push_back(SetUnknowns(e, nb.block));
        Type et = nb.block.ImpliedType();
        it->second = nb.nesting == Nesting::kList ? Value::List(et, std::move(elems)) : Value::Set(et, std::move(elems));
        break;
      }
      case Nesting::kMap: {
        std::map<std::string, Value> elems;
        for (auto const& [k, e] : bv.MapElements()) elems[k] = SetUnknowns(e, nb.block);
        it->second = Value::Map(nb.block.ImpliedType(), std::move(elems));
        break;
      }
    }
  }
  return Value::Object(v.type().Attributes(), std::move(newVals));
}

namespace {

// The zero value of an attribute's type as the legacy model holds it; nullopt
// where it has none (objects, tuples, dynamic values).
std::optional<Value> zeroOf(Type const& t) {
  switch (t.kind()) {
    case Kind::kString: return Value::String("");
    case Kind::kNumber: return Value::Int(0);
    case Kind::kBool: return Value::Bool(false);
    case Kind::kList: return Value::List(t.Element(), {});
    case Kind::kSet: return Value::Set(t.Element(), {});
    case Kind::kMap: return Value::Map(t.Element(), {});
    default: return std::nullopt;
  }
}

// SetBlockZeroForm for one object of `block`; inSet: the object is (within)
// an element of a set of blocks.
Value zeroForm(Value const& v, CoreBlock const& block, bool inSet) {
  // Null and unknown objects pass unchanged, so no block is created where there was none. Outside
  // sets only nested blocks are visited and null attributes stay null.
  if (!v.IsKnownAndNotNull()) return v;
  std::map<std::string, Value> attrs = v.Attributes();
  if (inSet) {
    for (auto const& [name, a] : block.attributes) {
      // Computed attributes keep their null, which still says that no value is known for them. For
      // the rest, a set element {port: null} becomes {port: 0}, making it equal to one where 0 was
      // written out.
      if (a.computed) continue;
      auto it = attrs.find(name);
      if (it == attrs.end() || !it->second.IsNull()) continue;
      if (auto z = zeroOf(a.type)) it->second = std::move(*z);
    }
  }
  for (auto const& [name, nb] : block.blockTypes) {
    auto it = attrs.find(name);
    if (it == attrs.end() || !it->second.IsKnownAndNotNull()) continue;
    Value const& bv = it->second;
    // Once inside a set the flag stays on for all deeper levels, since the content of a list
    // nested in a set element is part of what makes that element equal to another.
    bool const within = inSet || nb.nesting == Nesting::kSet;
    switch (nb.nesting) {
      case Nesting::kSingle:
      case Nesting::kGroup: it->second = zeroForm(bv, nb.block, within); break;
      case Nesting::kList:
      case Nesting::kSet: {
        std::vector<Value> elems;
        for (auto const& e : bv.Elements()) elems.push_back(zeroForm(e, nb.block, within));
        it->second = nb.nesting == Nesting::kList ? Value::List(bv.type().Element(), std::move(elems))
                                                  : Value::Set(bv.type().Element(), std::move(elems));
        break;
      }
      case Nesting::kMap: {
        std::map<std::string, Value> elems;
        for (auto const& [k, e] : bv.MapElements()) elems[k] = zeroForm(e, nb.block, within);
        it->second = Value::Map(bv.type().Element(), std::move(elems));
        break;
      }
    }
  }
  return Value::Object(v.type().Attributes(), std::move(attrs));
}

}  // namespace

Value SetBlockZeroForm(Value const& v, CoreBlock const& block) { return zeroForm(v, block, false); }

// Compares values as the legacy SDK would tell them apart, so null, "", 0, false and an empty
// collection all count as the same. Two unknowns are equivalent and an unknown never matches a
// known value, not even a zero one.
bool ValuesSDKEquivalent(Value const& a, Value const& b) {
  if (a == b) return true;
  if (!isKnown(a) || !isKnown(b)) return isKnown(a) == isKnown(b);
  bool aZero = isNullOrZero(a);
  bool bZero = isNullOrZero(b);
  // If just one side is zero the values differ; if both are, they match without comparing types.
  // The branches below therefore see only known values that are not zero.
  if (aZero || bZero) return aZero == bZero;
  Kind ak = a.type().kind();
  Kind bk = b.type().kind();
  if (ak == Kind::kSet && bk == Kind::kSet) {
    auto const& as = a.Elements();
    auto const& bs = b.Elements();
    if (as.size() != bs.size()) return false;
    // Every element needs an equivalent on the other side, checked in both directions. The pairs
    // need not be one to one, because equivalence is looser than equality and one element may
    // match several.
    std::vector<bool> aeq(as.size()), beq(bs.size());
    for (size_t i = 0; i < as.size(); ++i)
      for (size_t j = 0; j < bs.size(); ++j)
        if (ValuesSDKEquivalent(as[i], bs[j])) aeq[i] = beq[j] = true;
    for (bool e : aeq)
      if (!e) return false;
    for (bool e : beq)
      if (!e) return false;
    return true;
  }
  if (ak == Kind::kList && bk == Kind::kList) {
    auto const& as = a.Elements();
    auto const& bs = b.Elements();
    if (as.size() != bs.size()) return false;
    for (size_t i = 0; i < as.size(); ++i)
      if (!ValuesSDKEquivalent(as[i], bs[i])) return false;
    return true;
  }
  if ((ak == Kind::kMap && bk == Kind::kMap) || (ak == Kind::kObject && bk == Kind::kObject)) {
    auto const& as = mapping(a);
    auto const& bs = mapping(b);
    if (as.size() != bs.size()) return false;
    for (auto const& [k, av] : as) {
      auto it = bs.find(k);
      if (it == bs.end() || !ValuesSDKEquivalent(av, it->second)) return false;
    }
    return true;
  }
  if (ak == Kind::kNumber && bk == Kind::kNumber) return equivalentNumbers(a, b);
  return false;
}

// Rebuilds the object in the shape the block describes. Null lists and sets of blocks become empty
// ones, and an unknown one becomes a known collection with a single stub of unknown attributes. A
// null single block stays null, and maps of blocks are passed on as they are.
Value NormalizeObjectFromLegacySDK(Value const& v, CoreBlock const& block) {
  Type ty = block.ImpliedType();
  if (v.IsNull()) return Value::Null(ty);
  std::map<std::string, Value> vals;
  for (auto const& [name, a] : block.attributes) vals[name] = v.GetAttr(name);
  for (auto const& [name, nb] : block.blockTypes) {
    Value lv = v.GetAttr(name);
    Type et = nb.block.ImpliedType();
    switch (nb.nesting) {
      case Nesting::kSingle:
      case Nesting::kGroup:
        if (isKnown(lv)) vals[name] = lv.IsNull() ? lv : NormalizeObjectFromLegacySDK(lv, nb.block);
        else vals[name] = unknownBlockStub(nb.block);
        break;
      case Nesting::kList:
      case Nesting::kSet: {
        bool list = nb.nesting == Nesting::kList;
        if (!isKnown(lv)) {
          vals[name] = list ? Value::List(et, {unknownBlockStub(nb.block)}) : Value::Set(et, {unknownBlockStub(nb.block)});
        } else if (lv.IsNull() || lv.Length() == 0) {
          vals[name] = list ? Value::List(et, {}) : Value::Set(et, {});
        } else {
          std::vector<Value> subs;
          for (auto const& e : lv.Elements()) subs.push_back(NormalizeObjectFromLegacySDK(e, nb.block));
          vals[name] = list ? Value::List(et, std::move(subs)) : Value::Set(et, std::move(subs));
        }
        break;
      }
      case Nesting::kMap: vals[name] = lv; break;
    }
  }
  return Value::Object(ty.Attributes(), std::move(vals));
}

Value CopyTimeoutValues(Value const& to, Value const& from) {
  if (to.IsNull() || to.IsUnknown()) return to;
  auto attrs = to.Attributes();
  auto it = attrs.find("timeouts");
  if (it == attrs.end()) return to;
  // The field is cleared first, so the result depends only on from: its timeouts are copied when
  // wholly known and not null, and otherwise the result has a typed null, even if the first
  // argument had a value.
  it->second = Value::Null(it->second.type());
  if (!from.IsNull() && !from.IsUnknown()) {
    if (Value const* t = from.Attribute("timeouts"); t != nullptr && !t->IsNull() && isWhollyKnown(*t))
      it->second = *t;
  }
  return Value::Object(to.type().Attributes(), std::move(attrs));
}

// --- requires replace --------------------------------------------------------

namespace {

using Path = tfprotov5::AttributePath;

// Appends the steps of flat key `key` within a value of type `ty` to `path`;
// a step the type does not have is an error, `path` then holds the steps
// before it.
Status appendKeySteps(std::string_view key, Type const& ty, Path& path);

// Splits "k.rest" at its first dot.
std::pair<std::string_view, std::string_view> firstStep(std::string_view key) {
  // Both parts are views into the given key, which must outlive them. "0.port" splits into "0" and
  // "port"; a key without a dot gives an empty rest, which callers take as the end of the path.
  auto dot = key.find('.');
  if (dot == std::string_view::npos) return {key, {}};
  return {key.substr(0, dot), key.substr(dot + 1)};
}

Status appendObjectSteps(std::string_view key, std::map<std::string, Type> const& atys, Path& path) {
  auto [k, rest] = firstStep(key);
  auto it = atys.find(std::string(k));
  // The name is checked before a step is added, so after a failure the path holds only steps that
  // the type has. AttributePathOfKey depends on this.
  if (it == atys.end()) return Errorf("attribute \"{}\" not found", k);
  path.push_back(tfprotov5::AttributeName{std::string(k)});
  if (rest.empty()) return {};
  return appendKeySteps(rest, it->second, path);
}

// Follows key and type together, so the type decides what a step means. "rule.0.port" gives
// attribute rule, index 0 and attribute port when rule is a list of objects, but only attribute
// rule when it is a set.
Status appendKeySteps(std::string_view key, Type const& ty, Path& path) {
  switch (ty.kind()) {
    case Kind::kObject: return appendObjectSteps(key, ty.Attributes(), path);
    case Kind::kMap: {
      // A map of primitives takes the rest of the key, dots and all.
      auto [k, rest] = ty.Element().IsPrimitive() ? std::pair{key, std::string_view()} : firstStep(key);
      // A count entry such as "tags.%" adds no step, so a change in the count points at the map
      // itself. The list case treats "#" the same way.
      if (k == "%") return {};
      path.push_back(tfprotov5::ElementKeyString{std::string(k)});
      if (rest.empty()) return {};
      return appendKeySteps(rest, ty.Element(), path);
    }
    case Kind::kList: {
      if (key == "#") return {};
      auto [k, rest] = firstStep(key);
      auto idx = GoParseInt(std::string(k));
      if (!idx) return Errorf("invalid list index \"{}\"", k);
      path.push_back(tfprotov5::ElementKeyInt{*idx});
      if (rest.empty()) return {};
      return appendKeySteps(rest, ty.Element(), path);
    }
    case Kind::kSet:
      // Set elements have no stable path: the set as a whole is meant.
      return {};
    default: return Errorf("invalid step \"{}\" with type {}", key, ty.FriendlyName());
  }
}

bool samePath(Path const& a, Path const& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    // Equal indexes mean both steps hold the same alternative, which the std::get calls below need
    // in order not to throw. The last branch assumes an integer key, so a new kind of step needs
    // its own branch before it.
    if (a[i].index() != b[i].index()) return false;
    if (auto const* x = std::get_if<tfprotov5::AttributeName>(&a[i])) {
      if (x->name != std::get<tfprotov5::AttributeName>(b[i]).name) return false;
    } else if (auto const* y = std::get_if<tfprotov5::ElementKeyString>(&a[i])) {
      if (y->key != std::get<tfprotov5::ElementKeyString>(b[i]).key) return false;
    } else if (std::get<tfprotov5::ElementKeyInt>(a[i]).index != std::get<tfprotov5::ElementKeyInt>(b[i]).index) {
      return false;
    }
  }
  return true;
}

}  // namespace

// Ignoring the status is deliberate: a key that fits the type only in part gives the path up to
// the last valid step. An empty key, or one that fails at once, gives an empty path.
tfprotov5::AttributePath AttributePathOfKey(std::string const& key, Type const& ty) {
  Path path;
  if (!key.empty()) (void)appendKeySteps(key, ty, path);
  return path;
}

// Unlike AttributePathOfKey, a key that does not fit the type fails the whole call. The type must
// be an object type. Paths come out in the order of their first key, without duplicates.
Result<std::vector<tfprotov5::AttributePath>> RequiresReplace(std::vector<std::string> const& keys, Type const& ty) {
  std::vector<Path> paths;
  for (auto const& k : keys) {
    if (k.empty()) continue;
    Path p;
    if (auto st = appendObjectSteps(k, ty.Attributes(), p); !st) return Errorf("[{}] {}", k, st.error().message());
    // Only an attribute itself can require replacement.
    while (!p.empty() && !std::holds_alternative<tfprotov5::AttributeName>(p.back())) p.pop_back();
    // Trailing index and key steps are gone by now: "tags.a" and "tags.b" both shorten to tags and
    // give one path, while "rule.0.port" stays whole because it ends in an attribute.
    if (p.empty()) continue;
    bool dup = false;
    for (auto const& q : paths)
      if (samePath(q, p)) dup = true;
    if (!dup) paths.push_back(std::move(p));
  }
  return paths;
}

// Only a null directly inside a list or set is an error. Null attributes and null map values end
// in the early return below, since they can simply mean unset, but lists nested in maps and
// objects are still searched.
tfprotov5::Diagnostics ValidateConfigNulls(Value const& v, tfprotov5::AttributePath const& path) {
  tfprotov5::Diagnostics diags;
  if (v.IsNull() || v.IsUnknown()) return diags;
  Type const& ty = v.type();
  if (isSeq(ty)) {
    bool isSet = ty.kind() == Kind::kSet;
    int64_t i = 0;
    for (auto const& ev : v.Elements()) {
      tfprotov5::AttributePath p = path;
      // Set elements add no step because they have no stable index, so a diagnostic for a null one
      // points at the set itself.
      if (!isSet) p.push_back(tfprotov5::ElementKeyInt{i});
      if (ev.IsNull()) {
        diags.push_back(tfprotov5::Diagnostic{.severity = tfprotov5::Severity::kError,
                                              .summary = "Null value found in list",
                                              .detail = "Null values are not allowed for this attribute value.",
                                              .attribute = p});
      } else {
        auto sub = ValidateConfigNulls(ev, p);
        diags.insert(diags.end(), sub.begin(), sub.end());
      }
      ++i;
    }
  } else if (ty.kind() == Kind::kMap || ty.kind() == Kind::kObject) {
    bool isMap = ty.kind() == Kind::kMap;
    for (auto const& [k, ev] : mapping(v)) {
      tfprotov5::AttributePath p = path;
      if (isMap) p.push_back(tfprotov5::ElementKeyString{k});
      else p.push_back(tfprotov5::AttributeName{k});
      auto sub = ValidateConfigNulls(ev, p);
      diags.insert(diags.end(), sub.begin(), sub.end());
    }
  }
  return diags;
}

// A null state is passed to NewResourceData as no prior state, not as an empty one. The plain list
// indexes that flatSeq gives to set elements are only temporary, as the rebuild replaces them.
InstanceState ShimInstanceStateFromValue(Resource const& r, Value const& state) {
  auto attrs = FlatmapFromValue(state);
  InstanceState s;
  if (attrs) {
    // The id has to be copied before the map is moved out on the next line. The optional still
    // counts as engaged after that move, so the later test of attrs tells a null state from a
    // present one.
    if (auto it = attrs->find("id"); it != attrs->end()) s.id = it->second;
    s.attributes = std::move(*attrs);
  }
  // Rebuild through the resource data so that set elements get the codes of
  // the resource's hash functions.
  ResourceData d = NewResourceData(r.schema, attrs ? &s : nullptr, nullptr, nullptr);
  auto rebuilt = d.impl().State();
  // A failed rebuild gives an empty InstanceState, so a caller sees no error and finds no id or
  // attributes.
  if (!rebuilt) return InstanceState{};
  rebuilt->meta = nlohmann::json();
  return std::move(*rebuilt);
}

}  // namespace tarvenix::pluginsdk::schema
