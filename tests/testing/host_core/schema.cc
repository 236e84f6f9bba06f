#include "tests/testing/host_core/schema.h"

#include <fmt/format.h>

namespace tarvenix::testing::host_core {

using value::Type;
using value::Value;

Type Block::ImpliedType() const {
  std::map<std::string, Type> types;
  for (auto const& [name, a] : attributes) types.emplace(name, a.type);
  for (auto const& [name, nb] : blockTypes) {
    Type element = nb.ImpliedType();
    switch (nb.nesting) {
      case Nesting::kSingle:
      case Nesting::kGroup: types.emplace(name, element); break;
      case Nesting::kList: types.emplace(name, Type::List(element)); break;
      case Nesting::kSet: types.emplace(name, Type::Set(element)); break;
      case Nesting::kMap: types.emplace(name, Type::Map(element)); break;
    }
  }
  return Type::Object(std::move(types));
}

Value Block::EmptyValue() const {
  std::map<std::string, Value> values;
  for (auto const& [name, a] : attributes) values.emplace(name, Value::Null(a.type));
  for (auto const& [name, nb] : blockTypes) values.emplace(name, nb.EmptyValue());
  return Value::Object(ImpliedType().Attributes(), std::move(values));
}

Value NestedBlock::EmptyValue() const {
  Type element = ImpliedType();
  switch (nesting) {
    case Nesting::kSingle: return Value::Null(element);
    case Nesting::kGroup: return block.EmptyValue();
    case Nesting::kList: return Value::List(element, {});
    case Nesting::kSet: return Value::Set(element, {});
    case Nesting::kMap: return Value::Map(element, {});
  }
  return Value::Null(element);
}

Result<Block> BlockFromProto(tfprotov5::SchemaBlock const& in) {
  Block out;
  for (auto const& a : in.attributes) {
    auto type = Type::FromJSON(a.type);
    if (!type) return Errorf("attribute {:?}: invalid type {:?}: {}", a.name, a.type, type.error().message());
    out.attributes[a.name] = Attribute{.type = std::move(*type),
                                       .required = a.required,
                                       .optional = a.optional,
                                       .computed = a.computed,
                                       .sensitive = a.sensitive};
  }
  for (auto const& nb : in.blockTypes) {
    auto block = BlockFromProto(nb.block);
    if (!block) return Errorf("block {:?}: {}", nb.typeName, block.error().message());
    NestedBlock b{.block = std::move(*block), .minItems = nb.minItems, .maxItems = nb.maxItems};
    switch (nb.nesting) {
      case tfprotov5::NestingMode::kSingle: b.nesting = Nesting::kSingle; break;
      case tfprotov5::NestingMode::kGroup: b.nesting = Nesting::kGroup; break;
      case tfprotov5::NestingMode::kList: b.nesting = Nesting::kList; break;
      case tfprotov5::NestingMode::kSet: b.nesting = Nesting::kSet; break;
      case tfprotov5::NestingMode::kMap: b.nesting = Nesting::kMap; break;
      default: return Errorf("block {:?}: unsupported nesting mode {}", nb.typeName, static_cast<int>(nb.nesting));
    }
    out.blockTypes.emplace(nb.typeName, std::move(b));
  }
  return out;
}

Result<ProviderSchema> ProviderSchemaFromProto(tfprotov5::GetProviderSchemaResponse const& in) {
  ProviderSchema out;
  auto provider = BlockFromProto(in.provider.block);
  if (!provider) return Errorf("provider schema: {}", provider.error().message());
  out.provider = std::move(*provider);
  for (auto const& [name, s] : in.resourceSchemas) {
    auto block = BlockFromProto(s.block);
    if (!block) return Errorf("resource type {:?}: {}", name, block.error().message());
    out.resources.emplace(name, ResourceSchema{.version = s.version, .block = std::move(*block)});
  }
  for (auto const& [name, s] : in.dataSourceSchemas) {
    auto block = BlockFromProto(s.block);
    if (!block) return Errorf("data source {:?}: {}", name, block.error().message());
    out.dataSources.emplace(name, ResourceSchema{.version = s.version, .block = std::move(*block)});
  }
  return out;
}

}  // namespace tarvenix::testing::host_core
