// Tables of service operations against a loopback fake of the API: what each
// operation sends (method, path, query string, body bytes) and what it makes
// of a 200 answer with items, a 200 answer without items and an error answer.
//
//   class AwsServiceTest : public servicetest::LoopbackServiceTest {
//     void SetUp() override { LoopbackServiceTest::SetUp(); service_ = ...(*session_); }
//   };
//   TEST_F(AwsServiceTest, ...) { ExpectOperations(*service_, cases, "GROUP_DOESNT_EXIST"); }
#pragma once

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "apiclient/config.h"
#include "apiclient/credentials/credentials.h"
#include "apiclient/session/session.h"
#include "apiclient/util/jsonutil/marshal.h"
#include "common/result.h"
#include "tests/apiclient/client/fake_transport.h"
#include "tests/testing/fake_api/fake_api.h"

namespace tarvenix::apiclient::servicetest {

// The output as JSON text, so that a case can state it in one line.
template <class Out>
Result<std::string> Written(Result<Out> out) {
  if (!out) return out.error();
  return jsonutil::Marshal(*out);
}

template <class S>
struct OperationCase {
  std::string name;
  std::function<Result<std::string>(S&)> call;
  std::string method;
  std::string path;                    // as the fake sees it, decoded
  std::string target;                  // path and query string as sent
  std::optional<std::string> body;     // exact bytes; absent: no body at all
  nlohmann::json items;                // the items of the 200 answer
  std::string wantOutput;              // for that answer
  std::string wantEmptyOutput = "{}";  // for a 200 answer whose item list is empty
};

// A fake API on loopback and a session on it with static credentials (token
// "secret-token", account "act-1").
class LoopbackServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto api = fake_api::FakeApi::StartPlain();
    ASSERT_TRUE(api.has_value()) << api.error().message();
    api_ = std::move(*api);
    auto config = std::make_shared<apiclient::Config>();
    config->WithBaseURL(fmt::format("http://127.0.0.1:{}", api_->Port()))
        .WithCredentials(credentials::NewCredentials(std::make_shared<credentials::StaticProvider>(
            credentials::Value{.Token = "secret-token", .Account = "act-1"})));
    session_ = session::New({config});
  }

  // Runs the call once against `reply` and checks the one request it sent.
  template <class S>
  Result<std::string> Run(S& service, OperationCase<S> const& c, fake_api::Reply reply) {
    api_->ClearRequests();
    api_->Script("*", c.path, 1, std::move(reply));
    auto out = c.call(service);
    auto requests = api_->Requests();
    EXPECT_EQ(requests.size(), 1u);
    if (requests.empty()) return out;
    auto const& sent = requests.front();
    EXPECT_EQ(sent.method, c.method);
    EXPECT_EQ(sent.path, c.path);
    EXPECT_EQ(sent.target, c.target);
    if (c.body) {
      EXPECT_EQ(sent.body, *c.body);
    } else {
      EXPECT_THAT(sent.body, ::testing::IsEmpty());
      EXPECT_EQ(sent.Header("Content-Length").value_or("0"), "0");
    }
    return out;
  }

  // Each case against a 200 answer with its items, one without items and an
  // error envelope carrying `errorCode`.
  template <class S>
  void ExpectOperations(S& service, std::vector<OperationCase<S>> const& cases, std::string const& errorCode) {
    for (auto const& c : cases) {
      SCOPED_TRACE(c.name);
      {
        SCOPED_TRACE("200 with items");
        auto out = Run(service, c, fake_api::Reply::Ok(c.items));
        ASSERT_TRUE(out.has_value()) << out.error().message();
        EXPECT_EQ(*out, c.wantOutput);
      }
      {
        SCOPED_TRACE("200 with an empty item list");
        auto out = Run(service, c, fake_api::Reply::Ok(nlohmann::json::array()));
        ASSERT_TRUE(out.has_value()) << out.error().message();
        EXPECT_EQ(*out, c.wantEmptyOutput);
      }
      {
        SCOPED_TRACE("error envelope");
        auto out = Run(service, c, fake_api::Reply::ApiErrors(400, {{errorCode, "not found", ""}}));
        ASSERT_FALSE(out.has_value());
        EXPECT_EQ(out.error().kind(), ErrorKind::kApi);
        EXPECT_TRUE(out.error().HasCode(errorCode)) << out.error().message();
      }
    }
  }

  // A further configuration to lay over the session: other credentials, of
  // the account "act-2".
  static std::vector<std::shared_ptr<apiclient::Config const>> OtherAccount() {
    auto later = std::make_shared<apiclient::Config>();
    later->WithCredentials(credentials::NewCredentials(
        std::make_shared<credentials::StaticProvider>(credentials::Value{.Token = "t", .Account = "act-2"})));
    return {later};
  }

  // Sends `read` (a GET of `path`) on `laidOver`, a service whose root was
  // built with OtherAccount(), and then on `plain`, one of the session's: the
  // first request carries the other account, the second the session's.
  template <class S>
  void ExpectLaterConfigurationWins(S& laidOver, S& plain, std::string const& path, std::function<bool(S&)> read) {
    api_->ClearRequests();
    api_->Script("GET", path, 2, fake_api::Reply::Ok(nlohmann::json::array()));
    ASSERT_TRUE(read(laidOver));
    ASSERT_TRUE(read(plain));
    auto requests = api_->Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].target, path + "?accountId=act-2");
    EXPECT_EQ(requests[1].target, path + "?accountId=act-1");
  }

  std::unique_ptr<fake_api::FakeApi> api_;
  std::shared_ptr<session::Session> session_;
};

// A session whose requests go to a recording transport rather than to a
// server, for what the loopback server cannot show (the body of a GET, a path
// as sent before any normalising). Static credentials: token "t", account
// "act-1".
class RecordingServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    transport_ = std::make_shared<apiclient::testing::FakeTransport>();
    auto config = std::make_shared<apiclient::Config>();
    config->WithBaseURL("http://127.0.0.1:9")
        .WithHTTPClient(std::make_shared<client::HTTPClient>(transport_))
        .WithCredentials(credentials::NewCredentials(
            std::make_shared<credentials::StaticProvider>(credentials::Value{.Token = "t", .Account = "act-1"})));
    session_ = session::New({config});
  }

  // Queues the next answer: an envelope whose "response" part is `response`.
  void Answer(int status, std::string const& response) {
    transport_->Queue(
        apiclient::testing::FakeTransport::Reply(status, R"({"request":{"id":"r-1"},"response":)" + response + "}"));
  }

  std::shared_ptr<apiclient::testing::FakeTransport> transport_;
  std::shared_ptr<session::Session> session_;
};

}  // namespace tarvenix::apiclient::servicetest
