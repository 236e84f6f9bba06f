// The fields of `tarvenix_quarn_gke_launch_spec` through its adapter: the
// key/value sets' messages and hashes, and what a read of the service's
// answer stores.
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "plugin/commons/common_quarn_gke_launch_spec.h"
#include "plugin/commons/field_rules.h"
#include "plugin/quarn_gke_launch_spec/fields.h"
#include "tests/plugin/fields_fixture.h"

namespace tarvenix::plugin {
namespace {

namespace gcp = apiclient::quarn::gcp;
using json = nlohmann::json;

class QuarnGKELaunchSpecFields
    : public testing::FieldsFixture<commons::LaunchSpecGKEWrapper, commons::QuarnGKELaunchSpecTerraformResource> {
 protected:
  QuarnGKELaunchSpecFields() : FieldsFixture(&quarn_gke_launch_spec::Setup, &commons::NewQuarnGKELaunchSpecResource) {}
};

constexpr char kRequired[] = R"({"quarn_id": "q-1", "source_image": "img",
  "metadata": [{"key": "a-", "value": "b"}, {"key": "a", "value": "-b"}]})";

TEST_F(QuarnGKELaunchSpecFields, KeyValuesThatReadAlikeStayTwo) {
  json const created = this->created(kRequired);
  EXPECT_THAT(created["metadata"], ::testing::UnorderedElementsAre(json::parse(R"({"key": "a-", "value": "b"})"),
                                                                  json::parse(R"({"key": "a", "value": "-b"})")));
  EXPECT_EQ(created["autoScale"], json::object());
}

TEST_F(QuarnGKELaunchSpecFields, ReadStoresTheListsTheAnswerHoldsAndLeavesTheOthers) {
  constexpr char kStored[] = R"({"id": "ls-1", "quarn_id": "q-1", "source_image": "img",
    "metadata": [{"key": "k", "value": "v"}], "labels": [{"key": "team", "value": "core"}],
    "autoscale_headrooms": [{"cpu_per_unit": 1, "gpu_per_unit": 0, "memory_per_unit": 2, "num_of_units": 3}]})";
  json const state = readBack(kStored, fromWire<gcp::LaunchSpec>(R"({"id": "ls-1", "sourceImage": "img-2",
      "labels": [], "taints": [{"key": "dedicated", "value": "gpu"}]})"));
  EXPECT_EQ(state["quarn_id"], "");           // the answer names no cluster
  EXPECT_EQ(state["source_image"], "img-2");
  EXPECT_EQ(state["labels"], json::array());  // an empty list empties the set
  EXPECT_EQ(state["metadata"].size(), 1u);    // no list: the stored set stays
  EXPECT_EQ(state["autoscale_headrooms"].size(), 1u);
  EXPECT_EQ(state["taints"], json::parse(R"([{"effect": "", "key": "dedicated", "value": "gpu"}])"));
}

TEST_F(QuarnGKELaunchSpecFields, BlocksWithoutTheirPartsFailWithTheirNames) {
  // The host never hands over a block without a required part; the
  // expansions still name the part they miss.
  auto const expand = [](std::vector<schema::Map> const& blocks) {
    schema::List list(blocks.begin(), blocks.end());
    return commons::ExpandTaints<gcp::Taint>(schema::Datum(list));
  };
  EXPECT_EQ(expand({{{"key", "k"}, {"value", "v"}}}).error().message(), "invalid taint attributes: effect missing");
  EXPECT_EQ(expand({{{"value", "v"}, {"effect", "e"}}}).error().message(), "invalid taint attributes: key missing");
  auto metadata = commons::ExpandKeyValues<gcp::Metadata>(schema::Datum(schema::List{schema::Map{{"key", "k"}}}),
                                                          "metadata attributes");
  EXPECT_EQ(metadata.error().message(), "invalid metadata attributes: value missing");
}

}  // namespace
}  // namespace tarvenix::plugin
