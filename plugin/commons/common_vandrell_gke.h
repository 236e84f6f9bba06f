// The adapter of `tarvenix_vandrell_gke`: a GCP group made from an existing
// GKE cluster. Its callbacks are those of the GCP group packages (on the same
// wrapper); its create asks the service, as a dry run, which group it would
// make of the cluster (OnImport reduces the configured group to that
// request), then writes the configuration over the proposal (OnMerge) and
// creates the result.
//
//   auto configured = vandrellGKEResource().OnCreate(d, meta);
//   auto request = vandrellGKEResource().OnImport(*configured, d, meta);
//   auto merged = vandrellGKEResource().OnMerge(std::move(*proposal), d, meta);
#pragma once

#include <string>
#include <string_view>
#include <utility>

#include "apiclient/service/vandrell/providers/gcp/group.h"
#include "common/result.h"
#include "plugin/commons/common_tarvenix_resource.h"
#include "plugin/commons/common_vandrell_gcp.h"

namespace tarvenix::plugin::commons {

inline constexpr std::string_view kVandrellGKEResourceName = "tarvenix_vandrell_gke";

// As NewVandrellGCPWrapper, without scheduling: the resource has no tasks, so
// an update carries no "scheduling".
VandrellGCPWrapper NewVandrellGKEWrapper();

class VandrellGKETerraformResource {
 public:
  explicit VandrellGKETerraformResource(GenericResource<VandrellGCPWrapper> resource)
      : resource_(std::move(resource)) {}

  ResourceName const& GetName() const { return resource_.GetName(); }
  schema::SchemaMap GetSchemaMap() const { return resource_.GetSchemaMap(); }
  GenericResource<VandrellGCPWrapper> const& Generic() const { return resource_; }

  Result<apiclient::vandrell::gcp::Group> OnCreate(schema::ResourceData& resourceData, Client const& meta) const;
  // The import request's group: zones, capacity, name, on-demand and
  // preemptible types, preemptible percentage and node image of the group.
  Result<apiclient::vandrell::gcp::ImportGKEGroup> OnImport(apiclient::vandrell::gcp::Group const& group,
                                                           schema::ResourceData& resourceData,
                                                           Client const& meta) const;
  // Every create callback over the proposed group, logged
  // "onMerge() -> <affinity> -> <name>": what the configuration sets
  // replaces the proposal's, the rest of the proposal stays.
  Result<apiclient::vandrell::gcp::Group> OnMerge(apiclient::vandrell::gcp::Group proposal,
                                                  schema::ResourceData& resourceData, Client const& meta) const;
  Status OnRead(apiclient::vandrell::gcp::Group group, schema::ResourceData& resourceData, Client const& meta) const;
  Result<std::pair<bool, apiclient::vandrell::gcp::Group>> OnUpdate(schema::ResourceData& resourceData,
                                                                    Client const& meta) const;

 private:
  GenericResource<VandrellGCPWrapper> resource_;
};

// The adapter over a field registry, named kVandrellGKEResourceName.
VandrellGKETerraformResource NewVandrellGKEResource(FieldsMap<VandrellGCPWrapper> fields);

// The diff suppression of GCP group attributes while `integration_gke` is
// configured: a new value that is empty or "0", or "false" over a stored
// "true", shows no difference. Without `integration_gke`, nothing is
// suppressed.
bool SuppressIfImportedFromGKE(std::string const& key, std::string const& oldValue, std::string const& newValue,
                               schema::ResourceData const& resourceData);

}  // namespace tarvenix::plugin::commons
