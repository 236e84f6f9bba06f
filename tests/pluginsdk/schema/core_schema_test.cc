// The host's block schema derived from attribute schemas, as the legacy SDK
// derives it.
#include <gtest/gtest.h>

#include "pluginsdk/schema/core_schema.h"
#include "pluginsdk/schema/grpc_provider.h"
#include "tests/pluginsdk/schema/example_provider.h"

namespace tarvenix::pluginsdk::schema::schematest {
namespace {

using VT = ValueType;

// Element resource shared by the block cases. Kept as a block it is described as a:"string":R
// b:"number":C; folded into an attribute type it becomes ["object",{"a":"string","b":"number"}],
// where the two members' own flags no longer show.
Resource nested() {
  return Resource{.schema = {{"a", {.type = VT::kString, .required = true}},
                             {"b", {.type = VT::kInt, .computed = true}}}};
}

std::string describe(tfprotov5::SchemaBlock const& b);

// Gives name:type:flags. The type is printed as the JSON text the attribute carries, which is why
// a plain string shows with its quotes, as in f:"string":R. Flags are added in the fixed order R,
// O, C, S, so the expected texts must spell them in that order, for example OC and never CO.
std::string describeAttr(tfprotov5::SchemaAttribute const& a) {
  std::string flags;
  if (a.required) flags += "R";
  if (a.optional) flags += "O";
  if (a.computed) flags += "C";
  if (a.sensitive) flags += "S";
  return a.name + ":" + a.type + ":" + flags;
}

std::string describe(tfprotov5::SchemaBlock const& b) {
  std::string out;
  for (auto const& a : b.attributes) out += (out.empty() ? "" : " ") + describeAttr(a);
  for (auto const& nb : b.blockTypes) {
    // The nesting value is used directly as an index, so these names must stay in the numeric
    // order of the enum, and a new nesting mode needs a name here before a schema may use it.
    char const* modes[] = {"invalid", "single", "list", "set", "map", "group"};
    out += (out.empty() ? "" : " ") + nb.typeName + "{" + modes[static_cast<int>(nb.nesting)] + " " +
           std::to_string(nb.minItems) + ".." + std::to_string(nb.maxItems) + " " + describe(nb.block) + "}";
  }
  return out;
}

struct MappingCase {
  std::string name;
  Schema schema;
  // An attribute and a block are told apart by the text alone: f:type:flags for the first, f{...}
  // for the second.
  std::string want;  // the resource block without "id", described
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case name in failure
// messages instead of the bytes of the struct.
void PrintTo(MappingCase const& c, std::ostream* os) { *os << c.name; }

class Mapping : public ::testing::TestWithParam<MappingCase> {};

// Puts the schema of the case under the single attribute f of a resource x_r, asks a real server
// for its schema and compares the description. The added id is cut out of the text first, so that
// the table need not repeat it in every expectation.
TEST_P(Mapping, AsTheLegacySDK) {
  Provider p{.resourcesMap = {{"x_r", Resource{.schema = {{"f", GetParam().schema}}}}}};
  GRPCProviderServer server(std::move(p));
  auto resp = server.GetProviderSchema();
  auto const& block = resp.resourceSchemas.at("x_r").block;
  // Holds even when f turns into a block, because the implicit id is still an attribute then.
  ASSERT_FALSE(block.attributes.empty());
  std::string got = describe(block);
  // The implicit id is always there.
  auto idPos = got.find("id:\"string\":OC");
  // Has to stop the test: erasing at npos would throw std::out_of_range.
  ASSERT_NE(idPos, std::string::npos) << got;
  // Cutting the id leaves its separator behind. After an attribute f the text ends in a blank,
  // since f sorts before id; before a block f it starts with one, since blocks follow the
  // attributes. The next steps remove blanks at either end and fold double ones.
  got.erase(idPos, std::string("id:\"string\":OC").size());
  while (got.find("  ") != std::string::npos) got.replace(got.find("  "), 2, " ");
  // The emptiness checks here and below come first because front, back and pop_back are undefined
  // on an empty string.
  if (!got.empty() && got.front() == ' ') got.erase(0, 1);
  if (!got.empty() && got.back() == ' ') got.pop_back();
  EXPECT_EQ(got, GetParam().want);
}

// A list or set of a resource becomes a block, unless it is only computed or asks for attribute
// mode; then it is an attribute of object type. A map stays a map of strings even with a resource
// as element. A required block without a minimum gets 1, while an optional one gets 0 even when it
// asks for 2. A default function that yields a value turns Required into Optional; one that yields
// nil leaves it. Case names become test names, so they must be unique and free of blanks.
INSTANTIATE_TEST_SUITE_P(
    Cases, Mapping,
    ::testing::Values(
        MappingCase{"String", {.type = VT::kString, .required = true}, "f:\"string\":R"},
        MappingCase{"IntIsNumber", {.type = VT::kInt, .optional = true, .computed = true}, "f:\"number\":OC"},
        MappingCase{"FloatIsNumber", {.type = VT::kFloat, .optional = true}, "f:\"number\":O"},
        MappingCase{"Sensitive", {.type = VT::kBool, .optional = true, .sensitive = true}, "f:\"bool\":OS"},
        MappingCase{"ListOfString", {.type = VT::kList, .optional = true, .elem = VT::kString},
                    "f:[\"list\",\"string\"]:O"},
        MappingCase{"SetOfInt", {.type = VT::kSet, .optional = true, .elem = Schema{.type = VT::kInt}},
                    "f:[\"set\",\"number\"]:O"},
        MappingCase{"MapWithoutElem", {.type = VT::kMap, .optional = true}, "f:[\"map\",\"string\"]:O"},
        MappingCase{"MapOfResourceIsStrings", {.type = VT::kMap, .optional = true, .elem = nested()},
                    "f:[\"map\",\"string\"]:O"},
        MappingCase{"ListOfResourceIsBlock", {.type = VT::kList, .optional = true, .elem = nested(), .maxItems = 1},
                    "f{list 0..1 a:\"string\":R b:\"number\":C}"},
        MappingCase{"SetOfResourceIsBlock", {.type = VT::kSet, .optional = true, .elem = nested()},
                    "f{set 0..0 a:\"string\":R b:\"number\":C}"},
        MappingCase{"RequiredBlockNeedsOne", {.type = VT::kList, .required = true, .elem = nested()},
                    "f{list 1..0 a:\"string\":R b:\"number\":C}"},
        MappingCase{"OptionalBlockIgnoresMinItems",
                    {.type = VT::kList, .optional = true, .elem = nested(), .minItems = 2, .maxItems = 3},
                    "f{list 0..3 a:\"string\":R b:\"number\":C}"},
        MappingCase{"OptionalComputedBlock", {.type = VT::kList, .optional = true, .computed = true, .elem = nested()},
                    "f{list 0..0 a:\"string\":R b:\"number\":C}"},
        MappingCase{"ComputedOnlyIsAttribute", {.type = VT::kList, .computed = true, .elem = nested()},
                    "f:[\"list\",[\"object\",{\"a\":\"string\",\"b\":\"number\"}]]:C"},
        MappingCase{"ConfigModeAttr",
                    {.type = VT::kSet, .optional = true, .elem = nested(), .configMode = ConfigMode::kAttr},
                    "f:[\"set\",[\"object\",{\"a\":\"string\",\"b\":\"number\"}]]:O"},
        MappingCase{"RequiredWithEnvDefaultIsOptional",
                    {.type = VT::kString, .required = true, .defaultFunc = []() -> Result<Datum> { return Datum("x"); }},
                    "f:\"string\":O"},
        MappingCase{"RequiredWithEmptyDefaultFunc",
                    {.type = VT::kString, .required = true, .defaultFunc = []() -> Result<Datum> { return Datum(); }},
                    "f:\"string\":R"}),
    [](auto const& info) { return info.param.name; });

TEST(SchemaConversion, ProviderAndResources) {
  GRPCProviderServer server(ExampleProvider(std::make_shared<Store>()));
  auto resp = server.GetProviderSchema();
  // The provider block gets no implicit id, unlike the resource block below.
  EXPECT_EQ(describe(resp.provider.block), "token:\"string\":O");
  EXPECT_EQ(resp.provider.block.attributes[0].description, "API token");
  // Checked fatally before the lookup, since at throws for a missing key.
  ASSERT_EQ(resp.resourceSchemas.size(), 1u);
  auto const& s = resp.resourceSchemas.at("example_thing");
  EXPECT_EQ(s.version, 0);
  // Attributes and blocks come sorted by name; nested blocks get no id.
  EXPECT_EQ(describe(s.block),
            "alias:\"string\":O arn:\"string\":C description:\"string\":O enabled:\"bool\":O id:\"string\":OC "
            "legacy:\"string\":O mode:\"string\":OC name:\"string\":R ports:[\"set\",\"number\"]:O "
            "priority:\"number\":O secret:\"string\":OS size:\"number\":O tags:[\"map\",\"string\"]:O "
            "user_data:\"string\":O zones:[\"list\",\"string\"]:O "
            "check{list 0..1 interval:\"number\":O path:\"string\":R status:\"string\":C} "
            "rule{set 0..0 note:\"string\":O port:\"number\":R protocol:\"string\":R}");
  // Every type parses back.
  for (auto const& a : s.block.attributes) EXPECT_TRUE(value::Type::FromJSON(a.type).has_value()) << a.type;
}

// A resource may declare its own id, and the conversion must not replace it with the implicit one.
TEST(SchemaConversion, DeclaredIdIsKept) {
  CoreBlock b = CoreConfigSchema(Resource{.schema = {{"id", {.type = VT::kString, .computed = true,
                                                            .deprecated = "do not use"}}}});
  // The implicit id would be Optional and Computed, so a false here shows that the declared
  // attribute survived.
  EXPECT_FALSE(b.attributes.at("id").optional);
  EXPECT_TRUE(b.attributes.at("id").computed);
}

// Runs the schema checks over small maps and compares the whole message, including the attribute
// name in it, so rewording an error in the validator breaks this table.
TEST(SchemaConversion, InternalValidateCatchesMistakes) {
  struct Case {
    std::string name;
    SchemaMap m;
    // Empty when the map is expected to pass.
    std::string error;
  };
  std::vector<Case> cases = {
      {"Ok", {{"a", {.type = VT::kString, .optional = true}}}, ""},
      {"RequiredComputed", {{"a", {.type = VT::kString, .required = true, .computed = true}}},
       "a: Cannot be both Required and Computed"},
      {"NoFlags", {{"a", {.type = VT::kString}}}, "a: One of optional, required, or computed must be set"},
      {"DefaultWithRequired", {{"a", {.type = VT::kString, .required = true, .defaultValue = "x"}}},
       "a: Default cannot be set with Required"},
      {"ListWithoutElem", {{"a", {.type = VT::kList, .optional = true}}}, "a: Elem must be set for lists"},
      {"MaxItemsOnScalar", {{"a", {.type = VT::kString, .optional = true, .maxItems = 1}}},
       "a: MaxItems and MinItems are only supported on lists or sets"},
      {"BadName", {{"A-b", {.type = VT::kString, .optional = true}}},
       "A-b: Field name may only contain lowercase alphanumeric characters & underscores."},
      {"ConflictUnknown", {{"a", {.type = VT::kString, .optional = true, .conflictsWith = {"zz"}}}},
       "ConflictsWith: a references unknown attribute (zz) at part (zz)"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    auto st = InternalValidate(c.m);
    // The result is true on success, and error() is read only when it is not; success is mapped to
    // the empty text so that both outcomes go through one comparison.
    EXPECT_EQ(st ? "" : st.error().message(), c.error);
  }
  // The provider used by the other tests must itself be valid; the next check relies on that.
  EXPECT_TRUE(InternalValidate(ExampleProvider(std::make_shared<Store>())));
  Resource noUpdate = ExampleResource();
  // The same resource passed just above as part of the provider, so the missing update handler is
  // the only thing that can make it fail. Attributes such as description can change without
  // forcing a replacement and need that handler.
  noUpdate.updateFunc = nullptr;
  EXPECT_FALSE(InternalValidate(noUpdate));
}

}  // namespace
}  // namespace tarvenix::pluginsdk::schema::schematest
