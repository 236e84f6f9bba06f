/*
 * Fills untyped storage from a parsed JSON value by walking the value and a TypeOps description of
 * the target side by side. DecodeInto starts each read with a fresh DecodeContext; Decode picks
 * the action by kind and calls itself for elements, and DecodeRecord calls back into Decode for
 * every matched field. The context travels by reference through the whole recursion, so whatever a
 * step adds to it must be taken off again before a sibling is read. The first failure ends the
 * walk, and what was written before it stays in the target.
 */
#include "apiclient/util/jsonutil/unmarshal.h"

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "apiclient/util/jsonutil/reader.h"
#include "apiclient/util/stringutil/strings.h"

namespace tarvenix::apiclient::jsonutil::internal {
namespace {

struct DecodeContext {
  std::string_view structName;           // the innermost record being filled
  std::vector<std::string_view> fields;  // keys from the top
  // Compared with kMaxDepth; optionals and scalars do not count.
  int depth = 0;                         // arrays and objects entered
};

Error tooDeep() {
  return Errorf(ErrorKind::kDecode, "json: value nested deeper than {} levels", kMaxDepth);
}

// One array or object further in, for as long as it is being read.
class Nesting {
 public:
  // Counting happens before the TooDeep check, so the count includes the container about to be
  // read. The destructor takes it off on every return path, early errors included.
  explicit Nesting(DecodeContext& ctx) : ctx_(ctx) { ++ctx_.depth; }
  ~Nesting() { --ctx_.depth; }
  Nesting(Nesting const&) = delete;
  Nesting& operator=(Nesting const&) = delete;
  bool TooDeep() const { return ctx_.depth > kMaxDepth; }

