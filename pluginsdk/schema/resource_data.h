// One resource's data as its handlers see it: the stored state, the planned
// values (during apply) or the configuration, and the values the handler
// writes. Addresses are flat keys: "name", "block.0.port", "tags.%",
// "ports.#"; set elements are addressed by hash code ("rules.1234.port").
//
//   Get        the value, or the type's zero value ("", 0, false, empty list,
//              map or set; a nested block as a map with every key present)
//   GetOk      the value and whether it is set to a non-zero value (the
//              host's get-if-set: false, 0, "" and empty collections are not set)
//   GetOkExists  the value and whether it is present and known, zero values
//              included (the host's get-if-present)
//   HasChange / GetChange   stored value against the new one
//   Set        writes a whole top-level value (or a field of a nested object
//              outside collections); an error when the value does not fit
//   SetId / Id  the resource id; SetId("") means the resource is gone
#pragma once

#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "common/result.h"
#include "pluginsdk/schema/datum.h"
#include "pluginsdk/schema/schema.h"

namespace tarvenix::pluginsdk::schema {

class ResourceData {
 public:
  struct Impl;  // the framework's internals
  explicit ResourceData(std::unique_ptr<Impl> impl);
  ResourceData(ResourceData&&) noexcept;
  ResourceData& operator=(ResourceData&&) noexcept;
  ~ResourceData();

  Datum Get(std::string_view key) const;
  std::pair<Datum, bool> GetOk(std::string_view key) const;
  std::pair<Datum, bool> GetOkExists(std::string_view key) const;
  std::pair<Datum, Datum> GetChange(std::string_view key) const;
  bool HasChange(std::string_view key) const;
  bool HasChanges(std::initializer_list<std::string_view> keys) const;

  // Typed reads: the value when it has that kind, else the zero value.
  std::string GetString(std::string_view key) const;
  int64_t GetInt(std::string_view key) const;
  double GetFloat(std::string_view key) const;
  bool GetBool(std::string_view key) const;
  List GetList(std::string_view key) const;  // a set reads as its elements
  Map GetMap(std::string_view key) const;
  schema::Set GetSet(std::string_view key) const;

  // get-if-set: a value only when it is set to a non-zero value.
  std::optional<std::string> GetStringIfSet(std::string_view key) const;
  std::optional<int64_t> GetIntIfSet(std::string_view key) const;
  std::optional<double> GetFloatIfSet(std::string_view key) const;
  std::optional<bool> GetBoolIfSet(std::string_view key) const;
  std::optional<List> GetListIfSet(std::string_view key) const;
  std::optional<Map> GetMapIfSet(std::string_view key) const;
  std::optional<schema::Set> GetSetIfSet(std::string_view key) const;

  // get-if-present: a value whenever it is present and known, zero included.
  std::optional<std::string> GetStringIfPresent(std::string_view key) const;
  std::optional<int64_t> GetIntIfPresent(std::string_view key) const;
  std::optional<double> GetFloatIfPresent(std::string_view key) const;
  std::optional<bool> GetBoolIfPresent(std::string_view key) const;

  Status Set(std::string_view key, Datum const& value);
  void SetId(std::string id);
  std::string Id() const;

  // True inside the create handler.
  bool IsNewResource() const;
  void MarkNewResource();
  // While on, the resulting state keeps the stored values: for an update
  // that fails after part of it was applied.
  void Partial(bool on);

  Impl& impl() { return *impl_; }
  Impl const& impl() const { return *impl_; }

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace tarvenix::pluginsdk::schema
