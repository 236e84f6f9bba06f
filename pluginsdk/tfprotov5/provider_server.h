// The provider as the protocol 5 server sees it: plain records that mirror the
// protocol's messages, with values kept in their wire encodings. The gRPC layer
// (pluginsdk/server) converts protobuf messages to and from these records and
// never looks inside a value; the SDK core (pluginsdk/schema) implements
// ProviderServer and never sees protobuf.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace tarvenix::pluginsdk::tfprotov5 {

// One step of an attribute path: an attribute name, a map key or a list index.
struct AttributeName { std::string name; };
struct ElementKeyString { std::string key; };
struct ElementKeyInt { int64_t index = 0; };
using AttributePathStep = std::variant<AttributeName, ElementKeyString, ElementKeyInt>;
using AttributePath = std::vector<AttributePathStep>;

enum class Severity { kError = 1, kWarning = 2 };

struct Diagnostic {
  Severity severity = Severity::kError;
  std::string summary;
  std::string detail;
  std::optional<AttributePath> attribute;
};
using Diagnostics = std::vector<Diagnostic>;

// A value as the host sent it. Exactly one encoding is set on requests
// (msgpack in practice); responses always set msgpack. An unset DynamicValue
// (std::nullopt where one is optional) decodes as null.
struct DynamicValue {
  std::string msgpack;
  std::string json;
};

enum class StringKind { kPlain = 0, kMarkdown = 1 };

struct SchemaAttribute {
  std::string name;
  std::string type;  // type JSON, e.g. "string" or ["list","number"]
  std::string description;
  bool required = false;
  bool optional = false;
  bool computed = false;
  bool sensitive = false;
  StringKind descriptionKind = StringKind::kPlain;
  bool deprecated = false;
};

struct SchemaNestedBlock;

struct SchemaBlock {
  int64_t version = 0;
  std::vector<SchemaAttribute> attributes;
  std::vector<SchemaNestedBlock> blockTypes;
  std::string description;
  StringKind descriptionKind = StringKind::kPlain;
  bool deprecated = false;
};

enum class NestingMode { kInvalid = 0, kSingle = 1, kList = 2, kSet = 3, kMap = 4, kGroup = 5 };

struct SchemaNestedBlock {
  std::string typeName;
  SchemaBlock block;
  NestingMode nesting = NestingMode::kList;
  int64_t minItems = 0;
  int64_t maxItems = 0;
};

struct Schema {
  int64_t version = 0;
  SchemaBlock block;
};

struct GetProviderSchemaResponse {
  Schema provider;
  std::map<std::string, Schema> resourceSchemas;
  std::map<std::string, Schema> dataSourceSchemas;
  Diagnostics diagnostics;
};

struct PrepareProviderConfigRequest { std::optional<DynamicValue> config; };
struct PrepareProviderConfigResponse {
  std::optional<DynamicValue> preparedConfig;
  Diagnostics diagnostics;
};

struct RawState {
  std::string json;
  std::map<std::string, std::string> flatmap;
};
struct UpgradeResourceStateRequest {
  std::string typeName;
  int64_t version = 0;
  RawState rawState;
};
struct UpgradeResourceStateResponse {
  std::optional<DynamicValue> upgradedState;
  Diagnostics diagnostics;
};

struct ValidateResourceTypeConfigRequest {
  std::string typeName;
  std::optional<DynamicValue> config;
};
struct ValidateResourceTypeConfigResponse { Diagnostics diagnostics; };

struct ConfigureRequest {
  std::string terraformVersion;
  std::optional<DynamicValue> config;
};
struct ConfigureResponse { Diagnostics diagnostics; };

struct ReadResourceRequest {
  std::string typeName;
  std::optional<DynamicValue> currentState;
  std::string privateData;
};
struct ReadResourceResponse {
  std::optional<DynamicValue> newState;
  Diagnostics diagnostics;
  std::string privateData;
};

struct PlanResourceChangeRequest {
  std::string typeName;
  std::optional<DynamicValue> priorState;
  std::optional<DynamicValue> proposedNewState;
  std::optional<DynamicValue> config;
  std::string priorPrivate;
};
struct PlanResourceChangeResponse {
  std::optional<DynamicValue> plannedState;
  std::vector<AttributePath> requiresReplace;
  std::string plannedPrivate;
  Diagnostics diagnostics;
  bool legacyTypeSystem = true;
};

struct ApplyResourceChangeRequest {
  std::string typeName;
  std::optional<DynamicValue> priorState;
  std::optional<DynamicValue> plannedState;
  std::optional<DynamicValue> config;
  std::string plannedPrivate;
};
struct ApplyResourceChangeResponse {
  std::optional<DynamicValue> newState;
  std::string privateData;
  Diagnostics diagnostics;
  bool legacyTypeSystem = true;
};

struct ImportResourceStateRequest {
  std::string typeName;
  std::string id;
};
struct ImportedResource {
  std::string typeName;
  std::optional<DynamicValue> state;
  std::string privateData;
};
struct ImportResourceStateResponse {
  std::vector<ImportedResource> importedResources;
  Diagnostics diagnostics;
};

// Implemented by the SDK core. Every method may be called from several
// threads at once; the gRPC layer turns a thrown exception into an error
// diagnostic, so implementations need not catch.
class ProviderServer {
 public:
  virtual ~ProviderServer() = default;
  virtual GetProviderSchemaResponse GetProviderSchema() = 0;
  virtual PrepareProviderConfigResponse PrepareProviderConfig(PrepareProviderConfigRequest const&) = 0;
  virtual UpgradeResourceStateResponse UpgradeResourceState(UpgradeResourceStateRequest const&) = 0;
  virtual ValidateResourceTypeConfigResponse ValidateResourceTypeConfig(
      ValidateResourceTypeConfigRequest const&) = 0;
  virtual ConfigureResponse Configure(ConfigureRequest const&) = 0;
  virtual ReadResourceResponse ReadResource(ReadResourceRequest const&) = 0;
  virtual PlanResourceChangeResponse PlanResourceChange(PlanResourceChangeRequest const&) = 0;
  virtual ApplyResourceChangeResponse ApplyResourceChange(ApplyResourceChangeRequest const&) = 0;
  virtual ImportResourceStateResponse ImportResourceState(ImportResourceStateRequest const&) = 0;
  // Asks running operations to stop; returns an error text or "".
  virtual std::string Stop() = 0;
};

}  // namespace tarvenix::pluginsdk::tfprotov5
