/*
 * Plans the changes between a stored state and a configuration as flat-key entries. diffAll walks
 * the top-level schema with one Differ; its diff method picks a method by type, and lists and sets
 * call diff again for their elements. finalizeDiff completes or drops entries by the schema's
 * flags, and the suppress function filters them before they reach the caller's map. When a change
 * forces a new resource, the plan is computed a second time against no state and then merged with
 * the first.
 */
#include "pluginsdk/schema/diff.h"

#include <algorithm>

#include "pluginsdk/schema/resource_data_impl.h"

namespace tarvenix::pluginsdk::schema {
namespace {

using Attrs = std::map<std::string, ResourceAttrDiff>;

// Completes one attribute's diff entry by the schema's flags; nullopt when
// the entry is to be dropped (a computed value that keeps its old value).
std::optional<ResourceAttrDiff> finalizeDiff(Schema const& s, ResourceAttrDiff d) {
  // diffString gets its text from WeakDecodeString, which writes a bool as "1" or "0"; the entry
  // is to carry "true" or "false", the spelling MapFieldWriter stores.
  if (s.type == ValueType::kBool) {
    auto norm = [](std::string& v) {
      if (v == "0") v = "false";
      else if (v == "1") v = "true";
    };
    norm(d.oldValue);
    norm(d.newValue);
  }
  // This must come before the forceNew line: a computed attribute with no new text counts as
  // unknown, and an unknown value forces a new resource even where old and new text are both
  // blank.
  if (s.computed && !d.newRemoved && d.newValue.empty()) d.newComputed = true;
  if (s.forceNew) d.requiresNew = d.oldValue != d.newValue || d.newComputed;
  // A removal may have a blank new value; the computed branch below would take that for "nothing
  // configured" and drop the entry.
  if (d.newRemoved) return d;
  if (s.computed) {
    if (!d.oldValue.empty() && d.newValue.empty()) return std::nullopt;
    if (d.newValue.empty() && !d.newComputed) d.newComputed = true;
  }
  if (s.sensitive) d.sensitive = true;
  return d;
}

void put(Attrs& attrs, std::string const& k, std::optional<ResourceAttrDiff> d) {
  if (d) attrs[k] = std::move(*d);
}

// An absent map and an empty one both come back empty, so a caller that cares tests IsNil on the
// Datum. A value that is itself a list, map or set fails the whole map.
std::optional<std::map<std::string, std::string>> weakDecodeMap(Datum const& d) {
  std::map<std::string, std::string> out;
  if (d.IsNil()) return out;
  if (!d.IsMap()) return std::nullopt;
  for (auto const& [k, v] : d.AsMap()) {
    auto s = WeakDecodeString(v);
    if (!s) return std::nullopt;
    out[k] = *s;
  }
  return out;
}

class Differ {
 public:
  explicit Differ(ResourceData& d) : d_(d), impl_(d.impl()) {}

  // With all set, unchanged values can get entries too; diffSet needs that for its elements.
  // Entries gathered before an error are still copied to out, so a caller must not use out on
  // failure.
  Status diff(std::string const& k, Schema const& schema, Attrs& out, bool all) {
    Attrs unsuppressed;
    Status st;
    switch (schema.type) {
      case ValueType::kBool:
      case ValueType::kInt:
      case ValueType::kFloat:
      case ValueType::kString: st = diffString(k, schema, unsuppressed, all); break;
      case ValueType::kList: st = diffList(k, schema, unsuppressed, all); break;
      case ValueType::kMap: st = diffMap(k, schema, unsuppressed, all); break;
      case ValueType::kSet: st = diffSet(k, schema, unsuppressed, all); break;
      default: return Errorf("{}: unknown type", k);
    }
    for (auto& [attrK, attrV] : unsuppressed) {
      if (schema.diffSuppressFunc && schema.diffSuppressFunc(attrK, attrV.oldValue, attrV.newValue, d_)) {
        // A suppressed entry inside a set is kept as a no-op so that the
        // element stays in the planned set.
        if (!all) continue;
        ResourceAttrDiff noop;
        noop.oldValue = attrV.oldValue;
        noop.newValue = attrV.oldValue;
        out[attrK] = noop;
        continue;
      }
      out[attrK] = attrV;
    }
    return st;
  }

