#include <cmath>
#include <cstdint>
#include <limits>

#include <fmt/format.h>

#include "pluginsdk/schema/diff.h"
#include "pluginsdk/schema/gofmt.h"

namespace tarvenix::pluginsdk::schema {
namespace {

class Validator {
 public:
  Validator(ResourceConfig const& c, ValidationOutcome& out) : c_(c), out_(out) {}

  // `k` is the flat key the configuration is read by ("a.0.b"); `name` is
  // how messages call the same value. The position of a set element is the
  // legacy one (by hash code), not the order of the configuration, so names
  // leave it out: the members of an element of set `a` are "a: b" (and the
  // element itself is "a"), while list elements keep theirs ("a.0.b").
  // `prefix` is what a member's name starts with: "" at the top, "a.0." in
  // a list element, "a: " in a set element.
  void validateObject(std::string const& k, std::string const& name, std::string const& prefix,
                      SchemaMap const& schema) {
    auto raw = c_.Get(k);
    if (!raw || raw->IsNil()) return;
    if (!raw->IsMap() && !c_.IsComputed(k)) {
      error(k, fmt::format("{}: expected object, got {}", name, raw->GoTypeName()));
      return;
    }
    for (auto const& [subK, s] : schema) validate(k.empty() ? subK : k + "." + subK, prefix + subK, s);
    if (raw->IsMap()) {
      for (auto const& [subK, v] : raw->AsMap())
        if (schema.count(subK) == 0 && subK != "timeouts") {
          // Named in full (at the top, the key alone).
          error(k.empty() ? subK : k + "." + subK, fmt::format("invalid or unknown key: {}{}", prefix, subK));
        }
    }
  }

 private:
  void warn(std::string const& k, std::string w) { out_.warnings.push_back({k, std::move(w)}); }
  void error(std::string const& k, std::string e) { out_.errors.push_back({k, std::move(e)}); }

  void validate(std::string const& k, std::string const& name, Schema const& schema) {
    auto raw = c_.Get(k);
    bool ok = raw.has_value();
    if (!ok && schema.defaultFunc) {
      auto def = schema.defaultFunc();
      if (!def) {
        error(k, fmt::format("\"{}\", error loading default: {}", name, def.error().message()));
        return;
      }
      raw = *def;
      ok = !raw->IsNil();
    }
    if (!ok) {
      if (schema.required) error(k, fmt::format("\"{}\": required field is not set", name));
      return;
    }
    if (!schema.required && !schema.optional) {
      error(k, fmt::format("\"{}\": this field cannot be set", name));
      return;
    }
    // A value that is not yet known is checked once it is.
    if (ContainsUnknownMarker(*raw)) {
      if (!schema.deprecated.empty()) warn(k, fmt::format("\"{}\": [DEPRECATED] {}", name, schema.deprecated));
      return;
    }
    for (auto const& other : schema.conflictsWith) {
      auto v = c_.Get(other);
      if (!v) continue;
      // An unknown value may turn out to be null: decide later.
      if (IsUnknownMarker(*v)) continue;
      error(k, fmt::format("\"{}\": conflicts with {}", name, other));
      return;
    }
    validateType(k, name, *raw, schema);
  }

  void validateType(std::string const& k, std::string const& name, Datum const& raw, Schema const& schema) {
    switch (schema.type) {
      case ValueType::kSet:
      case ValueType::kList: validateList(k, name, raw, schema); break;
      case ValueType::kMap: validateMap(k, name, raw, schema); break;
      default: validatePrimitive(k, name, raw, schema); break;
    }
    if (!schema.deprecated.empty()) warn(k, fmt::format("\"{}\": [DEPRECATED] {}", name, schema.deprecated));
    if (!schema.removed.empty()) error(k, fmt::format("\"{}\": [REMOVED] {}", name, schema.removed));
  }

  void validateList(std::string const& k, std::string const& name, Datum const& raw, Schema const& schema) {
    if (IsUnknownMarker(raw) || raw.IsNil()) return;
    if (!raw.IsList()) {
      error(k, fmt::format("{}: should be a list", name));
      return;
    }
    // Item counts of a list with unknown parts (dynamic blocks) are checked
    // once all is known.
    if (ContainsUnknownMarker(raw)) return;
    auto const& l = raw.AsList();
    if (schema.maxItems > 0 && static_cast<int>(l.size()) > schema.maxItems) {
      error(k, fmt::format("{}: attribute supports {} item maximum, config has {} declared", name, schema.maxItems,
                           l.size()));
      return;
    }
    if (schema.minItems > 0 && static_cast<int>(l.size()) < schema.minItems) {
      error(k, fmt::format("{}: attribute supports {} item as a minimum, config has {} declared", name,
                           schema.minItems, l.size()));
      return;
    }
    bool const isSet = schema.type == ValueType::kSet;
    for (size_t i = 0; i < l.size(); ++i) {
      std::string key = k + "." + std::to_string(i);
      std::string elemName = isSet ? name : name + "." + std::to_string(i);
      if (auto const* r = schema.elem.resource()) {
        validateObject(key, elemName, elemName + (isSet ? ": " : "."), r->schema);
        if (r->validateFunc && l[i].IsMap()) collect(key, r->validateFunc(l[i], elemName));
      } else if (auto const* es = schema.elem.schema()) validateType(key, elemName, l[i], *es);
    }
  }

