/*
 * Derives defaults, zero values and set element hashes from a schema, and checks that schemas are
 * declared consistently. An element's hash is taken over a text built by mutually recursive
 * serializers for values and nested resources; that text decides the code by which a set element
 * is addressed, so changing its form changes existing keys. The checks go from provider to
 * resource to nested blocks and stop at the first rule broken, returning an error that names the
 * field.
 */
#include "pluginsdk/schema/schema.h"

#include <algorithm>

#include <fmt/ranges.h>

#include "pluginsdk/hashcode/hashcode.h"
#include "pluginsdk/schema/gofmt.h"

namespace tarvenix::pluginsdk::schema {

// Copies of an Elem share one immutable Schema or Resource. The ValueType form is shorthand for a
// schema with nothing but its type set.
Elem::Elem(Schema s) : schema_(std::make_shared<Schema const>(std::move(s))) {}
Elem::Elem(Resource r) : resource_(std::make_shared<Resource const>(std::move(r))) {}
Elem::Elem(ValueType t) : schema_(std::make_shared<Schema const>(Schema{.type = t})) {}

// A fixed default wins over defaultFunc, which is then not called. With neither, the result is nil
// and not an error.
Result<Datum> Schema::DefaultValue() const {
  if (!defaultValue.IsNil()) return defaultValue;
  if (defaultFunc) return defaultFunc();
  return Datum();
}

Datum Schema::ZeroValue() const {
  switch (type) {
    case ValueType::kInvalid: return Datum();
    case ValueType::kBool: return false;
    case ValueType::kInt: return 0;
    case ValueType::kFloat: return 0.0;
    case ValueType::kString: return std::string();
    case ValueType::kList: return List{};
    case ValueType::kMap:
    case ValueType::kObject: return Map{};
    case ValueType::kSet: return Set(SetFuncOrDefault());
  }
  return Datum();
}

namespace {
SetFunc hashResourcePtr(std::shared_ptr<Resource const> r);
SetFunc hashSchemaPtr(std::shared_ptr<Schema const> s);
}  // namespace

// A custom function wins; otherwise the hash follows the element's declaration, and an element
// with none is hashed as a string. The returned default function shares ownership of the element's
// declaration, so it may outlive this Schema.
SetFunc Schema::SetFuncOrDefault() const {
  if (set) return set;
  if (elem.resourcePtr()) return hashResourcePtr(elem.resourcePtr());
  if (elem.schemaPtr()) return hashSchemaPtr(elem.schemaPtr());
  return hashSchemaPtr(std::make_shared<Schema const>(Schema{.type = ValueType::kString}));
}

// --- hashing ---------------------------------------------------------------

int64_t HashcodeString(std::string_view s) { return hashcode::String(s); }

// Hashes the bare text, while the default hash for string elements includes a closing semicolon:
// "web" here, "web;" there. Swapping one for the other changes the element codes.
int64_t HashString(Datum const& v) { return HashcodeString(v.StringOr()); }

// Hashes the decimal text, so 80 gets the same code as the string "80" in HashString.
int64_t HashInt(Datum const& v) { return HashcodeString(std::to_string(v.IntOr())); }

namespace {

void serializeValueForHash(std::string& buf, Datum const& val, Schema const& schema);
void serializeResourceForHash(std::string& buf, Datum const& val, Resource const& resource);

// Brackets a nested resource so that its fields stay apart from the next member's: a member with
// the one field port = 80 becomes "<port:80;>;".
void serializeCollectionMember(std::string& buf, Datum const& val, Elem const& elem) {
  if (auto const* r = elem.resource()) {
    buf += '<';
    serializeResourceForHash(buf, val, *r);
    buf += ">;";
    return;
  }
  Schema const fallback{.type = ValueType::kString};
  serializeValueForHash(buf, val, elem.schema() ? *elem.schema() : fallback);
}

// Each value ends in a semicolon: a string list of "a" and "b" becomes "(a;b;);", a map with a = 1
// becomes "[a:1;];". Nil is a lone semicolon, so a nil string and "" look alike, while a nil int
// (";") differs from 0 ("0;").
void serializeValueForHash(std::string& buf, Datum const& val, Schema const& schema) {
  if (val.IsNil()) {
    buf += ';';
    return;
  }
  switch (schema.type) {
    case ValueType::kBool: buf += val.BoolOr() ? '1' : '0'; break;
    case ValueType::kInt: buf += std::to_string(val.IntOr()); break;
    case ValueType::kFloat: buf += GoFormatFloat(val.FloatOr(), 'g'); break;
    case ValueType::kString: buf += val.StringOr(); break;
    case ValueType::kList:
      buf += '(';
      for (auto const& e : val.ListOr()) serializeCollectionMember(buf, e, schema.elem);
      buf += ')';
      break;
    case ValueType::kMap:
      buf += '[';
      for (auto const& [k, v] : val.MapOr()) {
        // A nil entry counts as absent. Values are written by the kind they hold, not by
        // schema.elem, so a bool is "true" here but "1" as a typed field.
        if (v.IsNil()) continue;
        buf += k;
        buf += ':';
        if (v.IsInt()) buf += std::to_string(v.AsInt());
        else if (v.IsFloat()) buf += GoFormatFloat(v.AsFloat(), 'g');
        else if (v.IsString()) buf += v.AsString();
        else if (v.IsBool()) buf += v.AsBool() ? "true" : "false";
        buf += ';';
      }
      buf += ']';
      break;
    case ValueType::kSet:
      buf += '{';
      if (val.IsSet())
        for (auto const& e : val.AsSet().ToList()) serializeCollectionMember(buf, e, schema.elem);
      buf += '}';
      break;
    default: break;
  }
  buf += ';';
}

void serializeResourceForHash(std::string& buf, Datum const& val, Resource const& resource) {
  if (!val.IsMap()) return;
  auto const& m = val.AsMap();
  for (auto const& [k, inner] : resource.schema) {
    // Computed-only fields are not known while planning, so they take no
    // part in an element's identity; nor do Optional+Computed ones, which the
    // service may fill in where the configuration leaves them out (the
    // configured element and the stored one must stay one element).
    if (!(inner.required || inner.optional) || (inner.optional && inner.computed)) continue;
    buf += k;
    buf += ':';
    // A field missing from the element is written as nil, so leaving it out and setting it to nil
    // hash the same: port gives "port:;" in both cases.
    auto it = m.find(k);
    serializeValueForHash(buf, it == m.end() ? Datum() : it->second, inner);
  }
}

}  // namespace

namespace {

SetFunc hashSchemaPtr(std::shared_ptr<Schema const> s) {
  return [s = std::move(s)](Datum const& v) {
    std::string buf;
    serializeValueForHash(buf, v, *s);
    return HashcodeString(buf);
  };
}

SetFunc hashResourcePtr(std::shared_ptr<Resource const> r) {
  return [r = std::move(r)](Datum const& v) {
    std::string buf;
    serializeResourceForHash(buf, v, *r);
    return HashcodeString(buf);
  };
}

}  // namespace

SetFunc HashSchema(Schema const& elem) { return hashSchemaPtr(std::make_shared<Schema const>(elem)); }

// Takes over only the field schemas, the one part of a Resource the hash reads; the handlers are
// left behind.
SetFunc HashResource(Resource const& elem) {
  return hashResourcePtr(std::make_shared<Resource const>(Resource{.schema = elem.schema}));
}

// --- structural checks -------------------------------------------------------

namespace {

bool isValidFieldName(std::string const& name) {
  if (name.empty()) return false;
  return std::all_of(name.begin(), name.end(),
                     [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_'; });
}

Status internalValidate(SchemaMap const& m, SchemaMap const& top, bool attrsOnly);

// Resolves each conflictsWith path from the root schema, even when the attribute itself is nested.
// For "block.0.port", "block" is found and must be a list with maxItems 1, so the search moves
// into its fields; "0" is skipped; "port" is found there and becomes the target.
Status checkConflictKeys(std::string const& k, Schema const& self, SchemaMap const& top) {
  for (auto const& key : self.conflictsWith) {
    SchemaMap const* sm = &top;
    Schema const* target = nullptr;
    size_t start = 0;
    while (start <= key.size()) {
      size_t dot = key.find('.', start);
      std::string part = key.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
      // One past the end stops the loop; key.size() itself must still pass, or the empty part
      // after a trailing dot would go unchecked.
      start = dot == std::string::npos ? key.size() + 1 : dot + 1;
      if (!part.empty() && std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        if (part != "0")
          return Errorf("{} configuration block reference ({}) can only use the .0. index for TypeList and "
                        "MaxItems: 1 configuration blocks", k, key);
        continue;
      }
      auto it = sm->find(part);
      if (it == sm->end()) return Errorf("{} references unknown attribute ({}) at part ({})", k, key, part);
      target = &it->second;
      if (auto const* sub = target->elem.resource()) {
        // Also applies when the path ends at the block itself, not just when it goes on into it.
        if (target->type == ValueType::kSet || target->maxItems != 1)
          return Errorf("{} configuration block reference ({}) can only be used with TypeList and MaxItems: 1 "
                        "configuration blocks", k, key);
        sm = &sub->schema;
      }
    }
    if (target == nullptr) return Errorf("{} cannot find target attribute ({})", k, key);
    // Compares addresses, which works because self is a reference into the same schema tree and
    // not a copy.
    if (target == &self) return Errorf("{} cannot reference self ({})", k, key);
    if (target->required) return Errorf("{} cannot contain Required attribute ({})", k, key);
  }
  return {};
}

// Checks one level and recurses into nested resources. top stays the root for conflictsWith paths,
// and attrsOnly says that an enclosing block is in attribute mode. Some checks rely on earlier
// ones, so their order matters.
Status internalValidate(SchemaMap const& m, SchemaMap const& top, bool attrsOnly) {
  for (auto const& [k, v] : m) {
    if (v.type == ValueType::kInvalid || v.type == ValueType::kObject)
      return Errorf("{}: Type must be specified", k);
    if (v.optional && v.required) return Errorf("{}: Optional or Required must be set, not both", k);
    if (v.required && v.computed) return Errorf("{}: Cannot be both Required and Computed", k);
    if (!v.required && !v.optional && !v.computed)
      return Errorf("{}: One of optional, required, or computed must be set", k);
    // Required together with Computed was refused above, so not optional means the provider alone
    // sets the value.
    bool computedOnly = v.computed && !v.optional;
    switch (v.configMode) {
      case ConfigMode::kBlock:
        if (v.elem.resource() == nullptr)
          return Errorf("{}: ConfigMode of block is allowed only when Elem is *schema.Resource", k);
        if (attrsOnly)
          return Errorf("{}: ConfigMode of block cannot be used in child of schema with ConfigMode of attribute", k);
        if (computedOnly) return Errorf("{}: ConfigMode of block cannot be used for computed schema", k);
        break;
      case ConfigMode::kAttr: break;
      case ConfigMode::kAuto:
        if (v.elem.resource() != nullptr && attrsOnly)
          return Errorf("{}: in *schema.Resource with ConfigMode of attribute, so must also have ConfigMode of "
                        "attribute", k);
        break;
    }
    // Looks at defaultValue alone; a defaultFunc is refused only on computed-only fields further
    // down.
    bool hasDefault = !v.defaultValue.IsNil();
    if (v.computed && hasDefault) return Errorf("{}: Default must be nil if computed", k);
    if (v.required && hasDefault) return Errorf("{}: Default cannot be set with Required", k);
    if (!v.conflictsWith.empty() && v.required) return Errorf("{}: ConflictsWith cannot be set with Required", k);
    if (!v.conflictsWith.empty()) {
      auto st = checkConflictKeys(k, v, top);
      if (!st) return Errorf("ConflictsWith: {}", st.error().message());
    }
    if (v.type == ValueType::kList || v.type == ValueType::kSet) {
      if (v.elem.empty()) return Errorf("{}: Elem must be set for lists", k);
      if (hasDefault) return Errorf("{}: Default is not valid for lists or sets", k);
      if (v.type != ValueType::kSet && v.set) return Errorf("{}: Set can only be set for TypeSet", k);
      if (auto const* r = v.elem.resource()) {
        auto st = internalValidate(r->schema, top, attrsOnly || v.configMode == ConfigMode::kAttr);
        if (!st) return st;
      } else if (auto const* s = v.elem.schema()) {
        // The element has no role of its own; required, optional and computed belong to the
        // collection.
        if (s->computed || s->optional || s->required) return Errorf("{}: Elem must have only Type set", k);
      }
    } else if (v.maxItems > 0 || v.minItems > 0) {
      return Errorf("{}: MaxItems and MinItems are only supported on lists or sets", k);
    }
    if (v.type == ValueType::kMap && v.elem.resource() != nullptr)
      return Errorf("{}: TypeMap with Elem *Resource not supported,use TypeList/TypeSet with Elem *Resource or "
                    "TypeMap with Elem *Schema", k);
    // Nothing in the configuration feeds such a field, so settings that act on configured values
    // are refused. A fixed default has already been refused above.
    if (computedOnly) {
      if (!v.conflictsWith.empty())
        return Errorf("{}: ConflictsWith is for configurable attributes,there's nothing to configure on "
                      "computed-only field", k);
      if (v.defaultFunc) return Errorf("{}: DefaultFunc is for configurable attributes,there's nothing to configure "
                                       "on computed-only field", k);
      if (v.diffSuppressFunc)
        return Errorf("{}: DiffSuppressFunc is for suppressing differences between config and state "
                      "representation. There is no config for computed-only field, nothing to compare.", k);
      if (v.maxItems > 0) return Errorf("{}: MaxItems is for configurable attributes,there's nothing to configure "
                                        "on computed-only field", k);
      if (v.minItems > 0) return Errorf("{}: MinItems is for configurable attributes,there's nothing to configure "
                                        "on computed-only field", k);
      if (v.stateFunc) return Errorf("{}: StateFunc is extraneous, value should just be changed before setting on "
                                     "computed-only field", k);
      if (v.validateFunc) return Errorf("{}: ValidateFunc is for validating user input, there's nothing to "
                                        "validate on computed-only field", k);
    }
    if (v.validateFunc && (v.type == ValueType::kList || v.type == ValueType::kSet))
      return Errorf("{}: ValidateFunc and ValidateDiagFunc are not yet supported on lists or sets.", k);
    if (v.deprecated.empty() && v.removed.empty() && !isValidFieldName(k))
      return Errorf("{}: Field name may only contain lowercase alphanumeric characters & underscores.", k);
  }
  return {};
}

}  // namespace

Status InternalValidate(SchemaMap const& m) { return internalValidate(m, m, false); }

// The schema is checked first, whatever the handlers; the rules after that hold only where
// createFunc is set.
Status InternalValidate(Resource const& r) {
  auto st = InternalValidate(r.schema);
  if (!st) return st;
  if (!r.createFunc) return {};  // nothing writes this resource: no further rules
  // Without an update handler a changed field can only be applied by replacement. Fields with
  // computed set are exempt, Optional+Computed ones included.
  if (!r.updateFunc) {
    std::vector<std::string> nonForceNew;
    for (auto const& [k, v] : r.schema)
      if (!v.forceNew && !v.computed) nonForceNew.push_back(k);
    if (!nonForceNew.empty())
      return Errorf("No Update defined, must set ForceNew on: {}", fmt::join(nonForceNew, ", "));
  } else {
    // The reverse case: an Optional+Computed field without forceNew counts as updatable, and one
    // such field is enough to justify updateFunc.
    size_t updatable = 0;
    for (auto const& [k, v] : r.schema)
      if (!(v.forceNew || (v.computed && !v.optional))) ++updatable;
    if (updatable == 0) return Error("All fields are ForceNew or Computed w/out Optional, Update is superfluous");
  }
  if (!r.readFunc) return Error("Read must be implemented");
  if (!r.deleteFunc) return Error("Delete must be implemented");
  static char const* const kReserved[] = {"connection", "count", "depends_on", "id", "lifecycle", "provider",
                                          "provisioner"};
  // Only top-level names are looked up here, so a nested block may use them. An id field passes
  // when it is deprecated or removed.
  for (auto const* name : kReserved) {
    auto it = r.schema.find(name);
    if (it == r.schema.end()) continue;
    if (std::string_view(name) == "id" && (!it->second.deprecated.empty() || !it->second.removed.empty())) continue;
    return Errorf("{} is a reserved field name", name);
  }
  return {};
}

// Prefixes the failing part, so a bad field reads like "resource x: port: Type must be specified".
Status InternalValidate(Provider const& p) {
  auto st = InternalValidate(p.schema);
  if (!st) return Errorf("provider: {}", st.error().message());
  for (auto const& [name, r] : p.resourcesMap) {
    auto rs = InternalValidate(r);
    if (!rs) return Errorf("resource {}: {}", name, rs.error().message());
  }
  return {};
}

}  // namespace tarvenix::pluginsdk::schema
