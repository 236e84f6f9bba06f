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
#include <vector>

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
  // A read found the resource gone (the service's not-found code, or an
  // answer without the record): SetId("") with what the service answered.
  // Outside a create the host drops the resource from its state. A create
  // whose own closing read finds it gone (a service that reports a new object
  // only some time later) keeps the id instead and fails naming the type, the
  // id and `answered`: the host taints it, the next apply replaces it, and
  // one object is left on the service. A plain SetId("") after a create's id
  // counts the same.
  void SetGone(std::string answered);

  // True inside the create handler.
  bool IsNewResource() const;
  // True during the first apply after an import (no apply has changed the
  // imported state yet): attributes the service never reports back are
  // missing from the state because of the import, not because they were
  // never configured.
  bool IsFirstApplyAfterImport() const;
  void MarkNewResource();
  // Partial mode, for an update that fails after part of it reached the
  // service. While on, the resulting state keeps the stored value of every
  // top-level attribute but those named by SetPartial, which take their new
  // values. The host turns it on before an update handler runs and reads a
  // failed update's state this way, so what was never sent is not recorded as
  // applied and the next plan shows it again; a successful update records
  // everything.
  //
  // By default a failed update whose last write the service accepted (the
  // API client notes each one: common/writes.h) records everything: the
  // change is on the service, and a later step that fails (the closing read)
  // must not make the next apply send it, or roll, a second time. A handler
  // that calls Partial or SetPartial itself decides instead: it names what a
  // step committed once the step has succeeded (d.SetPartial("maintenance")),
  // turns partial mode off once the whole change is on the service and only
  // later steps remain (d.Partial(false): also a roll the service accepted,
  // whatever its wait then says), or keeps it on so that nothing counts as
  // applied (d.Partial(true): a roll the service refused). Create
  // does not use it: an id set before a failure keeps the whole state.
  void Partial(bool on);
  void SetPartial(std::string_view key);
  bool IsPartial() const;
  // The attributes named by SetPartial, sorted.
  std::vector<std::string> PartialKeys() const;

  Impl& impl() { return *impl_; }
  Impl const& impl() const { return *impl_; }

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace tarvenix::pluginsdk::schema
