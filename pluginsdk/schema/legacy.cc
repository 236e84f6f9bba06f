/*
 * Resolves flat dotted keys such as "a.0.b" against nested configuration values and looks for
 * unknowns in them. A key is split into parts, and the lookup steps down one map or list level per
 * part, returning a copy of what it reaches. Where a map key itself holds dots, parts are joined
 * again and tried as one key. The computed check searches the whole value the lookup found.
 */
#include "pluginsdk/schema/legacy.h"

#include "pluginsdk/schema/gofmt.h"

namespace tarvenix::pluginsdk::schema {

bool InstanceDiff::RequiresNew() const {
  for (auto const& [k, d] : attributes)
    if (d.requiresNew) return true;
  return false;
}

// An empty key gives no parts at all, not one empty part, so Get("") returns the whole config. A
// trailing dot does give an empty last part: "a." becomes "a" and "".
std::vector<std::string> SplitKey(std::string_view key) {
  std::vector<std::string> parts;
  if (key.empty()) return parts;
  size_t start = 0;
  while (true) {
    size_t dot = key.find('.', start);
    if (dot == std::string_view::npos) {
      parts.emplace_back(key.substr(start));
      break;
    }
    parts.emplace_back(key.substr(start, dot - start));
    start = dot + 1;
  }
  return parts;
}

std::string JoinKey(std::vector<std::string> const& parts, size_t from, size_t to) {
  std::string out;
  if (to > parts.size()) to = parts.size();
  for (size_t i = from; i < to; ++i) {
    if (i > from) out += '.';
    out += parts[i];
  }
  return out;
}

bool ContainsUnknownMarker(Datum const& d) {
  if (IsUnknownMarker(d)) return true;
  if (d.IsList()) {
    for (auto const& e : d.AsList())
      if (ContainsUnknownMarker(e)) return true;
  } else if (d.IsMap()) {
    for (auto const& [k, v] : d.AsMap())
      if (ContainsUnknownMarker(v)) return true;
  }
  return false;
}

std::optional<Datum> ResourceConfig::Get(std::string_view key) const {
  auto parts = SplitKey(key);
  Datum const* current = &config;
  Datum const* previous = nullptr;
  // Lives outside the loop because current may point at it until the return.
  Datum countHolder;
  for (size_t i = 0; i < parts.size(); ++i) {
    auto const& part = parts[i];
    if (current->IsNil()) return std::nullopt;
    if (current->IsMap()) {
      previous = current;
      auto const& m = current->AsMap();
      auto it = m.find(part);
      if (it == m.end()) {
        // Map keys may contain dots: try the rest of the key as one key.
        if (i > 0 && i != parts.size() - 1) {
          auto it2 = m.find(JoinKey(parts, i));
          if (it2 == m.end()) return std::nullopt;
          return it2->second;
        }
        return std::nullopt;
      }
      current = &it->second;
    } else if (current->IsList()) {
      previous = current;
      auto const& l = current->AsList();
      if (part == "#") {
        // A list with an unknown element is unknown as a whole.
        for (auto const& e : l)
          if (IsUnknownMarker(e)) return e;
        countHolder = static_cast<int64_t>(l.size());
        current = &countHolder;
      } else {
        auto idx = GoParseInt(part);
        if (!idx || *idx < 0 || *idx >= static_cast<int64_t>(l.size())) return std::nullopt;
        current = &l[static_cast<size_t>(*idx)];
      }
    } else if (current->IsString()) {
      // A string was reached with parts left over, so a shorter key matched first. With tags
      // holding both "a" and "a.b", "tags.a.b" stops at the string under "a"; i is 2 then, and
      // joining from i - 1 gives "a.b", looked up in the map one step back.
      if (previous == nullptr || !previous->IsMap() || i == 0) return std::nullopt;
      auto const& m = previous->AsMap();
      auto it = m.find(JoinKey(parts, i - 1));
      if (it == m.end()) return std::nullopt;
      return it->second;
    } else {
      return std::nullopt;
    }
  }
  return *current;
}

bool ResourceConfig::IsComputed(std::string_view key) const {
  auto v = Get(key);
  if (!v || v->IsNil()) return false;
  return ContainsUnknownMarker(*v);
}

}  // namespace tarvenix::pluginsdk::schema
