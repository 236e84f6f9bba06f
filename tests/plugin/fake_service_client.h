// The provider's client record for handler tests: the group root, the
// health-check, subscription, container-cluster and managed-instance services on a plain-HTTP
// fake API on loopback, with static credentials ("tok-1", "act-1"); and the
// check, shared by the resources' handler tests, of what a read makes of the
// service's answers.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "apiclient/config.h"
#include "apiclient/credentials/credentials.h"
#include "apiclient/service/healthcheck/service.h"
#include "apiclient/service/managedinstance/managedinstance.h"
#include "apiclient/service/quarn/service.h"
#include "apiclient/service/subscription/service.h"
#include "apiclient/service/vandrell/service.h"
#include "apiclient/session/session.h"
#include "plugin/provider/client.h"
#include "pluginsdk/schema/testing.h"
#include "tests/testing/fake_api/collection_store.h"
#include "tests/testing/fake_api/fake_api.h"

namespace tarvenix::plugin::testing {

class FakeServiceClient {
 public:
  FakeServiceClient() {
    auto api = fake_api::FakeApi::StartPlain();
    EXPECT_TRUE(api) << api.error().message();
    if (!api) return;
    api_ = std::move(*api);
    store_ = std::make_unique<fake_api::CollectionStore>(*api_);
    auto config = std::make_shared<apiclient::Config>();
    config->WithBaseURL(fmt::format("http://127.0.0.1:{}", api_->Port()))
        .WithCredentials(
            apiclient::credentials::NewCredentials(std::make_shared<apiclient::credentials::StaticProvider>(
                apiclient::credentials::Value{.Token = "tok-1", .Account = "act-1"})));
    session_ = apiclient::session::New({config});
    client_.vandrell = apiclient::vandrell::New(*session_);
    client_.healthCheck = apiclient::healthcheck::New(*session_);
    client_.subscription = apiclient::subscription::New(*session_);
    client_.quarn = apiclient::quarn::New(*session_);
    client_.managedInstance = apiclient::managedinstance::New(*session_);
  }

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
