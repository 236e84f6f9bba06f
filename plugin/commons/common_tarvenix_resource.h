// The field and resource framework every resource of the provider is built on.
//
// A resource is a set of fields, one per top-level attribute, each with its
// attribute schema and up to three callbacks that copy the attribute between
// the host's resource data and the service's model record. The callbacks work
// on the resource's wrapper W, which holds the model record being built or
// read (plus any done-flags that several of its fields share).
//
// A field package registers its fields:
//
//   void Setup(commons::FieldsMap<HealthCheckWrapper>& fields) {
//     fields.Add(commons::NewGenericField<HealthCheckWrapper>({
//         .resourceAffinity = kAffinity,
//         .name = "proxy_port",
//         .schema = {.type = schema::ValueType::kInt, .optional = true},
//         .onRead = readProxyPort,
//         .onCreate = setProxyPort,
//         .onUpdate = setProxyPort,
//     }));
//   }
//
// The resource's setup builds the registry once and keeps its adapter in a
// function-local static; the definition takes the adapter's schema map:
//
//   HealthCheckTerraformResource const& healthCheckResource() {
//     static HealthCheckTerraformResource const r = [] {
//       commons::FieldsMap<HealthCheckWrapper> fields;
//       health_check::Setup(fields);
//       return HealthCheckTerraformResource(commons::GenericResource<HealthCheckWrapper>(
//           "tarvenix_health_check", commons::NewGenericFields(std::move(fields))));
//     }();
//     return r;
//   }
//
// The adapter (named after the resource, ending in TerraformResource) holds a
// GenericResource<W> and offers OnCreate, OnRead and OnUpdate over its
// wrapper, each a fresh wrapper (or one holding the record that was read)
// handed to the walks below:
//
//   Result<healthcheck::HealthCheck> OnCreate(schema::ResourceData& d, Client const& meta) const {
//     HealthCheckWrapper w;  // a fresh record with its fixed sub-records made
//     if (auto st = resource_.OnCreate(w, d, meta); !st) return std::move(st).error();
//     return w.GetHealthCheck();
//   }
//   Status OnRead(healthcheck::HealthCheck record, schema::ResourceData& d, Client const& meta) const {
//     HealthCheckWrapper w(std::move(record));
//     return resource_.OnRead(w, d, meta);
//   }
//   // Changed, and the partial record to send (only its empty sub-records
//   // when nothing changed).
//   Result<std::pair<bool, healthcheck::HealthCheck>> OnUpdate(schema::ResourceData& d,
//                                                             Client const& meta) const {
//     HealthCheckWrapper w;
//     auto changed = resource_.OnUpdate(w, d, meta);
//     if (!changed) return std::move(changed).error();
//     return std::pair{*changed, w.GetHealthCheck()};
//   }
//
// The walks visit the fields in the registry's order (by attribute name).
// Nothing may depend on that order: a callback writes only its own part of the
// record; where several attributes feed one list, the resource says how its
// create callbacks fill it, and on update the first callback to run rebuilds
// the whole list and marks it done in the wrapper so that the others leave it
// alone.
//
// Registries, fields and adapters are built once and only read afterwards;
// every call makes its own wrapper, so concurrent calls share nothing writable.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "apiclient/log/redact.h"
#include "apiclient/util/jsonutil/marshal.h"
#include "common/result.h"
#include "plugin/commons/log.h"
#include "plugin/provider/client.h"
#include "pluginsdk/schema/datum.h"
#include "pluginsdk/schema/resource_data.h"
#include "pluginsdk/schema/schema.h"

namespace tarvenix::plugin {
namespace schema = ::tarvenix::pluginsdk::schema;
}  // namespace tarvenix::plugin

namespace tarvenix::plugin::commons {

using provider::Client;

// The attribute name; the key of a registry.
using FieldName = std::string;
// The label of a field group, such as "Vandrell_AWS_Network_Interface"; used
// in the adapters' log lines.
using ResourceAffinity = std::string;
// The host's resource type name, such as "tarvenix_vandrell_aws".
using ResourceName = std::string;

// Callbacks. The read callback writes the attribute from the wrapper's record
// into the resource data; the create and update callbacks write it from the
// resource data into the record. Meta is the provider's client record.
template <class W>
using onFieldRead = std::function<Status(W& resourceObject, schema::ResourceData& resourceData, Client const& meta)>;
template <class W>
using onFieldCreate = std::function<Status(W& resourceObject, schema::ResourceData& resourceData, Client const& meta)>;
template <class W>
using onFieldUpdate = std::function<Status(W& resourceObject, schema::ResourceData& resourceData, Client const& meta)>;
// The callback of a field that has nothing to do at that step (an attribute
// the handlers read themselves, or one never read back): the field still
// takes its turn, and its "onCreate() -> ..." or "onRead() -> ..." line is
// logged like every other field's.
template <class W>
Status NothingToDo(W&, schema::ResourceData&, Client const&) {
  return {};
}
// True when the attribute counts as changed.
using hasFieldChange = std::function<bool(schema::ResourceData const& resourceData, Client const& meta)>;

// What NewGenericField makes a field of; written as a literal with designated
// initializers in this member order. Absent callbacks are left out.
template <class W>
struct FieldDefinition {
  std::string_view resourceAffinity;
  std::string_view name;
  schema::Schema schema;
  onFieldRead<W> onRead;
  onFieldCreate<W> onCreate;
  onFieldUpdate<W> onUpdate;
  hasFieldChange hasChangeCustom;
};

// One attribute of a resource.
template <class W>
class GenericField {
 public:
  explicit GenericField(FieldDefinition<W> def)
      : resourceAffinity_(def.resourceAffinity),
        fieldNameStr_(def.name),
        fieldName_(def.name),
        schema_(std::move(def.schema)),
        onRead_(std::move(def.onRead)),
        onCreate_(std::move(def.onCreate)),
        onUpdate_(std::move(def.onUpdate)),
        hasChangeCustom_(std::move(def.hasChangeCustom)) {}