  void validateMap(std::string const& k, std::string const& name, Datum const& raw, Schema const& schema) {
    if (IsUnknownMarker(raw) || raw.IsNil()) return;
    if (!raw.IsMap()) {
      error(k, fmt::format("{}: should be a map", name));
      return;
    }
    // The flat form of a map counts its entries under "%" (and a list's
    // under "#"): such a key would be lost, so it is refused.
    for (char const* reserved : {"%", "#"}) {
      if (raw.AsMap().count(reserved) != 0)
        error(k, fmt::format("{}: the map key \"{}\" cannot be used: \"%\" and \"#\" are reserved", name, reserved));
    }
    if (schema.validateFunc) collect(k, schema.validateFunc(raw, name));
  }

  void validatePrimitive(std::string const& k, std::string const& name, Datum const& raw, Schema const& schema) {
    if (raw.IsNil()) return;
    if (raw.IsList()) {
      error(k, fmt::format("{} must be a single value, not a list", name));
      return;
    }
    if (raw.IsMap()) {
      error(k, fmt::format("{} must be a single value, not a map", name));
      return;
    }
    if (c_.IsComputed(k)) return;
    Datum decoded;
    switch (schema.type) {
      case ValueType::kBool:
        if (raw.IsBool()) decoded = raw;
        else if (raw.IsString()) {
          auto b = GoParseBool(raw.AsString());
          if (!b) {
            error(k, fmt::format("{}: cannot parse '' as bool", name));
            return;
          }
          decoded = *b;
        } else if (raw.IsInt()) decoded = raw.AsInt() != 0;
        else decoded = raw.FloatOr() != 0;
        break;
      case ValueType::kInt:
        // The host's numbers arrive as ints when whole and within 64 bits.
        if (!raw.IsInt()) {
          std::string shown = raw.IsFloat() ? GoFormatFloat(raw.AsFloat(), 'g') : raw.StringOr();
          if (raw.IsFloat() && std::isfinite(raw.AsFloat()) && std::trunc(raw.AsFloat()) == raw.AsFloat()) {
            error(k, fmt::format("expected {} to be in the range ({} - {}), got {}", name,
                                 std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max(), shown));
          } else {
            error(k, fmt::format("{}: must be a whole number, got {}", name, shown));
          }
          return;
        }
        decoded = raw;
        break;
      case ValueType::kFloat:
        if (raw.IsFloat() || raw.IsInt()) decoded = raw.FloatOr();
        else if (raw.IsString()) {
          auto f = GoParseFloat(raw.AsString());
          if (!f) {
            error(k, fmt::format("{}: cannot parse '' as float", name));
            return;
          }
          decoded = *f;
        } else decoded = raw.BoolOr() ? 1.0 : 0.0;
        break;
      case ValueType::kString: decoded = WeakString(raw); break;
      default: error(k, fmt::format("{}: unknown validation type", name)); return;
    }
    if (schema.validateFunc) collect(k, schema.validateFunc(decoded, name));
  }

  static std::string WeakString(Datum const& raw) {
    if (raw.IsString()) return raw.AsString();
    if (raw.IsBool()) return raw.AsBool() ? "1" : "0";
    if (raw.IsInt()) return std::to_string(raw.AsInt());
    if (raw.IsFloat()) return GoFormatFloat(raw.AsFloat(), 'f');
    return {};
  }

  void collect(std::string const& k, ValidateResult r) {
    for (auto& w : r.warnings) warn(k, std::move(w));
    for (auto& e : r.errors) error(k, e.message());
  }

  ResourceConfig const& c_;
  ValidationOutcome& out_;
};

}  // namespace

ValidationOutcome SchemaMapValidate(SchemaMap const& m, ResourceConfig const& config) {
  ValidationOutcome out;
  Validator(config, out).validateObject("", "", "", m);
  return out;
}

}  // namespace tarvenix::pluginsdk::schema
