// Reading records and values from JSON, as the service's answers carry them.
//
//   Unmarshal<T>(json)        T filled from a parsed value
//   UnmarshalText<T>(text)    the same from JSON text
//
// Each field is filled from its key (the tag's text before the first comma);
// when no member has exactly that key, a member whose key matches it without
// regard to ASCII case is taken. Unknown keys are ignored, null leaves a field
// absent, and the keys of an embedded part fill the embedded part (a key the
// embedding record declares itself goes to the embedding record only).
// ",string" fields are read from a JSON string holding the value's JSON text.
// A value of the wrong kind fails the whole read, e.g.
//   json: cannot unmarshal string into Go struct field Capacity.capacity.minimum of type int
// (the innermost record's name, then the keys from the top). The two lists of
// a model record are never filled by reading.
#pragma once

#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "apiclient/util/jsonutil/tag.h"
#include "apiclient/util/jsonutil/traits.h"
#include "apiclient/util/jsonutil/writer.h"
#include "common/result.h"

namespace tarvenix::apiclient::jsonutil {

namespace internal {

struct DecodeContext {
  std::string_view structName;          // the innermost record being filled
  std::vector<std::string_view> fields;  // keys from the top
};

inline char const* KindOf(nlohmann::json const& j) {
  switch (j.type()) {
    case nlohmann::json::value_t::string: return "string";
    case nlohmann::json::value_t::boolean: return "bool";
    case nlohmann::json::value_t::array: return "array";
    case nlohmann::json::value_t::object: return "object";
    case nlohmann::json::value_t::null: return "null";
    default: return "number";
  }
}

inline bool EqualFoldASCII(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

inline Error TypeError(DecodeContext const& ctx, std::string_view value, std::string const& type) {
  if (ctx.structName.empty() && ctx.fields.empty()) {
    return Errorf(ErrorKind::kDecode, "json: cannot unmarshal {} into Go value of type {}", value, type);
  }
  return Errorf(ErrorKind::kDecode, "json: cannot unmarshal {} into Go struct field {}.{} of type {}", value,
                ctx.structName, fmt::join(ctx.fields, "."), type);
}

inline std::string NumberText(nlohmann::json const& j) {
  if (j.is_number_float()) return FormatDoubleText(j.get<double>());
  return j.dump();
}

template <class T>
Status Decode(nlohmann::json const& j, T& out, DecodeContext& ctx);

// Fills a record from an object. `shadowed` lists keys that an embedding
// record keeps for itself; `structName` names the record in errors (for an
// embedded part, the embedding record).
template <class R>
Status DecodeRecord(nlohmann::json const& object, R& record, DecodeContext& ctx,
                    std::vector<std::string_view> const& shadowed, std::string_view structName);

template <class T>
Status DecodeInteger(nlohmann::json const& j, T& out, DecodeContext& ctx) {
  using Limits = std::numeric_limits<T>;
  if (j.is_number_integer() && !j.is_number_unsigned()) {
    auto v = j.get<int64_t>();
    if (std::cmp_less(v, Limits::min()) || std::cmp_greater(v, Limits::max())) {
      return TypeError(ctx, "number " + NumberText(j), GoTypeName<T>());
    }
    out = static_cast<T>(v);
    return OkStatus();
  }
  if (j.is_number_unsigned()) {
    auto v = j.get<uint64_t>();
    if (std::cmp_greater(v, Limits::max())) return TypeError(ctx, "number " + NumberText(j), GoTypeName<T>());
    out = static_cast<T>(v);
    return OkStatus();
  }
  if (j.is_number_float()) return TypeError(ctx, "number " + NumberText(j), GoTypeName<T>());
  return TypeError(ctx, KindOf(j), GoTypeName<T>());
}

template <class T>
Status Decode(nlohmann::json const& j, T& out, DecodeContext& ctx) {
  if constexpr (std::same_as<T, nlohmann::json>) {
    out = j;
    return OkStatus();
  } else if constexpr (IsOptional<T>::value) {
    if (j.is_null()) {
      out.reset();
      return OkStatus();
    }
    typename T::value_type v{};
    if (auto st = Decode(j, v, ctx); !st) return st;
    out = std::move(v);
    return OkStatus();
  } else {
    if (j.is_null()) return OkStatus();
    if constexpr (std::same_as<T, bool>) {
      if (!j.is_boolean()) return TypeError(ctx, KindOf(j), GoTypeName<T>());
      out = j.get<bool>();
      return OkStatus();
    } else if constexpr (Integer<T>) {
      return DecodeInteger(j, out, ctx);
    } else if constexpr (std::is_floating_point_v<T>) {
      if (!j.is_number()) return TypeError(ctx, KindOf(j), GoTypeName<T>());
      out = static_cast<T>(j.get<double>());
      return OkStatus();
    } else if constexpr (Text<T>) {
      if (!j.is_string()) return TypeError(ctx, KindOf(j), GoTypeName<T>());
      out = j.get_ref<std::string const&>();
      return OkStatus();
    } else if constexpr (kIsList<T>) {
      if (!j.is_array()) return TypeError(ctx, KindOf(j), GoTypeName<T>());
      out.clear();
      out.reserve(j.size());
      for (auto const& e : j) {
        typename T::value_type v{};
        if (auto st = Decode(e, v, ctx); !st) return st;
        out.push_back(std::move(v));
      }
      return OkStatus();
    } else if constexpr (kIsMap<T>) {
      if (!j.is_object()) return TypeError(ctx, KindOf(j), GoTypeName<T>());
      out.clear();
      for (auto const& [k, e] : j.items()) {
        typename T::mapped_type v{};
        if (auto st = Decode(e, v, ctx); !st) return st;
        out.emplace(k, std::move(v));
      }
      return OkStatus();
    } else if constexpr (Record<T>) {
      if (!j.is_object()) return TypeError(ctx, KindOf(j), GoTypeName<T>());
      return DecodeRecord(j, out, ctx, {}, ShortTypeName<T>());
    } else {
      static_assert(!sizeof(T*), "cannot read this type from JSON");
    }
  }
}

// A ",string" member: the JSON text of the value inside a JSON string.
template <class M>
Status DecodeQuoted(nlohmann::json const& j, M& out, DecodeContext& ctx) {
  using Inner = typename Deref<M>::type;
  if (j.is_null()) return Decode(j, out, ctx);
  if (!j.is_string()) {
    return Errorf(ErrorKind::kDecode, "json: invalid use of ,string struct tag, trying to unmarshal unquoted value into {}",
                  GoTypeName<M>());
  }
  auto const& text = j.get_ref<std::string const&>();
  auto literal = nlohmann::json::parse(text, nullptr, false);
  auto invalid = [&] {
    return Errorf(ErrorKind::kDecode, "json: invalid use of ,string struct tag, trying to unmarshal {} into {}",
                  GoQuote(text), GoTypeName<Inner>());
  };
  if (literal.is_discarded() || literal.is_structured()) return invalid();
  if (!literal.is_null()) {
    bool fits = Text<Inner> ? literal.is_string()
                : std::same_as<Inner, bool> ? literal.is_boolean()
                                            : literal.is_number();
    if (!fits) return invalid();
  }
  return Decode(literal, out, ctx);
}

template <class R>
Status DecodeRecord(nlohmann::json const& object, R& record, DecodeContext& ctx,
                    std::vector<std::string_view> const& shadowed, std::string_view structName) {
  if constexpr (EmbeddingRecord<R>) {
    using E = typename R::TarvenixEmbedded;
    std::vector<std::string_view> own = shadowed;
    ForEachField<R>([&](auto const& field) {
      own.push_back(ParsePlainTag(field.tag, field.name).name);
      return true;
    });
    E& part = record;
    if (auto st = DecodeRecord(object, part, ctx, own, structName); !st) return st;
  }
  Status status;
  ForEachField<R>([&](auto const& field) {
    auto tag = ParsePlainTag(field.tag, field.name);
    if (tag.ignore) return true;
    for (auto name : shadowed) {
      if (name == tag.name) return true;
    }
    auto it = object.find(tag.name);
    if (it == object.end()) {
      for (it = object.begin(); it != object.end(); ++it) {
        if (EqualFoldASCII(it.key(), tag.name)) break;
      }
      if (it == object.end()) return true;
    }
    auto& value = record.*(field.member);
    using M = std::remove_cvref_t<decltype(value)>;
    using Inner = typename Deref<M>::type;
    auto outerStruct = ctx.structName;
    ctx.structName = structName;
    ctx.fields.push_back(tag.name);
    if constexpr (std::is_arithmetic_v<Inner> || Text<Inner>) {
      status = tag.asString ? DecodeQuoted(*it, value, ctx) : Decode(*it, value, ctx);
    } else {
      status = Decode(*it, value, ctx);
    }
    ctx.fields.pop_back();
    ctx.structName = outerStruct;
    return status.has_value();
  });
  return status;
}

}  // namespace internal

template <class T>
Result<T> Unmarshal(nlohmann::json const& j) {
  T out{};
  internal::DecodeContext ctx;
  if (auto st = internal::Decode(j, out, ctx); !st) return std::move(st).error();
  return out;
}

template <class T>
Result<T> UnmarshalText(std::string_view text) {
  auto j = ParseText(text);
  if (!j) return std::move(j).error();
  return Unmarshal<T>(*j);
}

}  // namespace tarvenix::apiclient::jsonutil
