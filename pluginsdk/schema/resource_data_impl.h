// The inside of ResourceData: the legacy model's layers and the readers over
// them. Internal to the schema framework.
#pragma once

#include <memory>
#include <optional>
#include <set>
#include <string>

#include <nlohmann/json.hpp>

#include "pluginsdk/schema/field_reader.h"
#include "pluginsdk/schema/legacy.h"
#include "pluginsdk/schema/resource_data.h"

namespace tarvenix::pluginsdk::schema {

enum class GetSource { kState, kConfig, kDiff, kSet };

// The key of the private data that marks a state an import made and no apply
// has changed since: set by ImportResourceState, carried by the plans, gone
// from the private data of the first successful apply.
inline constexpr char kImportedKey[] = "imported";

inline bool IsMarkedImported(nlohmann::json const& privateData) {
  return privateData.is_object() && privateData.contains(kImportedKey);
}
inline void MarkImported(nlohmann::json& privateData) {
  if (!privateData.is_object()) privateData = nlohmann::json::object();
  privateData[kImportedKey] = true;
}

struct GetResult {
  Datum value;
  Datum valueProcessed;
  bool computed = false;
  bool exists = false;
  std::optional<SchemaRef> schema;
};

struct ResourceData::Impl {
  SchemaMap const* schema = nullptr;
  std::optional<ResourceConfig> config;
  std::optional<InstanceState> state;
  std::optional<InstanceDiff> diff;
  nlohmann::json meta;
  bool partial = false;
  std::set<std::string> partialKeys;  // committed while partial
  // The handler set partial mode or named a committed attribute itself.
  bool partialChosen = false;
  bool isNew = false;
  // The id a create set, kept when a later step clears it.
  std::string createdId;
  // What the service answered when a read found the resource gone.
  std::string goneAnswer;

  GetResult get(Address const& addr, GetSource source, bool exact = false);
  GetResult getRaw(std::string_view key, GetSource source);

  // The stored value against the configured one, as the planner compares
  // them: old, new (nil when absent) and whether the new one is unknown.
  struct Change {
    Datum oldValue;
    Datum newValue;
    bool computed = false;
  };
  Change diffChange(std::string const& key);

  std::string Id() const;
  void SetId(std::string const& id);
  // The resource type an importer's result belongs to.
  void SetType(std::string const& type);
  // The resulting state; nullopt when the id is empty (the resource is gone).
  std::optional<InstanceState> State();

 private:
  void init();

  bool inited_ = false;
  InstanceState newState_;
  std::unique_ptr<MapFieldWriter> setWriter_;
  std::unique_ptr<MapFieldReader> stateReader_;
  std::unique_ptr<ConfigFieldReader> configReader_;
  std::unique_ptr<MultiLevelFieldReader> diffSource_;
  std::unique_ptr<DiffFieldReader> diffReader_;
  std::unique_ptr<MapFieldReader> setReader_;
  MultiLevelFieldReader multi_;

  friend class ResourceData;
};

// Resource data over the given layers (any may be absent).
ResourceData NewResourceData(SchemaMap const& schema, InstanceState const* state, InstanceDiff const* diff,
                             ResourceConfig const* config);

}  // namespace tarvenix::pluginsdk::schema
