// The fields of `tarvenix_quarn_gke_import` through its adapter: what a
// configuration lays over the proposed cluster, what an update sends, and what
// a read of the service's answer stores.
#include <string>
#include <utility>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "plugin/commons/common_quarn_gke_import.h"
#include "plugin/quarn_gke_import/fields.h"
#include "plugin/quarn_gke_import_autoscaler/fields.h"
#include "plugin/quarn_gke_import_scheduling/fields.h"
#include "tests/plugin/fields_fixture.h"

namespace tarvenix::plugin {
namespace {

namespace gcp = apiclient::quarn::gcp;
using json = nlohmann::json;
using ::testing::HasSubstr;

// Feeds JSON configurations, proposals, stored states and service answers through the cluster's
// field callbacks and compares the JSON that comes out. The setup function puts the fields of
// three packages into one map, and the fixture class hands it to its base together with the
// resource constructor. Tables of cases cover creates and updates; a helper of the fixture adds a
// proposal underneath a create, and the read test starts from a parsed cluster. One test skips the
// adapter and calls an expansion directly, because it is after the error text.
void setupCluster(commons::FieldsMap<commons::GKEImportClusterWrapper>& fields) {
  // The three packages share one map because the cases use their attributes side by side on one
  // resource, such as max_size, scheduled_task and autoscaler.
  quarn_gke_import::Setup(fields);
  quarn_gke_import_scheduling::Setup(fields);
  quarn_gke_import_autoscaler::Setup(fields);
}

// The wrapper type is what the callbacks write into, the resource type is what the constructor
// given to the base builds. Tests reach both through the inherited adapter_ and resource_.
class QuarnGKEImportFields
    : public testing::FieldsFixture<commons::GKEImportClusterWrapper, commons::QuarnGKEImportTerraformResource> {
 protected:
  QuarnGKEImportFields() : FieldsFixture(&setupCluster, &commons::NewQuarnGKEImportResource) {}

  // What a create sends over a proposal (JSON of a cluster).
  json createdOver(std::string_view proposal, std::string_view config) {
    // The configuration becomes resource data first, and the proposal enters only at OnCreate. A
    // bad configuration is therefore reported before any callback has run.
    auto d = pluginsdk::schema::TestResourceDataFromJSON(resource_, config);
    EXPECT_TRUE(d) << d.error().message();
    // An ASSERT macro cannot be used in a function that returns a value, so the failure is
    // recorded by EXPECT and the function leaves by hand. Without this return the next step would
    // dereference a result that holds no data.
    if (!d) return nullptr;
    auto record = adapter_.OnCreate(fromWire<gcp::Cluster>(proposal), *d, meta_);
    EXPECT_TRUE(record) << record.error().message();
    // A failed create gives a null JSON value, which differs from the object a caller expects, so
    // the caller's comparison fails as well.
    return record ? wire(*record) : json();
  }
};

// Serves as the base that CreateParts adds members to, and by itself as the whole configuration
// where no other argument matters.
constexpr char kRequired[] = R"({"cluster_name": "gke-1", "location": "us-central1"})";

// Compares one part of the created record per case, so a case states only what it is about. The
// last one takes the empty path and expects the whole record, which shows the parts that are
// present even when nothing but the two names is configured.
TEST_F(QuarnGKEImportFields, CreateParts) {
  json const base = json::parse(kRequired);
  // Wraps one service as the single element of the block list. The explicit json::array matters:
  // braces around a lone JSON value may be read as a copy of it instead of a list.
  auto const services = [](json service) { return json{{"backend_services", json::array({std::move(service)})}}; };
  // A case holds its name, the members added to the base, the path of the part and the JSON
  // expected there. Zeros are treated differently by field: four headroom zeros are all sent, and
  // so is a task's batch size that was not configured, but evaluation_periods 0 and max_vcpu 0 are
  // left out while 12.5 and 64 beside them go out. Named ports depend on the location type:
  // dropped for regional, an empty record for global without ports, and absent with no type at
  // all.
  std::vector<CreatePartCase> const cases = {
      {"RegionalServiceSendsNoNamedPorts",
       services({{"service_name", "web"}, {"location_type", "regional"},
                 {"named_ports", json::array({{{"name", "http"}, {"ports", {"80"}}}})}}),
       "/compute/backendServices", json::parse(R"([{"backendServiceName": "web", "locationType": "regional"}])")},
      {"OtherTypeWithoutNamedPortsSendsAnEmptyRecord",
       services({{"service_name", "web"}, {"location_type", "global"}, {"scheme", "EXTERNAL"}}),
       "/compute/backendServices",
       json::parse(R"([{"backendServiceName": "web", "locationType": "global", "namedPorts": {},
                        "scheme": "EXTERNAL"}])")},
      {"PortsGoOutAsNumbers",
       services({{"service_name", "web"}, {"location_type", "global"},
                 {"named_ports", json::array({{{"name", "http"}, {"ports", {"80", "8080"}}}})}}),
       "/compute/backendServices/0/namedPorts", json::parse(R"({"name": "http", "ports": [80, 8080]})")},
      {"NoLocationTypeSendsNeither",
       services({{"service_name", "web"}, {"named_ports", json::array({{{"name", "http"}, {"ports", {"80"}}}})}}),
       "/compute/backendServices", json::parse(R"([{"backendServiceName": "web"}])")},
      {"EmptyAutoscalerBlockSendsTheSwitchesAndNulls", {{"autoscaler", json::array({json::object()})}},
       "/autoScaler",
       json::parse(R"({"autoHeadroomPercentage": null, "cooldown": null, "down": null, "headroom": null,
                        "isAutoConfig": true, "isEnabled": true, "resourceLimits": null})")},
      {"HeadroomOfZerosSendsFourZeros",
       {{"autoscaler", json::parse(R"([{"headroom": [{"cpu_per_unit": 0, "memory_per_unit": 0,
                                                      "gpu_per_unit": 0, "num_of_units": 0}]}])")}},
       "/autoScaler/headroom", json::parse(R"({"cpuPerUnit": 0, "gpuPerUnit": 0, "memoryPerUnit": 0, "numOfUnits": 0})")},
      {"ScaleDownPercentageKeepsItsFraction",
       {{"autoscaler", json::parse(R"([{"down": [{"evaluation_periods": 0, "max_scale_down_percentage": 12.5}]}])")}},
       "/autoScaler/down", json::parse(R"({"maxScaleDownPercentage": 12.5})")},
      {"ResourceLimitsAbove0Only",
       {{"autoscaler", json::parse(R"([{"resource_limits": [{"max_vcpu": 0, "max_memory_gib": 64}]}])")}},
       "/autoScaler/resourceLimits", json::parse(R"({"maxMemoryGib": 64})")},
      {"TaskBatchSize0IsSent",
       {{"scheduled_task", json::parse(R"([{"tasks": [{"is_enabled": false, "task_type": "clusterRoll",
                                                       "cron_expression": "0 1 * * *"}]}])")}},
       "/scheduling",
       json::parse(R"({"tasks": [{"batchSizePercentage": 0, "cronExpression": "0 1 * * *", "isEnabled": false,
                                  "taskType": "clusterRoll"}]})")},
      {"ShutdownHoursWithoutSwitch",
       {{"scheduled_task", json::parse(R"([{"shutdown_hours": [{"time_windows": ["Sat:20:00-Sun:04:00"]}]}])")}},
       "/scheduling", json::parse(R"({"shutdownHours": {"isEnabled": false, "timeWindows": ["Sat:20:00-Sun:04:00"]}})")},
      {"ConfiguredZeroSizesAreSent", {{"max_size", 0}, {"min_size", 0}, {"desired_capacity", 0}}, "/capacity",
       json::parse(R"({"maximum": 0, "minimum": 0, "target": 0})")},
      {"Whitelist", {{"whitelist", {"n1-standard-1"}}}, "/compute/instanceTypes",
       json::parse(R"({"whitelist": ["n1-standard-1"]})")},
      {"NothingConfiguredSendsTheFreshParts", json::object(), "", json::parse(R"({"autoScaler": {}, "capacity": {},
          "compute": {"instanceTypes": {}, "launchSpecification": {}}})")},
  };
  expectCreatedParts(base, cases);
}

