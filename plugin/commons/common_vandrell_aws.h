// The adapter of `tarvenix_vandrell_aws`: the wrapper its field callbacks work
// on, and the walks that run those callbacks over one AWS group record.
//
//   auto group = vandrellResource().OnCreate(d, meta);        // a record to send
//   auto st = vandrellResource().OnRead(*read, d, meta);        // the answer into d
//   auto update = vandrellResource().OnUpdate(d, meta);       // {changed, partial record}
#pragma once

#include <string_view>
#include <utility>

#include "apiclient/service/vandrell/providers/aws/group.h"
#include "common/result.h"
#include "plugin/commons/common_tarvenix_resource.h"

namespace tarvenix::plugin::commons {

inline constexpr std::string_view kVandrellAWSResourceName = "tarvenix_vandrell_aws";

// Holds the group record that the callbacks of one walk build or read, and
// the flags of the two lists that several attributes feed: on update, the
// first callback of a family rebuilds the family's whole list and sets its
// flags, so the others leave the list alone. The flags live as long as the
// wrapper: one adapter operation.
class VandrellWrapper {
 public:
  VandrellWrapper() = default;
  explicit VandrellWrapper(apiclient::vandrell::aws::Group group) : group_(std::move(group)) {}

  apiclient::vandrell::aws::Group& GetVandrell() { return group_; }
  apiclient::vandrell::aws::Group const& GetVandrell() const { return group_; }
  void SetVandrell(apiclient::vandrell::aws::Group group) { group_ = std::move(group); }

  // The load-balancer list, rebuilt from classic balancers, target groups and
  // target sets respectively.
  bool StatusElbUpdated = false;
  bool StatusTgUpdated = false;
  bool StatusZqvUpdated = false;
  // The block-device list, rebuilt from ephemeral and EBS devices respectively.
  bool StatusEphemeralBlockDeviceUpdated = false;
  bool StatusEbsBlockDeviceUpdated = false;

 private:
  apiclient::vandrell::aws::Group group_;
};

// A wrapper with all flags false, holding a new group in which scaling,
// scheduling, integration, capacity, compute (with a launch spec
// holding an empty balancer configuration, and instance types) and strategy
// (with persistence) exist and are empty. Callbacks write into these without
// testing for them; an unfilled one goes out as an empty object.
VandrellWrapper NewVandrellWrapper();

class VandrellTerraformResource {
 public:
  explicit VandrellTerraformResource(GenericResource<VandrellWrapper> resource) : resource_(std::move(resource)) {}

  ResourceName const& GetName() const { return resource_.GetName(); }
  schema::SchemaMap GetSchemaMap() const { return resource_.GetSchemaMap(); }
  GenericField<VandrellWrapper> const* GetField(FieldName const& name) const { return resource_.GetField(name); }

  // Runs every create callback over a new wrapper and returns its group.
  Result<apiclient::vandrell::aws::Group> OnCreate(schema::ResourceData& resourceData, Client const& meta) const;
  // Writes the group that was read into the resource data, field by field;
  // the first failing callback ends the walk.
  Status OnRead(apiclient::vandrell::aws::Group group, schema::ResourceData& resourceData, Client const& meta) const;
  // Runs the update callback of each changed attribute over a new wrapper:
  // whether any ran, and the group holding only what they wrote beside the
  // empty sub-records. The handler adds the group id.
  Result<std::pair<bool, apiclient::vandrell::aws::Group>> OnUpdate(schema::ResourceData& resourceData,
                                                                    Client const& meta) const;

 private:
  GenericResource<VandrellWrapper> resource_;
};

// The adapter over a field registry, named kVandrellAWSResourceName.
VandrellTerraformResource NewVandrellResource(FieldsMap<VandrellWrapper> fields);

}  // namespace tarvenix::plugin::commons
