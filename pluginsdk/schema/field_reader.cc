/*
 * Reads typed values from flat keys such as "rule.0.port" and writes them back in that form.
 * AddrToSchema resolves an address, and the type of its last step decides how the field is
 * handled; lists and objects go through shared helpers that call the reader again for their
 * children. The readers differ in source: a flat map, a configuration, a diff laid over another
 * reader, or ordered levels. ConfigFieldReader and DiffFieldReader remember earlier reads, so an
 * instance fits one configuration or diff that no longer changes. MapFieldWriter hashes a list
 * into a set through a temporary writer and MapFieldReader.
 */
#include "pluginsdk/schema/field_reader.h"

#include <cstdio>

#include "pluginsdk/schema/gofmt.h"

namespace tarvenix::pluginsdk::schema {
namespace {

// Static because the SchemaRefs that AddrToSchema returns keep pointers to them.
Schema const kIntSchema{.type = ValueType::kInt};
Schema const kStringSchema{.type = ValueType::kString};

bool hasPrefix(std::string const& s, std::string const& p) { return s.compare(0, p.size(), p) == 0; }

bool hasSuffix(std::string const& s, std::string_view p) {
  return s.size() >= p.size() && s.compare(s.size() - p.size(), p.size(), p) == 0;
}

Address with(Address a, std::string const& part) {
  a.push_back(part);
  return a;
}

std::string goSliceLiteral(Address const& a) {
  std::string out = "[]string{";
  for (size_t i = 0; i < a.size(); ++i) {
    if (i > 0) out += ", ";
    out += '"' + a[i] + '"';
  }
  return out + "}";
}

void logReadError(std::string const& what) { std::fprintf(stderr, "[ERROR] reading resource data: %s\n", what.c_str()); }

// The element type of a map's values for reading: the element schema's type,
// strings when there is none.
ValueType mapValueType(SchemaRef const& s) {
  if (s.s != nullptr)
    if (auto const* es = s.s->elem.schema()) return es->type;
  return ValueType::kString;
}

// Values read as text are converted to the map's element type.
bool mapValuesToPrimitive(Map& m, SchemaRef const& s) {
  ValueType t = mapValueType(s);
  if (t != ValueType::kInt && t != ValueType::kFloat && t != ValueType::kBool) return true;
  for (auto& [k, v] : m) {
    if (!v.IsString()) continue;
    Datum p = StringToPrimitive(v.AsString(), false, t);
    // One value that does not parse fails the whole map, and callers then report it as absent.
    // Values before it are already converted, so m must not be used after false.
    if (p.IsNil()) return false;
    v = p;
  }
  return true;
}

// Reads the count first, then one child per index: a count of 2 at "ports" reads "ports.0" and
// "ports.1". The calls go back through r, so nested lists and objects take the same path.
FieldReadResult readListField(FieldReader& r, Address const& addr) {
  Address padded = with(addr, "#");
  FieldReadResult count = r.ReadField(padded);
  int64_t n = 0;
  if (count.exists && count.value.IsInt()) n = count.value.AsInt();
  // Stopping at 0 or less also keeps a negative count away from the size_t cast below, which would
  // make it a huge length.
  if (count.computed || n <= 0) {
    FieldReadResult out;
    out.value = List{};
    out.exists = count.exists;
    out.computed = count.computed;
    return out;
  }
  List result(static_cast<size_t>(n));
  for (int64_t i = 0; i < n; ++i) {
    padded.back() = std::to_string(i);
    FieldReadResult raw = r.ReadField(padded);
    // A missing element leaves nil in its slot, so later elements keep their index.
    result[static_cast<size_t>(i)] = raw.exists ? raw.value : Datum();
  }
  FieldReadResult out;
  out.value = std::move(result);
  out.exists = true;
  return out;
}

// Every schema field gets a key, with its zero value when unset, but the object exists only if at
// least one field does.
FieldReadResult readObjectField(FieldReader& r, Address const& addr, SchemaMap const& fields) {
  Map result;
  bool exists = false;
  for (auto const& [field, s] : fields) {
    FieldReadResult raw = r.ReadField(with(addr, field));
    if (raw.exists) exists = true;
    result[field] = raw.ValueOrZero(SchemaRef{s.type, &s, nullptr});
  }
  FieldReadResult out;
  out.value = std::move(result);
  out.exists = exists;
  return out;
}

}  // namespace

// Lists, maps and sets have no text form and give nullopt; nil gives "", so a caller that must
// tell absent from blank checks the Datum itself.
std::optional<std::string> WeakDecodeString(Datum const& d) {
  switch (d.kind()) {
    case Datum::Kind::kNil: return std::string();
    case Datum::Kind::kBool: return std::string(d.AsBool() ? "1" : "0");
    case Datum::Kind::kInt: return std::to_string(d.AsInt());
    case Datum::Kind::kFloat: return GoFormatFloat(d.AsFloat(), 'f');
    case Datum::Kind::kString: return d.AsString();
    default: return std::nullopt;
  }
}

Datum SchemaRef::Zero() const {
  if (s != nullptr) return s->ZeroValue();
  switch (type) {
    case ValueType::kInt: return 0;
    case ValueType::kString: return std::string();
    case ValueType::kObject: return Map{};
    default: return Datum();
  }
}

// Returns one entry per address part, entry i describing the first i + 1 parts, or nothing when
// the address does not fit the schema. For a list "rule" of resources with an int "port", {"rule",
// "0", "port"} gives list, object, int. ConfigFieldReader::readField relies on this match between
// entries and parts. The empty address is the root object.
std::vector<SchemaRef> AddrToSchema(Address const& addr, SchemaMap const& m) {
  SchemaRef current{ValueType::kObject, nullptr, &m};
  if (addr.empty()) return {current};
  std::vector<SchemaRef> result;
  size_t pos = 0;
  while (pos < addr.size()) {
    std::string k = addr[pos++];
    bool repeat = true;
    while (repeat) {
      repeat = false;
      // The root object is not recorded, which keeps entries and address parts in step.
      if (!result.empty() || current.type != ValueType::kObject) result.push_back(current);
      switch (current.type) {
        case ValueType::kBool:
        case ValueType::kInt:
        case ValueType::kFloat:
        case ValueType::kString:
          if (pos < addr.size()) return {};
          break;
        case ValueType::kList:
        case ValueType::kSet: {
          Schema const& s = *current.s;
          if (auto const* r = s.elem.resource()) current = SchemaRef{ValueType::kObject, nullptr, &r->schema};
          else if (auto const* es = s.elem.schema()) current = SchemaRef{es->type, es, nullptr};
          else return {};
          // The count of a list or set is always an int.
          if (pos < addr.size() && addr[pos] == "#") current = SchemaRef{ValueType::kInt, &kIntSchema, nullptr};
          break;
        }
        case ValueType::kMap:
          if (pos < addr.size()) {
            Schema const* es = current.s != nullptr ? current.s->elem.schema() : nullptr;
            current = es != nullptr ? SchemaRef{es->type, es, nullptr}
                                    : SchemaRef{ValueType::kString, &kStringSchema, nullptr};
          }
          break;
        case ValueType::kObject: {
          // Inside a list or set the next key is the element's index or
          // code; the one after it is the field.
          if (result.size() >= 2) {
            // The last entry is the object itself, so the one before it tells whether k was an
            // index or code.
            ValueType last = result[result.size() - 2].type;
            if (last == ValueType::kSet || last == ValueType::kList) {
              if (pos >= addr.size()) break;
              k = addr[pos++];
            }
          }
          auto it = current.fields->find(k);
          if (it == current.fields->end()) return {};
          current = SchemaRef{it->second.type, &it->second, nullptr};
          // Goes round once more to record the field just found, without taking another address
          // part.
          repeat = true;
          break;
        }
        default: return {};
      }
    }
  }
  return result;
}

// Nil means the text did not parse, or stands for an unknown int or float; blank text gives the
// zero value even for those. So "" as an int is 0, "12" is 12 and "abc" is nil.
Datum StringToPrimitive(std::string const& value, bool computed, ValueType type) {
  switch (type) {
    case ValueType::kBool: {
      if (value.empty() || computed) return false;
      auto b = GoParseBool(value);
      if (!b) return Datum();
      return *b;
    }
    case ValueType::kFloat: {
      if (value.empty()) return 0.0;
      if (computed) return Datum();
      auto f = GoParseFloat(value);
      if (!f) return Datum();
      return *f;
    }
    case ValueType::kInt: {
      if (value.empty()) return 0;
      if (computed) return Datum();
      auto i = GoParseInt(value);
      if (!i) return Datum();
      return *i;
    }
    case ValueType::kString: return value;
    default: return Datum();
  }
}

// --- MapFieldReader ----------------------------------------------------------

FieldReadResult MapFieldReader::ReadField(Address const& address) {
  auto schemaList = AddrToSchema(address, *schema_);
  if (schemaList.empty()) return {};
  SchemaRef const& s = schemaList.back();
  switch (s.type) {
    case ValueType::kBool:
    case ValueType::kInt:
    case ValueType::kFloat:
    case ValueType::kString: return readPrimitive(address, s.type);
    case ValueType::kList: return readListField(*this, address);
    case ValueType::kMap: return readMap(JoinKey(address), s);
    case ValueType::kSet: return readSet(address, s);
    case ValueType::kObject: return readObjectField(*this, address, *s.fields);
    default: return {};
  }
}

FieldReadResult MapFieldReader::readPrimitive(Address const& address, ValueType type) {
  std::string k = JoinKey(address);
  auto it = map_->find(k);
  if (it == map_->end()) return {};
  // The "" that MapFieldWriter stores for nil reads as an existing zero value, so a removal in one
  // level hides the value of the levels below it.
  Datum v = StringToPrimitive(it->second, false, type);
  if (v.IsNil()) {
    logReadError("invalid value for " + k + ": " + it->second);
    return {};
  }
  FieldReadResult out;
  out.value = std::move(v);
  out.exists = true;
  return out;
}

FieldReadResult MapFieldReader::readMap(std::string const& k, SchemaRef const& s) {
  Map result;
  bool resultSet = false;
  // The map's own key holding "" means the map was removed.
  if (auto it = map_->find(k); it != map_->end() && it->second.empty()) resultSet = true;
  std::string prefix = k + ".";
  // The map is sorted, so the keys under the prefix are adjacent. What follows the prefix is the
  // key even with dots in it: "tags.a.b" gives "a.b".
  for (auto it = map_->lower_bound(prefix); it != map_->end() && hasPrefix(it->first, prefix); ++it) {
    resultSet = true;
    std::string key = it->first.substr(prefix.size());
    if (key != "%" && key != "#") result[key] = it->second;
  }
  if (!mapValuesToPrimitive(result, s)) return {};
  FieldReadResult out;
  if (resultSet) out.value = std::move(result);
  out.exists = resultSet;
  return out;
}

FieldReadResult MapFieldReader::readSet(Address const& address, SchemaRef const& s) {
  FieldReadResult count = readPrimitive(with(address, "#"), ValueType::kInt);
  int64_t n = count.exists && count.value.IsInt() ? count.value.AsInt() : 0;
  // The schema's empty set brings the hash function that Add needs.
  Set set = s.Zero().AsSet();
  if (count.computed || n == 0) {
    FieldReadResult out;
    out.value = std::move(set);
    out.exists = count.exists;
    out.computed = count.computed;
    return out;
  }
  std::string prefix = JoinKey(address) + ".";
  std::map<std::string, bool> seen;
  for (auto it = map_->lower_bound(prefix); it != map_->end() && hasPrefix(it->first, prefix); ++it) {
    if (hasPrefix(it->first, prefix + "#")) continue;
    std::string rest = it->first.substr(prefix.size());
    // "rule.123.port" and "rule.123.size" both give "123"; the first of them reads the whole
    // element, and seen keeps it from being read again.
    std::string idx = rest.substr(0, rest.find('.'));
    if (seen.count(idx) != 0) continue;
    FieldReadResult raw = ReadField(with(address, idx));
    if (!raw.exists) continue;
    set.Add(raw.value);
    // Stop at the count: a layer may hold more elements than its count.
    seen[idx] = true;
    if (static_cast<int64_t>(seen.size()) >= n) break;
  }
  FieldReadResult out;
  out.value = std::move(set);
  out.exists = true;
  return out;
}

// --- ConfigFieldReader -------------------------------------------------------

namespace {

// Marks reads made while a collection is being read. Their addresses already hold list indexes,
// and looking up such an index as a set code would fail.
class NestedConfigReader : public FieldReader {
 public:
  explicit NestedConfigReader(ConfigFieldReader* r) : r_(r) {}
  FieldReadResult ReadField(Address const& address) override { return r_->readField(address, true); }

