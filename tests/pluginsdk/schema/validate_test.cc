// Configuration validation as the legacy SDK does it: required, computed-only,
// conflicts, item limits, types and validate functions; unknowns skipped.
// Each diagnostic is at its attribute's path (within a set, the set's).
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/pluginsdk/schema/example_provider.h"

namespace tarvenix::pluginsdk::schema::schematest {
namespace {

struct ValidateCase {
  std::string name;
  std::string config;
  // The complete text that DiagsText gives, so extra diagnostics fail a case as much as absent
  // ones do. Empty means the configuration is accepted without warnings.
  std::string want;  // diagnostics, rendered
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ValidateCase. Without it a failing parameter is printed in a far less readable form.
void PrintTo(ValidateCase const& c, std::ostream* os) { *os << c.name; }

class Validate : public ::testing::TestWithParam<ValidateCase> {};

TEST_P(Validate, AsTheLegacySDK) {
  // A server that was never configured: validation must not need the client.
  GRPCProviderServer server(ExampleProvider(std::make_shared<Store>()));
  // The configuration is encoded and decoded with the type implied by the schema, so attributes
  // that a case leaves out reach the server as explicit nulls.
  Type t = CoreConfigSchema(ExampleResource()).ImpliedType();
  auto resp = server.ValidateResourceTypeConfig(
      {.typeName = "example_thing", .config = DV(FromJSON(GetParam().config, t), t)});
  EXPECT_EQ(DiagsText(resp.diagnostics), GetParam().want);
}

// The lambda at the end turns each case name into the test name, so names must be unique and made
// of characters that GoogleTest allows; a space or dash would be rejected. An unknown value
// satisfies a required attribute and skips value checks, but still triggers a deprecation warning.
// The limits are tested on both sides: priority -1 passes and -2 fails.
INSTANTIATE_TEST_SUITE_P(
    Cases, Validate,
    ::testing::Values(
        ValidateCase{"Valid", R"({"name":"a","priority":-1,"check":[{"path":"/h"}]})", ""},
        ValidateCase{"RequiredMissing", R"({})", "ERROR: \"name\": required field is not set @name"},
        ValidateCase{"NestedRequiredMissing", R"({"name":"a","check":[{"interval":3}]})",
                     "ERROR: \"check.0.path\": required field is not set @check[0].path"},
        ValidateCase{"ComputedOnlySet", R"({"name":"a","arn":"x"})", "ERROR: \"arn\": this field cannot be set @arn"},
        ValidateCase{"Conflict", R"({"name":"a","alias":"x","description":"d"})",
                     "ERROR: \"alias\": conflicts with description @alias"},
        ValidateCase{"ConflictWithUnknownIsDeferred", R"({"name":"a","alias":"x","description":"${unknown}"})", ""},
        ValidateCase{"Deprecated", R"({"name":"a","legacy":"x"})",
                     "WARNING: \"legacy\": [DEPRECATED] use description instead @legacy"},
        ValidateCase{"DeprecatedUnknownStillWarns", R"({"name":"a","legacy":"${unknown}"})",
                     "WARNING: \"legacy\": [DEPRECATED] use description instead @legacy"},
        ValidateCase{"MaxItems", R"({"name":"a","check":[{"path":"/a"},{"path":"/b"}]})",
                     "ERROR: check: attribute supports 1 item maximum, config has 2 declared @check"},
        ValidateCase{"ValidateFunc", R"({"name":"a","priority":-2})",
                     "ERROR: expected priority to be at least (-1), got -2 @priority"},
        ValidateCase{"WholeNumber", R"({"name":"a","size":1.5})", "ERROR: size: must be a whole number, got 1.5 @size"},
        // The stored id is the service's: a configured one names itself.
        ValidateCase{"UnknownKey", R"({"name":"a","id":"x"})", "ERROR: invalid or unknown key: id @id"},
        // A set element's position is left out of the message (see ValidateInSets).
        ValidateCase{"NestedWholeNumber", R"({"name":"a","rule":[{"protocol":"tcp","port":2.5}]})",
                     "ERROR: rule: port: must be a whole number, got 2.5 @rule"},
        // Whole, but beyond 64 bits: the range is named, not the form.
        ValidateCase{"WholeNumberBeyond64Bits", R"({"name":"a","size":1e20})",
                     "ERROR: expected size to be in the range (-9223372036854775808 - 9223372036854775807), got "
                     "1e+20 @size"},
        // The flat form's count keys would be lost: refused, named.
        ValidateCase{"MapCountKeys", R"({"name":"a","tags":{"%":"x","#":"y","ok":"z"}})",
                     "ERROR: tags: the map key \"%\" cannot be used: \"%\" and \"#\" are reserved @tags | "
                     "ERROR: tags: the map key \"#\" cannot be used: \"%\" and \"#\" are reserved @tags"},
        ValidateCase{"UnknownsAreNotChecked",
                     R"({"name":"${unknown}","priority":"${unknown}","size":"${unknown}","check":"${unknown}",
                         "rule":[{"protocol":"${unknown}","port":"${unknown}"}]})",
                     ""}),
    [](auto const& info) { return info.param.name; });

// Sets, also nested, beside lists: a set holds its elements by hash code, so
// the position a flat key gives an element is not the one the configuration
// writes it at. Messages name a set element by its set alone ("s: member");
// list elements keep their positions; the path stays at the set.
Resource NestedResource() {
  using VT = ValueType;
  // Checks a block as a whole, not one attribute. The message is built from the key handed in, so
  // its prefix shows how the validator names a set element: "interface" with no position.
  auto blockCheck = [](Datum const& block, std::string const& key) {
    ValidateResult r;
    // The name is optional, and a block without one passes.
    if (block["name"].StringOr() == "taken") r.errors.push_back(Errorf("{}: name \"taken\" is in use", key));
    return r;
  };
  // Makes a required integer schema around a check; it serves both "from" and "size", so the two
  // differ in their limits alone.
  auto const number = [](ValidateFunc check) { return Schema{.type = VT::kInt, .required = true, .validateFunc = check}; };
  // Covers four shapes: a set of blocks, a set of plain strings, a set inside a list and a list
  // inside a set. The last two show where positions are kept and where they are dropped.
  return Resource{
      .schema = {
          {"interface",
           {.type = VT::kSet,
            .optional = true,
            .elem = Resource{.schema = {{"device_index",
                                         {.type = VT::kString,
                                          .required = true,
                                          .validateFunc = validation::StringInSlice({"0", "1", "2"}, false)}},
                                        {"name", {.type = VT::kString, .optional = true}}},
                             .validateFunc = blockCheck}}},
          {"tags",
           {.type = VT::kSet,
            .optional = true,
            .elem = Schema{.type = VT::kString, .validateFunc = validation::StringInSlice({"a", "b"}, false)}}},
          {"rule",
           {.type = VT::kList,
            .optional = true,
            .elem = Resource{.schema = {{"ports",
                                         {.type = VT::kSet,
                                          .optional = true,
                                          .elem = Resource{.schema = {{"from", number(validation::IntBetween(1, 9))}}}}}}}}},
          {"group",
           {.type = VT::kSet,
            .optional = true,
            .elem = Resource{.schema = {{"step",
                                         {.type = VT::kList,
                                          .optional = true,
                                          .elem = Resource{.schema = {{"size", number(validation::IntAtLeast(0))}}}}}}}}},
      }};
}

// In each failing configuration the bad element is written second, so a position leaking from the
// hash order or the written order would change the message.
TEST(ValidateInSets, MessagesGiveNoSetPosition) {
  struct Case {
    std::string name;
    std::string config;
    std::string want;
  };
  // Positions survive outside the set and again below it. In SetInAList the bad port is in the
  // second rule, giving "rule.1.ports: from" at rule[1].ports. In ListInASet the bad step is the
  // second one of its group, giving "group: step.1.size", while the path ends at group because it
  // cannot go past a set.
  std::vector<Case> const cases = {
      // The second block written; by hash it may come first or second.
      {"SecondBlockOfASet", R"({"interface":[{"device_index":"0"},{"device_index":"03"}]})",
       R"(ERROR: expected interface: device_index to be one of ["0" "1" "2"], got 03 @interface)"},
      {"RequiredInASet", R"({"interface":[{"device_index":"1"},{"name":"x"}]})",
       R"(ERROR: "interface: device_index": required field is not set @interface)"},
      {"BlockCheckOfASet", R"({"interface":[{"device_index":"0"},{"device_index":"1","name":"taken"}]})",
       R"(ERROR: interface: name "taken" is in use @interface)"},
      {"ElementOfASetOfTexts", R"({"tags":["a","c"]})", R"(ERROR: expected tags to be one of ["a" "b"], got c @tags)"},
      {"SetInAList", R"({"rule":[{"ports":[{"from":1}]},{"ports":[{"from":1},{"from":0}]}]})",
       "ERROR: expected rule.1.ports: from to be in the range (1 - 9), got 0 @rule[1].ports"},
      {"ListInASet", R"({"group":[{"step":[{"size":1}]},{"step":[{"size":1},{"size":-1}]}]})",
       "ERROR: expected group: step.1.size to be at least (0), got -1 @group"},
  };
  Provider p{.resourcesMap = {{"nested_thing", NestedResource()}}};
  GRPCProviderServer server(std::move(p));
  // Must be derived from the same schema that the server was given, or the encoded configuration
  // would not decode on the other side.
  Type t = CoreConfigSchema(NestedResource()).ImpliedType();
  // One server handles all cases, as validation requests do not depend on each other.
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    auto resp = server.ValidateResourceTypeConfig({.typeName = "nested_thing", .config = DV(FromJSON(c.config, t), t)});
    EXPECT_EQ(DiagsText(resp.diagnostics), c.want);
  }
}