 private:
  Status diffString(std::string const& k, Schema const& schema, Attrs& out, bool all) {
    auto c = impl_.diffChange(k);
    Datum o = c.oldValue;
    Datum n = c.newValue;
    Datum originalN;
    // The state keeps the processed value, so the comparison uses it too; the configured one
    // travels in newExtra, from which DiffFieldReader::readPrimitive gives it to handlers.
    if (schema.stateFunc && !n.IsNil()) {
      originalN = n;
      n = schema.stateFunc(n);
    }
    Datum nraw = n;
    // A value gone from configuration is compared as its zero value: stored 5 gives "5" against
    // "0", a removal, while stored 0 gives "0" against "0" and, unless all is set, no entry.
    if (nraw.IsNil() && !o.IsNil()) nraw = schema.ZeroValue();
    auto os = WeakDecodeString(o);
    if (!os) return Errorf("{}: cannot decode the stored value", k);
    auto ns = WeakDecodeString(nraw);
    if (!ns) return Errorf("{}: cannot decode the configured value", k);

    if (*os == *ns && !all && !c.computed) {
      // Same value: done, unless this is a new resource with a blank
      // computed value still to be filled in.
      if (!os->empty() || !impl_.Id().empty()) return {};
      if (!schema.computed) return {};
    }
    // Looks at n, since nraw may already hold the zero value and would hide the removal.
    bool removed = !o.IsNil() && n.IsNil() && !c.computed;
    if (removed && schema.computed) return {};

    ResourceAttrDiff d;
    d.oldValue = *os;
    d.newValue = *ns;
    d.newExtra = originalN;
    d.newRemoved = removed;
    d.newComputed = c.computed;
    put(out, k, finalizeDiff(schema, std::move(d)));
    return {};
  }

  Status diffList(std::string const& k, Schema const& schema, Attrs& out, bool all) {
    auto c = impl_.diffChange(k);
    Datum o = c.oldValue;
    Datum n = c.computed ? Datum() : c.newValue;
    bool nSet = !n.IsNil();
    // An old value and no new one (nor an unknown one) of a computed list:
    // the old value stays.
    if (!o.IsNil() && n.IsNil() && !c.computed && schema.computed) return {};
    List os = o.ListOr();
    List vs = n.ListOr();
    if (!all && nSet && os == vs) return {};

    size_t oldLen = os.size();
    size_t newLen = vs.size();
    std::string oldStr = std::to_string(oldLen);
    if (c.computed) {
      ResourceAttrDiff d;
      d.oldValue = oldStr;
      d.newComputed = true;
      d.requiresNew = schema.forceNew;
      // Stored directly: for a computed list finalizeDiff would see old "2" and a blank new count,
      // and drop the entry.
      out[k + ".#"] = d;
      return {};
    }
    bool changed = oldLen != newLen;
    bool computed = oldLen == 0 && newLen == 0 && schema.computed;
    if (changed || computed || all) {
      Schema countSchema{.type = ValueType::kInt, .computed = schema.computed, .forceNew = schema.forceNew};
      std::string newStr;
      // For a computed list with no elements on either side both texts stay blank, which
      // finalizeDiff marks unknown; an old "0" would make it drop the entry.
      if (!computed) newStr = std::to_string(newLen);
      else oldStr.clear();
      ResourceAttrDiff d;
      d.oldValue = oldStr;
      d.newValue = newStr;
      put(out, k + ".#", finalizeDiff(countSchema, std::move(d)));
    }
    // The longer side sets the range, so that going from 3 elements to 1 still visits indexes 1
    // and 2 and can plan their removal.
    size_t maxLen = std::max(oldLen, newLen);
    if (auto const* r = schema.elem.resource()) {
      for (size_t i = 0; i < maxLen; ++i)
        for (auto const& [k2, sub] : r->schema) {
          auto st = diff(k + "." + std::to_string(i) + "." + k2, sub, out, all);
          if (!st) return st;
        }
    } else if (auto const* es = schema.elem.schema()) {
      Schema t2 = *es;
      // The count and plain elements follow the list's forceNew, whatever the element schema says;
      // fields of a nested resource keep their own flag.
      t2.forceNew = schema.forceNew;
      for (size_t i = 0; i < maxLen; ++i) {
        auto st = diff(k + "." + std::to_string(i), t2, out, all);
        if (!st) return st;
      }
    } else {
      return Errorf("{}: unknown element type (internal)", k);
    }
    return {};
  }