  ResourceAffinity const& GetResourceAffinity() const { return resourceAffinity_; }
  std::string const& GetFieldNameStr() const { return fieldNameStr_; }
  FieldName const& GetFieldName() const { return fieldName_; }
  schema::Schema const& GetSchema() const { return schema_; }

  onFieldRead<W> const& OnRead() const { return onRead_; }
  onFieldCreate<W> const& OnCreate() const { return onCreate_; }
  onFieldUpdate<W> const& OnUpdate() const { return onUpdate_; }
  hasFieldChange const& HasChangeCustom() const { return hasChangeCustom_; }

  // The custom change test when the field has one, else the host's
  // has-change of the attribute.
  bool HasFieldChange(schema::ResourceData const& resourceData, Client const& meta) const {
    if (hasChangeCustom_) return hasChangeCustom_(resourceData, meta);
    return resourceData.HasChange(fieldNameStr_);
  }

  // For a resource that holds a shared field under rules of its own (a
  // service that fills the attribute, a change it cannot make).
  schema::Schema& MutableSchema() { return schema_; }
  void SetOnUpdate(onFieldUpdate<W> onUpdate) { onUpdate_ = std::move(onUpdate); }

 private:
  ResourceAffinity resourceAffinity_;
  std::string fieldNameStr_;
  FieldName fieldName_;
  schema::Schema schema_;
  onFieldRead<W> onRead_;
  onFieldCreate<W> onCreate_;
  onFieldUpdate<W> onUpdate_;
  hasFieldChange hasChangeCustom_;
};

template <class W>
GenericField<W> NewGenericField(FieldDefinition<W> def) {
  return GenericField<W>(std::move(def));
}

// The same from its parts in order, for packages that build many fields
// alike: NewGenericField<W>(kAffinity, "image_id", schema, read, create, update).
template <class W>
GenericField<W> NewGenericField(std::string_view resourceAffinity, std::string_view name, schema::Schema schema,
                                onFieldRead<W> onRead, onFieldCreate<W> onCreate, onFieldUpdate<W> onUpdate) {
  return GenericField<W>(FieldDefinition<W>{
      .resourceAffinity = resourceAffinity,
      .name = name,
      .schema = std::move(schema),
      .onRead = std::move(onRead),
      .onCreate = std::move(onCreate),
      .onUpdate = std::move(onUpdate),
  });
}

// The fields of one resource by attribute name, as the field packages'
// Setup functions fill it.
template <class W>
class FieldsMap {
 public:
  using Map = std::map<FieldName, GenericField<W>>;

  // Puts the field under its name. A second field of a name already present
  // takes its place; the name is then listed in Duplicates(), which the
  // resource definitions' unit tests check is empty.
  void Add(GenericField<W> field) {
    FieldName name = field.GetFieldName();
    auto [it, inserted] = fields_.insert_or_assign(name, std::move(field));
    if (!inserted) duplicates_.push_back(std::move(name));
  }

  GenericField<W> const* Find(FieldName const& name) const {
    auto it = fields_.find(name);
    return it == fields_.end() ? nullptr : &it->second;
  }
  // The registered field itself, to change in place (not a second
  // registration); nullptr when there is none.
  GenericField<W>* FindMutable(FieldName const& name) {
    auto it = fields_.find(name);
    return it == fields_.end() ? nullptr : &it->second;
  }

  bool empty() const { return fields_.empty(); }
  size_t size() const { return fields_.size(); }
  typename Map::const_iterator begin() const { return fields_.begin(); }
  typename Map::const_iterator end() const { return fields_.end(); }
  std::vector<FieldName> const& Duplicates() const { return duplicates_; }

 private:
  Map fields_;
  std::vector<FieldName> duplicates_;
};

// The registry of one resource: its fields and the attribute schema map
// derived from them.
template <class W>
class GenericFields {
 public:
  explicit GenericFields(FieldsMap<W> fieldsMap) : fieldsMap_(std::move(fieldsMap)) {
    for (auto const& [name, field] : fieldsMap_) schemaMap_.emplace(field.GetFieldNameStr(), field.GetSchema());
  }