TEST(ValidateResource, UnknownType) {
  GRPCProviderServer server(ExampleProvider(std::make_shared<Store>()));
  // No configuration is sent; the request is answered with the single diagnostic about the type
  // name.
  auto resp = server.ValidateResourceTypeConfig({.typeName = "nope"});
  EXPECT_EQ(DiagsText(resp.diagnostics), "ERROR: Provider doesn't support resource: nope");
}

TEST(ValidateResource, DeprecatedResource) {
  Provider p = ExampleProvider(std::make_shared<Store>());
  // Set before the provider is moved into the server, since p must not be relied on afterwards.
  p.resourcesMap["example_thing"].deprecationMessage = "use example_other";
  GRPCProviderServer server(std::move(p));
  Type t = CoreConfigSchema(ExampleResource()).ImpliedType();
  // The configuration itself is valid, so the warning about the resource is all that is expected.
  auto resp = server.ValidateResourceTypeConfig(
      {.typeName = "example_thing", .config = DV(FromJSON(R"({"name":"a"})", t), t)});
  EXPECT_EQ(DiagsText(resp.diagnostics), "WARNING: use example_other");
}

TEST(PrepareProviderConfig, DefaultsAndValidation) {
  Provider p = ExampleProvider(std::make_shared<Store>());
  // An ordinary default: region is absent from the configuration and comes back as "eu".
  p.schema["region"] = Schema{.type = ValueType::kString, .optional = true, .defaultValue = "eu"};
  // An empty string as the default of a bool is tolerated: it yields false along with a warning
  // that names the attribute.
  p.schema["debug"] = Schema{.type = ValueType::kBool, .optional = true, .defaultValue = ""};
  // The default of a deprecated attribute is not filled in. The result holds null for old, and no
  // deprecation warning appears, since the user did not set it.
  p.schema["old"] = Schema{.type = ValueType::kString, .optional = true, .defaultValue = "x", .deprecated = "gone"};
  GRPCProviderServer server(std::move(p));
  // Written out by hand, so an attribute added to the provider schema above has to be added here
  // as well.
  Type t = Type::Object({{"token", Type::String()}, {"region", Type::String()}, {"debug", Type::Bool()},
                         {"old", Type::String()}});
  auto resp = server.PrepareProviderConfig({.config = DV(FromJSON(R"({"token":"t"})", t), t)});
  EXPECT_EQ(DiagsText(resp.diagnostics), "WARNING: provider set empty string as default value for bool debug");
  // Warnings do not hold back the prepared configuration; it must be present before it is decoded
  // and compared.
  ASSERT_TRUE(resp.preparedConfig.has_value());
  EXPECT_EQ(Text(Decoded(resp.preparedConfig, t)), R"({"debug":false,"old":null,"region":"eu","token":"t"})");
}

}  // namespace
}  // namespace tarvenix::pluginsdk::schema::schematest
