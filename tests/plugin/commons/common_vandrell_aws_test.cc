// The adapter of `tarvenix_vandrell_aws`: the parts every record it builds
// holds, fresh flags for every walk, and the one registry that the group's
// field packages fill together.
#include "plugin/commons/common_vandrell_aws.h"

#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "apiclient/util/jsonutil/marshal.h"
#include "plugin/vandrell_aws/fields.h"
#include "plugin/vandrell_aws_block_devices/fields.h"
#include "plugin/vandrell_aws_instance_types/fields.h"
#include "plugin/vandrell_aws_launch_configuration/fields.h"
#include "plugin/vandrell_aws_network_interface/fields.h"
#include "plugin/vandrell_aws_stateful/fields.h"
#include "plugin/vandrell_aws_strategy/fields.h"
#include "pluginsdk/schema/testing.h"
#include "tests/plugin/test_support.h"

namespace tarvenix::plugin::commons {
namespace {

using json = nlohmann::json;
using ::testing::IsEmpty;

// Goes through the marshaller and parses its text back, so comparisons are between JSON values and
// do not depend on key order or spacing. A marshalling failure is recorded without ending the
// test; the null value returned then fails the comparison as well.
json wire(apiclient::vandrell::aws::Group const& group) {
  auto text = apiclient::jsonutil::MarshalJSON(group);
  EXPECT_TRUE(text) << text.error().message();
  return text ? json::parse(*text) : json();
}

// An empty object stands for a part that is present but holds nothing. Comparing whole values with
// this one also shows that no further key is sent, so a new fixed part must be added here too.
json const kEmptyParts = json::parse(R"({"capacity": {}, "scaling": {}, "scheduling": {},
  "thirdPartiesIntegration": {}, "strategy": {"persistence": {}},
  "compute": {"instanceTypes": {}, "launchSpecification": {"loadBalancersConfig": {}}}})");

// A registry of two attributes: `name`, copied into the group, and `probe`,
// whose update callback notes the wrapper's flags as it finds them and then
// sets them all.
struct Probe {
  // Gets five entries for each run of the probe's update callback, in the order of the flag list
  // there. It stays empty as long as that callback has not run.
  std::vector<bool> seen;
};

// The probe's callback keeps a reference to the argument, so the Probe must outlive the returned
// adapter. Each test declares it before the adapter.
VandrellTerraformResource probeResource(Probe& probe) {
  FieldsMap<VandrellWrapper> fields;
  auto writeName = [](VandrellWrapper& w, schema::ResourceData& d, Client const&) -> Status {
    w.GetVandrell().SetName(d.GetString("name"));
    return {};
  };
  fields.Add(NewGenericField<VandrellWrapper>({
      .resourceAffinity = "Test",
      .name = "name",
      .schema = {.type = schema::ValueType::kString, .optional = true},
      .onCreate = writeName,
      .onUpdate = writeName,
  }));
  // Only an update callback is given, so a create adds nothing to `seen`.
  fields.Add(NewGenericField<VandrellWrapper>({
      .resourceAffinity = "Test",
      .name = "probe",
      .schema = {.type = schema::ValueType::kString, .optional = true},
      .onUpdate = [&probe](VandrellWrapper& w, schema::ResourceData&, Client const&) -> Status {
        // The list holds pointers into the wrapper, so the assignment below reaches the wrapper
        // itself. Each flag is noted before it is set: a wrapper kept for a second update would
        // show five true values.
        for (bool* flag : {&w.StatusElbUpdated, &w.StatusTgUpdated, &w.StatusZqvUpdated,
                           &w.StatusEphemeralBlockDeviceUpdated, &w.StatusEbsBlockDeviceUpdated}) {
          probe.seen.push_back(*flag);
          *flag = true;
        }
        return {};
      },
  }));
  return NewVandrellResource(std::move(fields));
}

TEST(VandrellAdapter, EveryRecordHoldsTheEmptyParts) {
  Probe probe;
  auto adapter = probeResource(probe);
  schema::Resource const resource{.schema = adapter.GetSchemaMap()};
  Client const meta;

  auto d = schema::TestResourceDataFromJSON(resource, R"({"name": "web"})");
  ASSERT_TRUE(d) << d.error().message();
  auto created = adapter.OnCreate(*d, meta);
  ASSERT_TRUE(created) << created.error().message();
  // A copy, since the shared constant must stay as it is for the comparison at the end of the
  // test.
  json want = kEmptyParts;
  want["name"] = "web";
  EXPECT_EQ(wire(*created), want);

  // An update of one attribute sends it beside the empty parts; the probe
  // did not change, so its callback does not run.
  auto changed = schema::TestResourceDataWithState(resource, R"({"id": "sig-1", "name": "web", "probe": "a"})",
                                                   R"({"name": "api", "probe": "a"})");
  ASSERT_TRUE(changed) << changed.error().message();
  auto update = adapter.OnUpdate(*changed, meta);
  ASSERT_TRUE(update) << update.error().message();
  // The first member of the pair says whether the walk found a change, the second is the group to
  // send.
  EXPECT_TRUE(update->first);
  want["name"] = "api";
  EXPECT_EQ(wire(update->second), want);

  auto same = schema::TestResourceDataWithState(resource, R"({"id": "sig-1", "name": "web"})", R"({"name": "web"})");
  ASSERT_TRUE(same) << same.error().message();
  auto none = adapter.OnUpdate(*same, meta);
  ASSERT_TRUE(none) << none.error().message();
  // The configured name equals the stored one, so no change is reported. The empty parts are in
  // the group all the same and do not count as a change.
  EXPECT_FALSE(none->first);
  EXPECT_EQ(wire(none->second), kEmptyParts);
  EXPECT_THAT(probe.seen, IsEmpty());
}

// The flags live for one walk: each update starts with all of them false.
TEST(VandrellAdapter, EveryUpdateStartsWithFreshFlags) {
  Probe probe;
  auto adapter = probeResource(probe);
  schema::Resource const resource{.schema = adapter.GetSchemaMap()};
  Client const meta;
  // Both rounds go through the same adapter and each changes `probe` from "a" to "b", so the
  // callback runs once a round.
  for (int i = 0; i < 2; ++i) {
    auto d = schema::TestResourceDataWithState(resource, R"({"id": "sig-1", "probe": "a"})", R"({"probe": "b"})");
    ASSERT_TRUE(d) << d.error().message();
    ASSERT_TRUE(adapter.OnUpdate(*d, meta));
  }
  // Two updates of five flags make ten entries. The last five are false only if what the first
  // update set did not carry over.
  EXPECT_EQ(probe.seen, std::vector<bool>(10, false));
}

TEST(VandrellAdapter, WithoutFieldsEveryWalkFails) {
  auto adapter = NewVandrellResource(FieldsMap<VandrellWrapper>{});
  // The adapter has no attributes to offer here, so the resource data gets a schema of its own.
  schema::Resource const resource{.schema = {{"name", {.type = schema::ValueType::kString, .optional = true}}}};
  auto d = schema::TestResourceDataWithState(resource, R"({"id": "sig-1"})", "{}");
  ASSERT_TRUE(d) << d.error().message();
  Client const meta;
  // Must exist before GetSchemaMap is called below, or its log line would not be captured.
  testing::LogCapture log;
  EXPECT_EQ(adapter.OnCreate(*d, meta).error().message(), "resource fields are nil or empty, cannot create");
  EXPECT_EQ(adapter.OnRead({}, *d, meta).error().message(), "resource fields are nil or empty, cannot read");
  EXPECT_EQ(adapter.OnUpdate(*d, meta).error().message(), "resource fields are nil or empty, cannot update");
  EXPECT_TRUE(adapter.GetSchemaMap().empty());
  // One line for the one GetSchemaMap call; the three failed walks add none that starts with this
  // text.
  EXPECT_THAT(log.StartingWith("[ERROR] Resource schema is nil or empty"), ::testing::SizeIs(1));
}

// The group's field packages share one registry: none declares an
// attribute of another.
TEST(VandrellAdapter, FieldPackagesDeclareEachAttributeOnce) {
  FieldsMap<VandrellWrapper> fields;
  // The Setup functions share one signature, which lets the braced list deduce a single function
  // pointer type. A package with a different signature would not compile here.
  for (auto setup : {vandrell_aws::Setup, vandrell_aws_block_devices::Setup, vandrell_aws_instance_types::Setup,
                     vandrell_aws_launch_configuration::Setup, vandrell_aws_network_interface::Setup,
                     vandrell_aws_stateful::Setup, vandrell_aws_strategy::Setup})
    setup(fields);
  // Has to be asked before the registry is moved into the adapter below.
  EXPECT_THAT(fields.Duplicates(), IsEmpty());
  auto adapter = NewVandrellResource(std::move(fields));
  auto st = schema::InternalValidate(adapter.GetSchemaMap());
  EXPECT_TRUE(st) << st.error().message();
}

}  // namespace
}  // namespace tarvenix::plugin::commons
