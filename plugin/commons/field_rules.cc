/*
 * Implements the attribute rules that field callbacks and schemas share: Base64 text,
 * instance-profile matching, set hashes and list reads. One decoder serves both the test for
 * Base64 and the lenient decoding; the encoder runs that test first, so encoding its own output
 * again changes nothing. That lets the state function, the requests and the read-back all pass
 * through the same encoder and agree on one form. The list reads compare the state with the
 * service's answer and write only on a difference.
 */
#include "plugin/commons/field_rules.h"

#include <array>
#include <cstdint>

#include <fmt/format.h>
#include <re2/re2.h>

#include "plugin/commons/common_tarvenix_resource.h"
#include "pluginsdk/hashcode/hashcode.h"
#include "pluginsdk/validation/validation.h"

namespace tarvenix::plugin::commons {
namespace {

namespace schema = pluginsdk::schema;

constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The alphabet's value of each byte; -1 for bytes outside it.
constexpr std::array<int8_t, 256> kDecode = [] {
  std::array<int8_t, 256> table{};
  // Zero is the value of "A", so bytes outside the alphabet need a mark of their own.
  table.fill(-1);
  for (size_t i = 0; i < kAlphabet.size(); ++i) table[static_cast<unsigned char>(kAlphabet[i])] = static_cast<int8_t>(i);
  return table;
}();

bool skipped(char c) { return c == '\r' || c == '\n'; }

// Decodes standard Base64 into out; false at the first fault, with the bytes
// of the complete groups before it in out.
bool decode(std::string_view text, std::string& out) {
  uint32_t group = 0;
  int filled = 0;   // characters of the current group
  int padding = 0;  // "=" seen in the current group
  bool ended = false;  // a padded group ends the text
  for (char c : text) {
    if (skipped(c)) continue;
    // After a padded group only line breaks may follow.
    if (ended) return false;
    if (c == '=') {
      // Padding stands only in the last two places of a group, after at least two characters.
      if (filled < 2) return false;
      ++padding;
      ++filled;
    } else {
      int8_t v = kDecode[static_cast<unsigned char>(c)];
      // A letter after "=" fails too, as in "QQ=Q".
      if (v < 0 || padding > 0) return false;
      group = group << 6 | static_cast<uint32_t>(v);
      ++filled;
    }
    if (filled == 4) {
      // Padding adds no bits, so the shift moves the bits read to the top of the 24: "QQ==" gives
      // 1040, shifted by 12 to 0x410000, whose first byte is "A". The padding count then drops the
      // unused bytes.
      group <<= 6 * padding;
      out += static_cast<char>(group >> 16 & 0xff);
      if (padding < 2) out += static_cast<char>(group >> 8 & 0xff);
      if (padding < 1) out += static_cast<char>(group & 0xff);
      ended = padding > 0;
      group = 0;
      filled = 0;
      padding = 0;
    }
  }
  // An unfinished last group is a fault; its bits were never written to out.
  return filled == 0;
}

RE2 const& instanceProfileARN() {
  static RE2 const re(R"(arn:aws:iam::\d{12}:instance-profile/?[a-zA-Z_0-9+=,.@\-_/]+)");
  return re;
}

}  // namespace

bool IsBase64Encoded(std::string_view text) {
  std::string ignored;
  return decode(text, ignored);
}

std::string Base64Encode(std::string_view text) {
  if (IsBase64Encoded(text)) return std::string(text);
  std::string out;
  // Four characters for each started group of three bytes: 4 bytes reserve 8.
  out.reserve((text.size() + 2) / 3 * 4);
  size_t i = 0;
  for (; i + 3 <= text.size(); i += 3) {
    uint32_t n = static_cast<unsigned char>(text[i]) << 16 | static_cast<unsigned char>(text[i + 1]) << 8 |
                 static_cast<unsigned char>(text[i + 2]);
    out += kAlphabet[n >> 18 & 63];
    out += kAlphabet[n >> 12 & 63];
    out += kAlphabet[n >> 6 & 63];
    out += kAlphabet[n & 63];
  }
  // One or two bytes remain: a single "A" becomes "QQ==", two bytes end in one "=".
  if (size_t rest = text.size() - i; rest > 0) {
    uint32_t n = static_cast<unsigned char>(text[i]) << 16;
    if (rest == 2) n |= static_cast<unsigned char>(text[i + 1]) << 8;
    out += kAlphabet[n >> 18 & 63];
    out += kAlphabet[n >> 12 & 63];
    out += rest == 2 ? kAlphabet[n >> 6 & 63] : '=';
    out += '=';
  }
  return out;
}

std::string Base64DecodeLenient(std::string_view text) {
  std::string out;
  decode(text, out);
  return out;
}

std::string Base64StateFunc(schema::Datum const& value) { return Base64Encode(value.StringOr()); }

bool SuppressEmptyDigestDiff(std::string const&, std::string const& oldValue, std::string const& newValue,
                             schema::ResourceData const&) {
  // Only a change between empty and the digest is hidden; a change from either to real content
  // still shows.
  return (oldValue == kEmptySHA1 && newValue.empty()) || (oldValue.empty() && newValue == kEmptySHA1);
}

pluginsdk::schema::Schema ScriptSchema() {
  return {.type = pluginsdk::schema::ValueType::kString,
          .optional = true,
          .stateFunc = Base64StateFunc,
          .diffSuppressFunc = SuppressEmptyDigestDiff};
}

std::string ReadBackUserData(schema::ResourceData const& d, std::string const& attribute,
                             std::string_view serviceValue) {
  // An empty answer is stored as empty, whatever form the state holds.
  if (serviceValue.empty()) return "";
  std::string current = d.GetStringIfSet(attribute).value_or("");
  // An unset attribute counts as Base64, since empty text decodes, so the service's value is then
  // not decoded. With "echo hi" held, "ZWNobyBoaQ==" is decoded and the return below encodes it
  // again.
  std::string text = IsBase64Encoded(current) ? std::string(serviceValue) : Base64DecodeLenient(serviceValue);
  return Base64Encode(text);
}

bool IsInstanceProfileARN(std::string_view value) {
  return RE2::PartialMatch(re2::StringPiece(value.data(), value.size()), instanceProfileARN());
}

std::string KVHashText(std::string_view key, std::string_view value) {
  // Key "a-" with "b" gives "2:a--b-" and key "a" with "-b" gives "1:a--b-"; without the length
  // both would read "a--b-".
  return fmt::format("{}:{}-{}-", key.size(), key, value);
}

int64_t HashKV(schema::Datum const& item) {
  return pluginsdk::hashcode::String(KVHashText(item["key"].StringOr(), item["value"].StringOr()));
}

int64_t HashTaint(schema::Datum const& item) {
  // The key/value text serves as the key of a second round, so its own length marks where the
  // effect starts: k, v and e give "6:1:k-v--e-".
  return pluginsdk::hashcode::String(
      KVHashText(KVHashText(item["key"].StringOr(), item["value"].StringOr()), item["effect"].StringOr()));
}

std::vector<std::string> ExpandSubnetIDs(schema::Datum const& list) {
  std::vector<std::string> out;
  for (auto const& item : list.ListOr()) {
    if (item.IsString() && !item.AsString().empty()) out.push_back(item.AsString());
  }
  return out;
}

Status ReadTextList(schema::ResourceData& d, std::string const& key, std::vector<std::string> const& service) {
  // The comparison respects order: a held ["a", ""] matches the service's ["a"] and stays, while
  // the same texts in another order are overwritten.
  if (ExpandSubnetIDs(schema::Datum(d.GetList(key))) == service) return {};
  return SetOrFail(d, key, service);
}

Status ReadServiceKeptTextList(schema::ResourceData& d, std::string const& key,
                               std::vector<std::string> const& service) {
  // Must come before ReadTextList, which would take a missing list as equal to an empty answer and
  // store nothing.
  if (!d.GetOkExists(key).second) return SetOrFail(d, key, service);
  return ReadTextList(d, key, service);
}

// Tests presence only, key before value; a part that is present but empty passes.
Result<std::pair<std::string, std::string>> ExpandKV(schema::Map const& block, std::string_view label) {
  auto key = block.find("key");
  if (key == block.end()) return Errorf("invalid {}: key missing", label);
  auto value = block.find("value");
  if (value == block.end()) return Errorf("invalid {}: value missing", label);
  return std::pair{key->second.StringOr(), value->second.StringOr()};
}

pluginsdk::schema::Schema NotNegative(pluginsdk::schema::Schema s) {
  // The validator must fit the attribute's type; it replaces one already set in the schema, and
  // zero passes.
  s.validateFunc = s.type == pluginsdk::schema::ValueType::kFloat ? pluginsdk::validation::FloatAtLeast(0)
                                                                  : pluginsdk::validation::IntAtLeast(0);
  return s;
}

}  // namespace tarvenix::plugin::commons
