// The provider served over the host's protocol 5 with the legacy SDK's
// semantics: schemas, validation, state upgrade, configure, and the plan /
// apply / read / import of resources declared with this framework.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "common/stop.h"
#include "pluginsdk/schema/core_schema.h"
#include "pluginsdk/schema/schema.h"
#include "pluginsdk/tfprotov5/provider_server.h"
#include "pluginsdk/value/value.h"

namespace tarvenix::pluginsdk::schema {

// Every method may run on several threads at once: the provider definition
// is only read, and the configured meta value is swapped under a lock.
class GRPCProviderServer : public tfprotov5::ProviderServer {
 public:
  explicit GRPCProviderServer(Provider provider);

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
  // Interrupts every wait, retry and request of the calls running now; calls
  // that start afterwards run normally.
  std::string Stop() override;

  // The meta value of the last successful Configure (nullptr before).
  std::shared_ptr<Meta const> meta() const;
  std::string terraformVersion() const;

  // What the calls for one resource type need. The schema goes to the host
  // at once; the rest is made on the first call for the type (find), so that
  // the host's first call, GetProviderSchema, makes no more than it sends.
  struct ResourceInfo {
    Resource const* resource = nullptr;
    CoreBlock block;
    mutable std::once_flag made;
    mutable SchemaMap stripped;  // the schema without state functions, for apply
    mutable value::Type type;
  };

 private:
  ResourceInfo const* find(std::string const& typeName) const;
  Meta const& metaRef(std::shared_ptr<Meta const> const& held) const;

  Provider const provider_;
  CoreBlock providerBlock_;
  value::Type providerType_;
  std::map<std::string, ResourceInfo> resources_;
  Status internalValidation_;

  // Each call that runs handlers takes a token of it for its thread.
  StopSignal stop_;

  mutable std::mutex mu_;
  std::shared_ptr<Meta const> meta_;
  std::string terraformVersion_;
};

std::shared_ptr<tfprotov5::ProviderServer> NewGRPCProviderServer(Provider provider);

}  // namespace tarvenix::pluginsdk::schema