 private:
  ConfigFieldReader* r_;
};

}  // namespace

// The address is a copy because codes in it are replaced. Outer sets come first, so the address of
// an inner set, and its key in indexMaps_, already use indexes.
FieldReadResult ConfigFieldReader::readField(Address address, bool nested) {
  auto schemaList = AddrToSchema(address, *schema_);
  if (schemaList.empty()) return {};

  if (!nested) {
    // Set elements are addressed by code; configuration holds them as a
    // list. Replace each code with the element's index in the list.
    for (size_t i = 0; i < schemaList.size(); ++i) {
      if (schemaList[i].type != ValueType::kSet) continue;
      if (i == schemaList.size() - 1) continue;
      if (address[i + 1] == "#") continue;
      Address setAddr(address.begin(), address.begin() + static_cast<long>(i) + 1);
      std::string setKey = JoinKey(setAddr);
      auto im = indexMaps_.find(setKey);
      if (im == indexMaps_.end()) {
        // Called for its side effect of filling indexMaps_. An absent or unknown set fills
        // nothing, and the field then reads as absent.
        readSet(setAddr, schemaList[i]);
        im = indexMaps_.find(setKey);
        if (im == indexMaps_.end()) return {};
      }
      auto idx = im->second.find(address[i + 1]);
      if (idx == im->second.end()) return {};
      // With code 1234 at list position 0, "rule.1234.port" becomes "rule.0.port", the form the
      // configuration is keyed by.
      address[i + 1] = std::to_string(idx->second);
    }
  }

  std::string k = JoinKey(address);
  SchemaRef const& s = schemaList.back();
  switch (s.type) {
    case ValueType::kList:
    case ValueType::kSet:
    case ValueType::kMap:
    case ValueType::kObject:
      // A wholly unknown collection is listed among the computed keys.
      for (auto const& unknown : config_->computedKeys) {
        if (k == unknown) {
          FieldReadResult out;
          out.exists = true;
          out.computed = true;
          return out;
        }
      }
      break;
    default: break;
  }

  NestedConfigReader nestedReader(this);
  switch (s.type) {
    case ValueType::kBool:
    case ValueType::kInt:
    case ValueType::kFloat:
    case ValueType::kString: return readPrimitive(k, s);
    case ValueType::kList: return readListField(nestedReader, address);
    case ValueType::kMap: return readMap(k, s);
    case ValueType::kSet: return readSet(address, s);
    case ValueType::kObject: return readObjectField(nestedReader, address, *s.fields);
    default: return {};
  }
}

FieldReadResult ConfigFieldReader::readPrimitive(std::string const& k, SchemaRef const& s) {
  auto raw = config_->Get(k);
  if (!raw) {
    // Nothing in configuration: the schema's default, if any.
    if (s.s == nullptr) return {};
    auto def = s.s->DefaultValue();
    if (!def) {
      logReadError(k + ", error loading default: " + def.error().message());
      return {};
    }
    if (def->IsNil()) return {};
    raw = *def;
  }
  auto text = WeakDecodeString(*raw);
  if (!text) return {};
  bool computed = config_->IsComputed(k);
  Datum v = StringToPrimitive(*text, computed, s.type);
  // An unknown int or float may come back as nil from StringToPrimitive, so nil is an error only
  // for a known value.
  if (v.IsNil() && !computed) {
    logReadError("invalid value for " + k + ": " + *text);
    return {};
  }
  FieldReadResult out;
  out.value = std::move(v);
  out.exists = true;
  out.computed = computed;
  return out;
}

FieldReadResult ConfigFieldReader::readMap(std::string const& k, SchemaRef const& s) {
  auto mraw = config_->Get(k);
  if (!mraw) return {};
  Map result;
  bool computed = false;
  if (mraw->IsString()) {
    // A map that came from an unknown value.
    FieldReadResult out;
    out.exists = true;
    out.computed = true;
    return out;
  } else if (mraw->IsList()) {
    // A map can also arrive as a list of maps; they are merged, and a later map wins over an
    // earlier one on the same key.
    auto const& l = mraw->AsList();
    for (size_t i = 0; i < l.size() && !computed; ++i) {
      if (!l[i].IsMap()) continue;
      for (auto const& [ik, iv] : l[i].AsMap()) {
        std::string key = k + "." + std::to_string(i) + "." + ik;
        // One unknown value makes the whole map unknown: the loop stops and no partial value is
        // returned.
        if (config_->IsComputed(key)) {
          computed = true;
          break;
        }
        result[ik] = config_->Get(key).value_or(Datum());
      }
    }
  } else if (mraw->IsMap()) {
    for (auto const& [ik, iv] : mraw->AsMap()) {
      std::string key = k + "." + ik;
      if (config_->IsComputed(key)) {
        computed = true;
        break;
      }
      result[ik] = config_->Get(key).value_or(Datum());
    }
  } else if (!mraw->IsNil()) {
    return {};
  }
  if (!mapValuesToPrimitive(result, s)) return {};
  FieldReadResult out;
  if (!computed) out.value = std::move(result);
  out.exists = true;
  out.computed = computed;
  return out;
}

// Reads the set as a list, then adds each element under its code and records code to index, which
// readField needs to translate later addresses.
FieldReadResult ConfigFieldReader::readSet(Address const& address, SchemaRef const& s) {
  std::map<std::string, int> indexMap;
  Set set = s.Zero().AsSet();
  NestedConfigReader nestedReader(this);
  FieldReadResult raw = readListField(nestedReader, address);
  FieldReadResult out;
  out.value = set;
  if (!raw.exists) return out;
  if (raw.computed) {
    out.exists = true;
    out.computed = true;
    return out;
  }
  std::string base = JoinKey(address);
  auto const& elems = raw.value.AsList();
  for (size_t i = 0; i < elems.size(); ++i) {
    // An element with unknown members has no final hash, so AddWithCode gives it a code of its
    // own; that returned code has to go into indexMap, as Hash would not yield it.
    bool computed = hasComputedSubKeys(base + "." + std::to_string(i), *s.s);
    std::string code = set.AddWithCode(elems[i], computed);
    indexMap[code] = static_cast<int>(i);
  }
  indexMaps_[base] = std::move(indexMap);
  out.value = std::move(set);
  out.exists = true;
  return out;
}

bool ConfigFieldReader::hasComputedSubKeys(std::string const& key, Schema const& s) const {
  auto const* r = s.elem.resource();
  if (r == nullptr) return false;
  std::string prefix = key + ".";
  for (auto const& [k, sub] : r->schema) {
    if (config_->IsComputed(prefix + k)) return true;
    if (hasComputedSubKeys(prefix + k, sub)) return true;
  }
  return false;
}

// --- DiffFieldReader ---------------------------------------------------------

FieldReadResult DiffFieldReader::ReadField(Address const& address) {
  // Results are kept under all the parts, {"a", "b"} as "a|b|", absent ones included; a later
  // change to the diff or source would not be seen.
  std::string cacheKey;
  for (auto const& p : address) cacheKey += p + "|";
  if (auto it = cache_.find(cacheKey); it != cache_.end()) return it->second;

  auto schemaList = AddrToSchema(address, *schema_);
  FieldReadResult res;
  if (!schemaList.empty()) {
    SchemaRef const& s = schemaList.back();
    switch (s.type) {
      case ValueType::kBool:
      case ValueType::kInt:
      case ValueType::kFloat:
      case ValueType::kString: res = readPrimitive(address, s); break;
      case ValueType::kList: res = readListField(*this, address); break;
      case ValueType::kMap: res = readMap(address, s); break;
      case ValueType::kSet: res = readSet(address, s); break;
      case ValueType::kObject: res = readObjectField(*this, address, *s.fields); break;
      default: break;
    }
  }
  cache_[cacheKey] = res;
  return res;
}

FieldReadResult DiffFieldReader::readPrimitive(Address const& address, SchemaRef const& s) {
  FieldReadResult result = source_->ReadField(address);
  auto it = diff_->attributes.find(JoinKey(address));
  if (it == diff_->attributes.end()) return result;
  ResourceAttrDiff const& attrD = it->second;
  // Stays blank for an unknown value, which then reads as the zero value with computed set: an
  // unknown int gives 0.
  std::string resultVal;
  if (!attrD.newComputed) {
    resultVal = attrD.newValue;
    if (!attrD.newExtra.IsNil()) {
      // Handlers see the configured value; the state keeps the processed one.
      result.valueProcessed = resultVal;
      resultVal = WeakDecodeString(attrD.newExtra).value_or(resultVal);
    }
  }
  result.computed = attrD.newComputed;
  result.exists = true;
  result.value = StringToPrimitive(resultVal, false, s.type);
  return result;
}

FieldReadResult DiffFieldReader::readMap(Address const& address, SchemaRef const& s) {
  Map result;
  bool resultSet = false;
  FieldReadResult source = source_->ReadField(address);
  if (source.exists) {
    if (source.value.IsMap()) result = source.value.AsMap();
    resultSet = true;
  }
  std::string prefix = JoinKey(address) + ".";
  // Lays the diff's entries over the copy of the source map: {a: 1, b: 2} with a removed and c set
  // to 3 gives {b: 2, c: 3}.
  for (auto const& [k, v] : diff_->attributes) {
    if (!hasPrefix(k, prefix)) continue;
    if (hasPrefix(k, prefix + "%")) continue;
    resultSet = true;
    std::string key = k.substr(prefix.size());
    if (v.newRemoved) {
      result.erase(key);
      continue;
    }
    result[key] = v.newValue;
  }
  if (!mapValuesToPrimitive(result, s)) return {};
  FieldReadResult out;
  if (resultSet) out.value = std::move(result);
  out.exists = resultSet;
  return out;
}

// Unlike readMap this does not merge: once the diff yields an element, the source's elements are
// ignored. It works because Differ::diffSet writes entries for the kept elements too.
FieldReadResult DiffFieldReader::readSet(Address const& address, SchemaRef const& s) {
  std::string prefix = JoinKey(address) + ".";
  Set set = s.Zero().AsSet();
  for (auto const& [k, d] : diff_->attributes) {
    if (d.newRemoved) continue;
    if (!hasPrefix(k, prefix)) continue;
    // Counts carry no element data; this skips both "rule.#" and a nested "rule.5.ports.#".
    if (hasSuffix(k, "#")) continue;
    std::string rest = k.substr(prefix.size());
    std::string idx = rest.substr(0, rest.find('.'));
    // Runs once per entry, so an element with three fields is asked for three times; cache_
    // answers the repeats, and adding the same code again leaves one element.
    FieldReadResult raw = ReadField(with(address, idx));
    if (!raw.exists) continue;
    set.Add(raw.value);
  }
  // The set exists when it has elements or the diff explicitly emptied it.
  bool exists = set.Len() > 0;
  if (!exists && diff_->attributes.count(prefix + "#") != 0) exists = true;
  if (!exists) {
    FieldReadResult result = source_->ReadField(address);
    if (result.exists) return result;
  }
  FieldReadResult out;
  out.value = std::move(set);
  out.exists = exists;
  return out;
}

// --- MultiLevelFieldReader ---------------------------------------------------

FieldReadResult MultiLevelFieldReader::ReadField(Address const& address) {
  if (levels_.empty()) return {};
  // Levels are ordered from lowest to highest, so merging up to the last one gives the value with
  // all levels applied.
  return ReadFieldMerge(address, levels_.back().first);
}

FieldReadResult MultiLevelFieldReader::ReadFieldExact(Address const& address, std::string const& level) {
  for (auto const& [name, r] : levels_)
    if (name == level && r != nullptr) return r->ReadField(address);
  return {};
}

// The highest level up to the named one that has the field supplies the whole result; lists and
// maps from different levels are not combined here. A name not in levels_ lets the walk run
// through all of them.
FieldReadResult MultiLevelFieldReader::ReadFieldMerge(Address const& address, std::string const& level) {
  FieldReadResult result;
  for (auto const& [name, r] : levels_) {
    if (r != nullptr) {
      FieldReadResult out = r->ReadField(address);
      if (out.exists) result = std::move(out);
    }
    if (name == level) break;
  }
  return result;
}

// --- MapFieldWriter ----------------------------------------------------------

void MapFieldWriter::clearTree(Address const& addr) {
  // The dot keeps clearing "tag" from touching "tags.a"; the key "tag" itself stays.
  std::string prefix = JoinKey(addr) + ".";
  for (auto it = result_.lower_bound(prefix); it != result_.end() && hasPrefix(it->first, prefix);)
    it = result_.erase(it);
}

// Refuses addresses inside a collection: "ports" is accepted, "ports.0" is not. The set method has
// no such check, since it has to write the elements one by one.
Status MapFieldWriter::WriteField(Address const& addr, Datum const& value) {
  auto schemaList = AddrToSchema(addr, *schema_);
  if (schemaList.empty()) return Errorf("Invalid address to set: {}", goSliceLiteral(addr));
  // Only whole lists, maps and sets can be set.
  for (size_t i = 0; i + 1 < schemaList.size(); ++i) {
    switch (schemaList[i].type) {
      case ValueType::kList: return Errorf("{}: can only set full list", JoinKey(addr));
      case ValueType::kMap: return Errorf("{}: can only set full map", JoinKey(addr));
      case ValueType::kSet: return Errorf("{}: can only set full set", JoinKey(addr));
      default: break;
    }
  }
  return set(addr, value);
}

Status MapFieldWriter::set(Address const& addr, Datum const& value) {
  auto schemaList = AddrToSchema(addr, *schema_);
  if (schemaList.empty()) return Errorf("Invalid address to set: {}", goSliceLiteral(addr));
  SchemaRef const& s = schemaList.back();
  switch (s.type) {
    case ValueType::kBool:
    case ValueType::kInt:
    case ValueType::kFloat:
    case ValueType::kString: return setPrimitive(addr, value, s.type);
    case ValueType::kList: return setList(addr, value);
    case ValueType::kMap: return setMap(addr, value, s);
    case ValueType::kSet: return setSet(addr, value, s);
    case ValueType::kObject: return setObject(addr, value, s);
    default: return Errorf("Unknown type for {}", JoinKey(addr));
  }
}

Status MapFieldWriter::setList(Address const& addr, Datum const& value) {
  std::string k = JoinKey(addr);
  List vs;
  if (value.IsList()) vs = value.AsList();
  else if (!value.IsNil())
    return Errorf("{}: source data must be an array or slice, got {}", k, value.GoTypeName());
  // Old elements must go first, or a list shrunk from 3 to 1 would leave "ports.1" and "ports.2"
  // behind.
  clearTree(addr);
  for (size_t i = 0; i < vs.size(); ++i) {
    auto st = set(with(addr, std::to_string(i)), vs[i]);
    if (!st) {
      // Blanks the elements instead of restoring the old ones. The count was cleared and not yet
      // rewritten, so readListField finds no list.
      for (size_t j = 0; j < vs.size(); ++j) (void)set(with(addr, std::to_string(j)), Datum());
      return st;
    }
  }
  result_[k + ".#"] = std::to_string(vs.size());
  return {};
}

Status MapFieldWriter::setMap(Address const& addr, Datum const& value, SchemaRef const&) {
  std::string k = JoinKey(addr);
  if (value.IsNil()) {
    // The empty string marks the map as removed; what was written to it
    // before goes too.
    clearTree(addr);
    result_[k] = "";
    return {};
  }
  if (!value.IsMap()) return Errorf("{}: must be a map", k);
  clearTree(addr);
  // Drops the removal mark that an earlier nil may have left under the map's own key.
  result_.erase(k);
  for (auto const& [subKey, v] : value.AsMap()) {
    auto st = set(with(addr, subKey), v);
    if (!st) return st;
  }
  // Written for an empty map too: "tags.%" holding "0" is what makes MapFieldReader::readMap
  // report it as existing.
  result_[k + ".%"] = std::to_string(value.AsMap().size());
  return {};
}

// Nil writes nothing, and fields missing from the map keep what was written before. A key outside
// the schema fails in set.
Status MapFieldWriter::setObject(Address const& addr, Datum const& value, SchemaRef const&) {
  if (value.IsNil()) return {};
  if (!value.IsMap()) return Errorf("{}: '' expected a map, got '{}'", JoinKey(addr), value.GoTypeName());
  auto const& m = value.AsMap();
  for (auto const& [k1, v1] : m) {
    auto st = set(with(addr, k1), v1);
    if (!st) {
      // Failures are ignored here, as the field that caused the error may fail again.
      for (auto const& [k2, v2] : m) (void)set(with(addr, k2), Datum());
      return st;
    }
  }
  return {};
}

// Values must already have the attribute's kind, so the string "5" is refused for an int; int and
// float are the exception and convert to each other.
Status MapFieldWriter::setPrimitive(Address const& addr, Datum const& v, ValueType type) {
  std::string k = JoinKey(addr);
  if (v.IsNil()) {
    // The empty string marks the value as removed.
    result_[k] = "";
    return {};
  }
  auto mismatch = [&](std::string_view want) {
    return Errorf("{}: '' expected type '{}', got unconvertible type '{}'", k, want, v.GoTypeName());
  };
  std::string text;
  switch (type) {
    case ValueType::kBool:
      if (!v.IsBool()) return mismatch("bool");
      text = v.AsBool() ? "true" : "false";
      break;
    case ValueType::kString:
      if (!v.IsString()) return mismatch("string");
      text = v.AsString();
      break;
    case ValueType::kInt:
      // A float is cut toward zero: 3.9 is stored as "3" and -3.9 as "-3".
      if (v.IsInt()) text = std::to_string(v.AsInt());
      else if (v.IsFloat()) text = std::to_string(static_cast<int64_t>(v.AsFloat()));
      else return mismatch("int");
      break;
    case ValueType::kFloat:
      if (v.IsFloat()) text = GoFormatFloat(v.AsFloat(), 'G');
      else if (v.IsInt()) text = GoFormatFloat(static_cast<double>(v.AsInt()), 'G');
      else return mismatch("float64");
      break;
    default: return Errorf("Unknown type for {}", k);
  }
  result_[k] = std::move(text);
  return {};
}

Status MapFieldWriter::setSet(Address const& addr, Datum const& value, SchemaRef const& s) {
  std::string k = JoinKey(addr);
  if (value.IsNil()) {
    // A count of 0 is enough: MapFieldReader::readSet returns an empty set without looking for
    // elements.
    result_[k + ".#"] = "0";
    return {};
  }
  Set set;
  if (value.IsList()) {
    // A list is hashed into a set: write it as a list, read the elements back
    // (so they take the schema's shapes and types) and add them.
    Address tempAddr{addr.back()};
    // The copy keeps elem and changes only the type, and the temporary schema map holds just this
    // attribute, so it becomes a top-level list that WriteField accepts whole.
    Schema tempSchema = *s.s;
    tempSchema.type = ValueType::kList;
    SchemaMap tempSchemaMap{{tempAddr[0], tempSchema}};
    MapFieldWriter tempW(&tempSchemaMap);
    auto st = tempW.WriteField(tempAddr, value);
    if (!st) return st;
    set = s.Zero().AsSet();
    MapFieldReader tempR(&tempW.Map(), &tempSchemaMap);
    for (size_t i = 0; i < value.AsList().size(); ++i) {
      FieldReadResult r = tempR.ReadField(with(tempAddr, std::to_string(i)));
      // Equal elements meet under one code, so the list {"a", "a"} ends as one element, and the
      // count below is taken from the set as "1".
      if (r.exists) set.Add(r.value);
    }
  } else if (value.IsSet()) {
    set = value.AsSet();
  } else {
    return Errorf("{}: '' expected a set or a list, got '{}'", k, value.GoTypeName());
  }
  // Cleared only after the conversion, so a list that fails above leaves the earlier contents in
  // place.
  clearTree(addr);
  for (auto const& [code, elem] : set.Codes()) {
    auto st = this->set(with(addr, code), elem);
    if (!st) return st;
  }
  result_[k + ".#"] = std::to_string(set.Len());
  return {};
}

}  // namespace tarvenix::pluginsdk::schema
