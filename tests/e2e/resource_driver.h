// Drives one resource type of the built provider binary the way Terraform
// does: a plugin process configured against the fake Tarvenix API, and the
// calls of plan, apply, refresh and import with values written as JSON.
//
//   auto driver = ResourceDriver::Start(*fake, "tarvenix_health_check");
//   auto created = driver->ApplyConfig(driver->Null(), driver->Value(R"({"resource_id":"sig-1",...})"));
//   auto refreshed = driver->Refresh(created.state);
//   EXPECT_TRUE(driver->Plan(refreshed.state, config).NoChange(refreshed.state));
#pragma once

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "plugin/provider/provider.h"
#include "pluginsdk/schema/core_schema.h"
#include "pluginsdk/tfprotov5/provider_server.h"
#include "pluginsdk/value/value.h"
#include "tests/pluginsdk/schema/test_values.h"
#include "tests/testing/fake_api/fake_tarvenix.h"
#include "tests/testing/test_host/test_host.h"

namespace tarvenix::e2e {

namespace tf = ::tarvenix::pluginsdk::tfprotov5;
namespace value = ::tarvenix::pluginsdk::value;

#ifdef TARVENIX_PLUGIN_PATH
inline constexpr char kProviderBinary[] = TARVENIX_PLUGIN_PATH;
#endif

// "summary / detail" of each diagnostic, one per line.
inline std::string DiagnosticsText(tf::Diagnostics const& diags) {
  std::string out;
  for (auto const& d : diags) out += fmt::format("{} / {}\n", d.summary, d.detail);
  return out;
}

// The first error diagnostic's summary, "" when there is none.
inline std::string FirstError(tf::Diagnostics const& diags) {
  for (auto const& d : diags)
    if (d.severity == tf::Severity::kError) return d.summary;
  return {};
}

inline std::string Text(value::Value const& v) { return ::tarvenix::pluginsdk::schema::schematest::Text(v); }

class ResourceDriver {
 public:
  struct Plan {
    value::Value planned;
    std::string plannedPrivate;
    std::vector<tf::AttributePath> requiresReplace;
    tf::Diagnostics diagnostics;

    // What Terraform takes as "no changes": the prior value returned exactly.
    bool NoChange(value::Value const& prior) const { return planned == prior && requiresReplace.empty(); }
  };

  struct Outcome {
    value::Value state;  // null when the object is gone (or was never made)
    std::string privateData;
    tf::Diagnostics diagnostics;
  };

  // Starts the provider binary with an environment that reaches only the
  // fake (no credentials of the machine's own) and configures it.
  static std::unique_ptr<ResourceDriver> Start(fake_api::FakeTarvenix& fake, std::string typeName,
                                               std::string const& home) {
    testing::test_host::StartOptions options;
    options.extraEnv = {{"HOME", home},
                        {"TARVENIX_TOKEN", std::nullopt},
                        {"TARVENIX_ACCOUNT", std::nullopt},
                        {"TARVENIX_CREDENTIALS_FILE", std::nullopt},
                        {"TARVENIX_CREDENTIALS_PROFILE", std::nullopt},
                        {"TARVENIX_FEATURE_FLAGS", std::nullopt}};
    for (auto const& [name, v] : fake.Env()) options.extraEnv[name] = v;
    auto host = testing::test_host::TestHost::Start(kProviderBinary, std::move(options));
    EXPECT_TRUE(host) << host.error().message();
    if (!host) return nullptr;

    std::unique_ptr<ResourceDriver> driver(new ResourceDriver(std::move(*host), std::move(typeName)));
    if (!driver->configure()) return nullptr;
    return driver;
  }

  testing::test_host::TestHost& Host() { return *host_; }
  value::Type const& Type() const { return type_; }

  // An object of the resource's type from JSON; absent attributes are null.
  value::Value Value(std::string_view json) const {
    auto v = value::DecodeJSON(json, type_);
    EXPECT_TRUE(v) << (v ? "" : v.error().message()) << "\n" << json;
    return v ? *v : Null();
  }
  value::Value Null() const { return value::Value::Null(type_); }

  tf::Diagnostics Validate(value::Value const& config) {
    auto got = host_->ValidateResourceTypeConfig({.typeName = typeName_, .config = dv(config)});
    EXPECT_TRUE(got) << got.error().message();
    return got ? got->diagnostics : tf::Diagnostics{};
  }

  Plan PlanChange(value::Value const& prior, value::Value const& config, std::string const& priorPrivate = "") {
    auto proposed = ::tarvenix::pluginsdk::schema::schematest::ProposedNew(block_, prior, config);
    auto got = host_->PlanResourceChange({.typeName = typeName_,
                                          .priorState = dv(prior),
                                          .proposedNewState = dv(proposed),
                                          .config = dv(config),
                                          .priorPrivate = priorPrivate});
    EXPECT_TRUE(got) << got.error().message();
    if (!got) return Plan{Null(), "", {}, {}};
    return Plan{decode(got->plannedState), got->plannedPrivate, got->requiresReplace, got->diagnostics};
  }

