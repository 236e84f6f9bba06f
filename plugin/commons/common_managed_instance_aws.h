// The adapter of `tarvenix_managed_instance_aws`: the wrapper its field
// callbacks work on, and the walks that run those callbacks over one
// ManagedInstance record.
//
//   auto mi = managedInstanceResource().OnCreate(d, meta);     // a record to send
//   auto st = managedInstanceResource().OnRead(*read, d, meta);  // the answer into d
#pragma once

#include <string_view>
#include <utility>

#include "apiclient/service/managedinstance/providers/aws/aws.h"
#include "common/result.h"
#include "plugin/commons/common_tarvenix_resource.h"

namespace tarvenix::plugin::commons {

inline constexpr std::string_view kManagedInstanceAWSResourceName = "tarvenix_managed_instance_aws";

// Holds the one managed-instance record that the callbacks of a walk build or
// read. The five status flags are part of the wrapper's shape; no callback of
// this resource sets or tests them.
class MangedInstanceAWSWrapper {
 public:
  MangedInstanceAWSWrapper() = default;
  explicit MangedInstanceAWSWrapper(apiclient::managedinstance::aws::ManagedInstance instance)
      : mangedInstance(std::move(instance)) {}

  apiclient::managedinstance::aws::ManagedInstance& GetManagedInstance() { return mangedInstance; }
  apiclient::managedinstance::aws::ManagedInstance const& GetManagedInstance() const { return mangedInstance; }
  void SetManagedInstance(apiclient::managedinstance::aws::ManagedInstance instance) {
    mangedInstance = std::move(instance);
  }

  bool StatusElbUpdated = false;
  bool StatusTgUpdated = false;
  bool StatusZqvUpdated = false;
  bool StatusEphemeralBlockDeviceUpdated = false;
  bool StatusEbsBlockDeviceUpdated = false;

 private:
  apiclient::managedinstance::aws::ManagedInstance mangedInstance;
};

// A wrapper holding a new record whose strategy, health check, scheduling,
// integrations and compute (with its launch spec and that one's
// instance types) exist and are empty, so every create and update carries
// them ({} when no attribute fills them). The persistence part is not made:
// its callbacks make it when they write.
MangedInstanceAWSWrapper NewManagedInstanceWrapper();

class ManagedInstanceTerraformResource {
 public:
  explicit ManagedInstanceTerraformResource(GenericResource<MangedInstanceAWSWrapper> resource)
      : resource_(std::move(resource)) {}

  ResourceName const& GetName() const { return resource_.GetName(); }
  schema::SchemaMap GetSchemaMap() const { return resource_.GetSchemaMap(); }
  GenericField<MangedInstanceAWSWrapper> const* GetField(FieldName const& name) const {
    return resource_.GetField(name);
  }

  // Runs every create callback over a new wrapper and returns its record.
  Result<apiclient::managedinstance::aws::ManagedInstance> OnCreate(schema::ResourceData& resourceData,
                                                                    Client const& meta) const;
  // Writes the record that was read into the resource data, field by field;
  // the first failing callback ends the walk.
  Status OnRead(apiclient::managedinstance::aws::ManagedInstance instance, schema::ResourceData& resourceData,
                Client const& meta) const;
  // Runs the update callback of each changed attribute over a new wrapper:
  // whether any ran, and the record holding what they wrote beside the empty
  // parts. The handler adds the id.
  Result<std::pair<bool, apiclient::managedinstance::aws::ManagedInstance>> OnUpdate(
      schema::ResourceData& resourceData, Client const& meta) const;

 private:
  GenericResource<MangedInstanceAWSWrapper> resource_;
};

// The adapter over a field registry, named kManagedInstanceAWSResourceName.
ManagedInstanceTerraformResource NewManagedInstanceResource(FieldsMap<MangedInstanceAWSWrapper> fields);

}  // namespace tarvenix::plugin::commons
