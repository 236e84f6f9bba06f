// The attribute schema, the resource definition and the provider definition,
// declared as literals the way the legacy SDK declares them:
//
//   schema::Resource{
//       .schema = {
//           {"name", {.type = schema::ValueType::kString, .required = true, .forceNew = true}},
//           {"ports", {.type = schema::ValueType::kSet, .optional = true,
//                      .elem = schema::Schema{.type = schema::ValueType::kInt}}},
//       },
//       .createFunc = schema::WithMeta<Client>(resourceCreate),
//       ...
//   };
//
// Designated initializers must follow the member order below.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"
#include "pluginsdk/schema/datum.h"

namespace tarvenix::pluginsdk::schema {

// The framework's name and version, for user-agent entries.
inline constexpr std::string_view kFrameworkName = "terraform-plugin-sdk-cpp";
inline constexpr std::string_view kFrameworkVersion = "1.0.0";
inline constexpr std::string_view kFrameworkPrerelease = "";

enum class ValueType {
  kInvalid,
  kBool,
  kInt,
  kFloat,
  kString,
  kList,
  kMap,
  kSet,
  kObject,  // internal: a nested resource's fields
};

// How a list or set of nested resources appears to the host: kAuto makes it
// a nested block (an attribute when computed-only), kAttr an attribute of
// object type, kBlock always a block.
enum class ConfigMode { kAuto, kAttr, kBlock };

class ResourceData;
struct Schema;
struct Resource;

// The element of a list, set or map: an element schema or a nested resource.
class Elem {
 public:
  Elem() = default;
  Elem(Schema s);     // NOLINT implicit
  Elem(Resource r);   // NOLINT implicit
  Elem(ValueType t);  // NOLINT implicit; a bare type, as Schema{.type = t}

  Schema const* schema() const { return schema_.get(); }
  Resource const* resource() const { return resource_.get(); }
  bool empty() const { return !schema_ && !resource_; }
  std::shared_ptr<Schema const> const& schemaPtr() const { return schema_; }
  std::shared_ptr<Resource const> const& resourcePtr() const { return resource_; }

 private:
  std::shared_ptr<Schema const> schema_;
  std::shared_ptr<Resource const> resource_;
};

struct ValidateResult {
  std::vector<std::string> warnings;
  std::vector<Error> errors;
};

// Called with the decoded configuration value (bool, int, float, string, or
// for maps the whole map) and the attribute's name for messages: its flat
// key ("a.0.b"), except that set elements have no position, since theirs
// would be the legacy one (by hash code) and not the configuration's: a
// member of an element of set `s` is "s: b", the element itself "s", and
// one of list `l` within it "s: l.0.b".
using ValidateFunc = std::function<ValidateResult(Datum const& value, std::string const& key)>;
using DefaultFunc = std::function<Result<Datum>()>;
// Turns a configured value into the text kept in the state.
using StateFunc = std::function<std::string(Datum const& value)>;
// True when the difference between the old and new text of the flat key
// does not count.
using DiffSuppressFunc = std::function<bool(std::string const& key, std::string const& oldValue,
                                            std::string const& newValue, ResourceData const& d)>;

struct Schema {
  ValueType type = ValueType::kInvalid;
  bool optional = false;
  bool required = false;
  bool computed = false;
  bool forceNew = false;
  bool sensitive = false;
  Datum defaultValue;  // nil: no default
  DefaultFunc defaultFunc;
  std::string description;
  std::string deprecated;  // non-empty: a warning with this text when configured
  std::string removed;     // non-empty: an error with this text when configured
  Elem elem;
  int minItems = 0;
  int maxItems = 0;
  SetFunc set;  // empty: the default hash over the whole element
  StateFunc stateFunc;
  DiffSuppressFunc diffSuppressFunc;
  ValidateFunc validateFunc;
  std::vector<std::string> conflictsWith;
  ConfigMode configMode = ConfigMode::kAuto;

  // The default (Default, else DefaultFunc), nil when there is none.
  Result<Datum> DefaultValue() const;
  // The zero value of the type; for a set an empty set with this schema's hash.
  Datum ZeroValue() const;
  // The set's hash function, defaulting to a hash over the whole element.
  SetFunc SetFuncOrDefault() const;
};

using SchemaMap = std::map<std::string, Schema>;

// The provider's configured client, handed to every handler. The provider's
// own client record derives from it; handlers take it typed via WithMeta.
class Meta {
 public:
  virtual ~Meta() = default;
};

using CrudFunc = std::function<Status(ResourceData& d, Meta const& meta)>;
using ExistsFunc = std::function<Result<bool>(ResourceData& d, Meta const& meta)>;
using ImportStateFunc = std::function<Result<std::vector<ResourceData>>(ResourceData d, Meta const& meta)>;

struct ResourceImporter {
  ImportStateFunc state;  // empty: passthrough (the given id only)
};

// The importer that takes the given id as the resource id and nothing else;
// the host then reads the resource.
ResourceImporter ImportStatePassthrough();

struct Resource {
  SchemaMap schema;
  int schemaVersion = 0;
  CrudFunc createFunc;
  CrudFunc readFunc;
  CrudFunc updateFunc;
  CrudFunc deleteFunc;
  ExistsFunc existsFunc;
  std::optional<ResourceImporter> importer;
  std::string deprecationMessage;
  std::string description;
  // For the element of a list or set of blocks: runs on each configured block
  // (a map of what it sets) once all of the list is known, for checks that
  // take more than one of its attributes.
  ValidateFunc validateFunc;
};

// Builds the meta value from the provider configuration and the host's
// version text.
using ConfigureFunc =
    std::function<Result<std::shared_ptr<Meta const>>(ResourceData const& d, std::string const& terraformVersion)>;

struct Provider {
  SchemaMap schema;
  std::map<std::string, Resource> resourcesMap;
  ConfigureFunc configureFunc;
};

// Adapts a handler taking the provider's own client type:
//   .createFunc = schema::WithMeta<Client>(resourceTarvenixHealthCheckCreate)
// A meta of another type (or an unconfigured provider) fails the call.
template <typename Client, typename F>
CrudFunc WithMeta(F f) {
  return [f = std::move(f)](ResourceData& d, Meta const& meta) -> Status {
    auto const* client = dynamic_cast<Client const*>(&meta);
    if (client == nullptr) return Error("the provider is not configured");
    return f(d, *client);
  };
}

// Set hash functions. HashString and HashInt hash a string / an int element
// (CRC-32 of its text); HashSchema and HashResource are the defaults for
// element schemas and nested resources: CRC-32 of a serialisation of the
// whole element (computed-only and Optional+Computed fields of a nested
// resource left out). A hash function of a provider's own leaves out the
// Optional+Computed members too; a change of one in the configuration is still
// planned, as an in-place change of its element.
int64_t HashString(Datum const& v);
int64_t HashInt(Datum const& v);
SetFunc HashSchema(Schema const& elem);
SetFunc HashResource(Resource const& elem);
// CRC-32 (IEEE) of the bytes as a non-negative integer.
int64_t HashcodeString(std::string_view s);

// Checks a schema map for structural mistakes (the legacy SDK's rules):
// returns the first problem found. For unit tests of resource definitions.
Status InternalValidate(SchemaMap const& m);
Status InternalValidate(Resource const& r);
Status InternalValidate(Provider const& p);

}  // namespace tarvenix::pluginsdk::schema
