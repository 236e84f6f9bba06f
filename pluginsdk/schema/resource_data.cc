/*
 * Serves a resource's values from four layers (state, config, diff and what the handler has set)
 * and turns the result back into a flat state. Impl holds the layers and builds its readers on
 * first use; public reads go through getRaw and get, which pick the layer and fill in zero values.
 * State() reads the top-level attributes back and writes them out flat. The layers must be filled
 * in before the first read or write, since init runs once.
 */
#include "pluginsdk/schema/resource_data.h"

#include <cstdio>

#include "pluginsdk/schema/resource_data_impl.h"

namespace tarvenix::pluginsdk::schema {

// --- Impl --------------------------------------------------------------------

void ResourceData::Impl::init() {
  // Later calls do nothing, so a state, config or diff put into Impl after the first one gets no
  // reader.
  if (inited_) return;
  inited_ = true;
  // Only the id and the type of the new state are read back (see Id());
  // its attributes live in the set writer.
  if (state) {
    newState_.id = state->id;
    newState_.ephemeralType = state->ephemeralType;
    if (auto it = state->attributes.find("id"); it != state->attributes.end()) newState_.attributes.insert(*it);
  }
  setWriter_ = std::make_unique<MapFieldWriter>(schema);
  if (state) stateReader_ = std::make_unique<MapFieldReader>(&state->attributes, schema);
  if (config) configReader_ = std::make_unique<ConfigFieldReader>(&*config, schema);
  // The diff reader works over its own stack of state and config, so both of those readers have to
  // exist by now.
  if (diff) {
    diffSource_ = std::make_unique<MultiLevelFieldReader>();
    diffSource_->AddLevel("state", stateReader_.get());
    diffSource_->AddLevel("config", configReader_.get());
    diffReader_ = std::make_unique<DiffFieldReader>(&*diff, diffSource_.get(), schema);
  }
  setReader_ = std::make_unique<MapFieldReader>(&setWriter_->Map(), schema);
  multi_.AddLevel("state", stateReader_.get());
  multi_.AddLevel("config", configReader_.get());
  multi_.AddLevel("diff", diffReader_.get());
  multi_.AddLevel("set", setReader_.get());
}

GetResult ResourceData::Impl::get(Address const& addr, GetSource source, bool exact) {
  init();
  char const* level = "set";
  switch (source) {
    case GetSource::kState: level = "state"; break;
    case GetSource::kConfig: level = "config"; break;
    case GetSource::kDiff: level = "diff"; break;
    case GetSource::kSet: level = "set"; break;
  }
  FieldReadResult result = exact ? multi_.ReadFieldExact(addr, level) : multi_.ReadFieldMerge(addr, level);
  GetResult out;
  auto schemaList = AddrToSchema(addr, *schema);
  if (!schemaList.empty()) out.schema = schemaList.back();
  // exists stays as the reader reported it, so a filled-in zero can still be told from a stored
  // one.
  if (result.value.IsNil() && out.schema) result.value = out.schema->Zero();
  out.value = std::move(result.value);
  out.valueProcessed = std::move(result.valueProcessed);
  out.computed = result.computed;
  out.exists = result.exists;
  return out;
}

GetResult ResourceData::Impl::getRaw(std::string_view key, GetSource source) { return get(SplitKey(key), source); }

// Takes a value only when it exists, undoing get's zero filling: an int missing from the
// configuration comes back from get as 0 with exists false, and newValue stays nil. The planner
// can thus tell absent from 0.
ResourceData::Impl::Change ResourceData::Impl::diffChange(std::string const& key) {
  GetResult o = get(SplitKey(key), GetSource::kState);
  GetResult n = get(SplitKey(key), GetSource::kConfig, true);
  Change c;
  if (o.exists) c.oldValue = std::move(o.value);
  if (n.exists) c.newValue = std::move(n.value);
  c.computed = n.computed;
  return c;
}

std::string ResourceData::Impl::Id() const {
  std::string result;
  if (state) {
    result = state->id;
    if (result.empty()) {
      auto it = state->attributes.find("id");
      if (it != state->attributes.end()) result = it->second;
    }
  }
  // Once init has run, newState_ decides alone, even when it is empty: after SetId("") a stored id
  // of "i-1" must not come back.
  if (inited_) {
    result = newState_.id;
    if (result.empty()) {
      auto it = newState_.attributes.find("id");
      if (it != newState_.attributes.end()) result = it->second;
    }
  }
  return result;
}

void ResourceData::Impl::SetId(std::string const& id) {
  init();
  // MarkNewResource has to come before the create's SetId for this to record anything. Clearing
  // the id later leaves createdId as it was.
  if (isNew && !id.empty()) createdId = id;
  newState_.id = id;
  // The id is also written as a plain attribute so that it wins over the
  // stored one.
  setWriter_->UnsafeWriteField("id", id);
  // Id() falls back to this entry when newState_.id is empty, so it must be overwritten too, or a
  // cleared id would return as the old one.
  newState_.attributes["id"] = id;
}

void ResourceData::Impl::SetType(std::string const& type) {
  init();
  newState_.ephemeralType = type;
}

std::optional<InstanceState> ResourceData::Impl::State() {
  InstanceState result;
  result.id = Id();
  result.meta = meta;
  if (result.id.empty()) return std::nullopt;

  Map rawMap;
  for (auto const& [k, s] : *schema) {
    // In partial mode an attribute not named by SetPartial is read at the state level, so its
    // stored value goes into the result. Unknown and absent values are left out of the map
    // altogether.
    GetResult raw = get({k}, partial && partialKeys.count(k) == 0 ? GetSource::kState : GetSource::kSet);
    if (raw.exists && !raw.computed)
      rawMap[k] = raw.valueProcessed.IsNil() ? std::move(raw.value) : std::move(raw.valueProcessed);
  }
  MapFieldWriter w(schema);
  auto st = w.WriteField({}, Datum(std::move(rawMap)));
  if (!st) {
    std::fprintf(stderr, "[ERROR] Error writing fields: %s\n", st.error().message().c_str());
    return std::nullopt;
  }
  result.attributes = w.TakeMap();
  for (auto const& [k, s] : *schema) {
    if (s.type != ValueType::kMap) continue;
    // Removes only a bare entry such as "tags" = ""; entries like "tags.%" or "tags.a" have other
    // keys and stay.
    auto it = result.attributes.find(k);
    if (it != result.attributes.end() && it->second.empty()) result.attributes.erase(it);
  }
  result.attributes["id"] = result.id;
  if (inited_) result.ephemeralType = newState_.ephemeralType;
  return result;
}

// Copies the layers, so the state, diff and config passed in may go away afterwards, but keeps
// only a pointer to the schema, which must outlive the result. No reader is built yet, which
// leaves time to set partial, isNew or meta through impl().
ResourceData NewResourceData(SchemaMap const& schema, InstanceState const* state, InstanceDiff const* diff,
                             ResourceConfig const* config) {
  auto impl = std::make_unique<ResourceData::Impl>();
  impl->schema = &schema;
  if (state) impl->state = *state;
  if (diff) impl->diff = *diff;
  if (config) impl->config = *config;
  return ResourceData(std::move(impl));
}

// --- ResourceData ------------------------------------------------------------

ResourceData::ResourceData(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
// Defined here, where Impl is complete, as unique_ptr needs for deletion. A move hands over the
// heap-allocated Impl without moving it, so the readers' pointers into it stay valid.
ResourceData::ResourceData(ResourceData&&) noexcept = default;
ResourceData& ResourceData::operator=(ResourceData&&) noexcept = default;
ResourceData::~ResourceData() = default;

Datum ResourceData::Get(std::string_view key) const { return GetOk(key).first; }

// A stored port of 0 gives {0, false} here and {0, true} from GetOkExists. The value is returned
// even when the flag is false. Without a schema for the key there is no zero to compare with, so
// being present and known is enough.
std::pair<Datum, bool> ResourceData::GetOk(std::string_view key) const {
  GetResult r = impl_->getRaw(key, GetSource::kSet);
  bool exists = r.exists && !r.computed;
  if (exists && r.schema) exists = !(r.value == r.schema->Zero());
  return {std::move(r.value), exists};
}

std::pair<Datum, bool> ResourceData::GetOkExists(std::string_view key) const {
  GetResult r = impl_->getRaw(key, GetSource::kSet);
  return {std::move(r.value), r.exists && !r.computed};
}

// The new side is read at the diff level, not at the set level that Get uses. Both sides carry
// get's zero filling, so a string absent from the state and planned as "" counts as unchanged in
// HasChange.
std::pair<Datum, Datum> ResourceData::GetChange(std::string_view key) const {
  GetResult o = impl_->getRaw(key, GetSource::kState);
  GetResult n = impl_->getRaw(key, GetSource::kDiff);
  return {std::move(o.value), std::move(n.value)};
}

bool ResourceData::HasChange(std::string_view key) const {
  auto [o, n] = GetChange(key);
  return !(o == n);
}

bool ResourceData::HasChanges(std::initializer_list<std::string_view> keys) const {
  for (auto k : keys)
    if (HasChange(k)) return true;
  return false;
}

std::string ResourceData::GetString(std::string_view key) const { return Get(key).StringOr(); }
int64_t ResourceData::GetInt(std::string_view key) const { return Get(key).IntOr(); }
double ResourceData::GetFloat(std::string_view key) const { return Get(key).FloatOr(); }
bool ResourceData::GetBool(std::string_view key) const { return Get(key).BoolOr(); }
List ResourceData::GetList(std::string_view key) const { return Get(key).ListOr(); }
Map ResourceData::GetMap(std::string_view key) const { return Get(key).MapOr(); }

schema::Set ResourceData::GetSet(std::string_view key) const {
  Datum v = Get(key);
  if (v.IsSet()) return v.AsSet();
  return schema::Set();
}

std::optional<std::string> ResourceData::GetStringIfSet(std::string_view key) const {
  auto [v, ok] = GetOk(key);
  if (!ok || !v.IsString()) return std::nullopt;
  return v.AsString();
}

std::optional<int64_t> ResourceData::GetIntIfSet(std::string_view key) const {
  auto [v, ok] = GetOk(key);
  if (!ok || !v.IsInt()) return std::nullopt;
  return v.AsInt();
}

std::optional<double> ResourceData::GetFloatIfSet(std::string_view key) const {
  auto [v, ok] = GetOk(key);
  if (!ok || !(v.IsFloat() || v.IsInt())) return std::nullopt;
  return v.FloatOr();
}

std::optional<bool> ResourceData::GetBoolIfSet(std::string_view key) const {
  auto [v, ok] = GetOk(key);
  if (!ok || !v.IsBool()) return std::nullopt;
  return v.AsBool();
}

std::optional<List> ResourceData::GetListIfSet(std::string_view key) const {
  auto [v, ok] = GetOk(key);
  if (!ok || !(v.IsList() || v.IsSet())) return std::nullopt;
  return v.ListOr();
}

std::optional<Map> ResourceData::GetMapIfSet(std::string_view key) const {
  auto [v, ok] = GetOk(key);
  if (!ok || !v.IsMap()) return std::nullopt;
  return v.AsMap();
}

std::optional<schema::Set> ResourceData::GetSetIfSet(std::string_view key) const {
  auto [v, ok] = GetOk(key);
  if (!ok || !v.IsSet()) return std::nullopt;
  return v.AsSet();
}

std::optional<std::string> ResourceData::GetStringIfPresent(std::string_view key) const {
  auto [v, ok] = GetOkExists(key);
  if (!ok || !v.IsString()) return std::nullopt;
  return v.AsString();
}

std::optional<int64_t> ResourceData::GetIntIfPresent(std::string_view key) const {
  auto [v, ok] = GetOkExists(key);
  if (!ok || !v.IsInt()) return std::nullopt;
  return v.AsInt();
}

std::optional<double> ResourceData::GetFloatIfPresent(std::string_view key) const {
  auto [v, ok] = GetOkExists(key);
  if (!ok || !(v.IsFloat() || v.IsInt())) return std::nullopt;
  return v.FloatOr();
}

std::optional<bool> ResourceData::GetBoolIfPresent(std::string_view key) const {
  auto [v, ok] = GetOkExists(key);
  if (!ok || !v.IsBool()) return std::nullopt;
  return v.AsBool();
}

// init must come first because it creates setWriter_. A failure is both logged and returned, so
// the caller still has to check it.
Status ResourceData::Set(std::string_view key, Datum const& value) {
  impl_->init();
  auto st = impl_->setWriter_->WriteField(SplitKey(key), value);
  if (!st) std::fprintf(stderr, "[ERROR] setting state: %s\n", st.error().message().c_str());
  return st;
}

void ResourceData::SetId(std::string id) { impl_->SetId(id); }

std::string ResourceData::Id() const { return impl_->Id(); }

bool ResourceData::IsNewResource() const { return impl_->isNew; }

void ResourceData::MarkNewResource() { impl_->isNew = true; }

bool ResourceData::IsFirstApplyAfterImport() const {
  return impl_->diff && IsMarkedImported(impl_->diff->meta);
}

// SetId records only non-empty ids in createdId, so the id a create set is still there after this.
void ResourceData::SetGone(std::string answered) {
  impl_->SetId("");
  impl_->goneAnswer = std::move(answered);
}

// partialChosen is set for either value, so Partial(false) also counts as the handler's own
// decision. Writing impl().partial directly leaves it unset.
void ResourceData::Partial(bool on) {
  impl_->partial = on;
  impl_->partialChosen = true;
}

// Does not turn partial mode on. State() compares the key with whole top-level names, so
// "block.0.port" would match no attribute.
void ResourceData::SetPartial(std::string_view key) {
  impl_->partialKeys.emplace(key);
  impl_->partialChosen = true;
}

bool ResourceData::IsPartial() const { return impl_->partial; }

std::vector<std::string> ResourceData::PartialKeys() const {
  return {impl_->partialKeys.begin(), impl_->partialKeys.end()};
}

// ResourceData can only be moved, so the vector is filled with push_back; a braced list would need
// a copy.
ResourceImporter ImportStatePassthrough() {
  return ResourceImporter{.state = [](ResourceData d, Meta const&) -> Result<std::vector<ResourceData>> {
    std::vector<ResourceData> out;
    out.push_back(std::move(d));
    return out;
  }};
}

}  // namespace tarvenix::pluginsdk::schema
