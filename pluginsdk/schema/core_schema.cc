/*
 * Turns a tree of attribute schemas into the block form that the host reads, and that form into
 * its protocol message. CoreConfigSchema decides whether an entry becomes an attribute or a nested
 * block. Blocks recurse through coreBlock, while attribute types come from CoreConfigSchemaType,
 * which calls back into CoreConfigSchema when a list or set holds a resource. Default functions
 * run during the conversion, so the published flags can depend on the environment at that moment.
 */
#include "pluginsdk/schema/core_schema.h"

namespace tarvenix::pluginsdk::schema {
namespace {

CoreAttribute coreAttribute(Schema const& s) {
  // A Required attribute whose DefaultFunc supplies a value (typically from
  // the environment) is published as optional: the host has no notion of
  // conditionally required attributes.
  bool required = s.required;
  bool optional = s.optional;
  if (required && s.defaultFunc) {
    auto v = s.defaultFunc();
    // Only a default that is present and nil keeps the attribute required; a call that yields no
    // usable result makes it optional too.
    if (!v || !v->IsNil()) {
      required = false;
      optional = true;
    }
  }
  return CoreAttribute{.type = CoreConfigSchemaType(s),
                       .optional = optional,
                       .required = required,
                       .computed = s.computed,
                       .sensitive = s.sensitive,
                       .description = s.description};
}

// The schema's elem must hold a resource, because the pointer is used without a test.
CoreNestedBlock coreBlock(Schema const& s) {
  CoreNestedBlock ret;
  ret.block = CoreConfigSchema(s.elem.resource()->schema);
  switch (s.type) {
    case ValueType::kSet: ret.nesting = Nesting::kSet; break;
    case ValueType::kMap: ret.nesting = Nesting::kMap; break;
    default: ret.nesting = Nesting::kList; break;
  }
  ret.minItems = s.minItems;
  ret.maxItems = s.maxItems;
  // A required block with no minimum gets 1, so that leaving it out is an error; an explicit
  // minimum such as 2 stays.
  if (s.required && s.minItems == 0) ret.minItems = 1;
  // The legacy SDK ignored MinItems of optional blocks; the host must too.
  if (s.optional && s.minItems > 0) ret.minItems = 0;
  // CoreConfigSchema gets here only in kBlock mode, since kAuto publishes computed-only entries as
  // attributes. Configuration cannot supply such items, so no limits apply.
  if (s.computed && !s.optional) {
    ret.minItems = 0;
    ret.maxItems = 0;
  }
  return ret;
}

}  // namespace

value::Type CoreConfigSchemaType(Schema const& s) {
  switch (s.type) {
    case ValueType::kString: return value::Type::String();
    case ValueType::kBool: return value::Type::Bool();
    case ValueType::kInt:
    case ValueType::kFloat: return value::Type::Number();
    case ValueType::kList:
    case ValueType::kSet:
    case ValueType::kMap: {
      // String stands in when no element type is given, and for a map whose elem is a resource. A
      // list or set of resources becomes a list or set of objects instead.
      value::Type elem = value::Type::String();
      if (auto const* es = s.elem.schema()) elem = CoreConfigSchemaType(*es);
      else if (auto const* er = s.elem.resource(); er && s.type != ValueType::kMap)
        elem = CoreConfigSchema(er->schema).ImpliedType();
      if (s.type == ValueType::kList) return value::Type::List(elem);
      if (s.type == ValueType::kSet) return value::Type::Set(elem);
      return value::Type::Map(elem);
    }
    default: return value::Type::Dynamic();
  }
}

CoreBlock CoreConfigSchema(SchemaMap const& m) {
  CoreBlock ret;
  for (auto const& [name, s] : m) {
    if (s.elem.empty()) {
      ret.attributes[name] = coreAttribute(s);
      continue;
    }
    if (s.type == ValueType::kMap) {
      // A map's resource element means nothing to the host: a map of strings.
      ret.attributes[name] = coreAttribute(s);
      continue;
    }
    // Only lists, sets and other non-map entries with an elem reach this choice; the mode has no
    // effect on the entries handled above.
    switch (s.configMode) {
      case ConfigMode::kAttr: ret.attributes[name] = coreAttribute(s); break;
      case ConfigMode::kBlock: ret.blockTypes[name] = coreBlock(s); break;
      case ConfigMode::kAuto:
        // This test must come before the resource test: a computed-only list of resources is
        // published as an attribute holding a list of objects, not as a block.
        if (s.computed && !s.optional) {
          // Computed-only values never appear in configuration.
          ret.attributes[name] = coreAttribute(s);
        } else if (s.elem.resource() != nullptr) {
          ret.blockTypes[name] = coreBlock(s);
        } else {
          ret.attributes[name] = coreAttribute(s);
        }
        break;
    }
  }
  return ret;
}

CoreBlock CoreConfigSchema(Resource const& r) {
  CoreBlock b = CoreConfigSchema(r.schema);
  // A declared "id" is kept as it is. Nested blocks are built by the SchemaMap overload, so they
  // get no implicit "id".
  if (b.attributes.count("id") == 0)
    b.attributes["id"] = CoreAttribute{.type = value::Type::String(), .optional = true, .computed = true};
  return b;
}

// A string attribute "name" and a list block "rule" with a number "port" give an object with name
// as string and rule as a list of objects that have port as number.
value::Type CoreBlock::ImpliedType() const {
  std::map<std::string, value::Type> attrs;
  for (auto const& [name, a] : attributes) attrs[name] = a.type;
  for (auto const& [name, nb] : blockTypes) {
    value::Type t = nb.block.ImpliedType();
    switch (nb.nesting) {
      case Nesting::kSingle:
      case Nesting::kGroup: attrs[name] = t; break;
      case Nesting::kList: attrs[name] = value::Type::List(t); break;
      case Nesting::kSet: attrs[name] = value::Type::Set(t); break;
      case Nesting::kMap: attrs[name] = value::Type::Map(t); break;
    }
  }
  return value::Type::Object(std::move(attrs));
}

// Recurses into each nested block. The source maps are ordered by name, so the same schema gives
// the same order of attributes and blocks each time.
tfprotov5::SchemaBlock ToProtoBlock(CoreBlock const& b) {
  tfprotov5::SchemaBlock out;
  for (auto const& [name, a] : b.attributes) {
    out.attributes.push_back(tfprotov5::SchemaAttribute{
        .name = name,
        .type = a.type.ToJSON(),
        .description = a.description,
        .required = a.required,
        .optional = a.optional,
        .computed = a.computed,
        .sensitive = a.sensitive,
    });
  }
  for (auto const& [name, nb] : b.blockTypes) {
    tfprotov5::SchemaNestedBlock pb;
    pb.typeName = name;
    pb.block = ToProtoBlock(nb.block);
    switch (nb.nesting) {
      case Nesting::kSingle: pb.nesting = tfprotov5::NestingMode::kSingle; break;
      case Nesting::kGroup: pb.nesting = tfprotov5::NestingMode::kGroup; break;
      case Nesting::kList: pb.nesting = tfprotov5::NestingMode::kList; break;
      case Nesting::kSet: pb.nesting = tfprotov5::NestingMode::kSet; break;
      case Nesting::kMap: pb.nesting = tfprotov5::NestingMode::kMap; break;
    }
    pb.minItems = nb.minItems;
    pb.maxItems = nb.maxItems;
    out.blockTypes.push_back(std::move(pb));
  }
  return out;
}

}  // namespace tarvenix::pluginsdk::schema