  // The state Terraform keeps: what the provider returned, or the prior
  // state when the apply failed and returned nothing (the provider framework
  // returns nothing for every failed delete).
  Outcome Apply(value::Value const& prior, Plan const& plan, value::Value const& config) {
    auto got = host_->ApplyResourceChange({.typeName = typeName_,
                                           .priorState = dv(prior),
                                           .plannedState = dv(plan.planned),
                                           .config = dv(config),
                                           .plannedPrivate = plan.plannedPrivate});
    EXPECT_TRUE(got) << got.error().message();
    if (!got) return Outcome{Null(), "", {}};
    auto state = decode(got->newState);
    if (state.IsNull() && !FirstError(got->diagnostics).empty()) return Outcome{prior, "", got->diagnostics};
    return Outcome{state, got->privateData, got->diagnostics};
  }

  // Validate, plan and apply, as `terraform apply` does for one resource.
  // A failed validation or plan is returned as the outcome, with the prior
  // state kept.
  Outcome ApplyConfig(value::Value const& prior, value::Value const& config, std::string const& priorPrivate = "") {
    if (!config.IsNull()) {
      auto diags = Validate(config);
      if (!FirstError(diags).empty()) return Outcome{prior, priorPrivate, diags};
    }
    auto plan = PlanChange(prior, config, priorPrivate);
    if (!FirstError(plan.diagnostics).empty()) return Outcome{prior, priorPrivate, plan.diagnostics};
    return Apply(prior, plan, config);
  }

  // The object's removal, as `terraform destroy` does it.
  Outcome Destroy(value::Value const& prior, std::string const& priorPrivate = "") {
    return ApplyConfig(prior, Null(), priorPrivate);
  }

  // The refresh Terraform runs before every plan: the stored state read back.
  Outcome Refresh(value::Value const& state, std::string const& privateData = "") {
    auto got = host_->ReadResource({.typeName = typeName_, .currentState = dv(state), .privateData = privateData});
    EXPECT_TRUE(got) << got.error().message();
    if (!got) return Outcome{state, privateData, {}};
    return Outcome{decode(got->newState), got->privateData, got->diagnostics};
  }

  // `terraform import`: the importer's objects, each then read back. The
  // outcome holds the first one read.
  Outcome Import(std::string const& id) {
    auto got = host_->ImportResourceState({.typeName = typeName_, .id = id});
    EXPECT_TRUE(got) << got.error().message();
    if (!got) return Outcome{Null(), "", {}};
    if (!FirstError(got->diagnostics).empty() || got->importedResources.empty())
      return Outcome{Null(), "", got->diagnostics};
    auto const& imported = got->importedResources.front();
    EXPECT_EQ(imported.typeName, typeName_);
    return Refresh(decode(imported.state), imported.privateData);
  }

  // The provider's log so far.
  std::string LogText() const { return host_->StderrText(); }

 private:
  ResourceDriver(std::unique_ptr<testing::test_host::TestHost> host, std::string typeName)
      : host_(std::move(host)), typeName_(std::move(typeName)) {
    auto provider = plugin::provider::Provider();
    auto it = provider.resourcesMap.find(typeName_);
    EXPECT_NE(it, provider.resourcesMap.end()) << typeName_ << " is not in the provider's resource table";
    if (it != provider.resourcesMap.end()) block_ = pluginsdk::schema::CoreConfigSchema(it->second);
    type_ = block_.ImpliedType();
  }

  bool configure() {
    std::map<std::string, value::Type> types = {
        {"token", value::Type::String()}, {"account", value::Type::String()}, {"feature_flags", value::Type::String()}};
    auto config = value::Value::Object(types, {{"token", value::Value::String("tok-e2e")},
                                               {"account", value::Value::String("act-e2e")},
                                               {"feature_flags", value::Value::Null(value::Type::String())}});
    auto got = host_->Configure(
        {.terraformVersion = "1.5.7",
         .config = tf::DynamicValue{.msgpack = value::EncodeMsgpack(config, value::Type::Object(types))}});
    EXPECT_TRUE(got) << got.error().message();
    if (!got) return false;
    EXPECT_TRUE(got->diagnostics.empty()) << DiagnosticsText(got->diagnostics);
    return got->diagnostics.empty();
  }

  tf::DynamicValue dv(value::Value const& v) const {
    return tf::DynamicValue{.msgpack = value::EncodeMsgpack(v, type_)};
  }

  value::Value decode(std::optional<tf::DynamicValue> const& v) const {
    if (!v) return Null();
    auto decoded = value::DecodeMsgpack(v->msgpack, type_);
    EXPECT_TRUE(decoded) << (decoded ? "" : decoded.error().message());
    return decoded ? *decoded : Null();
  }

  std::unique_ptr<testing::test_host::TestHost> host_;
  std::string typeName_;
  pluginsdk::schema::CoreBlock block_;
  value::Type type_;
};

}  // namespace tarvenix::e2e
