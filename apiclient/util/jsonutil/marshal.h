// Writing records and values as JSON.
//
//   MarshalJSON(modelRecord)  the record's null-aware JSON object, keys sorted
//   Marshal(value)            any value by the ordinary writer rules; model
//                             records inside are written by MarshalJSON
//   MarshalIndent(value)      Marshal, indented by two blanks (log lines)
//   ToJSONValue(value)        Marshal, read back as a nlohmann::json value
//
// The null-aware rules for a model record, field by field in declaration order:
//   - a field named in nullFields is written as null; if it holds a value the
//     record fails: field "X" in `nullFields` has non-empty value;
//   - otherwise an optional value or sub-record is written when present (also
//     when it holds 0, false or empty text) and never when absent;
//   - a list or map is written when it has members or is named in
//     forceSendFields (an absent one is then written as [] or {});
//   - ",omitempty,string" fields are written as the JSON text of their value;
//   - the embedded part of an embedding record is written by these same rules
//     with its own two lists, and its keys are merged into the object.
// No text comes out with a trailing line feed.
#pragma once

#include <algorithm>
#include <charconv>
#include <map>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "apiclient/util/jsonutil/record.h"
#include "apiclient/util/jsonutil/tag.h"
#include "apiclient/util/jsonutil/traits.h"
#include "apiclient/util/jsonutil/writer.h"
#include "common/result.h"