// The two configured parts behave differently. Capacity is overlaid member by member, while an
// autoscaler block replaces the proposed one as a whole. Parts without configuration, here
// scheduling and compute, come through with the proposal's values.
TEST_F(QuarnGKEImportFields, ConfiguredPartsReplaceTheProposalsAndTheRestStays) {
  constexpr char kProposal[] = R"({"name": "gke-1", "capacity": {"maximum": 5, "minimum": 1},
      "autoScaler": {"isEnabled": false, "cooldown": 60},
      "scheduling": {"tasks": [{"isEnabled": true, "taskType": "clusterRoll", "cronExpression": "0 2 * * *"}]},
      "compute": {"instanceTypes": {"whitelist": ["e2-small"]}, "launchSpecification": {"sourceImage": "img"}}})";
  // Only max_size is configured, so maximum goes from 5 to 7 and minimum stays 1. In the
  // autoscaler, cooldown goes from 60 to 300, and the proposed isEnabled false does not survive:
  // the new block brings its own true, with null for each setting it lacks.
  EXPECT_EQ(createdOver(kProposal, R"({"cluster_name": "gke-1", "location": "l", "max_size": 7,
                                        "autoscaler": [{"cooldown": 300}]})"),
            json::parse(R"({"name": "gke-1", "capacity": {"maximum": 7, "minimum": 1},
      "autoScaler": {"autoHeadroomPercentage": null, "cooldown": 300, "down": null, "headroom": null,
                     "isAutoConfig": true, "isEnabled": true, "resourceLimits": null},
      "scheduling": {"tasks": [{"cronExpression": "0 2 * * *", "isEnabled": true, "taskType": "clusterRoll"}]},
      "compute": {"instanceTypes": {"whitelist": ["e2-small"]}, "launchSpecification": {"sourceImage": "img"}}})"));
  // A proposal without compute gets one with empty instance types; its
  // capacity stays absent until a size is configured.
  EXPECT_EQ(createdOver(R"({"name": "gke-1"})", kRequired),
            json::parse(R"({"name": "gke-1", "compute": {"instanceTypes": {}}})"));
}