 private:
  DecodeContext& ctx_;
};

// Signed, unsigned and floating-point numbers all share the default branch.
char const* KindOf(nlohmann::json const& j) {
  switch (j.type()) {
    case nlohmann::json::value_t::string: return "string";
    case nlohmann::json::value_t::boolean: return "bool";
    case nlohmann::json::value_t::array: return "array";
    case nlohmann::json::value_t::object: return "object";
    case nlohmann::json::value_t::null: return "null";
    default: return "number";
  }
}

// The short form is for a value that no record encloses, such as a wrong top-level value or an
// element of a top-level list. Lists and maps add nothing to the path, so an error inside them
// names the field that holds them.
Error TypeError(DecodeContext const& ctx, std::string_view value, TypeOps const& type) {
  if (ctx.structName.empty() && ctx.fields.empty()) {
    return Errorf(ErrorKind::kDecode, "json: cannot unmarshal {} into Go value of type {}", value, GoTypeNameOf(type));
  }
  return Errorf(ErrorKind::kDecode, "json: cannot unmarshal {} into Go struct field {}.{} of type {}", value,
                ctx.structName, fmt::join(ctx.fields, "."), GoTypeNameOf(type));
}

// Integers are dumped digit for digit, while floats take the log form: 1000000.0 reads as 1e+06.
std::string NumberText(nlohmann::json const& j) {
  if (j.is_number_float()) return FormatDoubleText(j.get<double>());
  return j.dump();
}

// The range of an integer type of `width` bytes.
int64_t MinOf(TypeOps const& type) {
  // Width 1 gives -(1 << 7) = -128, and MaxOf gives 127. Eight bytes need their own branch because
  // the arithmetic on 1 << 63 would overflow int64_t.
  return type.width >= 8 ? std::numeric_limits<int64_t>::min() : -(int64_t{1} << (type.width * 8 - 1));
}
int64_t MaxOf(TypeOps const& type) {
  return type.width >= 8 ? std::numeric_limits<int64_t>::max() : (int64_t{1} << (type.width * 8 - 1)) - 1;
}
uint64_t UnsignedMaxOf(TypeOps const& type) {
  // Shifting a 64-bit value by 64 is undefined, so the full width is answered from numeric_limits;
  // width 1 gives 256 - 1 = 255.
  return type.width >= 8 ? std::numeric_limits<uint64_t>::max() : (uint64_t{1} << (type.width * 8)) - 1;
}

// Whether v fits the integer type; v is held as signed or as unsigned.
template <class V>
bool Fits(TypeOps const& type, V v) {
  // The std::cmp functions compare by mathematical value even when signedness differs. A plain <
  // would turn -1 into a huge unsigned number and let it pass.
  if (type.kind == TypeKind::kInt) return !std::cmp_less(v, MinOf(type)) && !std::cmp_greater(v, MaxOf(type));
  return !std::cmp_less(v, 0) && !std::cmp_greater(v, UnsignedMaxOf(type));
}

template <class V>
void StoreInteger(TypeOps const& type, void* out, V v) {
  // The casts keep the value only because the caller has run Fits first.
  if (type.kind == TypeKind::kInt) {
    WriteInt(type, out, static_cast<int64_t>(v));
  } else {
    WriteUint(type, out, static_cast<uint64_t>(v));
  }
}

Status DecodeInteger(nlohmann::json const& j, TypeOps const& type, void* out, DecodeContext& ctx) {
  // is_number_integer is also true for unsigned values, so these are excluded here and read as
  // uint64_t below. Otherwise 18446744073709551615 could not reach an eight-byte unsigned field
  // intact.
  if (j.is_number_integer() && !j.is_number_unsigned()) {
    auto v = j.get<int64_t>();
    if (!Fits(type, v)) return TypeError(ctx, "number " + NumberText(j), type);
    StoreInteger(type, out, v);
    return OkStatus();
  }
  if (j.is_number_unsigned()) {
    auto v = j.get<uint64_t>();
    if (!Fits(type, v)) return TypeError(ctx, "number " + NumberText(j), type);
    StoreInteger(type, out, v);
    return OkStatus();
  }
  // A float is refused even when it is whole: 3.0 does not fill an integer.
  if (j.is_number_float()) return TypeError(ctx, "number " + NumberText(j), type);
  return TypeError(ctx, KindOf(j), type);
}

Status Decode(nlohmann::json const& j, TypeOps const& type, void* out, DecodeContext& ctx);

// Fills a record from an object. `shadowed` lists keys that an embedding
// record keeps for itself; `structName` names the record in errors (for an
// embedded part, the embedding record).
Status DecodeRecord(nlohmann::json const& object, RecordType const& type, void* record, DecodeContext& ctx,
                    std::vector<std::string_view> const& shadowed, std::string_view structName) {
  // The embedded part reads from the same object, before this record's own fields. The list handed
  // down joins this record's keys to those already shadowed, so with several levels of embedding
  // an inner part yields to all the records around it.
  if (type.embedded != nullptr) {
    std::vector<std::string_view> own = shadowed;
    for (FieldType const& field : type.fields) own.push_back(ParsePlainTag(field.tag, field.name).name);
    if (auto st = DecodeRecord(object, type.embedded(), type.embeddedPart(record), ctx, own, structName); !st) {
      return st;
    }
  }
  for (FieldType const& field : type.fields) {
    auto tag = ParsePlainTag(field.tag, field.name);
    if (tag.ignore) continue;
    bool keptByEmbedding = false;
    for (auto name : shadowed) keptByEmbedding = keptByEmbedding || name == tag.name;
    if (keptByEmbedding) continue;
    // The exact key wins over a folded one. Among several folded matches the first in the object's
    // sorted order is taken: for the tag "name", "NAME" comes before "Name".
    auto it = object.find(tag.name);
    if (it == object.end()) {
      for (it = object.begin(); it != object.end(); ++it) {
        if (stringutil::EqualFold(it.key(), tag.name)) break;
      }
      // A missing key leaves the member as it was, which after Unmarshal's T{} is its default.
      if (it == object.end()) continue;
    }
    TypeOps const& member = *field.type;
    void* value = field.member(record);
    // A nested record puts its own name here for its fields, so the outer name is kept and put
    // back afterwards.
    auto outerStruct = ctx.structName;
    ctx.structName = structName;
    ctx.fields.push_back(tag.name);
    // Optionals are looked through, so an optional integer obeys ",string" as a plain one does. On
    // lists, maps and records the option has no effect.
    TypeOps const& inner = member.kind == TypeKind::kOptional ? *member.element : member;
    bool const scalar = inner.kind == TypeKind::kBool || inner.kind == TypeKind::kInt ||
                        inner.kind == TypeKind::kUint || inner.kind == TypeKind::kFloat ||
                        inner.kind == TypeKind::kText;
    Status status;
    if (scalar && tag.asString) {
      // ",string": the JSON text of the value inside a JSON string.
      if (it->is_null()) {
        status = Decode(*it, member, value, ctx);
      } else if (!it->is_string()) {
        status = Errorf(ErrorKind::kDecode,
                        "json: invalid use of ,string struct tag, trying to unmarshal unquoted value into {}",
                        GoTypeNameOf(member));
      } else {
        auto const& text = it->get_ref<std::string const&>();
        // With exceptions off, bad text yields a discarded value. The JSON string "42" parses to
        // the number 42 and suits an int field, while "true" does not. The string "null" passes
        // for any scalar and is then treated as a real null.
        auto literal = nlohmann::json::parse(text, nullptr, false);
        bool fits = !literal.is_discarded() && !literal.is_structured();
        if (fits && !literal.is_null()) {
          fits = inner.kind == TypeKind::kText   ? literal.is_string()
                 : inner.kind == TypeKind::kBool ? literal.is_boolean()
                                                 : literal.is_number();
        }
        // Only the kind was checked so far; a number out of range, such as "300" for a one-byte
        // integer, fails inside Decode with the usual type error.
        status = fits ? Decode(literal, member, value, ctx)
                      : Errorf(ErrorKind::kDecode,
                               "json: invalid use of ,string struct tag, trying to unmarshal {} into {}",
                               GoQuote(text), GoTypeNameOf(inner));
      }
    } else {
      status = Decode(*it, member, value, ctx);
    }
    // This runs on failure too; the message has already copied the path by then.
    ctx.fields.pop_back();
    ctx.structName = outerStruct;
    if (!status) return status;
  }
  return OkStatus();
}

Status Decode(nlohmann::json const& j, TypeOps const& type, void* out, DecodeContext& ctx) {
  // This stands before the null checks so that a free-form target stores null as a value. The tree
  // is copied whole without passing through Nesting, so its depth is measured against the levels
  // left: at depth 3 of 1000, 997 remain.
  if (type.kind == TypeKind::kJSON) {
    if (DepthOf(j, kMaxDepth) > kMaxDepth - ctx.depth) return tooDeep();
    *static_cast<nlohmann::json*>(out) = j;
    return OkStatus();
  }
  if (type.kind == TypeKind::kOptional) {
    if (j.is_null()) {
      type.reset(out);
      return OkStatus();
    }
    return Decode(j, *type.element, type.emplace(out), ctx);
  }
  // For other kinds null changes nothing. Inside a list the element has already been appended, so
  // [1,null] still gives two elements.
  if (j.is_null()) return OkStatus();
  // The guard must outlive the if block and cover the switch, where the recursion happens; the
  // optional allows that while leaving scalars uncounted.
  std::optional<Nesting> nesting;
  if (type.kind == TypeKind::kList || type.kind == TypeKind::kMap || type.kind == TypeKind::kRecord) {
    nesting.emplace(ctx);
    if (nesting->TooDeep()) return tooDeep();
  }
  switch (type.kind) {
    case TypeKind::kBool:
      if (!j.is_boolean()) return TypeError(ctx, KindOf(j), type);
      *static_cast<bool*>(out) = j.get<bool>();
      return OkStatus();
    case TypeKind::kInt:
    case TypeKind::kUint: return DecodeInteger(j, type, out, ctx);
    case TypeKind::kFloat:
      if (!j.is_number()) return TypeError(ctx, KindOf(j), type);
      WriteFloat(type, out, j.get<double>());
      return OkStatus();
    case TypeKind::kText:
      if (!j.is_string()) return TypeError(ctx, KindOf(j), type);
      *static_cast<std::string*>(out) = j.get_ref<std::string const&>();
      return OkStatus();
    case TypeKind::kList:
      if (!j.is_array()) return TypeError(ctx, KindOf(j), type);
      // Clearing comes after the kind check, so a mismatch leaves the old elements alone, and a
      // good read replaces them instead of adding to them.
      type.clear(out);
      for (auto const& e : j) {
        if (auto st = Decode(e, *type.element, type.append(out), ctx); !st) return st;
      }
      return OkStatus();
    case TypeKind::kMap:
      if (!j.is_object()) return TypeError(ctx, KindOf(j), type);
      type.clear(out);
      for (auto const& [k, e] : j.items()) {
        if (auto st = Decode(e, *type.element, type.insert(out, k), ctx); !st) return st;
      }
      return OkStatus();
    case TypeKind::kRecord: {
      if (!j.is_object()) return TypeError(ctx, KindOf(j), type);
      RecordType const& record = type.record();
      // Shadowing concerns embedded parts only, so a nested record starts with an empty list.
      return DecodeRecord(j, record, out, ctx, {}, ShortName(record.name));
    }
    // Kinds that only refer to other storage, such as kPointer and kTextView, end here.
    default: return Errorf(ErrorKind::kDecode, "json: cannot unmarshal into Go value of type {}", GoTypeNameOf(type));
  }
}

}  // namespace

Status DecodeInto(nlohmann::json const& j, TypeOps const& type, void* out) {
  DecodeContext ctx;
  return Decode(j, type, out, ctx);
}

}  // namespace tarvenix::apiclient::jsonutil::internal
