/*
 * Checks the AWS managed instance client against a scripted fake API. This service is reached
 * through a root service, so RootedService holds the root and fetches the AWS service from it on
 * first use, and the family traits go through that holder. The tests script a reply, call an
 * operation and compare the recorded request with the decoded records. They cover the plain
 * operations, the optional autoApplyTags query flag and a time that does not parse. The last test
 * needs no API and checks JSON keys and nulls where setter, field and key have different names.
 */
#include "apiclient/service/managedinstance/managedinstance.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "apiclient/util/jsonutil/marshal.h"
#include "tests/apiclient/service/record_family.h"

namespace tarvenix::apiclient::managedinstance::aws {
namespace {

using fake_api::Reply;
using ::testing::ElementsAre;

// The AWS service as the root hands it out, held with its root.
struct RootedService {
  // Declared before service and so destroyed after it: the AWS service is released while its root
  // still exists.
  std::unique_ptr<managedinstance::Service> root;
  // Asks the root once and keeps the answer, so later calls use the same AWS service. The root
  // must be set before the first call.
  aws::Service& aws() {
    if (!service) service = root->CloudProviderAWS();
    return *service;
  }
  std::shared_ptr<aws::Service> service;
};

struct ManagedInstanceFamily {
  using Service = RootedService;
  using Record = ManagedInstance;
  using UpdateInput = UpdateManagedInstanceInput;
  static constexpr char const* kPath = "/aws/ec2/managedInstance";
  static constexpr char const* kItemPattern = "/aws/ec2/managedInstance/{managedInstanceId}";
  static constexpr char const* kIdVariable = "managedInstanceId";
  static constexpr char const* kMissingCode = "MANAGED_INSTANCE_DOESNT_EXIST";
  static constexpr char const* kIdPrefix = "smi";

  static std::unique_ptr<Service> New(session::Session const& session,
                                      std::span<std::shared_ptr<Config const> const> configs) {
    // Only the root is filled in. The service pointer starts out null, which is what makes aws()
    // fetch it on first use.
    return std::make_unique<Service>(Service{.root = managedinstance::New(session, configs)});
  }
  static Record Sample() { return ManagedInstance{}.SetName("mi"); }

