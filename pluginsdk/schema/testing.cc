/*
 * Turns a raw map or JSON into the legacy model's state, configuration and diff, and builds
 * resource data from them. JSON is first decoded against the type implied by the resource's
 * schema, and a decoding failure is returned before any data is built. Configurations then go
 * through one shared diff step, while a stored state given alone skips it. The way back flattens
 * the data's state and encodes it as JSON of the same type.
 */
#include "pluginsdk/schema/testing.h"

#include "pluginsdk/schema/core_schema.h"
#include "pluginsdk/schema/diff.h"
#include "pluginsdk/schema/resource_data_impl.h"
#include "pluginsdk/schema/shims.h"

namespace tarvenix::pluginsdk::schema {
namespace {

Result<ResourceData> dataOverDiff(SchemaMap const& schema, InstanceState const* state, ResourceConfig const& cfg) {
  auto diff = SchemaMapDiff(schema, state, cfg, false);
  if (!diff) return diff.error();
  // When the diff step reports no change, an empty diff stands in, so the data is still built over
  // the state.
  InstanceDiff d = *diff ? **diff : InstanceDiff{};
  return NewResourceData(schema, state, &d, nullptr);
}

}  // namespace

Result<ResourceData> TestResourceDataRaw(SchemaMap const& schema, Map const& raw) {
  ResourceConfig cfg;
  cfg.config = raw;
  return dataOverDiff(schema, nullptr, cfg);
}

Result<ResourceData> TestResourceDataFromJSON(Resource const& r, std::string_view configJSON) {
  CoreBlock block = CoreConfigSchema(r);
  auto v = value::DecodeJSON(configJSON, block.ImpliedType());
  if (!v) return v.error();
  InstanceState empty;
  return dataOverDiff(r.schema, &empty, NewResourceConfigShimmed(*v, block));
}

Result<ResourceData> TestResourceDataWithState(Resource const& r, std::string_view stateJSON,
                                               std::string_view configJSON) {
  CoreBlock block = CoreConfigSchema(r);
  value::Type type = block.ImpliedType();
  auto sv = value::DecodeJSON(stateJSON, type);
  if (!sv) return sv.error();
  // Null list and set blocks are made empty before the state is flattened.
  InstanceState state = ShimInstanceStateFromValue(r, NormalizeObjectFromLegacySDK(*sv, block));
  if (configJSON.empty()) return NewResourceData(r.schema, &state, nullptr, nullptr);
  auto cv = value::DecodeJSON(configJSON, type);
  if (!cv) return cv.error();
  return dataOverDiff(r.schema, &state, NewResourceConfigShimmed(*cv, block));
}

Result<ResourceData> TestResourceDataAfterImport(Resource const& r, std::string_view stateJSON,
                                                 std::string_view configJSON) {
  auto d = TestResourceDataWithState(r, stateJSON, configJSON);
  if (!d) return d;
  // With an empty configJSON no diff was passed on, so one is created here to carry the import
  // mark.
  if (!d->impl().diff) d->impl().diff.emplace();
  MarkImported(d->impl().diff->meta);
  return d;
}

Result<std::vector<std::string>> TestValidateConfig(Resource const& r, std::string_view configJSON) {
  CoreBlock block = CoreConfigSchema(r);
  auto v = value::DecodeJSON(configJSON, block.ImpliedType());
  if (!v) return v.error();
  std::vector<std::string> errors;
  // Only errors are kept; warnings, such as those for deprecated fields, are dropped.
  for (auto& e : SchemaMapValidate(r.schema, NewResourceConfigShimmed(*v, block)).errors)
    errors.push_back(std::move(e.text));
  return errors;
}

Result<std::string> TestStateJSON(Resource const& r, ResourceData& d) {
  CoreBlock block = CoreConfigSchema(r);
  value::Type type = block.ImpliedType();
  auto s = d.impl().State();
  if (!s) return std::string("null");
  // The id is held apart from the attributes, so it is copied in, replacing any "id" already
  // there, before the conversion.
  s->attributes["id"] = s->id;
  auto v = ValueFromFlatmap(s->attributes, type);
  if (!v) return v.error();
  return value::EncodeJSON(NormalizeObjectFromLegacySDK(*v, block), type);
}

}  // namespace tarvenix::pluginsdk::schema
