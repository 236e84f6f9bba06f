// Applying a legacy diff to flat attributes, block by block, the way the
// legacy SDK builds its planned state.
#include <fmt/format.h>

#include <set>

#include "pluginsdk/schema/gofmt.h"
#include "pluginsdk/schema/shims.h"

namespace tarvenix::pluginsdk::schema {
namespace {

using Path = std::vector<std::string>;

bool hasPrefix(std::string const& s, std::string const& p) { return s.compare(0, p.size(), p) == 0; }
bool hasSuffix(std::string const& s, std::string_view p) {
  return s.size() >= p.size() && s.compare(s.size() - p.size(), p.size(), p) == 0;
}

Path with(Path p, std::string const& a) {
  p.push_back(a);
  return p;
}

int atoiOr0(std::string const& s) {
  auto v = GoParseInt(s);
  return v ? static_cast<int>(*v) : 0;
}

// Accepts digits only, so "", "#" and "-1" give nullopt and callers leave keys that are not list
// indexes alone.
std::optional<int> atoiOpt(std::string const& s) {
  if (s.empty()) return std::nullopt;
  for (char c : s)
    if (c < '0' || c > '9') return std::nullopt;
  return std::stoi(s);
}

std::string const kUnknown(kUnknownVariableValue);

// The number of distinct elements under a ".#" or ".%" key.
std::string countContainerValues(std::string const& key, Flatmap const& attrs) {
  // Drops only the final "#" or "%" and keeps the dot: "rule.#" gives the prefix "rule.", which
  // does not match "rules.0".
  std::string prefix = key.substr(0, key.size() - 1);
  std::set<std::string> items;
  for (auto const& [k, v] : attrs) {
    if (k == key || !hasPrefix(k, prefix)) continue;
    std::string suffix = k.substr(prefix.size());
    auto dot = suffix.find('.');
    // Cutting at the first dot makes "rule.0.port" and "rule.0.name" both count as the one element
    // "0".
    if (dot != std::string::npos && dot > 0) suffix = suffix.substr(0, dot);
    items.insert(suffix);
  }
  return std::to_string(items.size());
}

// Walks a block schema recursively and merges the prior attributes with the diff. Lookups in attrs
// and d_ use full paths from the root, while returned keys start at the last path segment, so each
// caller puts its own prefix in front. The diff is held by reference and must outlive the object.
class Applier {
 public:
  explicit Applier(InstanceDiff const& d) : d_(d) {}