  static Result<std::vector<Record>> List(Service& s) {
    auto out = s.aws().List({}, {});
    if (!out) return out.error();
    return out->ManagedInstances;
  }
  // The record is moved into the input. A failed call hands on its error, and a good one gives an
  // optional that is empty when the answer held no item.
  static Result<std::optional<Record>> Create(Service& s, Record r) {
    auto out = s.aws().Create({}, {.ManagedInstance = std::move(r)});
    if (!out) return out.error();
    return out->ManagedInstance;
  }
  static Result<std::optional<Record>> Read(Service& s, std::optional<std::string> id) {
    auto out = s.aws().Read({}, {.ManagedInstanceID = std::move(id)});
    if (!out) return out.error();
    return out->ManagedInstance;
  }
  static Result<std::optional<Record>> Update(Service& s, UpdateInput const& input) {
    auto out = s.aws().Update({}, input);
    if (!out) return out.error();
    return out->ManagedInstance;
  }
  static Status Delete(Service& s, std::optional<std::string> id) {
    auto out = s.aws().Delete({}, {.ManagedInstanceID = std::move(id)});
    if (!out) return out.error();
    return OkStatus();
  }
  static UpdateInput UpdateOf(std::optional<Record> r) { return {.ManagedInstance = std::move(r)}; }
  // The reference points into the input and is valid as long as the input is.
  static std::optional<Record> const& RecordOf(UpdateInput const& input) { return input.ManagedInstance; }
};

using ManagedInstanceServiceTest = servicetest::RecordFamilyTest<ManagedInstanceFamily>;
using F = ManagedInstanceFamily;

// Builds the item list of an answer, each item with a valid creation time so that decoding it also
// parses a time.
nlohmann::json items(std::vector<std::string> const& ids) {
  // Starting from an explicit array makes an empty id list give [] and not null, and makes
  // push_back append each pair of braces as an object.
  auto out = nlohmann::json::array();
  for (auto const& id : ids) out.push_back({{"id", id}, {"createdAt", "2024-01-02T03:04:05.000Z"}});
  return out;
}

TEST_F(ManagedInstanceServiceTest, OperationsSendTheirRequestAndDecodeTheAnswer) {
  // The empty Strategy is set, so it goes out as {}, unlike a strategy left unset. The null user
  // data sits three records deep and still has to reach the body, since each nested record keeps
  // its own nulls.
  auto const created = ManagedInstance{}.SetName("mi").SetStrategy(Strategy{}).SetCompute(
      Compute{}.SetVpcId("vpc-1").SetLaunchSpecification(LaunchSpecification{}.SetUserData(std::nullopt).SetInstanceTypes(
          InstanceTypes{}.SetInstanceTypes(std::vector<std::string>{"t3.micro"}))));
  // "read of nothing" answers with an empty array, which counts as success without a record and
  // not as an error. "update without tags" leaves the flag unset, so accountId is the whole query.
  // The create answer has two items, and the first, smi-9, is returned.
  RunOperationCases({
      {"list", servicetest::ListCall<F>(), "GET", F::kPath, "/aws/ec2/managedInstance?accountId=act-1", "",
       Reply::Ok(items({"smi-1", "smi-2"})), {"smi-1", "smi-2"}},
      {"create",
       servicetest::CreateCall<F>(created),
       "POST",
       F::kPath,
       "/aws/ec2/managedInstance?accountId=act-1",
       R"({"managedInstance":{"compute":{"launchSpecification":{"instanceTypes":{"types":["t3.micro"]},)"
       R"("userData":null},"vpcId":"vpc-1"},"name":"mi","strategy":{}}})"
       "\n",
       Reply::Ok(items({"smi-9", "smi-other"})),
       {"smi-9"}},
      {"read", servicetest::ReadCall<F>("smi-1"), "GET", F::kItemPattern,
       "/aws/ec2/managedInstance/smi-1?accountId=act-1", "", Reply::Ok(items({"smi-1"})), {"smi-1"}},
      {"read of nothing", servicetest::ReadCall<F>("smi-1"), "GET", F::kItemPattern,
       "/aws/ec2/managedInstance/smi-1?accountId=act-1", "", Reply::Ok(nlohmann::json::array()), {}},
      {"update without tags",
       servicetest::UpdateCall<F>(ManagedInstance{}.SetId("smi-1").SetDescription(std::nullopt)),
       "PUT",
       F::kItemPattern,
       "/aws/ec2/managedInstance/smi-1?accountId=act-1",
       R"({"managedInstance":{"description":null}})"
       "\n",
       Reply::Ok(items({"smi-1"})),
       {"smi-1"}},
      {"delete", servicetest::DeleteCall<F>("smi-1"), "DELETE", F::kItemPattern,
       "/aws/ec2/managedInstance/smi-1?accountId=act-1", "", Reply::Ok(), {}},
  });
}

// "autoApplyTags" goes into the query when the input holds it, false
// included; the id only into the path.
TEST_F(ManagedInstanceServiceTest, UpdateSendsAutoApplyTagsOnlyWhenPresent) {
  struct Case {
    // Three states matter: unset, false and true. A plain bool could not tell "not given" from
    // false.
    std::optional<bool> autoApplyTags;
    servicetest::Query query;
  };
  for (auto const& c : std::vector<Case>{
           {false, {{"accountId", "act-1"}, {"autoApplyTags", "false"}}},
           {true, {{"accountId", "act-1"}, {"autoApplyTags", "true"}}},
           {std::nullopt, {{"accountId", "act-1"}}},
       }) {
    // The trace shows the number of query keys: 2 with the flag, 1 without.
    SCOPED_TRACE(c.query.size());
    // Each pass must see its own request alone, because the count is checked below.
    api_->ClearRequests();
    api_->Script("PUT", F::kItemPattern, 1, Reply::Ok(items({"smi-1"})));
    UpdateManagedInstanceInput const input{.ManagedInstance = ManagedInstance{}.SetId("smi-1").SetName("b"),
                                           .AutoApplyTags = c.autoApplyTags};
    auto got = service_->aws().Update({}, input);
    ASSERT_TRUE(got) << got.error().message();
    auto requests = api_->Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].path, "/aws/ec2/managedInstance/smi-1");
    // Compares the whole query, so an unexpected extra key fails as well as a missing one.
    EXPECT_EQ(requests[0].query, c.query);
    // Neither the id nor the flag may appear in the body.
    EXPECT_EQ(requests[0].body, "{\"managedInstance\":{\"name\":\"b\"}}\n");
    EXPECT_EQ(input.ManagedInstance->ID, "smi-1");
  }
}