// The service is global on purpose: CreateParts shows that a regional one sends no named ports, so
// its port text would have no bearing on the record.
TEST_F(QuarnGKEImportFields, PortThatIsNoNumberFailsTheExpansion) {
  auto services = quarn_gke_import::expandServices(schema::List{schema::Map{
      {"service_name", "web"},
      {"location_type", "global"},
      {"named_ports", schema::List{schema::Map{{"name", "http"}, {"ports", schema::List{"eighty"}}}}},
  }});
  // The error may be read only from a failed result, so this check has to stop the test before the
  // next line.
  ASSERT_FALSE(services);
  EXPECT_EQ(services.error().message(), "parsing \"eighty\": invalid syntax");
}

// The state that the update and the immutability tests start from. It holds no autoscaler and no
// scheduled task, so the updates expect an empty autoScaler part and no scheduling.
constexpr char kStored[] = R"({"id": "qgc-1", "cluster_name": "gke-1", "location": "us-central1", "max_size": 5,
  "min_size": 1, "desired_capacity": 2, "whitelist": ["e2-small"],
  "backend_services": [{"service_name": "web", "location_type": "regional"}]})";

// A case gives the complete new configuration, whether a change is expected, and the record to be
// sent. Unchanged sizes are left out: going from 5 to 7 sends maximum alone. A size lowered to 0
// is sent as 0, not dropped, and an argument missing from the configuration counts as removed, so
// backendServices goes out as null.
TEST_F(QuarnGKEImportFields, Updates) {
  std::vector<UpdateCase> const cases = {
      {"Nothing", kStored, false,
       json::parse(R"({"autoScaler": {}, "capacity": {}, "compute": {"instanceTypes": {}, "launchSpecification": {}}})")},
      {"MaxSizeAlone", R"({"cluster_name": "gke-1", "location": "us-central1", "max_size": 7, "min_size": 1,
          "desired_capacity": 2, "whitelist": ["e2-small"],
          "backend_services": [{"service_name": "web", "location_type": "regional"}]})",
       true,
       json::parse(R"({"autoScaler": {}, "capacity": {"maximum": 7},
                       "compute": {"instanceTypes": {}, "launchSpecification": {}}})")},
      {"SizeTo0", R"({"cluster_name": "gke-1", "location": "us-central1", "max_size": 5, "min_size": 0,
          "desired_capacity": 2, "whitelist": ["e2-small"],
          "backend_services": [{"service_name": "web", "location_type": "regional"}]})",
       true,
       json::parse(R"({"autoScaler": {}, "capacity": {"minimum": 0},
                       "compute": {"instanceTypes": {}, "launchSpecification": {}}})")},
      {"BackendServicesRemoved", R"({"cluster_name": "gke-1", "location": "us-central1", "max_size": 5,
          "min_size": 1, "desired_capacity": 2, "whitelist": ["e2-small"]})",
       true,
       json::parse(R"({"autoScaler": {}, "capacity": {},
                       "compute": {"backendServices": null, "instanceTypes": {}, "launchSpecification": {}}})")},
  };
  expectUpdates(kStored, cases);
}