  Status diffMap(std::string const& k, Schema const& schema, Attrs& out, bool all) {
    std::string prefix = k + ".";
    auto c = impl_.diffChange(k);
    auto stateMap = weakDecodeMap(c.oldValue);
    if (!stateMap) return Errorf("{}: cannot decode the stored map", k);
    auto configMap = weakDecodeMap(c.newValue);
    if (!configMap) return Errorf("{}: cannot decode the configured map", k);
    // weakDecodeMap returns an empty map for nil as well, so only this tells a stored empty map
    // from one never stored.
    bool stateExists = !c.oldValue.IsNil();
    bool nComputed = c.computed;
    configMap->erase("%");
    stateMap->erase("%");

    size_t oldLen = stateMap->size();
    size_t newLen = configMap->size();
    bool changed = oldLen != newLen;
    if (oldLen != 0 && newLen == 0 && schema.computed) changed = false;
    // Computed when there is no value at all and none was ever stored.
    bool computed = oldLen == 0 && newLen == 0 && schema.computed && !stateExists;
    if (changed || computed || nComputed) {
      // An unknown map counts as computed here, so that finalizeDiff marks the blank new count as
      // unknown.
      Schema countSchema{.type = ValueType::kInt, .computed = schema.computed || nComputed, .forceNew = schema.forceNew};
      std::string oldStr = std::to_string(oldLen);
      std::string newStr;
      if (!computed && !nComputed) newStr = std::to_string(newLen);
      else oldStr.clear();
      ResourceAttrDiff d;
      d.oldValue = oldStr;
      d.newValue = newStr;
      put(out, k + ".%", finalizeDiff(countSchema, std::move(d)));
    }
    if (c.newValue.IsNil() && schema.computed) return {};
    for (auto const& [mk, v] : *configMap) {
      auto it = stateMap->find(mk);
      bool ok = it != stateMap->end();
      std::string old = ok ? it->second : std::string();
      // Matched keys leave stateMap, so what remains after the loop was removed. Stored {a, b}
      // against {b, c} gives an entry for c and a removal for a; b gets one only if it changed or
      // all is set.
      if (ok) stateMap->erase(it);
      if (old == v && ok && !all) continue;
      ResourceAttrDiff d;
      d.oldValue = old;
      d.newValue = v;
      put(out, prefix + mk, finalizeDiff(schema, std::move(d)));
    }
    for (auto const& [mk, v] : *stateMap) {
      ResourceAttrDiff d;
      d.oldValue = v;
      d.newRemoved = true;
      put(out, prefix + mk, finalizeDiff(schema, std::move(d)));
    }
    return {};
  }