TEST_F(ManagedInstanceServiceTest, AnswerWithATimeThatIsNoRFC3339Fails) {
  // The item's id is fine and the time is the one bad value, so the decode error comes from the
  // time.
  api_->Script("GET", F::kItemPattern, 1,
               Reply::Ok(nlohmann::json::array({{{"id", "smi-1"}, {"updatedAt", "yesterday"}}})));
  auto got = F::Read(*service_, "smi-1");
  ASSERT_FALSE(got);
  EXPECT_EQ(got.error().kind(), ErrorKind::kDecode);
}

// Keys and setters whose names differ from the field's: each setter given no
// value lists the field's own name, and the keys are the service's.
TEST(ManagedInstanceRecords, KeysAndNullsAsTheServiceNamesThem) {
  ManagedInstance mi;
  // The setter is singular but the key is "integrations", and the null zone awareness goes out as
  // "azAwareness".
  mi.SetIntegration(Integration{}.SetLoadBalancersConfig(
      LoadBalancersConfig{}.SetLoadBalancers(std::vector<LoadBalancer>{LoadBalancer{}.SetZoneAwareness(std::nullopt)})));
  // These setters have "Should" in their names, but the fields and the null list do not.
  mi.SetPersistence(
      Persistence{}.SetShouldPersistBlockDevices(std::nullopt).SetShouldPersistRootDevice(std::nullopt));
  mi.SetStrategy(Strategy{}.SetFallbackToOnDemand(true));
  mi.SetHealthCheck(HealthCheck{}.SetHealthCheckType("EC2"));
  mi.SetScheduling(Scheduling{}.SetTasks(std::vector<Task>{Task{}.SetType("pause")}));
  // Here several keys differ from their setters: the profile goes under "iamRole", a network
  // interface's id under "networkInterfaceId", and a tag's parts under "tagKey" and "tagValue".
  mi.SetCompute(Compute{}.SetLaunchSpecification(
      LaunchSpecification{}
          .SetInstanceTypes(InstanceTypes{}.SetInstanceTypes(std::nullopt))
          .SetIAMInstanceProfile(IAMInstanceProfile{}.SetName("p"))
          .SetNetworkInterfaces(std::vector<NetworkInterface>{NetworkInterface{}.SetId("eni-1")})
          .SetTags(std::vector<Tag>{Tag{}.SetKey("k").SetValue("v")})));
  // The names must be the fields' own, in the order the setters were called.
  EXPECT_THAT(mi.Persistence->nullFields, ElementsAre("PersistBlockDevices", "PersistRootDevice"));
  // SetInstanceTypes on InstanceTypes lists "Types", the field's name, and so writes null under
  // "types".
  EXPECT_THAT(mi.Compute->LaunchSpecification->InstanceTypes->nullFields, ElementsAre("Types"));
  auto text = jsonutil::MarshalJSON(mi);
  ASSERT_TRUE(text) << text.error().message();
  // Both sides are parsed before they are compared, so key order and spacing do not matter here.
  EXPECT_EQ(nlohmann::json::parse(*text), nlohmann::json::parse(R"({
    "compute": {"launchSpecification": {"iamRole": {"name": "p"}, "instanceTypes": {"types": null},
                                        "networkInterfaces": [{"networkInterfaceId": "eni-1"}],
                                        "tags": [{"tagKey": "k", "tagValue": "v"}]}},
    "healthCheck": {"type": "EC2"},
    "integrations": {"loadBalancersConfig": {"loadBalancers": [{"azAwareness": null}]}},
    "persistence": {"persistBlockDevices": null, "persistRootDevice": null},
    "scheduling": {"tasks": [{"taskType": "pause"}]},
    "strategy": {"fallbackToOd": true}})"));
  EXPECT_EQ(String(static_cast<Product>(2)), "Linux/UNIX");
  // A number beyond the named products gives an empty string and not an error.
  EXPECT_EQ(String(static_cast<Product>(6)), "");
}

}  // namespace
}  // namespace tarvenix::apiclient::managedinstance::aws

namespace tarvenix::apiclient::servicetest {
// Runs the shared suite with RootedService as the service type, so its calls go through the root
// as well.
INSTANTIATE_TYPED_TEST_SUITE_P(ManagedInstance, RecordFamilyTest, managedinstance::aws::ManagedInstanceFamily);
}  // namespace tarvenix::apiclient::servicetest
