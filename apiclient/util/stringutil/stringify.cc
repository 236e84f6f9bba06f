/*
 * Renders any described value as one line of readable text, appended to w. StringifyValue chooses
 * the form by kind and calls itself for elements; records go to WriteRecord, which comes back to
 * it through WriteField. A record T with text a and integer b reads T{a:"x", b:3}.
 */
#include "apiclient/util/stringutil/stringify.h"

#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "apiclient/util/jsonutil/traits.h"
#include "apiclient/util/jsonutil/writer.h"

namespace tarvenix::apiclient::stringutil::internal {
namespace {

namespace ju = ::tarvenix::apiclient::jsonutil;
using ju::TypeKind;
using ju::TypeOps;

// Call this only once a piece is certain to be written, since it marks the record as started and a
// skipped piece would leave a stray comma.
void Separate(std::string& w, bool& sep) {
  if (sep) w += ", ";
  sep = true;
}

// Absence is tested before Separate for that reason. The "<nil>", "[]" and "map[]" forms of absent
// values therefore show up in elements rather than directly in record fields. A plain list that is
// empty is still written, as name:[].
void WriteField(std::string& w, bool& sep, std::string_view name, TypeOps const& type, void const* value) {
  // An absent reference or list, or a null pointer, is left out.
  if ((type.kind == TypeKind::kOptional || type.kind == TypeKind::kPointer) && !type.has(value)) return;
  Separate(w, sep);
  w += name;
  w += ':';
  StringifyValue(w, type, value);
}

// The two lists of a model record: like a list of text, left out while empty.
void WriteNames(std::string& w, bool& sep, std::string_view name, std::vector<std::string> const& names) {
  if (names.empty()) return;
  Separate(w, sep);
  w += name;
  w += ':';
  StringifyValue(w, ju::kTypeOps<std::vector<std::string>>, &names);
}

void WriteRecord(std::string& w, ju::RecordType const& type, void const* record) {
  w += type.name;
  w += '{';
  bool sep = false;
  if (type.embedded != nullptr) {
    Separate(w, sep);
    w += type.embeddedName;
    w += ':';
    // The accessor takes a mutable pointer because decoding writes through it as well; here the
    // part is only read. The same holds for the two lists below.
    WriteRecord(w, type.embedded(), type.embeddedPart(const_cast<void*>(record)));
  }
  for (ju::FieldType const& field : type.fields) {
    WriteField(w, sep, field.name, *field.type, ju::internal::MemberOf(field, record));
  }
  if (type.model) {
    void* lists = const_cast<void*>(record);
    WriteNames(w, sep, "forceSendFields", *type.forceSendFields(lists));
    WriteNames(w, sep, "nullFields", *type.nullFields(lists));
  }
  w += '}';
}

}  // namespace

void StringifyValue(std::string& w, TypeOps const& type, void const* value) {
  switch (type.kind) {
    case TypeKind::kOptional:
    case TypeKind::kPointer:
      // get is called only after has confirms a value. An absent list or map looks like an empty
      // one, and anything else absent prints <nil>.
      if (type.has(value)) {
        StringifyValue(w, *type.element, type.get(value));
      } else if (type.kind == TypeKind::kOptional && type.element->kind == TypeKind::kList) {
        w += "[]";
      } else if (type.kind == TypeKind::kOptional && type.element->kind == TypeKind::kMap) {
        w += "map[]";
      } else {
        w += "<nil>";
      }
      return;
    case TypeKind::kText:
      // The text goes in unescaped, so the result is for reading and not for parsing.
      w += '"';
      w += *static_cast<std::string const*>(value);
      w += '"';
      return;
    case TypeKind::kTextView:
      w += '"';
      w += *static_cast<std::string_view const*>(value);
      w += '"';
      return;
    case TypeKind::kBool: w += *static_cast<bool const*>(value) ? "true" : "false"; return;
    case TypeKind::kInt: w += std::to_string(ju::internal::ReadInt(type, value)); return;
    case TypeKind::kUint: w += std::to_string(ju::internal::ReadUint(type, value)); return;
    case TypeKind::kFloat: {
      double const v = ju::internal::ReadFloat(type, value);
      // ReadFloat returns a double for both widths; narrowing it back makes 0.1f print as 0.1 and
      // not as 0.10000000149011612.
      w += type.width == sizeof(float) ? ju::FormatFloatText(static_cast<float>(v)) : ju::FormatDoubleText(v);
      return;
    }
    case TypeKind::kList:
      w += '[';
      for (size_t i = 0, n = type.size(value); i < n; ++i) {
        // Elements are parted by a blank, unlike record fields: [1 2 3].
        if (i) w += ' ';
        StringifyValue(w, *type.element, type.at(value, i));
      }
      w += ']';
      return;
    case TypeKind::kMap: {
      std::vector<ju::MapEntry> entries;
      type.entries(value, entries);
      w += "map[";
      for (size_t i = 0; i < entries.size(); ++i) {
        if (i) w += ' ';
        w += *entries[i].key;
        w += ':';
        // Text directly in a map stays unquoted, as in map[a:x], while a list of text gives ["x"].
        if (type.element->kind == TypeKind::kText) {
          w += *static_cast<std::string const*>(entries[i].value);
        } else {
          StringifyValue(w, *type.element, entries[i].value);
        }
      }
      w += ']';
      return;
    }
    case TypeKind::kJSON: {
      auto const& j = *static_cast<nlohmann::json const*>(value);
      // Compact form; the replace handler substitutes U+FFFD for invalid UTF-8, where the default
      // handler would throw.
      w += j.is_null() ? std::string("<nil>") : j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
      return;
    }
    case TypeKind::kRecord: WriteRecord(w, type.record(), value); return;
  }
}

}  // namespace tarvenix::apiclient::stringutil::internal
