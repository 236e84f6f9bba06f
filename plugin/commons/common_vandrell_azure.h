// The adapter of `tarvenix_vandrell_azure`: the wrapper its field callbacks
// work on, and the walks that run those callbacks over one Azure group record.
//
//   auto group = azureResource().OnCreate(d, meta);        // a record to send
//   auto st = azureResource().OnRead(*read, d, meta);      // the answer into d
//   auto update = azureResource().OnUpdate(d, meta);       // {changed, partial record}
#pragma once

#include <string_view>
#include <utility>

#include "apiclient/service/vandrell/providers/azure/group.h"
#include "common/result.h"
#include "plugin/commons/common_tarvenix_resource.h"

namespace tarvenix::plugin::commons {

inline constexpr std::string_view kVandrellAzureResourceName = "tarvenix_vandrell_azure";

// Holds the group record that the callbacks of one walk build or read, and
// nothing else: each member of the group is written by one attribute only.
class VandrellAzureWrapper {
 public:
  VandrellAzureWrapper() = default;
  explicit VandrellAzureWrapper(apiclient::vandrell::azure::Group group) : vandrell_(std::move(group)) {}

  apiclient::vandrell::azure::Group& GetVandrell() { return vandrell_; }
  apiclient::vandrell::azure::Group const& GetVandrell() const { return vandrell_; }
  void SetVandrell(apiclient::vandrell::azure::Group group) { vandrell_ = std::move(group); }

 private:
  apiclient::vandrell::azure::Group vandrell_;
};

// A wrapper holding a new group in which exactly these parts exist, empty:
// capacity, compute (with its VM sizes and a launch spec holding an
// empty balancer configuration), strategy, scaling, scheduling and
// integration. Callbacks write into these without testing for them; an
// unfilled one goes out as an empty object.
VandrellAzureWrapper NewVandrellAzureWrapper();

class VandrellAzureTerraformResource {
 public:
  explicit VandrellAzureTerraformResource(GenericResource<VandrellAzureWrapper> resource)
      : resource_(std::move(resource)) {}

  ResourceName const& GetName() const { return resource_.GetName(); }
  schema::SchemaMap GetSchemaMap() const { return resource_.GetSchemaMap(); }
  GenericField<VandrellAzureWrapper> const* GetField(FieldName const& name) const { return resource_.GetField(name); }

  // Runs every create callback over a new wrapper and returns its group.
  Result<apiclient::vandrell::azure::Group> OnCreate(schema::ResourceData& resourceData, Client const& meta) const;
  // Writes the group that was read (its parts as the service answered them)
  // into the resource data, field by field; the first failing callback ends
  // the walk.
  Status OnRead(apiclient::vandrell::azure::Group group, schema::ResourceData& resourceData,
                Client const& meta) const;
  // Runs the update callback of each changed attribute over a new wrapper:
  // whether any ran, and the group holding only what they wrote beside the
  // empty parts, never an id. The handler adds the id.
  Result<std::pair<bool, apiclient::vandrell::azure::Group>> OnUpdate(schema::ResourceData& resourceData,
                                                                      Client const& meta) const;

 private:
  GenericResource<VandrellAzureWrapper> resource_;
};

// The adapter over a field registry, named kVandrellAzureResourceName.
VandrellAzureTerraformResource NewVandrellAzureResource(FieldsMap<VandrellAzureWrapper> fields);

}  // namespace tarvenix::plugin::commons