  FieldsMap<W> const& GetFieldsMap() const { return fieldsMap_; }
  schema::SchemaMap const& GetSchemaMap() const { return schemaMap_; }

 private:
  FieldsMap<W> fieldsMap_;
  schema::SchemaMap schemaMap_;
};

template <class W>
std::shared_ptr<GenericFields<W> const> NewGenericFields(FieldsMap<W> fieldsMap) {
  return std::make_shared<GenericFields<W> const>(std::move(fieldsMap));
}

// A registry plus a resource type name, and the walks that every adapter runs.
template <class W>
class GenericResource {
 public:
  // A resource without a registry: every walk fails.
  explicit GenericResource(ResourceName resourceName) : resourceName_(std::move(resourceName)) {}
  GenericResource(ResourceName resourceName, std::shared_ptr<GenericFields<W> const> fields)
      : fields_(std::move(fields)), resourceName_(std::move(resourceName)) {}

  // The registered field of that name; nullptr when there is none.
  GenericField<W> const* GetField(FieldName const& name) const {
    return fields_ ? fields_->GetFieldsMap().Find(name) : nullptr;
  }

  // The registry's schema map; when there is no registry or it has no fields,
  // logs "[ERROR] Resource schema is nil or empty" and gives an empty map.
  schema::SchemaMap GetSchemaMap() const {
    if (!fields_ || fields_->GetSchemaMap().empty()) {
      LogLine("[ERROR] Resource schema is nil or empty");
      return {};
    }
    return fields_->GetSchemaMap();
  }

  ResourceName const& GetName() const { return resourceName_; }
  std::shared_ptr<GenericFields<W> const> const& GetFields() const { return fields_; }

  // Runs every create callback over a fresh wrapper, logging
  // "onCreate() -> <affinity> -> <name>" before each. The first error ends the
  // walk and is returned unchanged.
  Status OnCreate(W& resourceObject, schema::ResourceData& resourceData, Client const& meta) const {
    if (!hasFields()) return Error("resource fields are nil or empty, cannot create");
    for (auto const& [name, field] : fields_->GetFieldsMap()) {
      if (!field.OnCreate()) continue;
      Logf("onCreate() -> {} -> {}", field.GetResourceAffinity(), field.GetFieldNameStr());
      if (auto st = field.OnCreate()(resourceObject, resourceData, meta); !st) return st;
    }
    return {};
  }

  // Runs every read callback over a wrapper holding the record that was read,
  // logging "onRead() -> <affinity> -> <name>" before each.
  Status OnRead(W& resourceObject, schema::ResourceData& resourceData, Client const& meta) const {
    if (!hasFields()) return Error("resource fields are nil or empty, cannot read");
    for (auto const& [name, field] : fields_->GetFieldsMap()) {
      if (!field.OnRead()) continue;
      Logf("onRead() -> {} -> {}", field.GetResourceAffinity(), field.GetFieldNameStr());
      if (auto st = field.OnRead()(resourceObject, resourceData, meta); !st) return st;
    }
    return {};
  }

  // Runs the update callback of every field whose attribute changed over a
  // fresh wrapper, logging "onUpdate() -> <affinity> -> <name>" before each.
  // True when at least one callback ran; on an error the wrapper's record is
  // to be dropped.
  Result<bool> OnUpdate(W& resourceObject, schema::ResourceData& resourceData, Client const& meta) const {
    if (!hasFields()) return Error("resource fields are nil or empty, cannot update");
    bool changed = false;
    for (auto const& [name, field] : fields_->GetFieldsMap()) {
      if (!field.OnUpdate() || !field.HasFieldChange(resourceData, meta)) continue;
      Logf("onUpdate() -> {} -> {}", field.GetResourceAffinity(), field.GetFieldNameStr());
      if (auto st = field.OnUpdate()(resourceObject, resourceData, meta); !st) return std::move(st).error();
      changed = true;
    }
    return changed;
  }

 private:
  bool hasFields() const { return fields_ && !fields_->GetFieldsMap().empty(); }

  std::shared_ptr<GenericFields<W> const> fields_;
  ResourceName resourceName_;
};

// The record as JSON indented by two blanks, for the handlers' configuration
// log lines; model records in their own null-aware form. Credential members
// (tokens, keys, passwords; the same ones the API client's dumps mask) are
// masked, so the text is safe to log.
template <class T>
Result<std::string> ToJson(T const& record) {
  auto text = apiclient::jsonutil::MarshalIndent(record);
  if (!text) return text;
  return apiclient::log::RedactJSONText(*text);
}

// Field messages.

// A read callback whose store into the resource data failed:
// "failed reading field <name> - <the host's error in its literal form>".
Error FailedReadingField(std::string_view fieldName, Error const& err);
// The update callback of an attribute that cannot change after creation:
// "field [<name>] is immutable, cannot be changed post creation".
Error FieldImmutable(std::string_view fieldName);
// Stores the value, turning the host's error into FailedReadingField.
Status SetOrFail(schema::ResourceData& resourceData, std::string_view fieldName, schema::Datum const& value);

}  // namespace tarvenix::plugin::commons
