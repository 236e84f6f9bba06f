/*
 * Converts recursively between the host's resource-data values and nlohmann JSON, one function for
 * each direction. Lists and sets both become arrays, so a set sent through JSON and back returns
 * as a list. Nil and null map to each other, at any depth.
 */
#include "plugin/commons/datum_json.h"

#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

namespace tarvenix::plugin::commons {

namespace schema = pluginsdk::schema;

nlohmann::json DatumToJSON(schema::Datum const& value) {
  switch (value.kind()) {
    case schema::Datum::Kind::kBool:
      return value.AsBool();
    case schema::Datum::Kind::kInt:
      return value.AsInt();
    case schema::Datum::Kind::kFloat:
      return value.AsFloat();
    case schema::Datum::Kind::kString:
      return value.AsString();
    case schema::Datum::Kind::kList:
    case schema::Datum::Kind::kSet: {
      // Made an array up front, so that an empty list gives [] where a default-constructed value
      // would stay null.
      nlohmann::json out = nlohmann::json::array();
      for (auto const& e : value.ListOr()) out.push_back(DatumToJSON(e));
      return out;
    }
    case schema::Datum::Kind::kMap: {
      // Likewise an explicit object, so that an empty map gives {} and not null.
      nlohmann::json out = nlohmann::json::object();
      for (auto const& [k, e] : value.AsMap()) out[k] = DatumToJSON(e);
      return out;
    }
    case schema::Datum::Kind::kNil:
      break;
  }
  return nullptr;
}

schema::Datum JSONToDatum(nlohmann::json const& value) {
  if (value.is_boolean()) return value.get<bool>();
  if (value.is_number_unsigned()) return static_cast<int64_t>(value.get<uint64_t>());
  if (value.is_number_integer()) return value.get<int64_t>();
  if (value.is_number_float()) return value.get<double>();
  if (value.is_string()) return value.get<std::string>();
  if (value.is_array()) {
    schema::List out;
    for (auto const& e : value) out.push_back(JSONToDatum(e));
    return out;
  }
  if (value.is_object()) {
    schema::Map out;
    for (auto const& [k, e] : value.items()) out[k] = JSONToDatum(e);
    return out;
  }
  // JSON null matches none of the tests above and becomes a nil datum.
  return {};
}

}  // namespace tarvenix::plugin::commons