  // For the path {"rule", "0"}, the attribute "port" is looked up as "rule.0.port" but returned as
  // "0.port"; the calling level then adds "rule.". An error from any attribute or nested block
  // ends the whole walk.
  Result<Flatmap> block(Path const& path, Flatmap const& attrs, CoreBlock const& schema) {
    Flatmap result;
    std::string name = path.empty() ? "" : path.back();
    std::string localPrefix = name.empty() ? "" : name + ".";

    for (auto const& [n, attrSchema] : schema.attributes) {
      auto newAttrs = attr(with(path, n), attrs, attrSchema);
      if (!newAttrs) return newAttrs.error();
      for (auto const& [k, v] : *newAttrs) result[localPrefix + k] = v;
    }

    std::string blockPrefix = JoinKey(path);
    if (!blockPrefix.empty()) blockPrefix += ".";
    for (auto const& [n, blk] : schema.blockTypes) {
      std::set<std::string> candidateKeys;
      std::string blockKey = blockPrefix + n + ".";
      std::string localBlockPrefix = localPrefix + n + ".";
      // Set element keys change with their contents, so only the diff can be
      // trusted for sets.
      if (blk.nesting != Nesting::kSet) {
        for (auto const& [k, v] : attrs) {
          if (!hasPrefix(k, blockKey)) continue;
          auto nextDot = k.find('.', blockKey.size());
          // A key such as "rule.#" has no further dot, so the count never becomes a candidate
          // element; "rule.0.port" yields "0".
          if (nextDot == std::string::npos) continue;
          candidateKeys.insert(k.substr(blockKey.size(), nextDot - blockKey.size()));
        }
      }
      for (auto const& [k, diff] : d_.attributes) {
        if (!hasPrefix(k, blockKey)) continue;
        auto nextDot = k.find('.', blockKey.size());
        if (nextDot == std::string::npos) continue;
        // A removed entry does not nominate its element. For lists and maps the element can still
        // come in through the stored attributes above.
        if (diff.newRemoved) continue;
        candidateKeys.insert(k.substr(blockKey.size(), nextDot - blockKey.size()));
      }
      // A set element stays only when the diff holds some new part of it.
      if (blk.nesting == Nesting::kSet) {
        for (auto it = candidateKeys.begin(); it != candidateKeys.end();) {
          std::string indexPrefix = JoinKey(with(with(path, n), *it)) + ".";
          bool keep = false;
          for (auto const& [a, diff] : d_.attributes) {
            if (!hasPrefix(a, indexPrefix)) continue;
            // An emptied nested container is no proof of a new element: if the only entry left for
            // element 123 is "rule.123.ports.#" with the new value "0", the element is dropped.
            if ((hasSuffix(a, ".#") || hasSuffix(a, ".%")) && diff.newValue == "0") continue;
            if (diff.newRemoved) continue;
            keep = true;
            break;
          }
          it = keep ? std::next(it) : candidateKeys.erase(it);
        }
      }
      for (auto const& k : candidateKeys) {
        auto newAttrs = block(with(with(path, n), k), attrs, blk.block);
        if (!newAttrs) return newAttrs.error();
        for (auto const& [a, v] : *newAttrs) result[localBlockPrefix + a] = v;
      }

      // A diff count that is "0" or removed means the block is being emptied. The flag then blocks
      // both the copy of stored contents below and the reuse of the stored count.
      bool keepBlock = true;
      if (auto it = d_.attributes.find(blockKey + "#"); it != d_.attributes.end())
        if (it->second.newValue == "0" || it->second.newRemoved) keepBlock = false;
      // No candidates: the block keeps its stored contents.
      if (candidateKeys.empty() && keepBlock) {
        // This matters above all for sets, whose stored elements were not taken as candidates:
        // with no diff for the set, the stored keys are copied here unchanged.
        for (auto const& [k, v] : attrs)
          if (hasPrefix(k, blockKey)) result[localBlockPrefix + k.substr(blockKey.size())] = v;
      }

      // The count is taken from the diff if it has one, else from the stored attributes if the
      // block is kept, else by counting the elements now in result.
      std::string countAddr = JoinKey(with(with(path, n), "#"));
      if (auto cd = d_.attributes.find(countAddr); cd != d_.attributes.end()) {
        if (cd->second.newComputed) {
          result[localBlockPrefix + "#"] = kUnknown;
        } else {
          result[localBlockPrefix + "#"] = cd->second.newValue;
          // A shortened list loses its trailing elements.
          if (blk.nesting == Nesting::kList && !cd->second.newValue.empty() && cd->second.newValue != kUnknown) {
            // With a new count of "2", "rule.2.port" is erased while "rule.0.port" and
            // "rule.1.port" stay. The trim is needed because the candidates included every stored
            // index, even those past the new end.
            int length = atoiOr0(cd->second.newValue);
            for (auto it = result.begin(); it != result.end();) {
              if (!hasPrefix(it->first, localBlockPrefix)) {
                ++it;
                continue;
              }
              std::string index = it->first.substr(localBlockPrefix.size());
              auto nextDot = index.find('.');
              // The count key "rule.#" has no dot after the index position and is passed over, so
              // the value written above survives the trim.
              if (nextDot == std::string::npos || nextDot < 1) {
                ++it;
                continue;
              }
              auto i = atoiOpt(index.substr(0, nextDot));
              if (i && *i >= length) it = result.erase(it);
              else ++it;
            }
          }
        }
      } else if (auto oc = attrs.find(countAddr); oc != attrs.end() && keepBlock) {
        result[localBlockPrefix + "#"] = oc->second;
      } else {
        result[localBlockPrefix + "#"] = countContainerValues(localBlockPrefix + "#", result);
      }
    }
    return result;
  }

 private:
  // Sets are routed apart from lists and maps because a set of objects needs the element selection
  // that block does.
  Result<Flatmap> attr(Path const& path, Flatmap const& attrs, CoreAttribute const& a) {
    switch (a.type.kind()) {
      case value::Kind::kList:
      case value::Kind::kMap: return collection(path, attrs, a);
      case value::Kind::kSet: return setAttr(path, attrs, a);
      default: return single(path, attrs, a);
    }
  }

