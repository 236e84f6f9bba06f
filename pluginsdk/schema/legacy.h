// The legacy SDK's internal model, which this framework keeps so that plans
// and states come out as the legacy SDK's do: a resource's state as a flat
// map of strings ("a.#" = "2", "a.0.b" = "x", "s.<hash>" = ..), a diff as one
// entry per flat key, and the configuration as untyped nested values with a
// marker string for unknowns.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "pluginsdk/schema/datum.h"

namespace tarvenix::pluginsdk::schema {

// Stands for a value that is not known until apply.
inline constexpr std::string_view kUnknownVariableValue = "74D93920-ED26-11E3-AC10-0800200C9A66";

inline bool IsUnknownMarker(Datum const& d) { return d.IsString() && d.AsString() == kUnknownVariableValue; }

using Flatmap = std::map<std::string, std::string>;

struct InstanceState {
  std::string id;
  Flatmap attributes;
  nlohmann::json meta;  // null or an object
  std::string ephemeralType;
};

struct ResourceAttrDiff {
  std::string oldValue;
  std::string newValue;
  bool newComputed = false;
  bool newRemoved = false;
  Datum newExtra;  // the configured value before a StateFunc; nil when none
  bool requiresNew = false;
  bool sensitive = false;
};

struct InstanceDiff {
  std::map<std::string, ResourceAttrDiff> attributes;
  bool destroy = false;
  nlohmann::json meta;

  bool Empty() const { return !destroy && attributes.empty(); }
  bool RequiresNew() const;
};

// Configuration values: nested maps and lists of bool, int, float and string,
// with unknown values as the marker string. Null attributes are absent.
struct ResourceConfig {
  Datum config = Map{};  // a map
  // Flat keys of collections that are wholly unknown.
  std::vector<std::string> computedKeys;

  // The value at a flat key; "k.#" of a list is its length.
  std::optional<Datum> Get(std::string_view key) const;
  // True when the value at the key is, or contains, an unknown.
  bool IsComputed(std::string_view key) const;
};

std::vector<std::string> SplitKey(std::string_view key);
std::string JoinKey(std::vector<std::string> const& parts, size_t from = 0, size_t to = std::string::npos);
bool ContainsUnknownMarker(Datum const& d);

}  // namespace tarvenix::pluginsdk::schema
