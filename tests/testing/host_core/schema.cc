/*
 * Turns the schema messages a provider answers into the host's Block model, then derives types and
 * empty values from that model and checks it for problems. Conversion walks nested blocks
 * recursively and stops at the first type or nesting mode it can't use, while validation walks the
 * same tree and collects its findings in a list. The implied type decides how values of a block
 * are encoded and decoded, so it and the empty value have to agree on attribute names and nesting.
 */
#include "tests/testing/host_core/schema.h"

#include <regex>

#include <fmt/format.h>

namespace tarvenix::testing::host_core {

using value::Type;
using value::Value;

// Nested blocks become attributes of the object, wrapped by their nesting mode. A list block
// "rule" holding a number attribute "port" gives an attribute "rule" of type list of object with
// "port". Attributes go in first and emplace does not overwrite, so an attribute wins over a block
// type of the same name.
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

// Fills the same names as ImpliedType, in the same order of precedence, so the values match the
// attribute types passed along with them.
Value Block::EmptyValue() const {
  std::map<std::string, Value> values;
  for (auto const& [name, a] : attributes) values.emplace(name, Value::Null(a.type));
  for (auto const& [name, nb] : blockTypes) values.emplace(name, nb.EmptyValue());
  return Value::Object(ImpliedType().Attributes(), std::move(values));
}

// A group block is the one mode that yields an object when nothing is configured; a single block
// yields null, and the collections are empty rather than null.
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

// Errors gain a prefix at each level on the way out, so a bad type two levels down reads like:
// block "a": block "b": attribute "c": invalid type. A repeated attribute name keeps the last
// definition, a repeated block type name the first.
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
      // The message shows the mode as a number because it has no counterpart in Nesting.
      default: return Errorf("block {:?}: unsupported nesting mode {}", nb.typeName, static_cast<int>(nb.nesting));
    }
    out.blockTypes.emplace(nb.typeName, std::move(b));
  }
  return out;
}

// The provider block, the resources and the data sources are converted in that order, and the
// first failure discards what was converted before it.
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

namespace {

// Looks through collections and objects to any depth, so a dynamic type inside a list of objects
// is found too.
bool hasDynamicTypes(Type const& t) {
  switch (t.kind()) {
    case value::Kind::kDynamic: return true;
    case value::Kind::kList:
    case value::Kind::kSet:
    case value::Kind::kMap: return hasDynamicTypes(t.Element());
    case value::Kind::kObject:
      for (auto const& [name, at] : t.Attributes())
        if (hasDynamicTypes(at)) return true;
      return false;
    default: return false;
  }
}

// The prefix carries the path of the enclosing blocks: for "port" inside the block "check" it is
// "check.", which gives "check.port". Problems are appended and the walk goes on, so one run can
// report several for the same name.
void internalValidate(Block const& block, std::string const& prefix, std::vector<std::string>& out) {
  static std::regex const validName("^[a-z0-9_]+$");
  for (auto const& [name, a] : block.attributes) {
    std::string at = prefix + name;
    if (!a.optional && !a.required && !a.computed) out.push_back(at + ": must set Optional, Required or Computed");
    if (a.optional && a.required) out.push_back(at + ": cannot set both Optional and Required");
    if (a.computed && a.required) out.push_back(at + ": cannot set both Computed and Required");
  }
  for (auto const& [name, nb] : block.blockTypes) {
    std::string at = prefix + name;
    // A clash with an attribute is reported in place of the character check, not in addition to
    // it.
    if (block.attributes.count(name)) out.push_back(at + ": name defined as both attribute and block type");
    else if (!std::regex_match(name, validName))
      out.push_back(at + ": name may contain only lowercase letters, digits and underscores");
    if (nb.minItems < 0 || nb.maxItems < 0)
      out.push_back(at + ": MinItems and MaxItems must both be greater than zero");
    switch (nb.nesting) {
      case Nesting::kSingle:
        // Bounds of 1 and 1 pass, 0 and 1 are reported as not matching, and 2 and 2 match but are
        // reported as out of range.
        if (nb.minItems != nb.maxItems) out.push_back(at + ": MinItems and MaxItems must match in NestingSingle mode");
        else if (nb.minItems < 0 || nb.minItems > 1)
          out.push_back(at + ": MinItems and MaxItems must be set to either 0 or 1 in NestingSingle mode");
        break;
      case Nesting::kGroup:
        if (nb.minItems != 0 || nb.maxItems != 0)
          out.push_back(at + ": MinItems and MaxItems cannot be used in NestingGroup mode");
        break;
      case Nesting::kList:
      case Nesting::kSet: {
        char const* mode = nb.nesting == Nesting::kList ? "NestingList" : "NestingSet";
        // A MaxItems of 0 means no upper bound here: 2 and 0 pass, 3 and 2 are reported.
        if (nb.minItems > nb.maxItems && nb.maxItems != 0)
          out.push_back(fmt::format("{}: MinItems must be less than or equal to MaxItems in {} mode", at, mode));
        if (nb.nesting == Nesting::kSet && hasDynamicTypes(nb.ImpliedType()))
          out.push_back(at + ": NestingSet blocks may not contain attributes of cty.DynamicPseudoType");
        break;
      }
      case Nesting::kMap:
        if (nb.minItems != 0 || nb.maxItems != 0)
          out.push_back(at + ": MinItems and MaxItems must both be 0 in NestingMap mode");
        break;
    }
    // Nested blocks are checked even when their parent had problems.
    internalValidate(nb.block, at + ".", out);
  }
}

}  // namespace

// An empty result means that no check found a problem.
std::vector<std::string> InternalValidate(Block const& block) {
  std::vector<std::string> out;
  internalValidate(block, "", out);
  return out;
}

}  // namespace tarvenix::testing::host_core
