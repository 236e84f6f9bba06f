// The adapter of `tarvenix_vandrell_aws_beanstalk`: the wrapper its field
// callbacks work on, and the walks that run them over one AWS group record.
// Unlike the group's own adapter, create starts from the group the service
// proposes for the Beanstalk environment (the import), and the adapter tells
// which maintenance step the configuration asks for.
//
//   auto group = beanstalkResource().OnCreate(std::move(imported), d, meta);
//   auto update = beanstalkResource().OnUpdate(d, meta);        // {changed, partial group}
//   std::string step = beanstalkResource().MaintenanceState(d, meta);
#pragma once

#include <string>
#include <string_view>
#include <utility>

#include "apiclient/service/vandrell/providers/aws/group.h"
#include "common/result.h"
#include "plugin/commons/common_tarvenix_resource.h"

namespace tarvenix::plugin::commons {

inline constexpr std::string_view kVandrellAWSBeanstalkResourceName = "tarvenix_vandrell_aws_beanstalk";
// What MaintenanceState gives for a registry without `maintenance`.
inline constexpr std::string_view kMaintenanceNone = "NONE";

// Holds the group that the callbacks of one walk complete, build or read. The
// environment name and the flags are those of the group's wrapper; no
// attribute of this resource writes or reads them.
class VandrellAWSBeanstalkWrapper {
 public:
  VandrellAWSBeanstalkWrapper() = default;
  explicit VandrellAWSBeanstalkWrapper(apiclient::vandrell::aws::Group group) : vandrell_(std::move(group)) {}

  apiclient::vandrell::aws::Group& GetVandrellAWSBeanstalk() { return vandrell_; }
  apiclient::vandrell::aws::Group const& GetVandrellAWSBeanstalk() const { return vandrell_; }
  void SetVandrellAWSBeanstalk(apiclient::vandrell::aws::Group group) { vandrell_ = std::move(group); }

  std::string BeanstalkEnvironmentName;
  bool StatusElbUpdated = false;
  bool StatusTgUpdated = false;
  bool StatusZqvUpdated = false;
  bool StatusEphemeralBlockDeviceUpdated = false;
  bool StatusEbsBlockDeviceUpdated = false;

 private:
  apiclient::vandrell::aws::Group vandrell_;
};

// A wrapper holding a new group whose sub-records are those of the group's
// own fresh wrapper: scaling, scheduling, integration, capacity, compute
// (with a launch spec holding an empty balancer configuration, and
// instance types) and strategy (with persistence), all empty.
VandrellAWSBeanstalkWrapper NewVandrellAWSBeanstalkWrapper();

class VandrellAWSBeanstalkTerraformResource {
 public:
  explicit VandrellAWSBeanstalkTerraformResource(GenericResource<VandrellAWSBeanstalkWrapper> resource)
      : resource_(std::move(resource)) {}

  ResourceName const& GetName() const { return resource_.GetName(); }
  schema::SchemaMap GetSchemaMap() const { return resource_.GetSchemaMap(); }
  GenericField<VandrellAWSBeanstalkWrapper> const* GetField(FieldName const& name) const {
    return resource_.GetField(name);
  }

  // Completes the imported group where it lacks a part that the create
  // callbacks write into (capacity, compute, the compute's instance types,
  // scheduling: each made empty), then runs every create callback over it.
  // What the import brought stays unless a callback writes over it.
  Result<apiclient::vandrell::aws::Group> OnCreate(apiclient::vandrell::aws::Group imported,
                                                   schema::ResourceData& resourceData, Client const& meta) const;
  // Writes the group that was read into the resource data, field by field.
  Status OnRead(apiclient::vandrell::aws::Group group, schema::ResourceData& resourceData, Client const& meta) const;
  // Runs the update callback of each changed attribute over a new wrapper:
  // whether any ran, and the group holding what they wrote beside the empty
  // sub-records. The handler adds the group id.
  Result<std::pair<bool, apiclient::vandrell::aws::Group>> OnUpdate(schema::ResourceData& resourceData,
                                                                    Client const& meta) const;
  // The maintenance step the configuration asks for: the `maintenance`
  // attribute as it stands ("" when unset, not validated here), or
  // kMaintenanceNone when the registry has no such field.
  std::string MaintenanceState(schema::ResourceData const& resourceData, Client const& meta) const;

 private:
  GenericResource<VandrellAWSBeanstalkWrapper> resource_;
};

// The adapter over a field registry, named kVandrellAWSBeanstalkResourceName.
VandrellAWSBeanstalkTerraformResource NewVandrellAWSBeanstalkResource(FieldsMap<VandrellAWSBeanstalkWrapper> fields);

}  // namespace tarvenix::plugin::commons
