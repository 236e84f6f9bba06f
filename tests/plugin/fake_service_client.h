// The provider's client record for handler tests: the group root, the
// health-check, subscription, container-cluster, EMR cluster scaler and
// managed-instance services on a plain-HTTP fake API on loopback, with static credentials ("tok-1", "act-1"); and the
// check, shared by the resources' handler tests, of what a read makes of the
// service's answers.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "plugin/provider/client.h"
#include "pluginsdk/schema/testing.h"
#include "tests/testing/fake_api/collection_store.h"
#include "tests/testing/fake_api/fake_api.h"

namespace tarvenix::apiclient::session {
class Session;
}  // namespace tarvenix::apiclient::session

namespace tarvenix::plugin::testing {

class FakeServiceClient {
 public:
  // Builds every family's service (in fake_service_client.cc, compiled once:
  // the services' headers are the whole API model).
  FakeServiceClient();
  ~FakeServiceClient();

  bool ok() const { return api_ != nullptr; }
  fake_api::FakeApi& Api() { return *api_; }
  fake_api::CollectionStore& Store() { return *store_; }
  provider::Client const& Client() const { return client_; }

  // The methods of the requests so far, in arrival order.
  std::vector<std::string> Methods() const {
    std::vector<std::string> out;
    for (auto const& r : api_->Requests()) out.push_back(r.method);
    return out;
  }

 private:
  std::unique_ptr<fake_api::FakeApi> api_;
  std::unique_ptr<fake_api::CollectionStore> store_;
  std::shared_ptr<apiclient::session::Session> session_;
  provider::Client client_;
};

// A read of a stored object whose GET the service answers with `reply`.
struct ReadCase {
  std::string name;
  fake_api::Reply reply;
  std::string wantError;  // empty: the read succeeds and the id is cleared
};

// Runs the resource's read on the state (JSON with an id) once per case,
// with the next GET of path answered by the case's reply: the read either
// succeeds and clears the id (the object is gone), or fails with an error
// that starts with wantError and keeps the id.
inline void ExpectReadOutcomes(pluginsdk::schema::Resource const& resource, FakeServiceClient& fake,
                               std::string const& path, std::string const& stateJSON,
                               std::vector<ReadCase> const& cases) {
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    fake.Api().Script("GET", path, 1, c.reply);
    auto d = pluginsdk::schema::TestResourceDataWithState(resource, stateJSON);
    ASSERT_TRUE(d) << d.error().message();
    std::string const id = d->Id();
    ASSERT_FALSE(id.empty());
    auto st = resource.readFunc(*d, fake.Client());
    if (c.wantError.empty()) {
      EXPECT_TRUE(st) << st.error().message();
      EXPECT_EQ(d->Id(), "");
    } else {
      ASSERT_FALSE(st);
      EXPECT_THAT(st.error().message(), ::testing::StartsWith(c.wantError));
      EXPECT_EQ(d->Id(), id);
    }
  }
}

}  // namespace tarvenix::plugin::testing
