// The record a create answers comes back with its times unchecked: the
// service made it, so the caller keeps its id before it runs the family's
// CheckTimes. A read of the same answer still fails on the time.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "apiclient/service/managedinstance/managedinstance.h"
#include "apiclient/service/quarn/service.h"
#include "apiclient/service/vandrell/service.h"
#include "tests/apiclient/service/operation_table.h"
#include "tests/testing/fake_api/fake_api.h"

namespace tarvenix::apiclient {
namespace {

using fake_api::Reply;
using ::testing::HasSubstr;

// What a call made of the answer: the record's id and the record's check.
struct Answered {
  // Stays empty when the answer's record has no id.
  std::optional<std::string> id;
  // The outcome of the family's time check, kept as data so that a failed check does not hide the
  // id.
  Status check;
};

// The record that member of a call's output holds, with its check.
template <class Out, class R>
Result<Answered> answered(Result<Out> out, std::optional<R> Out::*member, Status (*check)(R const&)) {
  // A failed call ends here with its own error and the check is not run. The read half of the test
  // relies on this to see the decode error of the call itself.
  if (!out) return out.error();
  auto const& record = (*out).*member;
  // A call that succeeds without a record becomes an error, since the next line dereferences the
  // optional.
  if (!record) return Error("no record");
  // A failing check does not make this result an error: the caller gets the id and the failure
  // side by side.
  return Answered{.id = record->ID, .check = check(*record)};
}

using Call = std::function<Result<Answered>(session::Session const&)>;

// One record family under test. The create is scripted on the collection path and the read on the
// item path, so both must match what the family's service requests.
struct Case {
  std::string name;
  std::string path;      // the collection
  std::string itemPath;  // one record of it
  Call create;
  Call read;
};

// Each entry pairs an output member with the CheckTimes of the same namespace. The record type is
// deduced from both, so mixing two families does not compile.
std::vector<Case> cases() {
  namespace azure = vandrell::azure;
  namespace groups = vandrell::gcp;
  namespace clusters = quarn::gcp;
  namespace instances = managedinstance::aws;
  return {
      {"VandrellAzure", "/compute/azure/group", "/compute/azure/group/x-1",
       [](auto const& s) {
         // An empty record is enough to send, because the test looks at the scripted answer and
         // not at the request body.
         return answered(vandrell::New(s)->CloudProviderAzure()->Create({}, {.Group = azure::Group{}}),
                         &azure::CreateGroupOutput::Group, &azure::CheckTimes);
       },
       [](auto const& s) {
         // The id must be the last segment of the entry's item path, or the read would ask for a
         // path that the test has not scripted.
         return answered(vandrell::New(s)->CloudProviderAzure()->Read({}, {.GroupID = "x-1"}),
                         &azure::ReadGroupOutput::Group, &azure::CheckTimes);
       }},
      {"VandrellGCP", "/gcp/gce/group", "/gcp/gce/group/x-1",
       [](auto const& s) {
         return answered(vandrell::New(s)->CloudProviderGCP()->Create({}, {.Group = groups::Group{}}),
                         &groups::CreateGroupOutput::Group, &groups::CheckTimes);
       },
       [](auto const& s) {
         return answered(vandrell::New(s)->CloudProviderGCP()->Read({}, {.GroupID = "x-1"}),
                         &groups::ReadGroupOutput::Group, &groups::CheckTimes);
       }},
      {"QuarnGKE", "/quarn/gcp/k8s/cluster", "/quarn/gcp/k8s/cluster/x-1",
       [](auto const& s) {
         return answered(quarn::New(s)->CloudProviderGCP()->CreateCluster({}, {.Cluster = clusters::Cluster{}}),
                         &clusters::CreateClusterOutput::Cluster, &clusters::CheckTimes);
       },
       [](auto const& s) {
         return answered(quarn::New(s)->CloudProviderGCP()->ReadCluster({}, {.ClusterID = "x-1"}),
                         &clusters::ReadClusterOutput::Cluster, &clusters::CheckTimes);
       }},
      {"ManagedInstance", "/aws/ec2/managedInstance", "/aws/ec2/managedInstance/x-1",
       [](auto const& s) {
         return answered(
             managedinstance::New(s)->CloudProviderAWS()->Create({}, {.ManagedInstance = instances::ManagedInstance{}}),
             &instances::CreateManagedInstanceOutput::ManagedInstance, &instances::CheckTimes);
       },
       [](auto const& s) {
         return answered(managedinstance::New(s)->CloudProviderAWS()->Read({}, {.ManagedInstanceID = "x-1"}),
                         &instances::ReadManagedInstanceOutput::ManagedInstance, &instances::CheckTimes);
       }},
  };
}

class CreatedTimesTest : public servicetest::LoopbackServiceTest {};

TEST_F(CreatedTimesTest, CreateHandsBackTheRecordForItsCheckAndReadRefusesIt) {
  // One bad time each: the creation time, then the update time.
  for (auto const& [key, text] : {std::pair{"createdAt", "yesterday"}, std::pair{"updatedAt", "2024-13-01T00:00:00Z"}})
    for (auto const& c : cases()) {
      // Two bad times over four families give eight rounds, and the trace names the family and the
      // key of the one that failed.
      SCOPED_TRACE(c.name + " " + key);
      // Builds a list of one object, for example [{"id": "x-1", "createdAt": "yesterday"}]. The
      // second bad time has the right shape but a month of 13, so a check of the layout alone
      // would let it pass.
      auto const answer = Reply::Ok(nlohmann::json::array({{{"id", "x-1"}, {key, text}}}));
      api_->Script("POST", c.path, 1, answer);
      auto created = c.create(*session_);
      ASSERT_TRUE(created) << created.error().message();
      EXPECT_EQ(created->id, "x-1");
      // Must stop the test when the check passed, because the lines below read the error of the
      // check.
      ASSERT_FALSE(created->check);
      EXPECT_EQ(created->check.error().kind(), ErrorKind::kDecode);
      // The message has to quote the offending text, so that a user can find the bad value.
      EXPECT_THAT(created->check.error().message(), HasSubstr(text));

      api_->Script("GET", c.itemPath, 1, answer);
      // The same answer now fails inside the call, so no record and no id come back.
      auto read = c.read(*session_);
      ASSERT_FALSE(read);
      EXPECT_EQ(read.error().kind(), ErrorKind::kDecode);
      EXPECT_THAT(read.error().message(), HasSubstr(text));
    }
}

}  // namespace
}  // namespace tarvenix::apiclient
