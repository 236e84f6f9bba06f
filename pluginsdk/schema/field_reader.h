// Reading attribute values at flat addresses out of the legacy model's
// layers (state, configuration, diff, values set by handlers) and writing
// values into a flat map. Internal to the schema framework.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/result.h"
#include "pluginsdk/schema/legacy.h"
#include "pluginsdk/schema/schema.h"

namespace tarvenix::pluginsdk::schema {

using Address = std::vector<std::string>;

// One step of an address resolved against the schema. Real attribute schemas
// point at their Schema; the synthetic ones are a nested resource's fields
// (kObject), a collection's count (kInt) and a map's value (kString).
struct SchemaRef {
  ValueType type = ValueType::kInvalid;
  Schema const* s = nullptr;
  SchemaMap const* fields = nullptr;  // kObject

  Datum Zero() const;
};

// The schemas along an address, outermost first; empty when the address
// does not resolve. The empty address is the whole object.
std::vector<SchemaRef> AddrToSchema(Address const& addr, SchemaMap const& m);

struct FieldReadResult {
  Datum value;           // nil when not read
  Datum valueProcessed;  // the StateFunc'd text, where the value is the original
  bool exists = false;
  bool computed = false;

  Datum ValueOrZero(SchemaRef const& s) const { return value.IsNil() ? s.Zero() : value; }
};

class FieldReader {
 public:
  virtual ~FieldReader() = default;
  virtual FieldReadResult ReadField(Address const& address) = 0;
};

// A value as text the way the legacy SDK's weak decoding makes it: nil "",
// bools "1"/"0", ints in decimal, floats shortest; nullopt for collections.
std::optional<std::string> WeakDecodeString(Datum const& d);

// Text of a primitive to its value by the schema type; nil on a parse error.
Datum StringToPrimitive(std::string const& value, bool computed, ValueType type);

class MapFieldReader : public FieldReader {
 public:
  MapFieldReader(Flatmap const* map, SchemaMap const* schema) : map_(map), schema_(schema) {}
  FieldReadResult ReadField(Address const& address) override;

 private:
  FieldReadResult readPrimitive(Address const& address, ValueType type);
  FieldReadResult readMap(std::string const& k, SchemaRef const& s);
  FieldReadResult readSet(Address const& address, SchemaRef const& s);

  Flatmap const* map_;
  SchemaMap const* schema_;
};

class ConfigFieldReader : public FieldReader {
 public:
  ConfigFieldReader(ResourceConfig const* config, SchemaMap const* schema) : config_(config), schema_(schema) {}
  FieldReadResult ReadField(Address const& address) override { return readField(address, false); }
  FieldReadResult readField(Address address, bool nested);

 private:
  FieldReadResult readPrimitive(std::string const& k, SchemaRef const& s);
  FieldReadResult readMap(std::string const& k, SchemaRef const& s);
  FieldReadResult readSet(Address const& address, SchemaRef const& s);
  bool hasComputedSubKeys(std::string const& key, Schema const& s) const;

  ResourceConfig const* config_;
  SchemaMap const* schema_;
  std::map<std::string, std::map<std::string, int>> indexMaps_;
};

class DiffFieldReader : public FieldReader {
 public:
  DiffFieldReader(InstanceDiff const* diff, FieldReader* source, SchemaMap const* schema)
      : diff_(diff), source_(source), schema_(schema) {}
  FieldReadResult ReadField(Address const& address) override;

 private:
  FieldReadResult readPrimitive(Address const& address, SchemaRef const& s);
  FieldReadResult readMap(Address const& address, SchemaRef const& s);
  FieldReadResult readSet(Address const& address, SchemaRef const& s);

  InstanceDiff const* diff_;
  FieldReader* source_;
  SchemaMap const* schema_;
  std::map<std::string, FieldReadResult> cache_;
};

// Reads through named levels in order, later levels overriding earlier ones.
// A level may be absent (nullptr); reading up to it still stops there.
class MultiLevelFieldReader : public FieldReader {
 public:
  void AddLevel(std::string name, FieldReader* reader) { levels_.emplace_back(std::move(name), reader); }
  FieldReadResult ReadField(Address const& address) override;
  FieldReadResult ReadFieldExact(Address const& address, std::string const& level);
  FieldReadResult ReadFieldMerge(Address const& address, std::string const& level);

 private:
  std::vector<std::pair<std::string, FieldReader*>> levels_;
};

class MapFieldWriter {
 public:
  explicit MapFieldWriter(SchemaMap const* schema) : schema_(schema) {}
  Status WriteField(Address const& addr, Datum const& value);
  void UnsafeWriteField(std::string const& addr, std::string const& value) { result_[addr] = value; }
  Flatmap const& Map() const { return result_; }
  // What has been written, leaving the writer empty.
  Flatmap TakeMap() { return std::move(result_); }

 private:
  Status set(Address const& addr, Datum const& value);
  Status setList(Address const& addr, Datum const& value);
  Status setMap(Address const& addr, Datum const& value, SchemaRef const& s);
  Status setObject(Address const& addr, Datum const& value, SchemaRef const& s);
  Status setPrimitive(Address const& addr, Datum const& value, ValueType type);
  Status setSet(Address const& addr, Datum const& value, SchemaRef const& s);
  void clearTree(Address const& addr);

  SchemaMap const* schema_;
  Flatmap result_;
};

}  // namespace tarvenix::pluginsdk::schema
