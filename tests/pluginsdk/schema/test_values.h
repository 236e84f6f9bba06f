// Test helpers: values written as JSON (the string "${unknown}" stands for an
// unknown value), their compact rendering, and the host's proposed new state.
#pragma once

#include <sstream>
#include <string>
#include <string_view>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "pluginsdk/schema/core_schema.h"
#include "pluginsdk/tfprotov5/provider_server.h"
#include "pluginsdk/value/value.h"

namespace tarvenix::pluginsdk::schema::schematest {

using value::Kind;
using value::Type;
using value::Value;

// Matched against the whole string and before the type is looked at, so a number, list or block
// can be unknown as well as a string. Text that merely contains it stays an ordinary string.
inline constexpr std::string_view kUnknownJSON = "${unknown}";

// Walks the type, not the JSON, and recurses with the element or attribute type at each level.
// JSON of the wrong kind for a scalar makes get<T>() throw, which fails the test that wrote it.
inline Value FromJSONNode(nlohmann::json const& j, Type const& ty) {
  if (j.is_string() && j.get<std::string>() == kUnknownJSON) return Value::Unknown(ty);
  if (j.is_null()) return Value::Null(ty);
  switch (ty.kind()) {
    case Kind::kString: return Value::String(j.get<std::string>());
    case Kind::kBool: return Value::Bool(j.get<bool>());
    case Kind::kNumber:
      // Whole numbers go through int64_t because a double cannot hold each 64-bit integer exactly.
      // A literal such as 1e20 is parsed as floating point and takes the line below.
      if (j.is_number_integer()) return Value::Int(j.get<int64_t>());
      return Value::Float(j.get<double>());
    case Kind::kList:
    case Kind::kSet: {
      std::vector<Value> elems;
      for (auto const& e : j) elems.push_back(FromJSONNode(e, ty.Element()));
      return ty.kind() == Kind::kList ? Value::List(ty.Element(), elems) : Value::Set(ty.Element(), elems);
    }
    case Kind::kMap: {
      std::map<std::string, Value> elems;
      for (auto const& [k, e] : j.items()) elems[k] = FromJSONNode(e, ty.Element());
      return Value::Map(ty.Element(), elems);
    }
    case Kind::kObject: {
      std::map<std::string, Value> attrs;
      // Each declared attribute gets an entry, null when the JSON omits it, so the object matches
      // its type in full.
      for (auto const& [name, aty] : ty.Attributes()) {
        auto it = j.find(name);
        attrs[name] = it == j.end() ? Value::Null(aty) : FromJSONNode(*it, aty);
      }
      // The loop above reads declared names alone, so a misspelled key would vanish unnoticed
      // without this check.
      for (auto const& [k, e] : j.items()) EXPECT_TRUE(ty.Attributes().count(k)) << "unknown attribute " << k;
      return Value::Object(ty.Attributes(), attrs);
    }
    default: return Value::Null(ty);
  }
}

// "null" or a JSON object; absent attributes are null.
inline Value FromJSON(std::string_view json, Type const& ty) {
  // The last argument turns parse exceptions off; bad text yields a discarded value, which the
  // next line reports together with the text.
  auto j = nlohmann::json::parse(json, nullptr, false);
  EXPECT_FALSE(j.is_discarded()) << json;
  return FromJSONNode(j, ty);
}

inline std::string Text(Value const& v) {
  std::ostringstream os;
  os << v;
  return os.str();
}

inline tfprotov5::DynamicValue DV(Value const& v, Type const& ty) {
  return tfprotov5::DynamicValue{.msgpack = value::EncodeMsgpack(v, ty)};
}

// An absent value and a null one both come back as null. A test that cares about the difference
// has to check has_value() on the response first, as the upgrade tests do.
inline Value Decoded(std::optional<tfprotov5::DynamicValue> const& dv, Type const& ty) {
  if (!dv) return Value::Null(ty);
  auto v = value::DecodeMsgpack(dv->msgpack, ty);
  EXPECT_TRUE(v.has_value()) << (v ? "" : v.error().message());
  return v ? *v : Value::Null(ty);
}

// Names are joined by dots and keys are put in brackets, so the steps check, 0, path give
// check[0].path. An empty path gives an empty string.
inline std::string PathText(tfprotov5::AttributePath const& p) {
  std::string out;
  for (auto const& step : p) {
    if (auto const* a = std::get_if<tfprotov5::AttributeName>(&step)) out += (out.empty() ? "" : ".") + a->name;
    else if (auto const* k = std::get_if<tfprotov5::ElementKeyString>(&step)) out += "[\"" + k->key + "\"]";
    else out += "[" + std::to_string(std::get<tfprotov5::ElementKeyInt>(step).index) + "]";
  }
  return out;
}

// Sorted before joining, so expectations do not depend on the order in which the paths were
// reported.
inline std::string PathsText(std::vector<tfprotov5::AttributePath> const& ps) {
  std::vector<std::string> all;
  for (auto const& p : ps) all.push_back(PathText(p));
  std::sort(all.begin(), all.end());
  std::string out;
  for (auto const& s : all) out += (out.empty() ? "" : " ") + s;
  return out;
}

// Keeps the order of the diagnostics, so expectations depend on it. An error on name reads "ERROR:
// summary @name"; a detail goes on a new line before the path, and several entries are joined by "
// | ".
inline std::string DiagsText(tfprotov5::Diagnostics const& ds) {
  std::string out;
  for (auto const& d : ds) {
    if (!out.empty()) out += " | ";
    out += d.severity == tfprotov5::Severity::kError ? "ERROR: " : "WARNING: ";
    out += d.summary;
    if (!d.detail.empty()) out += "\n" + d.detail;
    if (d.attribute) out += " @" + PathText(*d.attribute);
  }
  return out;
}

// Declared here because ProposedNew calls it ahead of its definition. The configuration must not
// be null, since its attributes are read directly; the prior value may be.
Value ProposedNewObject(CoreBlock const& b, Value const& prior, Value const& config);

// What the host proposes from the prior state and the configuration:
// configured values, prior values of computed attributes left unset, block
// elements matched by index (lists) or by their configured fields (sets).
inline Value ProposedNew(CoreBlock const& b, Value const& prior, Value const& config) {
  if (config.IsNull()) return config;
  return ProposedNewObject(b, prior, config);
}

inline Value ProposedNewObject(CoreBlock const& b, Value const& prior, Value const& config) {
  std::map<std::string, Value> out;
  for (auto const& [name, a] : b.attributes) {
    Value cv = config.GetAttr(name);
    Value pv = prior.IsNull() ? Value::Null(a.type) : prior.GetAttr(name);
    // Just computed attributes fall back to the prior value. An optional one that is not computed
    // becomes null when it is left out, which is how its removal shows in the plan.
    if (a.computed && cv.IsNull()) out[name] = pv;
    else out[name] = cv;
  }
  for (auto const& [name, nb] : b.blockTypes) {
    Value cv = config.GetAttr(name);
    Value pv = prior.IsNull() ? Value::Null(cv.type()) : prior.GetAttr(name);
    Type et = nb.block.ImpliedType();
    // There are no elements to walk in an unknown or null block, so it is passed on as it is.
    if (cv.IsUnknown() || cv.IsNull()) {
      out[name] = cv;
      continue;
    }
    std::vector<Value> elems;
    if (nb.nesting == Nesting::kList) {
      for (size_t i = 0; i < cv.Length(); ++i) {
        // An element beyond the end of the prior list has no counterpart: with one prior and two
        // configured elements, the second is merged with null and its unset computed attributes
        // stay null.
        Value pe = (!pv.IsNull() && !pv.IsUnknown() && i < pv.Length()) ? pv.Elements()[i] : Value::Null(et);
        elems.push_back(ProposedNewObject(nb.block, pe, cv.Elements()[i]));
      }
      out[name] = Value::List(et, elems);
    } else {
      for (auto const& ce : cv.Elements()) {
        Value match = Value::Null(et);
        if (!pv.IsNull() && !pv.IsUnknown()) {
          for (auto const& pe : pv.Elements()) {
            bool same = true;
            for (auto const& [an, aa] : nb.block.attributes)
              if (!(aa.computed && ce.GetAttr(an).IsNull()) && !(pe.GetAttr(an) == ce.GetAttr(an))) same = false;
            if (same) match = pe;
          }
        }
        elems.push_back(ProposedNewObject(nb.block, match, ce));
      }
      out[name] = Value::Set(et, elems);
    }
  }
  return Value::Object(b.ImpliedType().Attributes(), out);
}

}  // namespace tarvenix::pluginsdk::schema::schematest