  // Applies the diff to one value and returns at most one entry, keyed by the last path segment;
  // an empty map means the value is absent. The order of the tests matters: a computed value wins
  // over all else, and the conflict check comes before removal or replacement.
  Result<Flatmap> single(Path const& path, Flatmap const& attrs, CoreAttribute const& a) {
    std::string currentKey = JoinKey(path);
    std::string const& name = path.back();
    Flatmap result;
    auto dit = d_.attributes.find(currentKey);
    ResourceAttrDiff const* diff = dit == d_.attributes.end() ? nullptr : &dit->second;
    auto oit = attrs.find(currentKey);
    bool exists = oit != attrs.end();
    std::string old = exists ? oit->second : std::string();

    if (diff != nullptr && diff->newComputed) {
      result[name] = kUnknown;
      return result;
    }
    // The top-level "id" is either known and non-empty, or unknown.
    if (name == "id" && path.size() == 1) {
      // Returning here means that a new id value in the diff is not used, only its computed flag,
      // which was tested above.
      result[name] = old.empty() ? kUnknown : old;
      return result;
    }
    // No diff: the stored value stays.
    if (diff == nullptr) {
      // A required string with neither a diff nor a stored value becomes "" instead of going
      // missing; other types are left out.
      if (exists) result[name] = old;
      else if (a.required && a.type == value::Type::String()) result[name] = "";
      return result;
    }
    // The diff must have been made against this prior state: an expected "80" against a stored
    // "8080" is an error. An unknown on either side cannot be compared and passes, as does a value
    // that was not stored.
    if (exists && old != diff->oldValue && old != kUnknown && diff->oldValue != kUnknown)
      return Errorf("diff apply conflict for {}: diff expects \"{}\", but prior value has \"{}\"", name,
                    diff->oldValue, old);
    if (diff->newRemoved) return Flatmap{};
    // Old and new both empty means no real value on either side, so a number or bool is omitted
    // rather than written as empty text.
    if (diff->oldValue == diff->newValue && diff->newValue.empty()) {
      // Only a string can be validly empty.
      if (a.type == value::Type::String()) result[name] = "";
      return result;
    }
    result[name] = diff->newValue;
    return result;
  }

