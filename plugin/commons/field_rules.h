// Attribute rules that several resources share: user data and scripts kept as
// Base64, the instance-profile value (ARN or name), the key/value set hash,
// and the subnet and tag lists.
//
//   .schema = {.type = schema::ValueType::kString, .optional = true,
//              .stateFunc = commons::Base64StateFunc,
//              .diffSuppressFunc = commons::SuppressEmptyDigestDiff},
//   ...
//   spec.SetUserData(commons::Base64Encode(d.GetString("user_data")));
//   spec.SetIAMInstanceProfile(commons::ExpandInstanceProfile<aws::IAMInstanceProfile>(value));
//   .setFunc = commons::HashKV,
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/result.h"
#include "pluginsdk/schema/datum.h"
#include "pluginsdk/schema/resource_data.h"
#include "pluginsdk/schema/schema.h"

namespace tarvenix::plugin::commons {

// ---- user data and scripts ----------------------------------------------------

// The SHA-1 digest of empty input, which the service reports for an empty script.
inline constexpr std::string_view kEmptySHA1 = "da39a3ee5e6b4b0d3255bfef95601890afd80709";

// True for text that decodes as standard Base64 (RFC 4648 alphabet, "="
// padding); carriage returns and line feeds anywhere in it are skipped. The
// empty text is Base64.
bool IsBase64Encoded(std::string_view text);

// The text unchanged when it already is Base64, else its standard Base64
// encoding with padding and no line breaks.
std::string Base64Encode(std::string_view text);

// Standard Base64 decoding, skipping carriage returns and line feeds; at the
// first character or group that does not decode it stops and gives the bytes
// decoded before it.
std::string Base64DecodeLenient(std::string_view text);

// The state function of user data and script attributes: what the state keeps
// in place of the configured text.
std::string Base64StateFunc(pluginsdk::schema::Datum const& value);

// Diff suppression of user data and script attributes: an empty value and the
// digest of empty input are the same.
bool SuppressEmptyDigestDiff(std::string const& key, std::string const& oldValue, std::string const& newValue,
                             pluginsdk::schema::ResourceData const& d);

// The schema of an optional user data or script attribute: kept as Base64
// (Base64StateFunc), the digest of empty input the same as empty
// (SuppressEmptyDigestDiff).
pluginsdk::schema::Schema ScriptSchema();

// What the read stores for a user data or script attribute, given the value
// the service holds: when the attribute's current value is plain text, the
// service's value is decoded first; the result goes through the state function.
std::string ReadBackUserData(pluginsdk::schema::ResourceData const& d, std::string const& attribute,
                             std::string_view serviceValue);

// ---- instance profiles ----------------------------------------------------------

// True when the text holds an instance-profile ARN (an account of 12 digits)
// anywhere in it.
bool IsInstanceProfileARN(std::string_view value);

// The profile record for a configured value: the whole value as its ARN when it
// holds an instance-profile ARN, else as its name.
template <typename Profile>
Profile ExpandInstanceProfile(std::string const& value) {
  Profile profile;
  if (IsInstanceProfileARN(value)) {
    profile.SetArn(value);
  } else {
    profile.SetName(value);
  }
  return profile;
}

// What a read stores: the ARN, else the name, else "". The ARN member is
// `Arn` in some families' records and `ARN` in others.
template <typename Profile>
std::string FlattenInstanceProfile(std::optional<Profile> const& profile) {
  if (!profile) return "";
  std::optional<std::string> const* arn = nullptr;
  if constexpr (requires { profile->ARN; }) {
    arn = &profile->ARN;
  } else {
    arn = &profile->Arn;
  }
  if (*arn) return **arn;
  if (profile->Name) return *profile->Name;
  return "";
}

// ---- texts the service keeps -----------------------------------------------------

// The attribute of a text that is sent only when set, so that a removed one
// leaves the service's value in place: Optional and Computed, so that the
// removal plans nothing and the state holds what the service keeps (were it
// only Optional, every plan would show the removal again).
inline pluginsdk::schema::Schema ServiceKeptText() {
  return {.type = pluginsdk::schema::ValueType::kString, .optional = true, .computed = true};
}

// ---- key/value sets ----------------------------------------------------------------

// The set hash of a key/value block. The text hashed starts with the key's
// length, so that key "a-" with value "b" and key "a" with value "-b" stay two
// items.
int64_t HashKV(pluginsdk::schema::Datum const& item);

// The hash text of one key and value, for hashes that cover more parts.
std::string KVHashText(std::string_view key, std::string_view value);

// The set hash of a taint block: key, value and effect, each unambiguous.
int64_t HashTaint(pluginsdk::schema::Datum const& item);

// The non-empty texts of a list, in order; other elements are dropped.
std::vector<std::string> ExpandSubnetIDs(pluginsdk::schema::Datum const& list);

// What a read stores for a list of texts whose empty entries are never sent
// (ExpandSubnetIDs): the held list stays when it differs from the service's
// only by empty texts, so that they plan nothing; else the service's list.
Status ReadTextList(pluginsdk::schema::ResourceData& d, std::string const& key,
                    std::vector<std::string> const& service);

// The same for an Optional+Computed list, whose removal leaves the service's
// list in place: while the state holds no list at all (after a create that
// did not configure it) the service's list is stored, an empty one
// included, since a computed list left null would plan as unknown forever.
Status ReadServiceKeptTextList(pluginsdk::schema::ResourceData& d, std::string const& key,
                               std::vector<std::string> const& service);

// One key/value block of a set, checked for its parts: "invalid <label>: key
// missing" or "... value missing".
Result<std::pair<std::string, std::string>> ExpandKV(pluginsdk::schema::Map const& block, std::string_view label);

// The records of a set of key/value blocks, in the set's order: an element
// that is not a block is skipped, a block without `key` or `value` fails the
// whole list (ExpandKV's messages). keyFormat, when given, turns each key
// into the text stored.
template <typename Record>
Result<std::vector<Record>> ExpandKeyValues(pluginsdk::schema::Datum const& set, std::string_view label,
                                            std::string (*keyFormat)(std::string const&) = nullptr) {
  std::vector<Record> out;
  for (auto const& item : set.ListOr()) {
    if (!item.IsMap()) continue;
    auto kv = ExpandKV(item.AsMap(), label);
    if (!kv) return std::move(kv).error();
    Record record;
    record.Key = keyFormat ? keyFormat(kv->first) : std::move(kv->first);
    record.Value = std::move(kv->second);
    out.push_back(std::move(record));
  }
  return out;
}

// The tag records of a `tags` set: "invalid tag attributes: key missing" ...
// Any key/value record is read the same way, named in its messages by
// `label` (a label: "label attributes").
template <typename Tag>
Result<std::vector<Tag>> ExpandTags(pluginsdk::schema::Datum const& set, std::string_view label = "tag attributes") {
  return ExpandKeyValues<Tag>(set, label);
}

// The taint records of a `taints` set, in the set's order: key and value as
// ExpandKV reads them ("invalid taint attributes: key missing" ...), then
// "invalid taint attributes: effect missing".
template <typename Taint>
Result<std::vector<Taint>> ExpandTaints(pluginsdk::schema::Datum const& set) {
  std::vector<Taint> taints;
  for (auto const& item : set.ListOr()) {
    if (!item.IsMap()) continue;
    auto kv = ExpandKV(item.AsMap(), "taint attributes");
    if (!kv) return std::move(kv).error();
    auto effect = item.AsMap().find("effect");
    if (effect == item.AsMap().end()) return Error("invalid taint attributes: effect missing");
    Taint taint;
    taint.SetKey(std::move(kv->first));
    taint.SetValue(std::move(kv->second));
    taint.SetEffect(effect->second.StringOr());
    taints.push_back(std::move(taint));
  }
  return taints;
}

// A number the request leaves out when it is negative: the schema with the
// plan-time refusal of negative values ("expected <key> to be at least (0),
// got -1"), for an int or a float attribute.
pluginsdk::schema::Schema NotNegative(pluginsdk::schema::Schema s);

// One block per taint record, an absent part as "".
template <typename Taint>
pluginsdk::schema::List FlattenTaints(std::vector<Taint> const& taints) {
  pluginsdk::schema::List out;
  out.reserve(taints.size());
  for (auto const& taint : taints) {
    out.emplace_back(pluginsdk::schema::Map{
        {"key", taint.Key.value_or("")},
        {"value", taint.Value.value_or("")},
        {"effect", taint.Effect.value_or("")},
    });
  }
  return out;
}

// One block per key/value record (tags and the like), an absent key or value as "".
template <typename Tag>
pluginsdk::schema::List FlattenTags(std::vector<Tag> const& tags) {
  pluginsdk::schema::List out;
  out.reserve(tags.size());
  for (auto const& tag : tags) {
    out.emplace_back(pluginsdk::schema::Map{
        {"key", tag.Key.value_or("")},
        {"value", tag.Value.value_or("")},
    });
  }
  return out;
}

}  // namespace tarvenix::plugin::commons
