// The protocol's field numbers, checked against bytes written out by hand
// from the host's message definitions: the host's requests must read into
// the right record fields, and our responses must land where the host looks.
#include <cstdlib>
#include <sstream>

#include <gtest/gtest.h>

#include "pluginsdk/server/convert.h"

namespace tarvenix::pluginsdk::server {
namespace {

namespace tf = ::tarvenix::pluginsdk::tfprotov5;

// Whitespace separates tokens and its amount does not matter, so the double spaces in the specs
// only group fields. Each token must be a single byte: "0a" gives 0x0a, while a run such as "0a01"
// would be cut by the cast to its low byte, 0x01. The result may hold NUL bytes, as in "12 00", so
// it must be passed on as a std::string or with its length.
std::string hex(std::string_view spaced) {
  std::string out;
  std::istringstream in{std::string(spaced)};
  std::string byte;
  while (in >> byte) out += static_cast<char>(std::strtoul(byte.c_str(), nullptr, 16));
  return out;
}

// Bytes under a field number the message does not know still parse, because protobuf keeps them as
// unknown fields. A wrong number in the message definition therefore tends to show up in the
// callers' checks on the record, not in the parse check here, which catches broken tags and
// lengths.
template <typename Message>
Message parse(std::string_view spaced) {
  Message m;
  EXPECT_TRUE(m.ParseFromString(hex(spaced)));
  return m;
}

// The comparison with hand-written bytes relies on protobuf writing the fields in ascending order
// of their numbers, which its C++ runtime does in practice.
template <typename Message>
std::string serialize(Message const& m) {
  std::string out;
  EXPECT_TRUE(m.SerializeToString(&out));
  return out;
}

// A tag byte is the field number times 8 plus the wire type, 2 for length-prefixed data and 0 for
// varints. So "0a 01 74" is field 1, one byte, "t", and "22 03 0a 01 81" is field 4 holding a
// nested message of three bytes, whose own field 1 is the byte 81.
TEST(WireLayout, HostRequestsReadIntoTheirRecords) {
  auto plan = FromProto(parse<pb::PlanResourceChange::Request>(
      "0a 01 74  12 03 0a 01 c0  1a 03 0a 01 80  22 03 0a 01 81  2a 01 70  32 03 0a 01 c0"));
  EXPECT_EQ(plan.typeName, "t");
  // The three states are optional, so this has to stop the test before they are dereferenced. They
  // carry the different bytes c0, 80 and 81 so that two swapped fields would be noticed.
  ASSERT_TRUE(plan.priorState && plan.proposedNewState && plan.config);
  EXPECT_EQ(plan.priorState->msgpack, "\xc0");
  EXPECT_EQ(plan.proposedNewState->msgpack, "\x80");
  // 81 announces a map of one entry that does not follow, so the conversion has to hand the bytes
  // on without decoding them.
  EXPECT_EQ(plan.config->msgpack, "\x81");
  EXPECT_EQ(plan.priorPrivate, "p");

  auto apply = FromProto(parse<pb::ApplyResourceChange::Request>(
      "0a 01 74  1a 03 0a 01 80  22 04 12 02 7b 7d  2a 01 70"));
  EXPECT_FALSE(apply.priorState);  // unset: a create
  ASSERT_TRUE(apply.plannedState && apply.config);
  EXPECT_EQ(apply.plannedState->msgpack, "\x80");
  // The config arrives in the other form of a dynamic value: "12 02 7b 7d" is its field 2, the
  // JSON text "{}", where the planned state used field 1 for msgpack.
  EXPECT_EQ(apply.config->json, "{}");
  EXPECT_EQ(apply.plannedPrivate, "p");

  auto read = FromProto(parse<pb::ReadResource::Request>("0a 01 74  12 03 0a 01 80  1a 02 70 70  22 03 0a 01 c0"));
  EXPECT_EQ(read.typeName, "t");
  ASSERT_TRUE(read.currentState);
  EXPECT_EQ(read.currentState->msgpack, "\x80");
  EXPECT_EQ(read.privateData, "pp");

  // "10 03" is field 2 as a varint, the version 3. The 13 bytes (0d) after 1a are the raw state:
  // its JSON "{}" in field 1, then one flatmap entry in field 2. A protobuf map entry is a small
  // message with the key in field 1 and the value in field 2, here "id" and "x".
  auto upgrade = FromProto(parse<pb::UpgradeResourceState::Request>(
      "0a 01 74  10 03  1a 0d 0a 02 7b 7d 12 07 0a 02 69 64 12 01 78"));
  EXPECT_EQ(upgrade.version, 3);
  EXPECT_EQ(upgrade.rawState.json, "{}");
  EXPECT_EQ(upgrade.rawState.flatmap, (std::map<std::string, std::string>{{"id", "x"}}));

  auto configure = FromProto(parse<pb::Configure::Request>("0a 05 31 2e 35 2e 37  12 03 0a 01 80"));
  EXPECT_EQ(configure.terraformVersion, "1.5.7");
  ASSERT_TRUE(configure.config);

  auto import = FromProto(parse<pb::ImportResourceState::Request>("0a 01 74  12 02 69 64"));
  EXPECT_EQ(import.id, "id");
  auto validate = FromProto(parse<pb::ValidateResourceTypeConfig::Request>("0a 01 74  12 03 0a 01 80"));
  ASSERT_TRUE(validate.config);
  auto prepare = FromProto(parse<pb::PrepareProviderConfig::Request>("0a 03 0a 01 80"));
  ASSERT_TRUE(prepare.config);
}

// Field numbers differ between similar responses, so they are checked per message:
// legacyTypeSystem is field 5 of the plan response ("28 01") but field 4 of the apply response
// ("20 01"). Empty lists, such as the plan's diagnostics, leave no bytes at all.
TEST(WireLayout, ResponsesLandWhereTheHostReads) {
  struct Case {
    std::string name;
    std::string got;
    std::string want;
  };
  pb::PlanResourceChange::Response plan;
  // The one path to replace nests three levels: "12 05" is the path in field 2, "0a 03" its single
  // step, and "0a 01 6e" the attribute name "n" in that step.
  ToProto(tf::PlanResourceChangeResponse{.plannedState = tf::DynamicValue{.msgpack = "\xc0"},
                                         .requiresReplace = {{tf::AttributeName{"n"}}},
                                         .plannedPrivate = "p",
                                         .legacyTypeSystem = true},
          &plan);
  pb::ApplyResourceChange::Response apply;
  ToProto(tf::ApplyResourceChangeResponse{.newState = tf::DynamicValue{.msgpack = "\xc0"},
                                          .privateData = "q",
                                          .diagnostics = {{.severity = tf::Severity::kWarning, .summary = "w"}},
                                          .legacyTypeSystem = true},
          &apply);
  pb::ReadResource::Response read;
  ToProto(tf::ReadResourceResponse{.newState = tf::DynamicValue{.msgpack = "\x80"}, .privateData = "r"}, &read);
  pb::Diagnostic diagnostic;
  // The path uses the three kinds of step, which differ by field number inside the step: 1 for an
  // attribute name, 2 for a string key, 3 for an integer key ("18 02"). Their sizes 5, 5 and 4 add
  // up to the 0e in front.
  ToProto(tf::Diagnostic{.severity = tf::Severity::kError,
                         .summary = "s",
                         .detail = "d",
                         .attribute = tf::AttributePath{tf::AttributeName{"a"}, tf::ElementKeyString{"k"},
                                                        tf::ElementKeyInt{2}}},
          &diagnostic);
  pb::ImportResourceState::Response import;
  ToProto(tf::ImportResourceStateResponse{.importedResources = {{.typeName = "t",
                                                                 .state = tf::DynamicValue{.msgpack = "\x80"},
                                                                 .privateData = "p"}}},
          &import);
  pb::GetProviderSchema::Response schema;
  ToProto(tf::GetProviderSchemaResponse{.provider = {.version = 7}}, &schema);
  pb::Schema::Block block;
  // Proto3 leaves false and zero scalars off the wire, so the flags are all set, even in
  // combinations no real schema would use, to make their tags appear in the expected bytes.
  tf::SchemaBlock blockRecord{
      .attributes = {{.name = "a",
                      .type = "\"string\"",
                      .description = "d",
                      .required = true,
                      .optional = true,
                      .computed = true,
                      .sensitive = true,
                      .descriptionKind = tf::StringKind::kMarkdown,
                      .deprecated = true}},
      .blockTypes = {{.typeName = "b",
                      .block = {.version = 1, .description = "x", .descriptionKind = tf::StringKind::kMarkdown,
                                .deprecated = true},
                      .nesting = tf::NestingMode::kSet,
                      .minItems = 1,
                      .maxItems = 3}}};
  ToProto(tf::Schema{.block = blockRecord}, schema.mutable_provider_meta());  // any Schema field will do
  block = schema.provider_meta().block();
  // The block was copied out above. The borrowed field has to be emptied before the schema is
  // serialized below, or its bytes would follow the provider's.
  schema.clear_provider_meta();
  pb::Stop::Response stop;
  stop.set_error("x");

  for (auto const& c : std::vector<Case>{
           {"plan", serialize(plan), hex("0a 03 0a 01 c0  12 05 0a 03 0a 01 6e  1a 01 70  28 01")},
           {"apply", serialize(apply), hex("0a 03 0a 01 c0  12 01 71  1a 05 08 02 12 01 77  20 01")},
           {"read", serialize(read), hex("0a 03 0a 01 80  1a 01 72")},
           {"diagnostic", serialize(diagnostic),
            hex("08 01  12 01 73  1a 01 64  22 0e 0a 03 0a 01 61 0a 03 12 01 6b 0a 02 18 02")},
           {"import", serialize(import), hex("0a 0b 0a 01 74 12 03 0a 01 80 1a 01 70")},
           {"schema", serialize(schema), hex("0a 04 08 07 12 00")},  // the block is sent even when empty
           {"block", serialize(block),
            hex("12 1c 0a 01 61 12 08 22 73 74 72 69 6e 67 22 1a 01 64 20 01 28 01 30 01 38 01 40 01 48 01 "
                "1a 14 0a 01 62 12 09 08 01 22 01 78 28 01 30 01 18 03 20 01 28 03")},
           {"stop", serialize(stop), hex("0a 01 78")},
       }) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.got, c.want);
  }
}