  // Handles lists, maps and sets of non-object elements. Entries for the container as a whole are
  // settled first; only then are the single elements merged and the count brought into line.
  Result<Flatmap> collection(Path const& path, Flatmap const& attrs, CoreAttribute const& a) {
    Flatmap result;
    std::string prefix = path.size() > 1 ? JoinKey(path, 0, path.size() - 1) + "." : "";
    std::string const& name = path.back();
    std::string currentKey = prefix + name;

    for (auto const& [k, diff] : d_.attributes) {
      // Each of these three outcomes replaces the whole container, so stored elements are not
      // carried over. With "tags.%" going to "0", the result is just that count, even if attrs
      // still holds "tags.env".
      if (k == currentKey + ".#" || k == currentKey + ".%" || k == currentKey) {
        if (diff.newRemoved) return result;
        if (diff.newComputed) {
          result[k.substr(prefix.size())] = kUnknown;
          return result;
        }
        if (diff.newValue == "0") {
          result[k.substr(prefix.size())] = "0";
          return result;
        }
      }
    }

    // The union of both key sets is needed: stored elements without a diff must stay, and elements
    // known only to the diff must be added. The count key is among them and passes through single
    // like an element.
    std::set<std::string> keys;
    bool noDiff = true;
    for (auto const& [k, v] : d_.attributes) {
      if (!hasPrefix(k, currentKey + ".")) continue;
      noDiff = false;
      keys.insert(k);
    }
    bool noAttrs = true;
    for (auto const& [k, v] : attrs) {
      if (!hasPrefix(k, currentKey + ".")) continue;
      noAttrs = false;
      keys.insert(k);
    }
    // With no trace on either side the attribute stays absent, which differs from an empty
    // container with a count of "0".
    if (noDiff && noAttrs) return result;

    bool isMap = a.type.kind() == value::Kind::kMap;
    std::string idx = isMap ? "%" : "#";
    // Only the type is set, so required is false and single does not invent "" for an element that
    // is missing.
    CoreAttribute elSchema{.type = a.type.Element()};
    for (auto const& k : keys) {
      // All that follows the attribute name is passed as one path step, so a map key with dots,
      // such as "a.b", stays whole in the returned key.
      auto res = single(with(path, k.substr(currentKey.size() + 1)), attrs, elSchema);
      if (!res) return res.error();
      for (auto const& [k2, v] : *res) result[name + "." + k2] = v;
    }

    std::string countKey = name + "." + idx;
    auto cit = result.find(countKey);
    std::string count = cit == result.end() ? "" : cit->second;
    int length = atoiOr0(count);
    // Lists of strings get their missing elements back as empty strings.
    if (!count.empty() && count != kUnknown && a.type == value::Type::List(value::Type::String())) {
      // single drops an element that the diff marks as removed, though the count may still cover
      // it. With a count of 3 and only "names.0" and "names.2" present, "names.1" is added as ""
      // so that the list has no gap.
      for (int i = 0; i < length; ++i) {
        std::string key = name + "." + std::to_string(i);
        if (result.count(key) == 0) result[key] = "";
      }
    }
    // A shortened list loses its trailing elements.
    if (a.type.kind() == value::Kind::kList) {
      for (auto it = result.begin(); it != result.end();) {
        // The count key is not an element and must survive; the length test keeps the substr below
        // within range.
        if (it->first == countKey || it->first.size() <= name.size() + 1) {
          ++it;
          continue;
        }
        std::string index = it->first.substr(name.size() + 1);
        auto dot = index.find('.');
        if (dot != std::string::npos && dot > 0) index = index.substr(0, dot);
        auto num = atoiOpt(index);
        if (num && *num >= length) it = result.erase(it);
        else ++it;
      }
    }
    bool countDiff = d_.attributes.count(countKey) != 0;
    auto cit2 = result.find(countKey);
    if (cit2 == result.end() || cit2->second.empty() || (!countDiff && keys.size() != result.size()))
      result[countKey] = countContainerValues(countKey, result);
    return result;
  }

  Result<Flatmap> setAttr(Path const& path, Flatmap const& attrs, CoreAttribute const& a) {
    if (a.type.Element().kind() != value::Kind::kObject) return collection(path, attrs, a);
    // A set of objects applies like a set block.
    CoreBlock synth;
    // The attributes are optional so that one missing from both the diff and the stored state
    // stays absent; as a required string, single would turn it into "".
    for (auto const& [n, ty] : a.type.Element().Attributes())
      synth.attributes[n] = CoreAttribute{.type = ty, .optional = true};
    Path parentPath(path.begin(), path.end() - 1);
    CoreBlock container;
    container.blockTypes[path.back()] = CoreNestedBlock{.block = synth, .nesting = Nesting::kSet};
    // Passing the parent's path makes block rebuild the same full keys that this attribute has in
    // attrs and in the diff.
    auto applied = block(parentPath, attrs, container);
    if (!applied) return applied.error();
    // The keys come back relative to the parent's own name; make them
    // relative to this attribute's container like every other attribute.
    std::string parentLocal = parentPath.empty() ? "" : parentPath.back() + ".";
    if (parentLocal.empty()) return applied;
    // For the path {"rule", "0", "targets"}, block returns keys under "0.targets."; removing "0."
    // leaves "targets.", and the calling block puts "0." back. Without this step the index would
    // appear twice.
    Flatmap out;
    for (auto const& [k, v] : *applied)
      if (hasPrefix(k, parentLocal)) out[k.substr(parentLocal.size())] = v;
    return out;
  }

  InstanceDiff const& d_;
};

}  // namespace

// The walk starts at the empty path, so the returned keys are full root keys. A destroy diff gives
// an empty map whatever attrs holds, and one conflicting attribute fails the whole call.
Result<Flatmap> ApplyDiff(InstanceDiff const& d, Flatmap const& attrs, CoreBlock const& schema) {
  if (d.destroy) return Flatmap{};
  return Applier(d).block({}, attrs, schema);
}

}  // namespace tarvenix::pluginsdk::schema
