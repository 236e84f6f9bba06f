// A plugin process reached through the test host, seen as the host's core
// sees a provider: every call answers, and a call that fails on the wire
// becomes an error diagnostic worded as the host words it ("Plugin did not
// respond", "Plugin error", ...).
#pragma once

#include <string>

#include "pluginsdk/tfprotov5/provider_server.h"
#include "tests/testing/test_host/test_host.h"

namespace tarvenix::testing::host_core {

namespace tfprotov5 = ::tarvenix::pluginsdk::tfprotov5;

class HostedProvider final : public tfprotov5::ProviderServer {
 public:
  explicit HostedProvider(test_host::TestHost& host) : host_(host) {}

  tfprotov5::GetProviderSchemaResponse GetProviderSchema() override;
  tfprotov5::PrepareProviderConfigResponse PrepareProviderConfig(
      tfprotov5::PrepareProviderConfigRequest const& req) override;
  tfprotov5::UpgradeResourceStateResponse UpgradeResourceState(
      tfprotov5::UpgradeResourceStateRequest const& req) override;
  tfprotov5::ValidateResourceTypeConfigResponse ValidateResourceTypeConfig(
      tfprotov5::ValidateResourceTypeConfigRequest const& req) override;
  tfprotov5::ConfigureResponse Configure(tfprotov5::ConfigureRequest const& req) override;
  tfprotov5::ReadResourceResponse ReadResource(tfprotov5::ReadResourceRequest const& req) override;
  tfprotov5::PlanResourceChangeResponse PlanResourceChange(tfprotov5::PlanResourceChangeRequest const& req) override;
  tfprotov5::ApplyResourceChangeResponse ApplyResourceChange(
      tfprotov5::ApplyResourceChangeRequest const& req) override;
  tfprotov5::ImportResourceStateResponse ImportResourceState(
      tfprotov5::ImportResourceStateRequest const& req) override;
  std::string Stop() override;

 private:
  test_host::TestHost& host_;
};

// The diagnostic the host shows for a call that failed on the wire; `rpc` is
// the method's name ("PlanResourceChange"), `error` the test host's text.
tfprotov5::Diagnostic RPCFailure(std::string const& rpc, std::string const& error);

}  // namespace tarvenix::testing::host_core
