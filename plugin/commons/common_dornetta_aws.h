// The adapter of `tarvenix_dornetta_aws`: the wrapper its field callbacks work
// on, the walks that run those callbacks over one Scaler record, and the
// accessors through which the callbacks reach the parts they fill.
//
//   auto scaler = dornettaAWSResource().OnCreate(d, meta);       // a record to send
//   auto st = dornettaAWSResource().OnRead(*read, d, meta);      // the answer into d
//   commons::CapacityOf(commons::CoreGroupOf(scaler)).SetMinimum(0);  // parts made on the way
#pragma once

#include <optional>
#include <string_view>
#include <utility>

#include "apiclient/service/dornetta/dornetta.h"
#include "common/result.h"
#include "plugin/commons/common_tarvenix_resource.h"

namespace tarvenix::plugin::commons {

inline constexpr std::string_view kDornettaAWSResourceName = "tarvenix_dornetta_aws";

// Holds the one scaler record that the callbacks of a walk build or read. It
// has no done-flags: every callback fills only its own member.
class DornettaAWSWrapper {
 public:
  DornettaAWSWrapper() = default;
  explicit DornettaAWSWrapper(apiclient::dornetta::Scaler scaler) : dornetta_(std::move(scaler)) {}

  apiclient::dornetta::Scaler& GetDornettaAWS() { return dornetta_; }
  apiclient::dornetta::Scaler const& GetDornettaAWS() const { return dornetta_; }
  void SetDornettaAWS(apiclient::dornetta::Scaler scaler) { dornetta_ = std::move(scaler); }

 private:
  apiclient::dornetta::Scaler dornetta_;
};

// A wrapper holding a new record with its fixed parts: empty Strategy,
// Scaling, CoreScaling and Scheduling, and a Compute whose InstanceGroups
// hold an empty TaskGroup only. Every create and update sends those parts.
DornettaAWSWrapper NewDornettaAWSWrapper();

class DornettaAWSTerraformResource {
 public:
  explicit DornettaAWSTerraformResource(GenericResource<DornettaAWSWrapper> resource)
      : resource_(std::move(resource)) {}

  ResourceName const& GetName() const { return resource_.GetName(); }
  schema::SchemaMap GetSchemaMap() const { return resource_.GetSchemaMap(); }
  GenericField<DornettaAWSWrapper> const* GetField(FieldName const& name) const { return resource_.GetField(name); }

  // Runs every create callback over a new record and returns it.
  Result<apiclient::dornetta::Scaler> OnCreate(schema::ResourceData& resourceData, Client const& meta) const;
  // Writes the record that was read into the resource data, field by field;
  // the first failing callback ends the walk.
  Status OnRead(apiclient::dornetta::Scaler scaler, schema::ResourceData& resourceData, Client const& meta) const;
  // Runs the update callback of each changed attribute over a new record:
  // whether any ran, and the record holding only the changed members (and
  // the fixed parts).
  Result<std::pair<bool, apiclient::dornetta::Scaler>> OnUpdate(schema::ResourceData& resourceData,
                                                               Client const& meta) const;

 private:
  GenericResource<DornettaAWSWrapper> resource_;
};

// The adapter over a field registry, named kDornettaAWSResourceName.
DornettaAWSTerraformResource NewDornettaAWSResource(FieldsMap<DornettaAWSWrapper> fields);

// ---- steps every field package of the scaler uses ------------------------------------

// A step with nothing to do: the scaler registers every field with all three.
Status NoDornettaStep(DornettaAWSWrapper& resourceObject, schema::ResourceData& resourceData, Client const& meta);
// The update step of an attribute fixed at creation: the immutable error
// naming it.
onFieldUpdate<DornettaAWSWrapper> ImmutableDornettaStep(std::string_view name);
// The change test of an attribute fixed at creation that the service never
// reports back: on the first apply after an import, a value the state does
// not hold (the empty text, 0, an empty list or set: the import could not
// know it) is no change, so that the apply keeps the configured value without
// sending it. Any other change is one (and fails as immutable), a value added
// to a scaler created without it included: it would never reach the service.
hasFieldChange ChangedUnlessNeverStored(std::string_view name);
// The field of such an attribute: its create step, nothing on read, the
// immutable error on update, ChangedUnlessNeverStored as its change test.
GenericField<DornettaAWSWrapper> FixedUnreportedField(std::string_view affinity, std::string_view name,
                                                      schema::Schema schema,
                                                      onFieldCreate<DornettaAWSWrapper> create);

// ---- parts of a record being built ------------------------------------------------
//
// Each gives the part, making it (and every part on the way) empty when it is
// absent; a part that exists is never replaced, so the callbacks may run in
// any order.

template <class T>
T& PartOf(std::optional<T>& part) {
  if (!part) part.emplace();
  return *part;
}

apiclient::dornetta::Strategy& StrategyOf(apiclient::dornetta::Scaler& scaler);
apiclient::dornetta::Compute& ComputeOf(apiclient::dornetta::Scaler& scaler);
apiclient::dornetta::InstanceGroups& InstanceGroupsOf(apiclient::dornetta::Scaler& scaler);
apiclient::dornetta::InstanceGroup& CoreGroupOf(apiclient::dornetta::Scaler& scaler);
apiclient::dornetta::InstanceGroup& TaskGroupOf(apiclient::dornetta::Scaler& scaler);
// The master group; one made here has no "target" (create callbacks set 1).
apiclient::dornetta::InstanceGroup& MasterGroupOf(apiclient::dornetta::Scaler& scaler);
apiclient::dornetta::InstanceGroupCapacity& CapacityOf(apiclient::dornetta::InstanceGroup& group);
apiclient::dornetta::EBSConfiguration& EBSConfigurationOf(apiclient::dornetta::InstanceGroup& group);

// ---- parts of a record that was read (null where the answer lacks them) -----------

apiclient::dornetta::InstanceGroup const* ReadCoreGroup(apiclient::dornetta::Scaler const& scaler);
apiclient::dornetta::InstanceGroup const* ReadMasterGroup(apiclient::dornetta::Scaler const& scaler);
apiclient::dornetta::InstanceGroup const* ReadTaskGroup(apiclient::dornetta::Scaler const& scaler);

}  // namespace tarvenix::plugin::commons
