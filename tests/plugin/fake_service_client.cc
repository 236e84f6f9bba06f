/*
 * Runs a fake service on a local port and points the real API clients at it over plain HTTP, so
 * handler tests exercise real requests and answers. All clients share one session, and with it the
 * base URL and the fixed credentials. The server has to start first, because its port is part of
 * that URL. If it does not start, the clients are left unset.
 */
#include "tests/plugin/fake_service_client.h"

#include <fmt/format.h>

#include "apiclient/config.h"
#include "apiclient/credentials/credentials.h"
#include "apiclient/service/dornetta/service.h"
#include "apiclient/service/healthcheck/service.h"
#include "apiclient/service/lumexa/service.h"
#include "apiclient/service/managedinstance/managedinstance.h"
#include "apiclient/service/quarn/service.h"
#include "apiclient/service/subscription/service.h"
#include "apiclient/service/vandrell/service.h"
#include "apiclient/session/session.h"

namespace tarvenix::plugin::testing {

FakeServiceClient::FakeServiceClient() {
  auto api = fake_api::FakeApi::StartPlain();
  EXPECT_TRUE(api) << api.error().message();
  // A constructor cannot use ASSERT, so this return keeps the failed result from being
  // dereferenced.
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
  client_.lumexa = apiclient::lumexa::New(*session_);
  client_.quarn = apiclient::quarn::New(*session_);
  client_.dornetta = apiclient::dornetta::New(*session_);
  client_.managedInstance = apiclient::managedinstance::New(*session_);
}

FakeServiceClient::~FakeServiceClient() = default;

}  // namespace tarvenix::plugin::testing
