/*
 * Forwards provider calls to the test host and turns a failed result into an ordinary response of
 * the same type that carries one error diagnostic. Callers can thus handle wire failures and
 * problems reported by the plugin through the same diagnostics list. The wording is chosen from
 * the gRPC status number found in the error text. Stop is the exception, as its answer is a plain
 * string.
 */
#include "tests/testing/host_core/provider.h"

#include <regex>

#include <fmt/format.h>

namespace tarvenix::testing::host_core {
namespace {

// Works for any response type that can be default-constructed and has a diagnostics list. A
// successful response passes through with its own diagnostics untouched; on failure the other
// fields keep their defaults, so callers must look at the diagnostics before using them.
template <typename Response>
Response orFailure(Result<Response> r, std::string const& rpc) {
  if (r) return std::move(*r);
  Response out;
  out.diagnostics.push_back(RPCFailure(rpc, r.error().message()));
  return out;
}

}  // namespace

tfprotov5::Diagnostic RPCFailure(std::string const& rpc, std::string const& error) {
  std::string request = "plugin.(*GRPCProvider)." + rpc;
  // Stays -1 when the text holds no status, which leads to the default case. With "gRPC status 14"
  // the captured group is "14" and the first case applies.
  int code = -1;
  std::smatch m;
  static std::regex const status(R"(gRPC status (\d+))");
  if (std::regex_search(error, m, status)) code = std::stoi(m[1].str());
  tfprotov5::Diagnostic d{.severity = tfprotov5::Severity::kError};
  switch (code) {
    case 14:  // unavailable: the plugin is gone, usually after a crash
      d.summary = "Plugin did not respond";
      d.detail = fmt::format(
          "The plugin encountered an error, and failed to respond to the {} call. The plugin logs may contain more "
          "details.",
          request);
      break;
    case 1:
      d.summary = "Request cancelled";
      d.detail = fmt::format("The {} request was cancelled.", request);
      break;
    case 12:
      d.summary = "Unsupported plugin method";
      d.detail = fmt::format("The {} method is not supported by this plugin.", request);
      break;
    // Also takes the status numbers without a case of their own. Only this branch repeats the raw
    // error text, since the others have a fixed explanation.
    default:
      d.summary = "Plugin error";
      d.detail = fmt::format("The plugin returned an unexpected error from {}: {}", request, error);
  }
  return d;
}

tfprotov5::GetProviderSchemaResponse HostedProvider::GetProviderSchema() {
  // The name passed along is the one shown in the diagnostic, and it differs from the host method
  // called here.
  return orFailure(host_.GetSchema(), "GetProviderSchema");
}

tfprotov5::PrepareProviderConfigResponse HostedProvider::PrepareProviderConfig(
    tfprotov5::PrepareProviderConfigRequest const& req) {
  return orFailure(host_.PrepareProviderConfig(req), "PrepareProviderConfig");
}

tfprotov5::UpgradeResourceStateResponse HostedProvider::UpgradeResourceState(
    tfprotov5::UpgradeResourceStateRequest const& req) {
  return orFailure(host_.UpgradeResourceState(req), "UpgradeResourceState");
}

tfprotov5::ValidateResourceTypeConfigResponse HostedProvider::ValidateResourceTypeConfig(
    tfprotov5::ValidateResourceTypeConfigRequest const& req) {
  return orFailure(host_.ValidateResourceTypeConfig(req), "ValidateResourceTypeConfig");
}

tfprotov5::ConfigureResponse HostedProvider::Configure(tfprotov5::ConfigureRequest const& req) {
  return orFailure(host_.Configure(req), "Configure");
}

tfprotov5::ReadResourceResponse HostedProvider::ReadResource(tfprotov5::ReadResourceRequest const& req) {
  return orFailure(host_.ReadResource(req), "ReadResource");
}

tfprotov5::PlanResourceChangeResponse HostedProvider::PlanResourceChange(
    tfprotov5::PlanResourceChangeRequest const& req) {
  return orFailure(host_.PlanResourceChange(req), "PlanResourceChange");
}

tfprotov5::ApplyResourceChangeResponse HostedProvider::ApplyResourceChange(
    tfprotov5::ApplyResourceChangeRequest const& req) {
  return orFailure(host_.ApplyResourceChange(req), "ApplyResourceChange");
}

tfprotov5::ImportResourceStateResponse HostedProvider::ImportResourceState(
    tfprotov5::ImportResourceStateRequest const& req) {
  return orFailure(host_.ImportResourceState(req), "ImportResourceState");
}

// There is no diagnostics list to fill, so a wire failure is returned as bare error text, without
// the wording RPCFailure would give it.
std::string HostedProvider::Stop() {
  auto r = host_.Stop();
  if (!r) return r.error().message();
  return *r;
}

}  // namespace tarvenix::testing::host_core
