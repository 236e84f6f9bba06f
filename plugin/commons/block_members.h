// Reading the members of one configured block (an element of a list or set of
// blocks as the host hands it: every member of its schema present, unset ones
// with their zero value).
//
//   if (auto name = commons::NonEmptyText(block, "policy_name")) policy.SetPolicyName(*name);
//   if (int64_t v = commons::IntMember(block, "cooldown"); v > 0) policy.SetCooldown(v);
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "pluginsdk/schema/datum.h"

namespace tarvenix::plugin::commons {

// The member, nil when the block lacks it.
inline pluginsdk::schema::Datum const& Member(pluginsdk::schema::Map const& block, char const* key) {
  static pluginsdk::schema::Datum const kNil;
  auto it = block.find(key);
  return it == block.end() ? kNil : it->second;
}

// The text when it is a non-empty string.
inline std::optional<std::string> NonEmptyText(pluginsdk::schema::Map const& block, char const* key) {
  auto const& v = Member(block, key);
  if (!v.IsString() || v.AsString().empty()) return std::nullopt;
  return v.AsString();
}

inline std::string TextMember(pluginsdk::schema::Map const& block, char const* key) {
  return Member(block, key).StringOr();
}
inline int64_t IntMember(pluginsdk::schema::Map const& block, char const* key) { return Member(block, key).IntOr(); }
inline bool BoolMember(pluginsdk::schema::Map const& block, char const* key) { return Member(block, key).BoolOr(); }

// The blocks of a list or set, in the host's order; elements that are not
// blocks are skipped.
inline std::vector<pluginsdk::schema::Map> Blocks(pluginsdk::schema::Datum const& value) {
  std::vector<pluginsdk::schema::Map> out;
  for (auto const& item : value.ListOr()) {
    if (item.IsMap()) out.push_back(item.AsMap());
  }
  return out;
}

// The texts of a list, in order (non-text elements as "").
inline std::vector<std::string> Texts(pluginsdk::schema::Datum const& value) {
  std::vector<std::string> out;
  for (auto const& item : value.ListOr()) out.push_back(item.StringOr());
  return out;
}

}  // namespace tarvenix::plugin::commons
