// The stub plugin driven as Terraform drives a provider: started with the
// host's environment, reached over gRPC (with mutual TLS unless told not to).
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <regex>
#include <sstream>
#include <thread>

#include <gmock/gmock.h>
#include <grpcpp/grpcpp.h>
#include <gtest/gtest.h>

#include "pluginsdk/server/mtls.h"
#include "pluginsdk/server/proto/tfplugin5.grpc.pb.h"
#include "tests/pluginsdk/server/stub_provider.h"
#include "tests/testing/test_host/test_host.h"

namespace tarvenix::pluginsdk::server {
namespace {

using ::tarvenix::testing::test_host::ExitInfo;
using ::tarvenix::testing::test_host::NewClientIdentity;
using ::tarvenix::testing::test_host::RunUntilExit;
using ::tarvenix::testing::test_host::StartOptions;
using ::tarvenix::testing::test_host::TestHost;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::SizeIs;
namespace tf = ::tarvenix::pluginsdk::tfprotov5;
namespace stub = ::tarvenix::pluginsdk::server::testing;

std::string const kPlugin = STUB_PLUGIN_PATH;

std::unique_ptr<TestHost> startPlugin(StartOptions options = {}) {
  auto host = TestHost::Start(kPlugin, std::move(options));
  EXPECT_TRUE(host) << host.error().message();
  return host ? std::move(*host) : nullptr;
}

// A listening socket on an ephemeral loopback port, held for the test.
class HeldPort {
 public:
  HeldPort() {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ::listen(fd_, 1);
    socklen_t len = sizeof addr;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
  }
  ~HeldPort() { Release(); }
  void Release() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }
  int port() const { return port_; }