// The 9 bytes (09) after the second 12 are one map entry: key "r", then a schema of 4 bytes with
// version 4 and an empty block.
TEST(WireLayout, ResourceSchemasAreAMapOnFieldTwo) {
  auto schema = FromProto(parse<pb::GetProviderSchema::Response>("0a 02 12 00  12 09 0a 01 72 12 04 08 04 12 00"));
  // This must come before the lookup below, since operator[] on a missing key would quietly insert
  // a default schema.
  ASSERT_EQ(schema.resourceSchemas.count("r"), 1u);
  EXPECT_EQ(schema.resourceSchemas["r"].version, 4);
}

TEST(ToValidUtf8, RepairsOnlyWhatIsBroken) {
  struct Case {
    std::string in, want;
  };
  // "a\xff" and "b" are separate literals because a hex escape would otherwise swallow the b as
  // another digit. The NUL case passes its length, as a plain literal would end at the NUL.
  for (auto const& c : std::vector<Case>{
           {"plain ascii", "plain ascii"},
           {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80", "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80"},
           {"a\xff" "b", "a\uFFFDb"},
           {"a\xff\xfe\xfd" "b", "a\uFFFDb"},     // one mark per run
           {"\xc3", "\uFFFD"},                      // cut short
           {"\xc0\xaf", "\uFFFD"},                  // overlong
           {"\xed\xa0\x80", "\uFFFD"},              // surrogate
           {"\xf4\x90\x80\x80", "\uFFFD"},          // past U+10FFFF
           {std::string("nul\0ok", 6), std::string("nul\0ok", 6)},
       }) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(ToValidUtf8(c.in), c.want);
  }
}

}  // namespace
}  // namespace tarvenix::pluginsdk::server
