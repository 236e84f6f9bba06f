// The provider's client record for handler tests: the health-check and
// subscription services on a plain-HTTP fake API on loopback, with static
// credentials ("tok-1", "act-1"). The subscription tests use it too.
#pragma once

#include <memory>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "apiclient/config.h"
#include "apiclient/credentials/credentials.h"
#include "apiclient/service/healthcheck/service.h"
#include "apiclient/service/subscription/service.h"
#include "apiclient/session/session.h"
#include "plugin/provider/client.h"
#include "tests/testing/fake_api/collection_store.h"
#include "tests/testing/fake_api/fake_api.h"

namespace tarvenix::plugin::testing {

// Starts a plain-HTTP fake API on a local port and points the provider's services at it, so that
// handlers under test make real HTTP requests. The constructor works as a chain: server, store,
// configuration with fixed credentials, session, then the two services in the client record. If
// the server does not start, the chain stops there, so a test must check ok() before it calls
// Api() or Store(), whose pointers are set only on success.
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
    client_.healthCheck = apiclient::healthcheck::New(*session_);
    client_.subscription = apiclient::subscription::New(*session_);
  }

  bool ok() const { return api_ != nullptr; }
  fake_api::FakeApi& Api() { return *api_; }
  fake_api::CollectionStore& Store() { return *store_; }
  provider::Client const& Client() const { return client_; }

 private:
  // Declared before the store, which is built on it, so that it is destroyed after the store.
  std::unique_ptr<fake_api::FakeApi> api_;
  std::unique_ptr<fake_api::CollectionStore> store_;
  std::shared_ptr<apiclient::session::Session> session_;
  provider::Client client_;
};

}  // namespace tarvenix::plugin::testing