 private:
  int fd_ = -1;
  int port_ = 0;
};

// ---- schema comparison: every field, in a readable form ----

std::string describe(tf::SchemaBlock const& b, std::string const& indent);

std::string describe(tf::Schema const& s, std::string const& indent) {
  return fmt::format("{}version={}\n{}", indent, s.version, describe(s.block, indent + "  "));
}

std::string describe(tf::SchemaBlock const& b, std::string const& indent) {
  std::string out = fmt::format("{}block v={} desc={:?} kind={} deprecated={}\n", indent, b.version, b.description,
                                static_cast<int>(b.descriptionKind), b.deprecated);
  for (auto const& a : b.attributes)
    out += fmt::format("{}  attr {} type={} desc={:?} req={} opt={} comp={} sens={} kind={} dep={}\n", indent, a.name,
                       a.type, a.description, a.required, a.optional, a.computed, a.sensitive,
                       static_cast<int>(a.descriptionKind), a.deprecated);
  for (auto const& n : b.blockTypes)
    out += fmt::format("{}  nested {} nesting={} min={} max={}\n{}", indent, n.typeName, static_cast<int>(n.nesting),
                       n.minItems, n.maxItems, describe(n.block, indent + "    "));
  return out;
}

std::string describe(tf::AttributePath const& path) {
  std::string out;
  for (auto const& step : path) {
    if (auto const* a = std::get_if<tf::AttributeName>(&step)) out += "." + a->name;
    if (auto const* k = std::get_if<tf::ElementKeyString>(&step)) out += "[\"" + k->key + "\"]";
    if (auto const* i = std::get_if<tf::ElementKeyInt>(&step)) out += "[" + std::to_string(i->index) + "]";
  }
  return out;
}

std::string describe(tf::Diagnostics const& diags) {
  std::string out;
  for (auto const& d : diags)
    out += fmt::format("{}:{:?}/{:?}{}\n", d.severity == tf::Severity::kError ? "E" : "W", d.summary, d.detail,
                       d.attribute ? " at " + describe(*d.attribute) : "");
  return out;
}

std::string describe(tf::GetProviderSchemaResponse const& r) {
  std::string out = "provider\n" + describe(r.provider, "  ");
  for (auto const& [name, s] : r.resourceSchemas) out += "resource " + name + "\n" + describe(s, "  ");
  for (auto const& [name, s] : r.dataSourceSchemas) out += "data " + name + "\n" + describe(s, "  ");
  return out + describe(r.diagnostics);
}

tf::DynamicValue msgpack(std::string bytes) { return tf::DynamicValue{.msgpack = std::move(bytes)}; }

// ---- start-up ----

TEST(PluginStart, RunByHandExplainsAndExitsOne) {
  struct Case {
    char const* name;
    StartOptions options;
  };
  StartOptions noCookie;
  noCookie.sendCookie = false;
  StartOptions wrongCookie;
  wrongCookie.extraEnv = {{std::string(kMagicCookieKey), "not-the-cookie"}};
  for (auto const& c : {Case{"no cookie", noCookie}, Case{"wrong cookie", wrongCookie}}) {
    SCOPED_TRACE(c.name);
    auto run = RunUntilExit(kPlugin, c.options);
    ASSERT_TRUE(run) << run.error().message();
    EXPECT_EQ(run->exit.exitCode, 1);
    EXPECT_THAT(run->stdoutText, IsEmpty());
    EXPECT_EQ(run->stderrText, kNotLaunchedByHostMessage);
  }
}

TEST(PluginStart, RefusesToStartWithBadSettings) {
  HeldPort taken;
  struct Case {
    char const* name;
    StartOptions options;
    char const* message;
  };
  StartOptions reversed;
  reversed.portRange = {{20000, 10000}};
  StartOptions occupied;
  occupied.portRange = {{taken.port(), taken.port()}};
  StartOptions garbageCert;
  garbageCert.extraEnv = {{std::string(kClientCertEnv), "-----BEGIN CERTIFICATE-----\nnope\n-----END CERTIFICATE-----\n"}};
  for (auto const& c : {Case{"port range reversed", reversed, "greater than"},
                        Case{"port taken", occupied, "Couldn't bind plugin TCP listener"},
                        Case{"unreadable client certificate", garbageCert, "client certificate"}}) {
    SCOPED_TRACE(c.name);
    auto run = RunUntilExit(kPlugin, c.options);
    ASSERT_TRUE(run) << run.error().message();
    EXPECT_EQ(run->exit.exitCode, 1);
    EXPECT_THAT(run->stdoutText, IsEmpty());  // no handshake line
    EXPECT_THAT(run->stderrText, HasSubstr("[ERROR] plugin init error"));
    EXPECT_THAT(run->stderrText, HasSubstr(c.message));
  }
}

class Handshake : public ::testing::TestWithParam<bool> {};

TEST_P(Handshake, LineIsWhatTheHostParsesAndTheChannelWorks) {
  StartOptions options;
  options.useMTLS = GetParam();
  auto host = startPlugin(options);
  ASSERT_TRUE(host);
  std::string const& text = host->HandshakeText();
  EXPECT_TRUE(std::regex_match(text, std::regex(R"(1\|5\|tcp\|127\.0\.0\.1:[0-9]+\|grpc\|[A-Za-z0-9+/]*)"))) << text;
  if (GetParam()) {
    auto cert = text.substr(text.rfind('|') + 1);
    EXPECT_GT(cert.size(), 50u);  // the host ignores shorter certificate fields
    EXPECT_TRUE(CertificateDerToPem(host->Handshake().serverCertDer));
  } else {
    EXPECT_EQ(text.back(), '|');
  }
  auto schema = host->GetSchema();
  ASSERT_TRUE(schema) << schema.error().message();
  EXPECT_EQ(schema->resourceSchemas.count("stub_thing"), 1u);
}

INSTANTIATE_TEST_SUITE_P(Tls, Handshake, ::testing::Bool(),
                         [](auto const& info) { return info.param ? "MutualTls" : "Plaintext"; });

TEST(PluginStart, ListensInsideThePortRange) {
  HeldPort probe;
  int port = probe.port();
  probe.Release();  // free again, and chosen by the system
  StartOptions options;
  options.portRange = {{port, port}};
  auto host = startPlugin(options);
  ASSERT_TRUE(host);
  EXPECT_EQ(host->Handshake().address, fmt::format("127.0.0.1:{}", port));
}

TEST(PluginStart, AnnouncesProtocolFiveWhateverIsOffered) {
  struct Case {
    char const* offer;
    char const* warning;  // nullptr: none
  };
  for (auto const& c : std::vector<Case>{{"5", nullptr},
                                         {"6,5", nullptr},
                                         {"5,6", nullptr},
                                         {"x,5", "invalid plugin protocol version \"x\""},
                                         {"6", "serves version 5"}}) {
    SCOPED_TRACE(c.offer);
    StartOptions options;
    options.protocolVersions = c.offer;
    auto host = startPlugin(options);
    ASSERT_TRUE(host);
    EXPECT_EQ(host->Handshake().protocolVersion, 5);
    if (c.warning != nullptr) {
      EXPECT_THAT(host->StderrText(), HasSubstr(c.warning));
    } else {
      EXPECT_THAT(host->StderrText(), ::testing::Not(HasSubstr("[WARN]")));
    }
  }
}

// ---- mutual TLS ----

TEST(MutualTls, ServesOnlyTheHostsCertificate) {
  auto host = startPlugin();
  ASSERT_TRUE(host);
  auto stranger = NewClientIdentity();
  ASSERT_TRUE(stranger);

  auto schemaVia = [&](std::shared_ptr<grpc::Channel> channel) {
    auto stub = ::tfplugin5::Provider::NewStub(channel);
    ::tfplugin5::GetProviderSchema::Response response;
    auto context = host->NewContext();
    return stub->GetSchema(context.get(), {}, &response);
  };
  EXPECT_TRUE(schemaVia(host->OpenChannel(host->Identity())).ok());
  EXPECT_EQ(schemaVia(host->OpenChannel(*stranger)).error_code(), grpc::StatusCode::UNAVAILABLE);
  EXPECT_EQ(schemaVia(host->OpenChannel(std::nullopt)).error_code(), grpc::StatusCode::UNAVAILABLE);
  auto plaintext = grpc::CreateChannel("ipv4:" + host->Handshake().address, grpc::InsecureChannelCredentials());
  EXPECT_EQ(schemaVia(plaintext).error_code(), grpc::StatusCode::UNAVAILABLE);
}

// ---- provider calls ----

class ProviderCalls : public ::testing::Test {
 protected:
  void SetUp() override {
    host_ = startPlugin();
    ASSERT_TRUE(host_);
  }
  std::unique_ptr<TestHost> host_;
};

TEST_F(ProviderCalls, SchemaArrivesWhole) {
  auto schema = host_->GetSchema();
  ASSERT_TRUE(schema) << schema.error().message();
  EXPECT_EQ(describe(*schema), describe(stub::StubSchema()));
  auto again = host_->GetSchema();  // answered from the cache
  ASSERT_TRUE(again);
  EXPECT_EQ(describe(*again), describe(stub::StubSchema()));
}

TEST_F(ProviderCalls, ConfigAndValidationCrossTheWire) {
  auto prepared = host_->PrepareProviderConfig({.config = msgpack("\x81\xa1t\xa1x")});
  ASSERT_TRUE(prepared) << prepared.error().message();
  ASSERT_TRUE(prepared->preparedConfig);
  EXPECT_EQ(prepared->preparedConfig->msgpack, "\x81\xa1t\xa1x");
  EXPECT_EQ(describe(prepared->diagnostics), "W:\"prepared\"/\"set:81a174a178/\" at .token[\"k\"][-2]\n");

  auto configured = host_->Configure({.terraformVersion = "1.5.7", .config = tf::DynamicValue{.json = "{}"}});
  ASSERT_TRUE(configured) << configured.error().message();
  EXPECT_EQ(describe(configured->diagnostics), "W:\"configured 1.5.7\"/\"set:/7b7d\"\n");

  auto validated = host_->ValidateResourceTypeConfig({.typeName = "stub_thing"});
  ASSERT_TRUE(validated);
  EXPECT_EQ(describe(validated->diagnostics), "W:\"stub_thing\"/\"unset\"\n");  // absent stays absent
}

TEST_F(ProviderCalls, ResourceLifecycleCrossesTheWire) {
  auto upgraded = host_->UpgradeResourceState(
      {.typeName = "stub_thing", .version = 2, .rawState = {.json = R"({"id":"1"})", .flatmap = {{"id", "1"}, {"a.#", "0"}}}});
  ASSERT_TRUE(upgraded) << upgraded.error().message();
  ASSERT_TRUE(upgraded->upgradedState);
  EXPECT_EQ(upgraded->upgradedState->msgpack, R"({"id":"1"})");
  EXPECT_EQ(upgraded->upgradedState->json, "a.#=0;id=1;");
  EXPECT_EQ(describe(upgraded->diagnostics), "W:\"stub_thing\"/\"2\"\n");

  auto read = host_->ReadResource({.typeName = "stub_thing", .currentState = msgpack("\x80"), .privateData = "\x01priv"});
  ASSERT_TRUE(read);
  ASSERT_TRUE(read->newState);
  EXPECT_EQ(read->newState->msgpack, "\x80");
  EXPECT_EQ(read->privateData, "\x01priv");

  std::string const withUnknown("\x81\xa2id\xd4\x00\x00", 7);  // {"id": unknown}
  auto plan = host_->PlanResourceChange({.typeName = "stub_thing",
                                         .proposedNewState = msgpack(withUnknown),
                                         .config = msgpack("\x80"),
                                         .priorPrivate = "pp"});
  ASSERT_TRUE(plan) << plan.error().message();
  ASSERT_TRUE(plan->plannedState);
  EXPECT_EQ(plan->plannedState->msgpack, withUnknown);
  EXPECT_EQ(plan->plannedPrivate, "pp+planned");
  EXPECT_TRUE(plan->legacyTypeSystem);
  std::vector<std::string> paths;
  for (auto const& p : plan->requiresReplace) paths.push_back(describe(p));
  EXPECT_THAT(paths, ElementsAre(".name", ".tags[\"a\"]", ".list[1].x"));
  EXPECT_THAT(describe(plan->diagnostics), HasSubstr("prior=unset config=set:80/"));

  auto apply = host_->ApplyResourceChange({.typeName = "stub_thing",
                                           .priorState = msgpack("\xc0"),
                                           .plannedState = msgpack("\x80"),
                                           .plannedPrivate = plan->plannedPrivate});
  ASSERT_TRUE(apply);
  ASSERT_TRUE(apply->newState);
  EXPECT_EQ(apply->newState->msgpack, "\x80");
  EXPECT_EQ(apply->privateData, "pp+planned");
  EXPECT_TRUE(apply->legacyTypeSystem);
  EXPECT_THAT(describe(apply->diagnostics), HasSubstr("prior=set:c0/ config=unset"));

  auto imported = host_->ImportResourceState({.typeName = "stub_thing", .id = "i-1"});
  ASSERT_TRUE(imported);
  ASSERT_THAT(imported->importedResources, SizeIs(2));
  EXPECT_EQ(imported->importedResources[0].typeName, "stub_thing");
  ASSERT_TRUE(imported->importedResources[0].state);
  EXPECT_EQ(imported->importedResources[0].state->msgpack, "i-1");
  EXPECT_EQ(imported->importedResources[0].privateData, "p1");
  EXPECT_FALSE(imported->importedResources[1].state);
}

TEST_F(ProviderCalls, ThrownErrorsBecomeErrorDiagnostics) {
  struct Case {
    char const* typeName;
    char const* summary;
  };
  for (auto const& c : {Case{stub::kThrowStd, stub::kThrownText}, Case{stub::kThrowOther, "unknown error"}}) {
    SCOPED_TRACE(c.typeName);
    std::string const want = fmt::format("E:{:?}/\"\"\n", c.summary);
    std::string const type = c.typeName;
    auto validate = host_->ValidateResourceTypeConfig({.typeName = type});
    ASSERT_TRUE(validate) << validate.error().message();
    EXPECT_EQ(describe(validate->diagnostics), want);
    auto upgrade = host_->UpgradeResourceState({.typeName = type});
    ASSERT_TRUE(upgrade);
    EXPECT_EQ(describe(upgrade->diagnostics), want);
    auto read = host_->ReadResource({.typeName = type, .currentState = msgpack("\x80")});
    ASSERT_TRUE(read);
    EXPECT_EQ(describe(read->diagnostics), want);
    EXPECT_FALSE(read->newState);  // the host keeps the prior object
    auto plan = host_->PlanResourceChange({.typeName = type});
    ASSERT_TRUE(plan);
    EXPECT_EQ(describe(plan->diagnostics), want);
    auto apply = host_->ApplyResourceChange({.typeName = type});
    ASSERT_TRUE(apply);
    EXPECT_EQ(describe(apply->diagnostics), want);
    auto import = host_->ImportResourceState({.typeName = type, .id = "x"});
    ASSERT_TRUE(import);
    EXPECT_EQ(describe(import->diagnostics), want);
  }
  EXPECT_THAT(host_->StderrText(), HasSubstr(std::string("[ERROR] ApplyResourceChange: ") + stub::kThrownText));
  auto after = host_->PlanResourceChange({.typeName = "stub_thing"});
  ASSERT_TRUE(after);
  EXPECT_THAT(describe(after->diagnostics), ::testing::StartsWith("W:"));
}

TEST_F(ProviderCalls, TextThatIsNotUtf8ArrivesRepaired) {
  // Left as it is, one bad byte would make the host reject the whole answer.
  auto validate = host_->ValidateResourceTypeConfig({.typeName = stub::kBadUtf8});
  ASSERT_TRUE(validate) << validate.error().message();
  ASSERT_THAT(validate->diagnostics, SizeIs(1));
  EXPECT_EQ(validate->diagnostics[0].summary, "bad \uFFFD text \uFFFD");
  EXPECT_EQ(describe(*validate->diagnostics[0].attribute), ".bad \uFFFD text \uFFFD");
}

TEST_F(ProviderCalls, FailedConfigureStopsNothingElse) {
  auto failed = host_->Configure({.terraformVersion = stub::kConfigureFail});
  ASSERT_TRUE(failed);
  EXPECT_EQ(describe(failed->diagnostics), "E:\"configure failed\"/\"\"\n");
  auto thrown = host_->Configure({.terraformVersion = stub::kConfigureThrow});
  ASSERT_TRUE(thrown);
  EXPECT_EQ(describe(thrown->diagnostics), "E:\"configure blew up\"/\"\"\n");

  EXPECT_TRUE(host_->GetSchema());
  auto validate = host_->ValidateResourceTypeConfig({.typeName = "stub_thing"});
  ASSERT_TRUE(validate);
  EXPECT_EQ(describe(validate->diagnostics), "W:\"stub_thing\"/\"unset\"\n");
  auto again = host_->Configure({.terraformVersion = "1.0.0"});
  ASSERT_TRUE(again);
  EXPECT_EQ(again->diagnostics.front().severity, tf::Severity::kWarning);
}

TEST_F(ProviderCalls, LargeMessagesPass) {
  std::string big(9 << 20, 'x');  // past gRPC's default 4 MiB limit, both ways
  auto plan = host_->PlanResourceChange({.typeName = "stub_thing", .proposedNewState = msgpack(big)});
  ASSERT_TRUE(plan) << plan.error().message();
  ASSERT_TRUE(plan->plannedState);
  EXPECT_EQ(plan->plannedState->msgpack.size(), big.size());
}

TEST(ProviderFactory, FailureBecomesADiagnosticOnEveryCall) {
  struct Case {
    char const* mode;
    char const* message;
  };
  for (auto const& c : {Case{"throw", "the provider could not be created: factory broke"},
                        Case{"null", "the provider could not be created: no provider"}}) {
    SCOPED_TRACE(c.mode);
    StartOptions options;
    options.extraEnv = {{stub::kFactoryEnv, c.mode}};
    auto host = startPlugin(options);
    ASSERT_TRUE(host);
    auto schema = host->GetSchema();
    ASSERT_TRUE(schema) << schema.error().message();
    EXPECT_EQ(describe(schema->diagnostics), fmt::format("E:{:?}/\"\"\n", c.message));
    auto configure = host->Configure({});
    ASSERT_TRUE(configure);
    EXPECT_EQ(describe(configure->diagnostics), fmt::format("E:{:?}/\"\"\n", c.message));
    auto stop = host->Stop();
    ASSERT_TRUE(stop);
    EXPECT_EQ(*stop, "");
  }
}

// ---- concurrency ----

TEST(Concurrency, CallsRunAtTheSameTime) {
  auto host = startPlugin();
  ASSERT_TRUE(host);
  constexpr int kCalls = 8;
  // Each call waits inside the provider until all have arrived, so serial
  // serving would never finish them.
  std::vector<std::thread> threads;
  std::vector<std::string> results(kCalls);
  for (int i = 0; i < kCalls; ++i) {
    threads.emplace_back([&, i] {
      auto count = tf::DynamicValue{.json = std::to_string(kCalls)};
      if (i % 2 == 0) {
        auto plan = host->PlanResourceChange({.typeName = stub::kRendezvous, .config = count});
        results[i] = plan ? describe(plan->diagnostics) : plan.error().message();
      } else {
        auto validate = host->ValidateResourceTypeConfig({.typeName = stub::kRendezvous, .config = count});
        results[i] = validate ? describe(validate->diagnostics) : validate.error().message();
      }
    });
  }
  for (auto& t : threads) t.join();
  for (int i = 0; i < kCalls; ++i) EXPECT_EQ(results[i], "") << "call " << i;
}

TEST(Concurrency, StopDoesNotWaitForRunningCalls) {
  auto host = startPlugin();
  ASSERT_TRUE(host);
  Result<tf::ApplyResourceChangeResponse> apply = Error("not run");
  std::thread running([&] { apply = host->ApplyResourceChange({.typeName = stub::kWaitForStop}); });
  ASSERT_TRUE(host->WaitForStderr(stub::kWaitingLine, std::chrono::seconds(20)));
  auto stop = host->Stop();  // the apply only ends because of it
  running.join();
  ASSERT_TRUE(stop) << stop.error().message();
  EXPECT_EQ(*stop, "");
  ASSERT_TRUE(apply) << apply.error().message();
  EXPECT_EQ(describe(apply->diagnostics), "E:\"stopped\"/\"\"\n");
}

// ---- lifetime ----

// The host calls Shutdown and then closes its connection (Close); a host
// that keeps the connection open after Shutdown gets the same clean end.
TEST(Lifetime, ShutdownEndsTheProcessCleanly) {
  for (bool tls : {true, false}) {
    for (bool closes : {true, false}) {
      SCOPED_TRACE(tls ? "mutual TLS" : "plaintext");
      SCOPED_TRACE(closes ? "the host closes its connection" : "the host keeps its connection");
      StartOptions options;
      options.useMTLS = tls;
      auto host = startPlugin(options);  // with the stdio and broker streams open, as the host keeps them
      ASSERT_TRUE(host);
      auto serving = host->HealthServing("plugin");
      ASSERT_TRUE(serving) << serving.error().message();
      EXPECT_TRUE(*serving);
      ASSERT_TRUE(closes ? host->Close() : host->Shutdown());
      auto exit = host->WaitForExit();
      ASSERT_TRUE(exit) << exit.error().message();
      EXPECT_EQ(exit->exitCode, 0);
      EXPECT_EQ(exit->signal, 0);
      EXPECT_THAT(host->StderrText(), ::testing::Not(HasSubstr("calls still running")));
    }
  }
}

TEST(Lifetime, InterruptIsIgnored) {
  auto host = startPlugin();
  ASSERT_TRUE(host);
  host->SendSignal(SIGINT);
  host->SendSignal(SIGINT);
  EXPECT_TRUE(host->GetSchema());
  ASSERT_TRUE(host->Shutdown());
  auto exit = host->WaitForExit();
  ASSERT_TRUE(exit) << exit.error().message();
  EXPECT_EQ(exit->signal, 0);  // a delivered SIGINT would show here
  EXPECT_EQ(exit->exitCode, 0);
}

TEST(Lifetime, EveryLogLineStartsWithALevel) {
  auto host = startPlugin();
  ASSERT_TRUE(host);
  (void)host->ValidateResourceTypeConfig({.typeName = stub::kThrowStd});
  ASSERT_TRUE(host->Shutdown());
  ASSERT_TRUE(host->WaitForExit());
  auto lines = host->StderrLines();
  EXPECT_THAT(lines, ::testing::Not(IsEmpty()));
  for (auto const& line : lines)
    EXPECT_TRUE(std::regex_search(line, std::regex(R"(^\[(TRACE|DEBUG|INFO|WARN|ERROR)\] )"))) << line;
}

}  // namespace
}  // namespace tarvenix::pluginsdk::server
