/*
 * Turns described records and values into compact JSON by walking their TypeOps at run time.
 * Encode is the centre: it switches on the kind of a value and calls itself for the contents of
 * optionals, lists and maps. A plain record goes to EncodePlainRecord, which writes straight into
 * the output, while a model record goes to MarshalModel, which first gathers its members in a
 * sorted map through SchemaToMap. SchemaToMap calls Encode again for each ordinary member, so both
 * sorts of record can nest in each other. Errors travel back up as a Status, and the text written
 * so far is then of no use.
 */
#include "apiclient/util/jsonutil/marshal.h"

#include <algorithm>
#include <charconv>
#include <map>
#include <string_view>
#include <vector>

#include <fmt/format.h>

namespace tarvenix::apiclient::jsonutil::internal {
namespace {

// The lists hold member names such as "GroupID", not JSON keys such as "groupId".
bool Contains(std::vector<std::string> const& names, std::string_view name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

template <class N>
void AppendNumber(std::string& out, N v) {
  // A 64-bit integer takes at most 20 characters, sign included, so the conversion cannot run out
  // of room and its error code needs no test.
  char buf[32];
  auto res = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, res.ptr);
}

// A number, boolean or text, or an optional one: ",string" applies to these
// in plain records.
bool IsScalarOrText(TypeOps const& type) {
  // Looks through one optional only. A pointer to a number falls to the default, so ",string" has
  // no effect on it in a plain record.
  TypeOps const& inner = type.kind == TypeKind::kOptional ? *type.element : type;
  switch (inner.kind) {
    case TypeKind::kBool:
    case TypeKind::kInt:
    case TypeKind::kUint:
    case TypeKind::kFloat:
    case TypeKind::kText: return true;
    default: return false;
  }
}

// Builds the object of a model record: key -> compact JSON text of the member.
// The same key written twice keeps the later member.
Status SchemaToMap(RecordType const& type, void const* record, std::vector<std::string> const& forceSendFields,
                   std::vector<std::string> const& nullFields, std::map<std::string, std::string>& object) {
  // The embedded part goes first, so that a member of the outer record with the same key
  // overwrites the embedded one.
  if (type.embedded != nullptr) {
    RecordType const& part = type.embedded();
    void* embedded = type.embeddedPart(const_cast<void*>(record));
    if (auto st = SchemaToMap(part, embedded, *part.forceSendFields(embedded), *part.nullFields(embedded), object);
        !st) {
      return Errorf(ErrorKind::kMarshal, "failed to marshal anonymous field {}: {}", GoQuote(type.embeddedName),
                    st.error().message());
    }
  }
  for (FieldType const& field : type.fields) {
    if (field.tag.empty()) continue;
    auto tag = ParseJSONTag(field.tag);
    if (!tag) return tag.error();
    if (tag->ignore) continue;
    TypeOps const& member = *field.type;
    void const* value = MemberOf(field, record);
    std::string key(tag->apiName);
    // Tested before forceSendFields, so an empty field named in both lists is written as null.
    if (Contains(nullFields, field.name)) {
      if (!IsEmpty(member, value)) {
        return Errorf(ErrorKind::kMarshal, "field {} in `nullFields` has non-empty value", GoQuote(field.name));
      }
      object[key] = "null";
      continue;
    }
    MemberKinds const kinds = KindsOf(member);
    bool const nothing = HoldsNothingAt(member, value);
    // Comes before the forceSendFields test: naming an absent optional or sub-record there does
    // not make it appear.
    if (kinds.reference && nothing) continue;
    if (!Contains(forceSendFields, field.name) && IsEmpty(member, value)) continue;
    // What still holds nothing here is a list or map, written in its empty form.
    if (nothing) {
      object[key] = kinds.map ? "{}" : "[]";
      continue;
    }
    std::string text;
    // The plain text form is quoted once, so the number 5 becomes "5" and the text a becomes "a".
    // EncodePlainRecord differs for text: it quotes the JSON text, which already has quotes.
    if (tag->stringFormat) {
      AppendQuoted(text, FormatAsString(member, value));
    } else if (auto st = Encode(text, member, value); !st) {
      return st;
    }
    // Assignment rather than insertion, since an insert would keep the earlier, embedded value.
    object[key] = std::move(text);
  }
  return OkStatus();
}

// A plain record: members in declaration order by the ordinary writer rules.
Status EncodePlainRecord(std::string& out, RecordType const& type, void const* record) {
  out += '{';
  bool first = true;
  for (FieldType const& field : type.fields) {
    auto tag = ParsePlainTag(field.tag, field.name);
    if (tag.ignore) continue;
    TypeOps const& member = *field.type;
    void const* value = MemberOf(field, record);
    if (tag.omitEmpty && IsEmpty(member, value)) continue;
    if (!first) out += ',';
    // Cleared only after the skip tests, so members left out at the front cause no stray comma.
    first = false;
    AppendQuoted(out, tag.name);
    out += ':';
    // A member that holds nothing skips this branch, so an absent optional becomes a bare null and
    // not the quoted text "null".
    if (tag.asString && IsScalarOrText(member) && !HoldsNothingAt(member, value)) {
      // ",string" on a scalar: the member's JSON text, as a JSON string.
      std::string inner;
      auto st = Encode(inner, member, value);
      AppendQuoted(out, inner);
      if (!st) return st;
      continue;
    }
    if (auto st = Encode(out, member, value); !st) return st;
  }
  out += '}';
  return OkStatus();
}

}  // namespace

// Gives the unquoted text form; the caller adds the JSON quotes. Lists are parted by blanks, so 1
// and 2 give [1 2]; a map with a=1 and b=2 gives map[a:1 b:2]; an absent optional or pointer gives
// <nil>.
std::string FormatAsString(TypeOps const& type, void const* value) {
  switch (type.kind) {
    case TypeKind::kOptional:
    case TypeKind::kPointer:
      return type.has(value) ? FormatAsString(*type.element, type.get(value)) : std::string("<nil>");
    case TypeKind::kBool: return *static_cast<bool const*>(value) ? "true" : "false";
    case TypeKind::kInt: return std::to_string(ReadInt(type, value));
    case TypeKind::kUint: return std::to_string(ReadUint(type, value));
    case TypeKind::kFloat:
      // Narrowed back to float before printing: as a double, the float 0.1 would show its widened
      // digits, 0.10000000149011612.
      return type.width == sizeof(float) ? FormatFloatText(static_cast<float>(ReadFloat(type, value)))
                                         : FormatDoubleText(ReadFloat(type, value));
    case TypeKind::kText: return *static_cast<std::string const*>(value);
    case TypeKind::kTextView: return std::string(*static_cast<std::string_view const*>(value));
    case TypeKind::kList: {
      std::string s = "[";
      for (size_t i = 0, n = type.size(value); i < n; ++i) {
        if (i) s += ' ';
        s += FormatAsString(*type.element, type.at(value, i));
      }
      return s + "]";
    }
    case TypeKind::kMap: {
      std::vector<MapEntry> entries;
      type.entries(value, entries);
      std::string s = "map[";
      for (size_t i = 0; i < entries.size(); ++i) {
        if (i) s += ' ';
        s += *entries[i].key + ":" + FormatAsString(*type.element, entries[i].value);
      }
      return s + "]";
    }
    case TypeKind::kJSON: {
      auto const& j = *static_cast<nlohmann::json const*>(value);
      // Compact output; the replace handler puts U+FFFD for invalid UTF-8 where the library would
      // otherwise throw.
      return j.is_null() ? std::string("<nil>") : j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    }
    case TypeKind::kRecord: {
      // A record has no text form of its own here; its JSON text stands in.
      std::string s;
      (void)Encode(s, type, value);
      return s;
    }
  }
  return {};
}

// Appends to out and does not undo on failure, so a caller must drop the text when the status is
// an error, as MarshalValue and SchemaToMap do.
Status Encode(std::string& out, TypeOps const& type, void const* value) {
  switch (type.kind) {
    case TypeKind::kBool:
      out += *static_cast<bool const*>(value) ? "true" : "false";
      return OkStatus();
    case TypeKind::kInt:
      AppendNumber(out, ReadInt(type, value));
      return OkStatus();
    case TypeKind::kUint:
      AppendNumber(out, ReadUint(type, value));
      return OkStatus();
    case TypeKind::kFloat:
      // The width picks the float or double writer, and that writer's status is passed on because
      // writing a number of this kind can be refused.
      if (type.width == sizeof(float)) return AppendFloat(out, static_cast<float>(ReadFloat(type, value)));
      return AppendDouble(out, ReadFloat(type, value));
    case TypeKind::kText:
      AppendQuoted(out, *static_cast<std::string const*>(value));
      return OkStatus();
    case TypeKind::kTextView:
      AppendQuoted(out, *static_cast<std::string_view const*>(value));
      return OkStatus();
    case TypeKind::kJSON: return AppendJSONValue(out, *static_cast<nlohmann::json const*>(value));
    case TypeKind::kOptional:
    case TypeKind::kPointer:
      if (!type.has(value)) {
        out += "null";
        return OkStatus();
      }
      return Encode(out, *type.element, type.get(value));
    case TypeKind::kList: {
      out += '[';
      for (size_t i = 0, n = type.size(value); i < n; ++i) {
        if (i) out += ',';
        if (auto st = Encode(out, *type.element, type.at(value, i)); !st) return st;
      }
      out += ']';
      return OkStatus();
    }
    case TypeKind::kMap: {
      // The entries come out in the order that type.entries gives; nothing is sorted here.
      std::vector<MapEntry> entries;
      type.entries(value, entries);
      out += '{';
      for (size_t i = 0; i < entries.size(); ++i) {
        if (i) out += ',';
        AppendQuoted(out, *entries[i].key);
        out += ':';
        if (auto st = Encode(out, *type.element, entries[i].value); !st) return st;
      }
      out += '}';
      return OkStatus();
    }
    case TypeKind::kRecord: {
      RecordType const& record = type.record();
      // The model flag decides the rules for this record alone; records nested inside it are
      // judged anew when Encode reaches them.
      if (!record.model) return EncodePlainRecord(out, record, value);
      auto text = MarshalModel(record, value);
      if (!text) return text.error().Wrap("json: error calling MarshalJSON for type *{1}: {0}", record.name);
      out += *text;
      return OkStatus();
    }
  }
  return OkStatus();
}

Result<std::string> MarshalModel(RecordType const& type, void const* record) {
  // The list accessors take a non-const pointer, hence the cast; the record is only read.
  void* lists = const_cast<void*>(record);
  std::map<std::string, std::string> object;
  if (auto st = SchemaToMap(type, record, *type.forceSendFields(lists), *type.nullFields(lists), object); !st) {
    return std::move(st).error();
  }
  std::string out = "{";
  bool first = true;
  // The map iterates in byte order, so "Z" comes before "a". Each text is already JSON and is
  // appended without quoting.
  for (auto const& [key, text] : object) {
    if (!first) out += ',';
    first = false;
    AppendQuoted(out, key);
    out += ':';
    out += text;
  }
  out += '}';
  return out;
}

Result<std::string> MarshalValue(TypeOps const& type, void const* value) {
  std::string out;
  if (auto st = Encode(out, type, value); !st) return std::move(st).error();
  return out;
}

}  // namespace tarvenix::apiclient::jsonutil::internal
