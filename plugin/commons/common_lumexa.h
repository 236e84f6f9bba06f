// The adapters of the six load-balancer resources: one wrapper and one adapter
// over GenericResource, the same for every member of the family, with the
// record type and the resource type name as the only differences.
//
//   auto set = commons::LumexaTargetSetResource().OnCreate(d, meta);  // a record to send
//   auto st = adapter.OnRead(std::move(*read), d, meta);               // the answer into d
#pragma once

#include <string>
#include <string_view>
#include <utility>

#include "apiclient/service/lumexa/lumexa.h"
#include "common/result.h"
#include "plugin/commons/common_tarvenix_resource.h"

namespace tarvenix::plugin::commons {

// Holds the one record that the callbacks of a walk build or read. Nothing is
// made in advance: a sub-record (a target set's health check) exists only when
// a callback makes it. No two attributes feed one part of the record, so the
// wrapper keeps no flags.
template <class R>
class LumexaWrapper {
 public:
  LumexaWrapper() = default;
  explicit LumexaWrapper(R record) : record_(std::move(record)) {}

  R& Get() { return record_; }
  R const& Get() const { return record_; }
  void Set(R record) { record_ = std::move(record); }

 private:
  R record_;
};

template <class R>
class LumexaTerraformResource {
 public:
  using Record = R;
  using Wrapper = LumexaWrapper<R>;

  explicit LumexaTerraformResource(GenericResource<Wrapper> resource) : resource_(std::move(resource)) {}

  ResourceName const& GetName() const { return resource_.GetName(); }
  schema::SchemaMap GetSchemaMap() const { return resource_.GetSchemaMap(); }
  GenericField<Wrapper> const* GetField(FieldName const& name) const { return resource_.GetField(name); }

  // Runs every create callback over a new record and returns it.
  Result<R> OnCreate(schema::ResourceData& resourceData, Client const& meta) const {
    Wrapper wrapper;
    if (auto st = resource_.OnCreate(wrapper, resourceData, meta); !st) return std::move(st).error();
    return std::move(wrapper.Get());
  }

  // Writes the record that was read into the resource data, field by field;
  // the first failing callback ends the walk.
  Status OnRead(R record, schema::ResourceData& resourceData, Client const& meta) const {
    Wrapper wrapper(std::move(record));
    return resource_.OnRead(wrapper, resourceData, meta);
  }

  // Runs the update callback of each changed attribute over a new record:
  // whether any ran, and the record holding only what they wrote.
  Result<std::pair<bool, R>> OnUpdate(schema::ResourceData& resourceData, Client const& meta) const {
    Wrapper wrapper;
    auto changed = resource_.OnUpdate(wrapper, resourceData, meta);
    if (!changed) return std::move(changed).error();
    return std::pair{*changed, std::move(wrapper.Get())};
  }

 private:
  GenericResource<Wrapper> resource_;
};

// The adapter over a field registry, named after its resource type.
template <class R>
LumexaTerraformResource<R> NewLumexaResource(std::string_view resourceName, FieldsMap<LumexaWrapper<R>> fields) {
  return LumexaTerraformResource<R>(
      GenericResource<LumexaWrapper<R>>(std::string(resourceName), NewGenericFields(std::move(fields))));
}

using LumexaBalancerWrapper = LumexaWrapper<apiclient::lumexa::LoadBalancer>;
using LumexaDeploymentWrapper = LumexaWrapper<apiclient::lumexa::Deployment>;
using LumexaListenerWrapper = LumexaWrapper<apiclient::lumexa::Listener>;
using LumexaRoutingRuleWrapper = LumexaWrapper<apiclient::lumexa::RoutingRule>;
using LumexaTargetWrapper = LumexaWrapper<apiclient::lumexa::Target>;
using LumexaTargetSetWrapper = LumexaWrapper<apiclient::lumexa::TargetSet>;

using LumexaBalancerTerraformResource = LumexaTerraformResource<apiclient::lumexa::LoadBalancer>;
using LumexaDeploymentTerraformResource = LumexaTerraformResource<apiclient::lumexa::Deployment>;
using LumexaListenerTerraformResource = LumexaTerraformResource<apiclient::lumexa::Listener>;
using LumexaRoutingRuleTerraformResource = LumexaTerraformResource<apiclient::lumexa::RoutingRule>;
using LumexaTargetTerraformResource = LumexaTerraformResource<apiclient::lumexa::Target>;
using LumexaTargetSetTerraformResource = LumexaTerraformResource<apiclient::lumexa::TargetSet>;

}  // namespace tarvenix::plugin::commons
