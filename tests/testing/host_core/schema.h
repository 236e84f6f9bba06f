// The host's own model of a provider's schemas, built from what
// GetProviderSchema answers: blocks of typed attributes and nested block
// types, and the object type a block's values have.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "common/result.h"
#include "pluginsdk/tfprotov5/provider_server.h"
#include "pluginsdk/value/value.h"

namespace tarvenix::testing::host_core {

namespace tfprotov5 = ::tarvenix::pluginsdk::tfprotov5;
namespace value = ::tarvenix::pluginsdk::value;

enum class Nesting { kSingle, kGroup, kList, kSet, kMap };

struct Attribute {
  value::Type type;
  bool required = false;
  bool optional = false;
  bool computed = false;
  bool sensitive = false;
};

struct NestedBlock;

struct Block {
  std::map<std::string, Attribute> attributes;
  std::map<std::string, NestedBlock> blockTypes;

  // Attributes, plus one attribute per block type: an object (single,
  // group), a list, set or map of objects.
  value::Type ImpliedType() const;
  // What decoding an empty block gives: null attributes, null single blocks,
  // group blocks of nulls, empty list, set and map blocks.
  value::Value EmptyValue() const;
};

struct NestedBlock {
  Block block;
  Nesting nesting = Nesting::kList;
  int64_t minItems = 0;
  int64_t maxItems = 0;

  value::Type ImpliedType() const { return block.ImpliedType(); }  // of one element
  value::Value EmptyValue() const;                                 // no blocks of this type
};

struct ResourceSchema {
  int64_t version = 0;
  Block block;
};

struct ProviderSchema {
  Block provider;
  std::map<std::string, ResourceSchema> resources;
  std::map<std::string, ResourceSchema> dataSources;
};

// The schema as the host reads it: attribute types parsed from their type
// JSON. A type that does not parse, or a nesting mode the protocol does not
// define, makes the whole schema unusable, as it does for the host.
Result<Block> BlockFromProto(tfprotov5::SchemaBlock const& in);
Result<ProviderSchema> ProviderSchemaFromProto(tfprotov5::GetProviderSchemaResponse const& in);

// The checks the host runs on a schema when it loads a provider: attribute
// flags, block names, and item bounds that fit the nesting mode. Each problem
// as the host words it ("check.port: cannot set both Computed and Required").
std::vector<std::string> InternalValidate(Block const& block);

}  // namespace tarvenix::testing::host_core