  Status diffSet(std::string const& k, Schema const& schema, Attrs& out, bool all) {
    auto c = impl_.diffChange(k);
    bool computedSet = c.computed;
    Datum o = c.oldValue;
    Datum n = computedSet ? Datum() : c.newValue;
    bool nSet = !n.IsNil();
    if (!o.IsNil() && n.IsNil() && !computedSet && schema.computed) return {};
    Set os = o.IsSet() ? o.AsSet() : schema.ZeroValue().AsSet();
    Set ns = n.IsSet() ? n.AsSet() : schema.ZeroValue().AsSet();
    // Compare codes only: computed elements would make values differ. The
    // same codes may still hide a changed member that takes no part in the
    // hash (an Optional+Computed one): the element then changes in place.
    if (!all && nSet && os.HashEqual(ns) && !membersChanged(k, schema, ns)) return {};

    std::string oldStr = std::to_string(os.Len());
    std::string newStr = std::to_string(ns.Len());
    Schema countSchema{.type = ValueType::kInt, .computed = schema.computed, .forceNew = schema.forceNew};

    if (computedSet || (schema.computed && !nSet)) {
      // A known empty stored set with nothing new: nothing to record.
      auto [count, ok] = d_.GetOk(k + ".#");
      if (ok && count.IntOr() == 0 && !nSet && !computedSet) return {};
      ResourceAttrDiff d;
      d.oldValue = ok ? std::to_string(count.IntOr()) : std::string();
      d.newComputed = true;
      put(out, k + ".#", finalizeDiff(countSchema, std::move(d)));
      return {};
    }
    if (os.Len() != ns.Len() || all) {
      ResourceAttrDiff d;
      d.oldValue = oldStr;
      d.newValue = newStr;
      put(out, k + ".#", finalizeDiff(countSchema, std::move(d)));
    }
    // The removed codes, then all new codes.
    std::vector<std::string> codes;
    // Going from codes {1, 2} to {2, 3} visits 1, 2, 3: the difference leaves out shared codes, so
    // none is visited twice.
    Set removed = os.Difference(ns);
    for (auto const& [code, v] : removed.Codes()) codes.push_back(code);
    for (auto const& [code, v] : ns.Codes()) codes.push_back(code);
    for (auto const& code : codes) {
      if (auto const* r = schema.elem.resource()) {
        for (auto const& [k2, sub] : r->schema) {
          // The last argument is true because DiffFieldReader::readSet rebuilds the set from the
          // diff's entries alone: an unchanged element with no entries would vanish from the
          // planned set.
          auto st = diff(k + "." + code + "." + k2, sub, out, true);
          if (!st) return st;
        }
      } else if (auto const* es = schema.elem.schema()) {
        Schema t2 = *es;
        t2.forceNew = schema.forceNew;
        auto st = diff(k + "." + code, t2, out, true);
        if (!st) return st;
      } else {
        return Errorf("{}: unknown element type (internal)", k);
      }
    }
    return {};
  }

  // True when a member of an element of `ns` differs from the stored
  // element of the same code.
  bool membersChanged(std::string const& k, Schema const& schema, Set const& ns) {
    auto const* r = schema.elem.resource();
    if (r == nullptr) return false;
    for (auto const& [code, v] : ns.Codes()) {
      for (auto const& [k2, sub] : r->schema) {
        Attrs changes;
        // A failed diff counts as a change, so diffSet goes on and its own walk can report the
        // error; the entries in changes are thrown away.
        if (!diff(k + "." + code + "." + k2, sub, changes, false) || !changes.empty()) return true;
      }
    }
    return false;
  }

  ResourceData& d_;
  ResourceData::Impl& impl_;
};

Result<InstanceDiff> diffAll(SchemaMap const& m, InstanceState const* state, ResourceConfig const& config) {
  InstanceDiff result;
  ResourceData d = NewResourceData(m, state, nullptr, &config);
  Differ differ(d);
  for (auto const& [k, s] : m) {
    auto st = differ.diff(k, s, result.attributes, false);
    if (!st) return st.error();
  }
  return result;
}

}  // namespace

Result<std::optional<InstanceDiff>> SchemaMapDiff(SchemaMap const& m, InstanceState const* state,
                                                  ResourceConfig const& config, bool handleRequiresNew) {
  auto result = diffAll(m, state, config);
  if (!result) return result.error();
  if (handleRequiresNew && result->RequiresNew()) {
    // Plan the whole new resource, keeping what forced it.
    auto result2 = diffAll(m, nullptr, config);
    if (!result2) return result2.error();
    // Against no state an unchanged forceNew attribute looks changed, so these marks are cleared
    // and the real old texts put back. With name kept at "a" and size going from "1" to "2", the
    // second run gives "" to "a" and "" to "2"; restored, they read "a" to "a" and "1" to "2".
    for (auto& [k, attr] : result2->attributes) {
      attr.requiresNew = false;
      if (state != nullptr) {
        auto it = state->attributes.find(k);
        attr.oldValue = it == state->attributes.end() ? std::string() : it->second;
      }
    }
    // The first diff says what forced the new resource, so its marks are put back; entries found
    // only there, such as removals, are copied over whole.
    for (auto const& [k, attr] : result->attributes) {
      auto it = result2->attributes.find(k);
      ResourceAttrDiff newAttr = it == result2->attributes.end() ? attr : it->second;
      if (attr.requiresNew) newAttr.requiresNew = true;
      result2->attributes[k] = newAttr;
    }
    result = std::move(result2);
  }
  if (result->Empty()) return std::optional<InstanceDiff>();
  return std::optional<InstanceDiff>(std::move(*result));
}

}  // namespace tarvenix::pluginsdk::schema
