#include "pluginsdk/schema/grpc_provider.h"

#include <algorithm>
#include <functional>
#include <string_view>

#include <fmt/format.h>

#include <nlohmann/json.hpp>

#include "common/writes.h"
#include "pluginsdk/schema/diff.h"
#include "pluginsdk/schema/resource_data_impl.h"
#include "pluginsdk/schema/shims.h"

namespace tarvenix::pluginsdk::schema {

using tfprotov5::ApplyResourceChangeRequest;
using tfprotov5::ApplyResourceChangeResponse;
using tfprotov5::ConfigureRequest;
using tfprotov5::ConfigureResponse;
using tfprotov5::Diagnostic;
using tfprotov5::Diagnostics;
using tfprotov5::DynamicValue;
using tfprotov5::GetProviderSchemaResponse;
using tfprotov5::ImportedResource;
using tfprotov5::ImportResourceStateRequest;
using tfprotov5::ImportResourceStateResponse;
using tfprotov5::PlanResourceChangeRequest;
using tfprotov5::PlanResourceChangeResponse;
using tfprotov5::PrepareProviderConfigRequest;
using tfprotov5::PrepareProviderConfigResponse;
using tfprotov5::ReadResourceRequest;
using tfprotov5::ReadResourceResponse;
using tfprotov5::Severity;
using tfprotov5::UpgradeResourceStateRequest;
using tfprotov5::UpgradeResourceStateResponse;
using tfprotov5::ValidateResourceTypeConfigRequest;
using tfprotov5::ValidateResourceTypeConfigResponse;

namespace {

using value::Type;
using value::Value;

constexpr char kNewExtraKey[] = "_new_extra_shim";

class NoMeta : public Meta {};

// An error's first non-empty line is the summary the host shows after
// "Error: ", the lines after it the detail below.
Diagnostic errorDiag(std::string_view message) {
  size_t start = message.find_first_not_of("\r\n");
  if (start == std::string_view::npos) return Diagnostic{.severity = Severity::kError, .summary = std::string(message)};
  size_t end = message.find_first_of("\r\n", start);
  std::string_view summary = message.substr(start, end == std::string_view::npos ? message.npos : end - start);
  std::string_view detail = end == std::string_view::npos ? std::string_view() : message.substr(end);
  if (size_t first = detail.find_first_not_of("\r\n"); first == std::string_view::npos) detail = {};
  else detail = detail.substr(first, detail.find_last_not_of("\r\n") + 1 - first);
  return Diagnostic{.severity = Severity::kError, .summary = std::string(summary), .detail = std::string(detail)};
}

Diagnostic warningDiag(std::string summary) {
  return Diagnostic{.severity = Severity::kWarning, .summary = std::move(summary)};
}

void appendDiags(Diagnostics& to, Diagnostics const& from) { to.insert(to.end(), from.begin(), from.end()); }

// Messages of validation as diagnostics at their attributes' paths, so that
// the host shows the attribute's own line of the configuration.
void appendValidation(Diagnostics& to, std::vector<ValidationMessage> const& messages, Severity severity,
                      Type const& type) {
  for (auto const& m : messages) {
    Diagnostic d = severity == Severity::kError ? errorDiag(m.text) : warningDiag(m.text);
    if (auto path = AttributePathOfKey(m.key, type); !path.empty()) d.attribute = std::move(path);
    to.push_back(std::move(d));
  }
}

// Adds the error of a failed Result or Status to diags as an error
// diagnostic; reports whether it failed.
template <typename R>
bool failed(R const& result, Diagnostics& diags) {
  if (result) return false;
  diags.push_back(errorDiag(result.error().message()));
  return true;
}

// Adds the error for a resource type the provider does not know when its
// lookup found nothing; reports whether it did.
template <typename Info>
bool unknownType(Info const* info, std::string const& typeName, Diagnostics& diags) {
  if (info != nullptr) return false;
  diags.push_back(errorDiag("unknown resource type: " + typeName));
  return true;
}


Result<Value> decode(std::optional<DynamicValue> const& dv, Type const& type) {
  if (!dv) return Value::Null(type);
  if (!dv->msgpack.empty()) return value::DecodeMsgpack(dv->msgpack, type);
  if (!dv->json.empty()) return value::DecodeJSON(dv->json, type);
  return Value::Null(type);
}

DynamicValue encode(Value const& v, Type const& type) { return DynamicValue{.msgpack = value::EncodeMsgpack(v, type)}; }

// A read's state goes with its numbers as decimal text: the host then holds
// them just as it does the numbers of the state it read from its file, and a
// refresh that finds nothing changed leaves an object the host sees as
// unchanged (so `plan -refresh-only -detailed-exitcode` exits 0).
DynamicValue encodeRead(Value const& v, Type const& type) {
  return DynamicValue{.msgpack = value::EncodeMsgpack(v, type, value::NumberForm::kDecimalText)};
}

// Private data is a JSON object (or empty).
Result<nlohmann::json> parsePrivate(std::string const& text) {
  if (text.empty()) return nlohmann::json::object();
  auto j = nlohmann::json::parse(text, nullptr, false);
  if (j.is_discarded()) return Error("invalid private data: not JSON");
  if (j.is_null()) return nlohmann::json::object();
  if (!j.is_object()) return Error("invalid private data: not a JSON object");
  return j;
}

Datum datumFromJSON(nlohmann::json const& j) {
  if (j.is_boolean()) return j.get<bool>();
  if (j.is_number_integer()) return j.get<int64_t>();
  if (j.is_number_unsigned()) return static_cast<int64_t>(j.get<uint64_t>());
  if (j.is_number_float()) return j.get<double>();
  if (j.is_string()) return j.get<std::string>();
  return Datum();
}

nlohmann::json datumToJSON(Datum const& d) {
  switch (d.kind()) {
    case Datum::Kind::kBool: return d.AsBool();
    case Datum::Kind::kInt: return d.AsInt();
    case Datum::Kind::kFloat: return d.AsFloat();
    case Datum::Kind::kString: return d.AsString();
    case Datum::Kind::kList: {
      auto a = nlohmann::json::array();
      for (auto const& e : d.AsList()) a.push_back(datumToJSON(e));
      return a;
    }
    case Datum::Kind::kMap: {
      auto o = nlohmann::json::object();
      for (auto const& [k, v] : d.AsMap()) o[k] = datumToJSON(v);
      return o;
    }
    default: return nullptr;
  }
}

Value valueFromDefault(Datum const& d) {
  switch (d.kind()) {
    case Datum::Kind::kBool: return Value::Bool(d.AsBool());
    case Datum::Kind::kInt: return Value::Int(d.AsInt());
    case Datum::Kind::kFloat: return Value::Float(d.AsFloat());
    case Datum::Kind::kString: return Value::String(d.AsString());
    default: return Value();
  }
}

SchemaMap stripStateFuncs(SchemaMap const& m);

Schema stripSchema(Schema s) {
  s.stateFunc = nullptr;
  if (auto const* es = s.elem.schema()) s.elem = stripSchema(*es);
  else if (auto const* er = s.elem.resource()) {
    Resource r = *er;
    r.schema = stripStateFuncs(er->schema);
    s.elem = std::move(r);
  }
  return s;
}

SchemaMap stripStateFuncs(SchemaMap const& m) {
  SchemaMap out;
  for (auto const& [k, s] : m) out[k] = stripSchema(s);
  return out;
}

// The state after a handler, with the resource's schema version recorded.
std::optional<InstanceState> recordSchemaVersion(std::optional<InstanceState> s, Resource const& r) {
  if (s && r.schemaVersion > 0) {
    if (!s->meta.is_object()) s->meta = nlohmann::json::object();
    s->meta["schema_version"] = std::to_string(r.schemaVersion);
  }
  return s;
}

struct ApplyOutcome {
  std::optional<InstanceState> state;
  Status status;
  // A failed update in partial mode: the top-level attributes it committed;
  // every other one keeps its prior value.
  std::optional<std::vector<std::string>> committed;
};

// Delete, create or update through the handlers, the legacy SDK's way.
ApplyOutcome resourceApply(std::string const& typeName, Resource const& r, InstanceState const& s,
                           InstanceDiff const& d, Meta const& meta) {
  ResourceData data = NewResourceData(r.schema, &s, &d, nullptr);
  if (d.destroy || d.RequiresNew()) {
    if (!s.id.empty()) {
      if (!r.deleteFunc) return {data.impl().State(), Error("the resource does not support delete")};
      auto st = r.deleteFunc(data, meta);
      if (!st) return {recordSchemaVersion(data.impl().State(), r), st};
      data.SetId("");
    }
    if (!d.RequiresNew()) return {std::nullopt, {}};
    data = NewResourceData(r.schema, nullptr, &d, nullptr);
  }
  Status st;
  if (data.Id().empty()) {
    data.MarkNewResource();
    if (!r.createFunc) return {std::nullopt, Error("the resource does not support create")};
    st = r.createFunc(data, meta);
    // The object was made, but the create's own read did not find it: keep
    // its id so that the host taints it rather than leaking it.
    auto const& made = data.impl().createdId;
    if (st && data.Id().empty() && !made.empty()) {
      std::string const id = made;
      std::string const answered =
          data.impl().goneAnswer.empty() ? "the read found nothing" : data.impl().goneAnswer;
      data.SetId(id);
      st = Errorf("created {} {}, but the service did not report it back: {}", typeName, id, answered);
    }
  } else {
    if (!r.updateFunc) return {s, Error("doesn't support update")};
    // What survives a failure: see ResourceData::Partial.
    data.impl().partial = true;
    WriteJournal writes;
    {
      WriteScope scope(writes);
      st = r.updateFunc(data, meta);
    }
    if (!st && data.IsPartial() && (data.impl().partialChosen || !writes.LastAccepted())) {
      auto committed = data.PartialKeys();
      return {recordSchemaVersion(data.impl().State(), r), st, std::move(committed)};
    }
    data.impl().partial = false;
  }
  return {recordSchemaVersion(data.impl().State(), r), st};
}

// The state of a failed partial update: the prior value of every attribute
// it did not commit, exactly as stored, so that the next plan shows the
// refused change again.
Value keepUncommitted(Value const& out, Value const& prior, std::vector<std::string> const& committed) {
  if (!out.IsKnownAndNotNull() || !prior.IsKnownAndNotNull()) return out;
  auto attrs = out.Attributes();
  for (auto& [name, v] : attrs) {
    if (name == "id" || name == "timeouts") continue;
    if (std::find(committed.begin(), committed.end(), name) != committed.end()) continue;
    v = prior.GetAttr(name);
  }
  return Value::Object(out.type().Attributes(), std::move(attrs));
}

}  // namespace

GRPCProviderServer::GRPCProviderServer(Provider provider) : provider_(std::move(provider)) {
  providerBlock_ = CoreConfigSchema(provider_.schema);
  providerType_ = providerBlock_.ImpliedType();
  for (auto const& [name, r] : provider_.resourcesMap) {
    ResourceInfo& info = resources_[name];
    info.resource = &r;
    info.block = CoreConfigSchema(r);
  }
  internalValidation_ = InternalValidate(provider_.schema);
}

GRPCProviderServer::ResourceInfo const* GRPCProviderServer::find(std::string const& typeName) const {
  auto it = resources_.find(typeName);
  if (it == resources_.end()) return nullptr;
  ResourceInfo const& info = it->second;
  std::call_once(info.made, [&info] {
    info.stripped = stripStateFuncs(info.resource->schema);
    info.type = info.block.ImpliedType();
  });
  return &info;
}

std::shared_ptr<Meta const> GRPCProviderServer::meta() const {
  std::lock_guard<std::mutex> lock(mu_);
  return meta_;
}

std::string GRPCProviderServer::terraformVersion() const {
  std::lock_guard<std::mutex> lock(mu_);
  return terraformVersion_;
}

Meta const& GRPCProviderServer::metaRef(std::shared_ptr<Meta const> const& held) const {
  static NoMeta const kNone;
  return held ? *held : kNone;
}

GetProviderSchemaResponse GRPCProviderServer::GetProviderSchema() {
  GetProviderSchemaResponse resp;
  resp.provider.block = ToProtoBlock(providerBlock_);
  for (auto const& [name, info] : resources_) {
    resp.resourceSchemas[name] =
        tfprotov5::Schema{.version = info.resource->schemaVersion, .block = ToProtoBlock(info.block)};
  }
  return resp;
}

PrepareProviderConfigResponse GRPCProviderServer::PrepareProviderConfig(PrepareProviderConfigRequest const& req) {
  PrepareProviderConfigResponse resp;
  auto configVal = decode(req.config, providerType_);
  if (failed(configVal, resp.diagnostics)) return resp;
  Value config = *configVal;
  // Null top-level attributes take their defaults (deprecated ones do not).
  if (!config.IsNull() && !config.IsUnknown()) {
    auto attrs = config.Attributes();
    for (auto& [name, v] : attrs) {
      if (!v.IsNull()) continue;
      auto it = provider_.schema.find(name);
      if (it == provider_.schema.end() || !it->second.deprecated.empty()) continue;
      auto def = it->second.DefaultValue();
      if (!def) {
        resp.diagnostics.push_back(errorDiag(fmt::format("error getting default for \"{}\": {}", name,
                                                         def.error().message())));
        return resp;
      }
      if (def->IsNil()) continue;
      Value tmp = valueFromDefault(*def);
      if (v.type() == Type::Bool() && tmp == Value::String("")) {
        resp.diagnostics.push_back(warningDiag("provider set empty string as default value for bool " + name));
        tmp = Value::Bool(false);
      }
      auto converted = value::Convert(tmp, v.type());
      if (!converted) {
        resp.diagnostics.push_back(errorDiag(fmt::format("error setting default for \"{}\": {}", name,
                                                         converted.error().message())));
        return resp;
      }
      v = *converted;
    }
    config = Value::Object(providerType_.Attributes(), std::move(attrs));
  }
  auto nulls = ValidateConfigNulls(config, {});
  if (!nulls.empty()) {
    appendDiags(resp.diagnostics, nulls);
    return resp;
  }
  if (!internalValidation_) {
    resp.diagnostics.push_back(errorDiag(
        "Internal validation of the provider failed! This is always a bug\nwith the provider itself, and not a user "
        "issue. Please report\nthis bug:\n\n" + internalValidation_.error().message()));
  } else {
    auto outcome = SchemaMapValidate(provider_.schema, NewResourceConfigShimmed(config, providerBlock_));
    appendValidation(resp.diagnostics, outcome.warnings, Severity::kWarning, providerType_);
    appendValidation(resp.diagnostics, outcome.errors, Severity::kError, providerType_);
  }
  resp.preparedConfig = encode(config, providerType_);
  return resp;
}

ValidateResourceTypeConfigResponse GRPCProviderServer::ValidateResourceTypeConfig(
    ValidateResourceTypeConfigRequest const& req) {
  ValidateResourceTypeConfigResponse resp;
  auto const* info = find(req.typeName);
  if (info == nullptr) {
    resp.diagnostics.push_back(errorDiag("Provider doesn't support resource: " + req.typeName));
    return resp;
  }
  auto configVal = decode(req.config, info->type);
  if (failed(configVal, resp.diagnostics)) return resp;
  auto outcome = SchemaMapValidate(info->resource->schema, NewResourceConfigShimmed(*configVal, info->block));
  appendValidation(resp.diagnostics, outcome.warnings, Severity::kWarning, info->type);
  if (!info->resource->deprecationMessage.empty())
    resp.diagnostics.push_back(warningDiag(info->resource->deprecationMessage));
  appendValidation(resp.diagnostics, outcome.errors, Severity::kError, info->type);
  return resp;
}

UpgradeResourceStateResponse GRPCProviderServer::UpgradeResourceState(UpgradeResourceStateRequest const& req) {
  UpgradeResourceStateResponse resp;
  auto const* info = find(req.typeName);
  if (unknownType(info, req.typeName, resp.diagnostics)) return resp;
  Value val;
  if (!req.rawState.flatmap.empty()) {
    // A state written by the flat format of old hosts.
    auto v = ValueFromFlatmap(Flatmap(req.rawState.flatmap.begin(), req.rawState.flatmap.end()), info->type);
    if (failed(v, resp.diagnostics)) return resp;
    val = *v;
  } else if (!req.rawState.json.empty()) {
    // Attributes the schema no longer has are dropped; missing ones are null.
    auto v = value::DecodeJSONLenient(req.rawState.json, info->type);
    if (failed(v, resp.diagnostics)) return resp;
    val = *v;
  } else {
    return resp;
  }
  val = SetBlockZeroForm(NormalizeObjectFromLegacySDK(val, info->block), info->block);
  resp.upgradedState = encode(val, info->type);
  return resp;
}

ConfigureResponse GRPCProviderServer::Configure(ConfigureRequest const& req) {
  StopScope stopScope(stop_.Token());
  ConfigureResponse resp;
  auto configVal = decode(req.config, providerType_);
  if (failed(configVal, resp.diagnostics)) return resp;
  {
    std::lock_guard<std::mutex> lock(mu_);
    terraformVersion_ = req.terraformVersion;
  }
  auto nulls = ValidateConfigNulls(*configVal, {});
  if (!nulls.empty()) {
    appendDiags(resp.diagnostics, nulls);
    return resp;
  }
  if (!provider_.configureFunc) return resp;
  ResourceConfig config = NewResourceConfigShimmed(*configVal, providerBlock_);
  // The provider's data is read through a diff from nothing, so that
  // defaults apply.
  auto diff = SchemaMapDiff(provider_.schema, nullptr, config, true);
  if (failed(diff, resp.diagnostics)) return resp;
  InstanceDiff empty;
  ResourceData data = NewResourceData(provider_.schema, nullptr, *diff ? &**diff : &empty, nullptr);
  auto meta = provider_.configureFunc(data, req.terraformVersion);
  if (failed(meta, resp.diagnostics)) return resp;
  std::lock_guard<std::mutex> lock(mu_);
  meta_ = *meta;
  return resp;
}

ReadResourceResponse GRPCProviderServer::ReadResource(ReadResourceRequest const& req) {
  StopScope stopScope(stop_.Token());
  ReadResourceResponse resp;
  resp.privateData = req.privateData;
  auto const* info = find(req.typeName);
  if (unknownType(info, req.typeName, resp.diagnostics)) return resp;
  Resource const& r = *info->resource;
  auto stateVal = decode(req.currentState, info->type);
  if (failed(stateVal, resp.diagnostics)) return resp;
  InstanceState instanceState = ShimInstanceStateFromValue(r, *stateVal);
  auto priv = parsePrivate(req.privateData);
  if (failed(priv, resp.diagnostics)) return resp;
  instanceState.meta = *priv;

  auto held = meta();
  Meta const& m = metaRef(held);
  std::optional<InstanceState> newState;
  if (!instanceState.id.empty()) {
    bool exists = true;
    if (r.existsFunc) {
      ResourceData probe = NewResourceData(r.schema, &instanceState, nullptr, nullptr);
      auto ok = r.existsFunc(probe, m);
      if (failed(ok, resp.diagnostics)) return resp;
      exists = *ok;
    }
    if (exists) {
      if (!r.readFunc) {
        resp.diagnostics.push_back(errorDiag("the resource does not support read"));
        return resp;
      }
      ResourceData data = NewResourceData(r.schema, &instanceState, nullptr, nullptr);
      auto st = r.readFunc(data, m);
      if (failed(st, resp.diagnostics)) return resp;
      newState = recordSchemaVersion(data.impl().State(), r);
      if (newState && newState->id.empty()) newState.reset();
    }
  }
  if (!newState) {
    // The remote object is gone: a null object tells the host.
    resp.newState = encode(Value::Null(info->type), info->type);
    return resp;
  }
  newState->attributes["id"] = newState->id;
  auto newStateVal = ValueFromFlatmap(newState->attributes, info->type);
  if (failed(newStateVal, resp.diagnostics)) return resp;
  Value out = NormalizeNullValues(*newStateVal, *stateVal, false);
  out = KeepPriorEmptyCollections(out, *stateVal, info->block);
  out = SetBlockZeroForm(out, info->block);
  out = CopyTimeoutValues(out, *stateVal);
  resp.newState = encodeRead(out, info->type);
  return resp;
}

PlanResourceChangeResponse GRPCProviderServer::PlanResourceChange(PlanResourceChangeRequest const& req) {
  StopScope stopScope(stop_.Token());
  PlanResourceChangeResponse resp;
  // Tells the host the plan comes from the legacy type system, whose small
  // differences from the configuration it tolerates.
  resp.legacyTypeSystem = true;
  auto const* info = find(req.typeName);
  if (unknownType(info, req.typeName, resp.diagnostics)) return resp;
  Resource const& r = *info->resource;
  auto priorVal = decode(req.priorState, info->type);
  if (failed(priorVal, resp.diagnostics)) return resp;
  bool create = priorVal->IsNull();
  auto proposedVal = decode(req.proposedNewState, info->type);
  if (failed(proposedVal, resp.diagnostics)) return resp;
  if (proposedVal->IsNull()) {
    // A destroy: nothing to plan.
    resp.plannedState = req.proposedNewState ? *req.proposedNewState : encode(*proposedVal, info->type);
    resp.plannedPrivate = req.priorPrivate;
    return resp;
  }
  auto configVal = decode(req.config, info->type);
  if (failed(configVal, resp.diagnostics)) return resp;
  InstanceState priorState = ShimInstanceStateFromValue(r, *priorVal);
  auto priorPrivate = parsePrivate(req.priorPrivate);
  if (failed(priorPrivate, resp.diagnostics)) return resp;
  priorState.meta = *priorPrivate;

  auto nulls = ValidateConfigNulls(*proposedVal, {});
  if (!nulls.empty()) {
    appendDiags(resp.diagnostics, nulls);
    return resp;
  }
  // The legacy configuration comes from the proposed state, so optional and
  // computed attributes left out of the configuration keep their values.
  ResourceConfig cfg = NewResourceConfigShimmed(*proposedVal, info->block);
  auto diffed = SchemaMapDiff(r.schema, &priorState, cfg, false);
  if (failed(diffed, resp.diagnostics)) return resp;
  InstanceDiff diff = *diffed ? std::move(**diffed) : InstanceDiff{};
  for (auto& [k, attr] : diff.attributes) {
    auto it = priorState.attributes.find(k);
    attr.oldValue = it == priorState.attributes.end() ? std::string() : it->second;
  }
  // A new instance always gets a new id.
  if (create) diff.attributes["id"] = ResourceAttrDiff{.newComputed = true};

  if (diff.attributes.empty()) {
    // No change is told by returning the prior state exactly.
    resp.plannedState = req.priorState ? *req.priorState : encode(*priorVal, info->type);
    resp.plannedPrivate = req.priorPrivate;
    return resp;
  }

  auto plannedAttrs = ApplyDiff(diff, priorState.attributes, info->block);
  if (failed(plannedAttrs, resp.diagnostics)) return resp;
  auto plannedVal = ValueFromFlatmap(*plannedAttrs, info->type);
  if (failed(plannedVal, resp.diagnostics)) return resp;
  Value planned = NormalizeNullValues(*plannedVal, *proposedVal, false);
  planned = CopyTimeoutValues(planned, *proposedVal);
  if (!create) planned = KeepPriorEmptyCollections(planned, *priorVal, info->block);
  // Stored set elements come back from the legacy model with zero values for
  // what the configuration leaves out, new ones with nulls: one form for both,
  // as every state holds it, so that only a changed element shows as changed.
  planned = SetBlockZeroForm(planned, info->block);

  // Differences the legacy SDK does not consider significant must not show
  // as changes: return the prior state itself.
  bool forceNoChanges = false;
  if (ValuesSDKEquivalent(*priorVal, planned)) {
    planned = *priorVal;
    forceNoChanges = true;
  }
  if (create) planned = SetUnknowns(planned, info->block);
  resp.plannedState = encode(planned, info->type);

  // The planned private data carries the configured values of attributes
  // with state functions, which apply hands to the handlers.
  nlohmann::json privateMap = diff.meta.is_object() ? diff.meta : nlohmann::json::object();
  // An imported state keeps its mark until an apply changes it.
  if (IsMarkedImported(*priorPrivate)) MarkImported(privateMap);
  nlohmann::json newExtra = nlohmann::json::object();
  for (auto const& [k, attr] : diff.attributes)
    if (!attr.newExtra.IsNil()) newExtra[k] = datumToJSON(attr.newExtra);
  privateMap[kNewExtraKey] = newExtra;
  resp.plannedPrivate = privateMap.dump();

  std::vector<std::string> requiresNew;
  if (!forceNoChanges)
    for (auto const& [k, attr] : diff.attributes)
      if (attr.requiresNew) requiresNew.push_back(k);
  // The id is listed whenever the instance is replaced or new, so the host
  // sees the replacement even when changes are ignored.
  Value id = planned.GetAttr("id");
  if (!requiresNew.empty() || id.IsNull() || id.IsUnknown()) requiresNew.push_back("id");
  auto paths = RequiresReplace(requiresNew, info->type);
  if (failed(paths, resp.diagnostics)) return resp;
  resp.requiresReplace = std::move(*paths);
  return resp;
}

ApplyResourceChangeResponse GRPCProviderServer::ApplyResourceChange(ApplyResourceChangeRequest const& req) {
  StopScope stopScope(stop_.Token());
  ApplyResourceChangeResponse resp;
  resp.newState = req.priorState;  // kept when nothing better can be returned
  resp.legacyTypeSystem = true;
  auto const* info = find(req.typeName);
  if (unknownType(info, req.typeName, resp.diagnostics)) return resp;
  Resource const& r = *info->resource;
  auto priorVal = decode(req.priorState, info->type);
  if (failed(priorVal, resp.diagnostics)) return resp;
  auto plannedVal = decode(req.plannedState, info->type);
  if (failed(plannedVal, resp.diagnostics)) return resp;
  auto configVal = decode(req.config, info->type);
  if (failed(configVal, resp.diagnostics)) return resp;
  InstanceState priorState = ShimInstanceStateFromValue(r, *priorVal);
  auto priv = parsePrivate(req.plannedPrivate);
  if (failed(priv, resp.diagnostics)) return resp;

  InstanceDiff diff;
  bool destroy = plannedVal->IsNull();
  if (destroy) {
    diff.destroy = true;
  } else {
    // The diff from the prior to the planned state, state functions already
    // applied; values still unknown are left to the handlers.
    ResourceConfig cfg = NewResourceConfigShimmed(*plannedVal, info->block);
    std::function<void(Datum&)> removeUnknowns = [&](Datum& d) {
      if (!d.IsMap()) return;
      auto& m = d.AsMap();
      for (auto it = m.begin(); it != m.end();) {
        if (IsUnknownMarker(it->second)) {
          it = m.erase(it);
          continue;
        }
        if (it->second.IsList())
          for (auto& e : it->second.AsList()) removeUnknowns(e);
        else if (it->second.IsMap())
          removeUnknowns(it->second);
        ++it;
      }
    };
    removeUnknowns(cfg.config);
    auto diffed = SchemaMapDiff(info->stripped, &priorState, cfg, false);
    if (failed(diffed, resp.diagnostics)) return resp;
    if (*diffed) diff = std::move(**diffed);
  }
  // The configured values of attributes with state functions.
  if (auto it = priv->find(kNewExtraKey); it != priv->end() && it->is_object()) {
    for (auto const& [k, v] : it->items()) diff.attributes[k].newExtra = datumFromJSON(v);
  }
  diff.meta = *priv;
  for (auto it = diff.attributes.begin(); it != diff.attributes.end();) {
    // The host sequences a replacement as delete and create.
    it->second.requiresNew = false;
    // Removals of what the prior state does not hold would confuse the
    // resource data.
    if (it->second.newRemoved && priorState.attributes.count(it->first) == 0) it = diff.attributes.erase(it);
    else ++it;
  }

  auto held = meta();
  ApplyOutcome outcome = resourceApply(req.typeName, r, priorState, diff, metaRef(held));
  if (!outcome.status) resp.diagnostics.push_back(errorDiag(outcome.status.error().message()));

  if (destroy || !outcome.state || outcome.state->id.empty()) {
    resp.newState = encode(Value::Null(info->type), info->type);
    return resp;
  }
  outcome.state->attributes["id"] = outcome.state->id;
  auto newStateVal = ValueFromFlatmap(outcome.state->attributes, info->type);
  if (failed(newStateVal, resp.diagnostics)) return resp;
  Value out = NormalizeNullValues(*newStateVal, *plannedVal, true);
  out = CopyTimeoutValues(out, *plannedVal);
  if (outcome.committed) out = keepUncommitted(out, *priorVal, *outcome.committed);
  out = SetBlockZeroForm(out, info->block);
  resp.newState = encode(out, info->type);
  // A failed first apply after an import leaves the import's mark for the
  // next one.
  if (!outcome.status && IsMarkedImported(diff.meta)) MarkImported(outcome.state->meta);
  resp.privateData = outcome.state->meta.dump();
  return resp;
}

ImportResourceStateResponse GRPCProviderServer::ImportResourceState(ImportResourceStateRequest const& req) {
  StopScope stopScope(stop_.Token());
  ImportResourceStateResponse resp;
  auto const* info = find(req.typeName);
  if (unknownType(info, req.typeName, resp.diagnostics)) return resp;
  Resource const& r = *info->resource;
  if (!r.importer) {
    resp.diagnostics.push_back(errorDiag("resource " + req.typeName + " doesn't support import"));
    return resp;
  }
  ResourceData data = NewResourceData(r.schema, nullptr, nullptr, nullptr);
  data.impl().meta = nlohmann::json{{"schema_version", std::to_string(r.schemaVersion)}};
  data.SetId(req.id);
  data.impl().SetType(req.typeName);

  std::vector<ResourceData> results;
  if (r.importer->state) {
    auto held = meta();
    auto imported = r.importer->state(std::move(data), metaRef(held));
    if (failed(imported, resp.diagnostics)) return resp;
    results = std::move(*imported);
  } else {
    results.push_back(std::move(data));
  }

  std::vector<InstanceState> states;
  for (auto& d : results) {
    auto s = d.impl().State();
    if (!s) {
      resp.diagnostics.push_back(errorDiag(
          "nil entry in ImportState results. This is always a bug with\nthe resource that is being imported. Please "
          "report this as\na bug to Terraform."));
      return resp;
    }
    states.push_back(std::move(*s));
  }
  for (auto& s : states) {
    s.attributes["id"] = s.id;
    std::string typeName = s.ephemeralType.empty() ? req.typeName : s.ephemeralType;
    auto const* ti = find(typeName);
    if (ti == nullptr) {
      resp.diagnostics.push_back(errorDiag("unknown resource type: " + typeName));
      return resp;
    }
    auto v = ValueFromFlatmap(s.attributes, ti->type);
    if (failed(v, resp.diagnostics)) return resp;
    Value stateVal = SetBlockZeroForm(NormalizeObjectFromLegacySDK(*v, ti->block), ti->block);
    // Nothing configures timeouts during import.
    if (stateVal.type().Attributes().count("timeouts") != 0) {
      auto attrs = stateVal.Attributes();
      attrs["timeouts"] = Value::Null(ti->type.Attributes().at("timeouts"));
      stateVal = Value::Object(ti->type.Attributes(), std::move(attrs));
    }
    MarkImported(s.meta);
    resp.importedResources.push_back(ImportedResource{
        .typeName = typeName, .state = encode(stateVal, ti->type), .privateData = s.meta.dump()});
  }
  return resp;
}

std::string GRPCProviderServer::Stop() {
  stop_.Stop();
  return "";
}

std::shared_ptr<tfprotov5::ProviderServer> NewGRPCProviderServer(Provider provider) {
  return std::make_shared<GRPCProviderServer>(std::move(provider));
}

}  // namespace tarvenix::pluginsdk::schema
