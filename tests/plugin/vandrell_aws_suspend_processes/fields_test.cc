// The fields of `tarvenix_vandrell_aws_suspension` through its adapter: the
// record a configuration makes, and what a listing writes back.
#include "plugin/vandrell_aws_suspend_processes/fields.h"

#include <optional>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "plugin/commons/common_vandrell_aws_suspend_processes.h"
#include "pluginsdk/schema/testing.h"
#include "tests/plugin/fields_fixture.h"

namespace tarvenix::plugin::vandrell_aws_suspend_processes {
namespace {

namespace aws = apiclient::vandrell::aws;
using json = nlohmann::json;

// Runs the suspension fields through the adapter's three callbacks without any service. The
// fixture builds `adapter_` from the fields that Setup registers; OnCreate and OnUpdate return a
// record, which `body` turns into JSON, and OnRead writes a listing into the resource data.
class SuspensionFields
    : public testing::FieldsFixture<commons::SuspendProcessesWrapper, commons::SuspendProcessesTerraformResource> {
 protected:
  SuspensionFields() : FieldsFixture(&vandrell_aws_suspend_processes::Setup, &commons::NewSuspendProcessesResource) {}

  // The record is a plain one, written by the ordinary rules.
  static json body(aws::SuspendProcesses const& record) {
    // A marshalling failure is recorded here and gives a null JSON value, so the missing text is
    // not dereferenced and the comparison in the test fails as well.
    auto text = apiclient::jsonutil::Marshal(record);
    EXPECT_TRUE(text) << text.error().message();
    return text ? json::parse(*text) : json();
  }
};

// Sets nothing but the name, which is all the ordering looks at in these tests.
std::vector<aws::Suspension> named(std::vector<std::string> const& names) {
  std::vector<aws::Suspension> out;
  for (auto const& n : names) out.push_back(aws::Suspension().SetName(n));
  return out;
}

std::vector<std::string> namesOf(std::vector<aws::Suspension> const& suspensions) {
  std::vector<std::string> out;
  // A suspension without a name still takes a place in the result, as an empty text, so that
  // lengths and positions stay comparable.
  for (auto const& s : suspensions) out.push_back(s.Name.value_or(""));
  return out;
}

// Held names come first in their held order, and whatever the listing has beyond them follows in
// listed order. The result contains exactly the listed suspensions: held names that are no longer
// listed add nothing.
TEST(SuspensionOrder, TheListingFollowsTheHeldOrder) {
  struct Case {
    std::string name;
    std::vector<std::string> listed, held, want;
  };
  // EachHeldNameTakesOne covers duplicates: with A, B, A listed and B, A held, B and one A are
  // placed first and the second A follows as a leftover. Matching by name alone, without marking
  // entries as taken, could repeat or lose an A.
  std::vector<Case> const cases = {
      {"NothingHeld", {"B", "A"}, {}, {"B", "A"}},
      {"Reordered", {"A", "B", "C"}, {"C", "A", "B"}, {"C", "A", "B"}},
      {"NewNameKeepsItsPlace", {"A", "B", "A2"}, {"A", "A2", "B"}, {"A", "A2", "B"}},
      {"UnheldFollowInListedOrder", {"X", "A", "Y"}, {"A"}, {"A", "X", "Y"}},
      {"HeldButGone", {"B", "A"}, {"A", "X", "B"}, {"A", "B"}},
      {"EachHeldNameTakesOne", {"A", "B", "A"}, {"B", "A"}, {"B", "A", "A"}},
      {"CaseMatters", {"a", "A"}, {"A", "a"}, {"A", "a"}},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(namesOf(inHeldOrder(named(c.listed), c.held)), c.want);
  }
}

// The configured order B, "", A is kept without sorting. The empty name becomes a block without a
// name key, and it keeps its place between the others.
TEST_F(SuspensionFields, CreateNamesEachBlockInOrderAndNoProcess) {
  auto d = schema::TestResourceDataFromJSON(
      resource_, R"({"group_id": "sig-1", "suspension": [{"name": "B"}, {"name": ""}, {"name": "A"}]})");
  ASSERT_TRUE(d) << d.error().message();
  auto record = adapter_.OnCreate(*d, meta_);
  ASSERT_TRUE(record) << record.error().message();
  EXPECT_EQ(body(*record), json::parse(R"({"suspensions": [{"name": "B"}, {}, {"name": "A"}]})"));
  // The record's second list is separate from the suspensions; a configuration does not fill it.
  EXPECT_TRUE(record->Processes.empty());
}

// Blocks are an ordered list, so swapping A and B counts as a change. A changed record holds the
// wanted blocks in full and not the difference from the state: dropping A sends just B and does
// not mention A.
TEST_F(SuspensionFields, UpdateHoldsTheWholeWantedList) {
  std::vector<UpdateCase> const cases = {
      {"Unchanged", R"({"group_id": "sig-1", "suspension": [{"name": "A"}, {"name": "B"}]})", false, json::object()},
      {"Reordered", R"({"group_id": "sig-1", "suspension": [{"name": "B"}, {"name": "A"}]})", true,
       json::parse(R"({"suspensions": [{"name": "B"}, {"name": "A"}]})")},
      {"OneDropped", R"({"group_id": "sig-1", "suspension": [{"name": "B"}]})", true,
       json::parse(R"({"suspensions": [{"name": "B"}]})")},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    auto d = schema::TestResourceDataWithState(
        resource_, R"({"id": "sig-1", "group_id": "sig-1", "suspension": [{"name": "A"}, {"name": "B"}]})", c.config);
    ASSERT_TRUE(d) << d.error().message();
    auto update = adapter_.OnUpdate(*d, meta_);
    ASSERT_TRUE(update) << update.error().message();
    // The pair holds the changed flag first and the record second. An unchanged configuration must
    // give an empty record too, not merely a false flag.
    EXPECT_EQ(update->first, c.changed);
    EXPECT_EQ(body(update->second), c.want);
  }
}

// The read writes the listing over the stored blocks, keeping their order,
// and an imported object (id only) gets its group id from the id.
TEST_F(SuspensionFields, ReadKeepsTheStoredOrderAndFillsTheGroupID) {
  // No value in `listed` stands for an answer that carried no item, which is not the same as an
  // item with empty lists.
  struct Case {
    std::string name;
    std::string state;
    std::optional<aws::SuspendProcesses> listed;
    json want;
  };
  // Three names are listed where the stored state holds C and A, so the read has to keep C, A and
  // append B. Processes is filled too but has no counterpart in the wanted state.
  aws::SuspendProcesses listed{.Suspensions = named({"A", "B", "C"}), .Processes = {"A", "B", "C"}};
  std::vector<Case> const cases = {
      {"Stored", R"({"id": "sig-1", "group_id": "sig-1", "suspension": [{"name": "C"}, {"name": "A"}]})", listed,
       json::parse(R"({"group_id": "sig-1", "suspension": [{"name": "C"}, {"name": "A"}, {"name": "B"}]})")},
      {"Imported", R"({"id": "sig-2"})", listed,
       json::parse(R"({"group_id": "sig-2", "suspension": [{"name": "A"}, {"name": "B"}, {"name": "C"}]})")},
      {"ListingWithoutItem", R"({"id": "sig-1", "group_id": "sig-1", "suspension": [{"name": "A"}]})", std::nullopt,
       json::parse(R"({"group_id": "sig-1", "suspension": []})")},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    auto d = schema::TestResourceDataWithState(resource_, c.state);
    ASSERT_TRUE(d) << d.error().message();
    // The read must succeed even without an item; it then empties the stored blocks and keeps the
    // group id.
    ASSERT_TRUE(adapter_.OnRead(c.listed, *d, meta_));
    auto state = schema::TestStateJSON(resource_, *d);
    ASSERT_TRUE(state) << state.error().message();
    auto got = json::parse(*state);
    // The two attributes are compared one by one, so other members of the state, such as its id,
    // do not matter.
    EXPECT_EQ(got["group_id"], c.want["group_id"]);
    EXPECT_EQ(got["suspension"], c.want["suspension"]);
  }
}

// An adapter built from an empty field map must report an error from each callback. Otherwise a
// missing registration would pass as a create, read or update with nothing in it.
TEST(SuspensionAdapter, WithoutFieldsEveryWalkFails) {
  auto adapter = commons::NewSuspendProcessesResource({});
  // An empty schema is enough, as the callbacks are expected to fail before they look at any
  // attribute.
  schema::Resource const resource{};
  auto d = schema::TestResourceDataWithState(resource, R"({"id": "sig-1"})");
  ASSERT_TRUE(d) << d.error().message();
  provider::Client const meta;
  auto created = adapter.OnCreate(*d, meta);
  ASSERT_FALSE(created);
  EXPECT_EQ(created.error().message(), "resource fields are nil or empty, cannot create");
  auto read = adapter.OnRead(std::nullopt, *d, meta);
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error().message(), "resource fields are nil or empty, cannot read");
  auto updated = adapter.OnUpdate(*d, meta);
  ASSERT_FALSE(updated);
  EXPECT_EQ(updated.error().message(), "resource fields are nil or empty, cannot update");
}

}  // namespace
}  // namespace tarvenix::plugin::vandrell_aws_suspend_processes
