/*
 * Answers questions about a value known only by its address and its TypeOps: which null-aware kind
 * it is, whether it is empty, what Go calls its type, and what number it holds. The functions
 * choose a cast or a copy from the kind or width, and reach inside optionals, lists and maps
 * through the description's function pointers. The casts are unchecked, so the description must be
 * that of the object at the address.
 */
#include "apiclient/util/jsonutil/traits.h"

#include <cstring>

#include <nlohmann/json.hpp>

namespace tarvenix::apiclient::jsonutil::internal {
namespace {

// Copying bytes instead of casting the pointer lets a member be read through another type of the
// same width, such as long long as int64_t, without breaking the aliasing rules.
template <class T>
T Load(void const* p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

template <class T>
void Store(void* p, T v) {
  std::memcpy(p, &v, sizeof v);
}

bool IsListOrMap(TypeOps const& type) { return type.kind == TypeKind::kList || type.kind == TypeKind::kMap; }

}  // namespace

MemberKinds KindsOf(TypeOps const& type) {
  MemberKinds kinds;
  // Looks through one layer only: an optional vector is a list and an optional int64_t a
  // reference, while a bare int64_t sets none of the three.
  if (type.kind == TypeKind::kOptional || type.kind == TypeKind::kPointer) {
    kinds.list = type.element->kind == TypeKind::kList;
    kinds.map = type.element->kind == TypeKind::kMap;
    kinds.reference = !kinds.list && !kinds.map;
  } else {
    kinds.list = type.kind == TypeKind::kList;
    kinds.map = type.kind == TypeKind::kMap;
    kinds.reference = type.kind == TypeKind::kJSON;
  }
  return kinds;
}

bool IsEmpty(TypeOps const& type, void const* value) {
  switch (type.kind) {
    case TypeKind::kBool: return !Load<bool>(value);
    case TypeKind::kInt: return ReadInt(type, value) == 0;
    case TypeKind::kUint: return ReadUint(type, value) == 0;
    // Negative zero compares equal to 0 and so is empty; NaN is not.
    case TypeKind::kFloat: return ReadFloat(type, value) == 0;
    case TypeKind::kText: return static_cast<std::string const*>(value)->empty();
    case TypeKind::kTextView: return static_cast<std::string_view const*>(value)->empty();
    case TypeKind::kJSON: return static_cast<nlohmann::json const*>(value)->is_null();
    case TypeKind::kList:
    case TypeKind::kMap: return type.size(value) == 0;
    case TypeKind::kOptional:
      if (!type.has(value)) return true;
      // Presence decides for other elements: an optional holding 0 or false is not empty.
      return IsListOrMap(*type.element) && type.element->size(type.get(value)) == 0;
    case TypeKind::kPointer:
    case TypeKind::kRecord: return false;
  }
  return false;
}

// Unlike IsEmpty, a present optional list without members does hold something here.
bool HoldsNothingAt(TypeOps const& type, void const* value) {
  if (type.kind == TypeKind::kOptional) return !type.has(value);
  if (type.kind == TypeKind::kJSON) return static_cast<nlohmann::json const*>(value)->is_null();
  return false;
}

std::string GoTypeNameOf(TypeOps const& type) {
  switch (type.kind) {
    case TypeKind::kBool: return "bool";
    case TypeKind::kInt:
    case TypeKind::kUint:
    case TypeKind::kFloat: return std::string(type.goName);
    case TypeKind::kText:
    case TypeKind::kTextView: return "string";
    case TypeKind::kJSON: return "interface {}";
    case TypeKind::kOptional:
    // Wrappers add their prefix and recurse, so an optional vector of strings gives "*[]string". A
    // record ends the recursion with its name, so one that lists itself is no problem.
    case TypeKind::kPointer: return "*" + GoTypeNameOf(*type.element);
    case TypeKind::kList: return "[]" + GoTypeNameOf(*type.element);
    case TypeKind::kMap: return "map[string]" + GoTypeNameOf(*type.element);
    case TypeKind::kRecord: return std::string(type.record().name);
  }
  return "unknown";
}

std::string_view ShortName(std::string_view qualified) {
  auto dot = qualified.rfind('.');
  return dot == std::string_view::npos ? qualified : qualified.substr(dot + 1);
}

// The signed load keeps the sign when widening: a single byte 0xFF gives -1 here and 255 in
// ReadUint.
int64_t ReadInt(TypeOps const& type, void const* value) {
  switch (type.width) {
    case 1: return Load<int8_t>(value);
    case 2: return Load<int16_t>(value);
    case 4: return Load<int32_t>(value);
    default: return Load<int64_t>(value);
  }
}

uint64_t ReadUint(TypeOps const& type, void const* value) {
  switch (type.width) {
    case 1: return Load<uint8_t>(value);
    case 2: return Load<uint16_t>(value);
    case 4: return Load<uint32_t>(value);
    default: return Load<uint64_t>(value);
  }
}

double ReadFloat(TypeOps const& type, void const* value) {
  return type.width == sizeof(float) ? Load<float>(value) : Load<double>(value);
}

// The cast drops high bits without a check, so the range must be tested beforehand: 300 at width 1
// is stored as 44.
void WriteInt(TypeOps const& type, void* value, int64_t v) {
  switch (type.width) {
    case 1: return Store(value, static_cast<int8_t>(v));
    case 2: return Store(value, static_cast<int16_t>(v));
    case 4: return Store(value, static_cast<int32_t>(v));
    default: return Store(value, v);
  }
}

void WriteUint(TypeOps const& type, void* value, uint64_t v) {
  switch (type.width) {
    case 1: return Store(value, static_cast<uint8_t>(v));
    case 2: return Store(value, static_cast<uint16_t>(v));
    case 4: return Store(value, static_cast<uint32_t>(v));
    default: return Store(value, v);
  }
}

void WriteFloat(TypeOps const& type, void* value, double v) {
  // Narrowing rounds: 0.1 stored as a float does not read back as the same double.
  if (type.width == sizeof(float)) return Store(value, static_cast<float>(v));
  Store(value, v);
}

}  // namespace tarvenix::apiclient::jsonutil::internal