namespace tarvenix::apiclient::jsonutil {

template <class R>
  requires ModelRecordType<R>
Result<std::string> MarshalJSON(R const& record);

namespace internal {

template <class T>
Status Encode(std::string& out, T const& v);

inline bool Contains(std::vector<std::string> const& names, std::string_view name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// The default text form of a value, for ",string" fields: an optional is
// followed to its value; text is taken as it is.
template <class T>
std::string FormatAsString(T const& v) {
  if constexpr (IsOptional<T>::value) {
    return v.has_value() ? FormatAsString(*v) : std::string("<nil>");
  } else if constexpr (std::same_as<T, bool>) {
    return v ? "true" : "false";
  } else if constexpr (Integer<T>) {
    return std::to_string(v);
  } else if constexpr (std::same_as<T, double>) {
    return FormatDoubleText(v);
  } else if constexpr (std::same_as<T, float>) {
    return FormatFloatText(v);
  } else if constexpr (Text<T>) {
    return v;
  } else if constexpr (kIsList<T>) {
    std::string s = "[";
    for (size_t i = 0; i < v.size(); ++i) {
      if (i) s += ' ';
      s += FormatAsString(v[i]);
    }
    return s + "]";
  } else if constexpr (kIsMap<T>) {
    std::string s = "map[";
    bool first = true;
    for (auto const& [k, e] : v) {
      if (!first) s += ' ';
      first = false;
      s += k + ":" + FormatAsString(e);
    }
    return s + "]";
  } else if constexpr (std::same_as<T, nlohmann::json>) {
    return v.is_null() ? std::string("<nil>") : v.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  } else {
    // A record has no text form of its own here; its JSON text stands in.
    std::string s;
    (void)Encode(s, v);
    return s;
  }
}

// Builds the object of a model record: key -> compact JSON text of the member.
// The same key written twice keeps the later member.
template <class R>
Status SchemaToMap(R const& record, std::vector<std::string> const& forceSendFields,
                   std::vector<std::string> const& nullFields, std::map<std::string, std::string>& object) {
  if constexpr (EmbeddingRecord<R>) {
    using E = typename R::TarvenixEmbedded;
    static_assert(std::is_base_of_v<E, R>, "an embedding record derives from the record it embeds");
    E const& part = record;
    if (auto st = SchemaToMap(part, part.E::forceSendFields, part.E::nullFields, object); !st) {
      return Errorf(ErrorKind::kMarshal, "failed to marshal anonymous field {}: {}", GoQuote(R::kEmbeddedName),
                    st.error().message());
    }
  }
  Status status;
  ForEachField<R>([&](auto const& field) {
    if (field.tag.empty()) return true;
    auto tag = ParseJSONTag(field.tag);
    if (!tag) {
      status = tag.error();
      return false;
    }
    if (tag->ignore) return true;
    auto const& value = record.*(field.member);
    using M = std::remove_cvref_t<decltype(value)>;
    std::string key(tag->apiName);
    if (Contains(nullFields, field.name)) {
      if (!IsEmptyValue(value)) {
        status = Errorf(ErrorKind::kMarshal, "field {} in `nullFields` has non-empty value", GoQuote(field.name));
        return false;
      }
      object[key] = "null";
      return true;
    }
    if (MemberKind<M>::kReference && HoldsNothing(value)) return true;
    if (!Contains(forceSendFields, field.name) && IsEmptyValue(value)) return true;
    if (HoldsNothing(value)) {
      object[key] = MemberKind<M>::kMap ? "{}" : "[]";
      return true;
    }
    std::string text;
    if (tag->stringFormat) {
      AppendQuoted(text, FormatAsString(value));
    } else if (auto st = Encode(text, value); !st) {
      status = std::move(st);
      return false;
    }
    object[key] = std::move(text);
    return true;
  });
  return status;
}

template <class R>
Status EncodePlainRecord(std::string& out, R const& record) {
  out += '{';
  bool first = true;
  Status status;
  ForEachField<R>([&](auto const& field) {
    auto tag = ParsePlainTag(field.tag, field.name);
    if (tag.ignore) return true;
    auto const& value = record.*(field.member);
    using M = std::remove_cvref_t<decltype(value)>;
    if (tag.omitEmpty && IsEmptyValue(value)) return true;
    if (!first) out += ',';
    first = false;
    AppendQuoted(out, tag.name);
    out += ':';
    using Inner = typename Deref<M>::type;
    if constexpr (std::is_arithmetic_v<Inner> || Text<Inner>) {
      if (tag.asString && !HoldsNothing(value)) {
        // ",string" on a scalar: the member's JSON text, as a JSON string.
        std::string inner;
        status = Encode(inner, value);
        AppendQuoted(out, inner);
        return status.has_value();
      }
    }
    status = Encode(out, value);
    return status.has_value();
  });
  out += '}';
  return status;
}

template <class T>
Status Encode(std::string& out, T const& v) {
  if constexpr (std::same_as<T, bool>) {
    out += v ? "true" : "false";
    return OkStatus();
  } else if constexpr (Integer<T>) {
    char buf[32];
    auto res = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, res.ptr);
    return OkStatus();
  } else if constexpr (std::same_as<T, double>) {
    return AppendDouble(out, v);
  } else if constexpr (std::same_as<T, float>) {
    return AppendFloat(out, v);
  } else if constexpr (Text<T> || std::same_as<T, std::string_view>) {
    AppendQuoted(out, v);
    return OkStatus();
  } else if constexpr (std::same_as<T, nlohmann::json>) {
    return AppendJSONValue(out, v);
  } else if constexpr (IsOptional<T>::value) {
    if (!v.has_value()) {
      out += "null";
      return OkStatus();
    }
    return Encode(out, *v);
  } else if constexpr (kIsList<T>) {
    out += '[';
    for (size_t i = 0; i < v.size(); ++i) {
      if (i) out += ',';
      if (auto st = Encode(out, v[i]); !st) return st;
    }
    out += ']';
    return OkStatus();
  } else if constexpr (kIsMap<T>) {
    out += '{';
    bool first = true;
    for (auto const& [k, e] : v) {
      if (!first) out += ',';
      first = false;
      AppendQuoted(out, k);
      out += ':';
      if (auto st = Encode(out, e); !st) return st;
    }
    out += '}';
    return OkStatus();
  } else if constexpr (ModelRecordType<T>) {
    auto text = MarshalJSON(v);
    if (!text) return text.error().Wrap("json: error calling MarshalJSON for type *{1}: {0}", T::kTypeName);
    out += *text;
    return OkStatus();
  } else if constexpr (PlainRecordType<T>) {
    return EncodePlainRecord(out, v);
  } else {
    static_assert(!sizeof(T*), "no JSON form for this type");
  }
}

}  // namespace internal

template <class R>
  requires ModelRecordType<R>
Result<std::string> MarshalJSON(R const& record) {
  if constexpr (kCheckTagsAtCompileTime<R>) {
    static_assert(TagsAreWellFormed<R>(),
                  "a field tag is not \"-\" nor a key followed by \",omitempty\" or \",omitempty,string\"");
  }
  std::map<std::string, std::string> object;
  if (auto st = internal::SchemaToMap(record, record.forceSendFields, record.nullFields, object); !st) {
    return std::move(st).error();
  }
  std::string out = "{";
  bool first = true;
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

template <class T>
Result<std::string> Marshal(T const& v) {
  std::string out;
  if (auto st = internal::Encode(out, v); !st) return std::move(st).error();
  return out;
}

template <class T>
Result<std::string> MarshalIndent(T const& v) {
  auto compact = Marshal(v);
  if (!compact) return compact;
  return Indent(*compact);
}

template <class T>
Result<nlohmann::json> ToJSONValue(T const& v) {
  auto text = Marshal(v);
  if (!text) return std::move(text).error();
  return ParseText(*text);
}

}  // namespace tarvenix::apiclient::jsonutil