TEST_F(QuarnGKEImportFields, ImportKeysAreFixedOnceKnown) {
  // Differs from the stored state in the location alone, so the message has to name that field.
  // The next check does the same for the cluster name.
  EXPECT_EQ(updateError(kStored, R"({"cluster_name": "gke-1", "location": "europe-west1"})"),
            "field [location] is immutable, cannot be changed post creation");
  EXPECT_EQ(updateError(kStored, R"({"cluster_name": "gke-2", "location": "us-central1"})"),
            "field [cluster_name] is immutable, cannot be changed post creation");
  // Not held yet (an import by id of a cluster the service reports without
  // them): taken as configured, nothing sent.
  auto [changed, record] = updated(R"({"id": "qgc-1"})", kRequired);
  // The record is printed on failure, since it shows which member was taken for a change.
  EXPECT_FALSE(changed) << record.dump();
}

TEST_F(QuarnGKEImportFields, ReadStoresWhatTheAnswerHoldsAndKeepsTheRest) {
  // The name and location sit under gke in the answer, not at the top level. The minimum,
  // scheduling and autoscaler are left out to see what a read does without them.
  auto const cluster = fromWire<gcp::Cluster>(R"({"id": "qgc-1",
      "gke": {"clusterName": "gke-1", "masterLocation": "us-central1"},
      "capacity": {"maximum": 5}, "compute": {"instanceTypes": {"whitelist": ["e2-small"]}}})");
  // The stored state has no cluster name or location yet, so the read may fill both from the
  // answer.
  json const state = readBack(R"({"id": "qgc-1", "scheduled_task": [{"tasks": [{"is_enabled": true,
      "task_type": "clusterRoll", "cron_expression": "0 1 * * *", "batch_size_percentage": 0}]}]})", cluster);
  EXPECT_EQ(state["cluster_name"], "gke-1");
  EXPECT_EQ(state["location"], "us-central1");
  EXPECT_EQ(state["max_size"], 5);
  // A size missing from a capacity that is present is stored as 0, unlike the missing scheduling
  // part, which leaves the state alone.
  EXPECT_EQ(state["min_size"], 0);
  EXPECT_EQ(state["whitelist"], json::array({"e2-small"}));
  // No scheduling and no autoscaler in the answer: the stored ones stay.
  EXPECT_EQ(state["scheduled_task"].size(), 1u) << state.dump();
  // Values the state already holds are kept.
  json const kept = readBack(R"({"id": "qgc-1", "cluster_name": "mine", "location": "here"})", cluster);
  EXPECT_EQ(kept["cluster_name"], "mine");
  EXPECT_EQ(kept["location"], "here");
}

}  // namespace
}  // namespace tarvenix::plugin
