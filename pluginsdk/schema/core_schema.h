// The host's view of a schema: a block of typed attributes and nested block
// types, derived from the attribute schema exactly as the legacy SDK derives
// it, and its protocol form.
#pragma once

#include <map>
#include <string>

#include "pluginsdk/schema/schema.h"
#include "pluginsdk/tfprotov5/provider_server.h"
#include "pluginsdk/value/value.h"

namespace tarvenix::pluginsdk::schema {

enum class Nesting { kSingle, kGroup, kList, kSet, kMap };

struct CoreAttribute {
  value::Type type;
  bool optional = false;
  bool required = false;
  bool computed = false;
  bool sensitive = false;
  std::string description;
};

struct CoreNestedBlock;

struct CoreBlock {
  std::map<std::string, CoreAttribute> attributes;
  std::map<std::string, CoreNestedBlock> blockTypes;

  // The object type of the block's values: its attributes plus one attribute
  // per block type (list, set or map of objects; an object for single).
  value::Type ImpliedType() const;
};

struct CoreNestedBlock {
  CoreBlock block;
  Nesting nesting = Nesting::kList;
  int minItems = 0;
  int maxItems = 0;
};

// The block of a schema map (provider configuration, nested resources).
CoreBlock CoreConfigSchema(SchemaMap const& m);
// The block of a resource: its schema map plus the implicit "id".
CoreBlock CoreConfigSchema(Resource const& r);

// The value type of one attribute schema as the host sees it.
value::Type CoreConfigSchemaType(Schema const& s);

tfprotov5::SchemaBlock ToProtoBlock(CoreBlock const& b);

}  // namespace tarvenix::pluginsdk::schema
