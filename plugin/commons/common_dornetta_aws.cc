/*
 * Runs the registered field callbacks over one scaler record held by a wrapper that lives for a
 * single call. Create and update start from the same prefilled record, while read wraps the record
 * it is given; after a successful create or update walk the record is moved out to the caller. The
 * rest is shared by the field packages: ready-made steps, a change test, and accessors to nested
 * parts. Accessors ending in Of make what is absent and so suit records being built, while the
 * Read ones change nothing and may give null.
 */
#include "plugin/commons/common_dornetta_aws.h"

#include <string>
#include <utility>

namespace tarvenix::plugin::commons {

namespace dornetta = apiclient::dornetta;

// Nested parts are filled before they are moved into their parent, since groups and compute are
// moved-from afterwards and later changes to them would not reach the scaler.
DornettaAWSWrapper NewDornettaAWSWrapper() {
  dornetta::Scaler scaler;
  scaler.SetStrategy(dornetta::Strategy{});
  dornetta::InstanceGroups groups;
  groups.SetTaskGroup(dornetta::InstanceGroup{});
  dornetta::Compute compute;
  compute.SetInstanceGroups(std::move(groups));
  scaler.SetCompute(std::move(compute));
  scaler.SetScaling(dornetta::Scaling{});
  scaler.SetCoreScaling(dornetta::Scaling{});
  scaler.Scheduling = dornetta::Scheduling{};
  return DornettaAWSWrapper(std::move(scaler));
}

Result<dornetta::Scaler> DornettaAWSTerraformResource::OnCreate(schema::ResourceData& resourceData,
                                                                Client const& meta) const {
  DornettaAWSWrapper wrapper = NewDornettaAWSWrapper();
  // On failure the half-filled record is dropped with the wrapper, and the caller gets only the
  // error.
  if (auto st = resource_.OnCreate(wrapper, resourceData, meta); !st) return std::move(st).error();
  // The getter returns a reference, so without the move the whole record would be copied out of a
  // wrapper that is about to end.
  return std::move(wrapper.GetDornettaAWS());
}

Status DornettaAWSTerraformResource::OnRead(dornetta::Scaler scaler, schema::ResourceData& resourceData,
                                            Client const& meta) const {
  DornettaAWSWrapper wrapper(std::move(scaler));
  return resource_.OnRead(wrapper, resourceData, meta);
}

Result<std::pair<bool, dornetta::Scaler>> DornettaAWSTerraformResource::OnUpdate(schema::ResourceData& resourceData,
                                                                                 Client const& meta) const {
  DornettaAWSWrapper wrapper = NewDornettaAWSWrapper();
  auto changed = resource_.OnUpdate(wrapper, resourceData, meta);
  if (!changed) return std::move(changed).error();
  // A record comes back even when the flag is false, and it still holds the fixed parts, so the
  // flag, not the record's content, tells whether there is something to send.
  return std::pair{*changed, std::move(wrapper.GetDornettaAWS())};
}

DornettaAWSTerraformResource NewDornettaAWSResource(FieldsMap<DornettaAWSWrapper> fields) {
  return DornettaAWSTerraformResource(GenericResource<DornettaAWSWrapper>(std::string(kDornettaAWSResourceName),
                                                                          NewGenericFields(std::move(fields))));
}

Status NoDornettaStep(DornettaAWSWrapper&, schema::ResourceData&, Client const&) { return {}; }

// The name is copied into the callback because the callback can outlive the text behind the view.
onFieldUpdate<DornettaAWSWrapper> ImmutableDornettaStep(std::string_view name) {
  return [name = std::string(name)](DornettaAWSWrapper&, schema::ResourceData&, Client const&) -> Status {
    return FieldImmutable(name);
  };
}

namespace {

// Kinds not listed here count as held, so a stored boolean false, for one, is not empty.
bool isEmpty(schema::Datum const& value) {
  switch (value.kind()) {
    case schema::Datum::Kind::kNil: return true;
    case schema::Datum::Kind::kString: return value.AsString().empty();
    case schema::Datum::Kind::kInt: return value.AsInt() == 0;
    case schema::Datum::Kind::kList:
    case schema::Datum::Kind::kSet: return value.ListOr().empty();
    default: return false;
  }
}

}  // namespace

hasFieldChange ChangedUnlessNeverStored(std::string_view name) {
  return [name = std::string(name)](schema::ResourceData const& d, Client const&) {
    // This test must come before HasChange, which compares only old and new. With "" in the state
    // and "abc" configured on the first apply after an import, the result is false and the
    // immutable step does not run; with "abc" stored and "xyz" configured, the result is
    // HasChange's.
    if (d.IsFirstApplyAfterImport() && isEmpty(d.GetChange(name).first)) return false;
    return d.HasChange(name);
  };
}

// The same name goes to the field, its error and its change test, so the error names the attribute
// that was compared.
GenericField<DornettaAWSWrapper> FixedUnreportedField(std::string_view affinity, std::string_view name,
                                                      schema::Schema schema,
                                                      onFieldCreate<DornettaAWSWrapper> create) {
  return NewGenericField<DornettaAWSWrapper>({
      .resourceAffinity = affinity,
      .name = name,
      .schema = std::move(schema),
      .onRead = NoDornettaStep,
      .onCreate = std::move(create),
      .onUpdate = ImmutableDornettaStep(name),
      .hasChangeCustom = ChangedUnlessNeverStored(name),
  });
}

dornetta::Strategy& StrategyOf(dornetta::Scaler& scaler) { return PartOf(scaler.Strategy); }
dornetta::Compute& ComputeOf(dornetta::Scaler& scaler) { return PartOf(scaler.Compute); }
// The reference points into the scaler, so it must not be used after the scaler is moved or ends.
// On an empty scaler, CoreGroupOf makes Compute, then InstanceGroups, then CoreGroup.
dornetta::InstanceGroups& InstanceGroupsOf(dornetta::Scaler& scaler) {
  return PartOf(ComputeOf(scaler).InstanceGroups);
}
dornetta::InstanceGroup& CoreGroupOf(dornetta::Scaler& scaler) { return PartOf(InstanceGroupsOf(scaler).CoreGroup); }
dornetta::InstanceGroup& TaskGroupOf(dornetta::Scaler& scaler) { return PartOf(InstanceGroupsOf(scaler).TaskGroup); }
dornetta::InstanceGroup& MasterGroupOf(dornetta::Scaler& scaler) {
  return PartOf(InstanceGroupsOf(scaler).MasterGroup);
}
dornetta::InstanceGroupCapacity& CapacityOf(dornetta::InstanceGroup& group) { return PartOf(group.Capacity); }
dornetta::EBSConfiguration& EBSConfigurationOf(dornetta::InstanceGroup& group) {
  return PartOf(group.EBSConfiguration);
}

namespace {

// Compute is tested first because its InstanceGroups can be reached only when it exists. The
// pointer borrows from the scaler and is valid no longer than that record.
dornetta::InstanceGroups const* readGroups(dornetta::Scaler const& scaler) {
  if (!scaler.Compute || !scaler.Compute->InstanceGroups) return nullptr;
  return &*scaler.Compute->InstanceGroups;
}

}  // namespace

dornetta::InstanceGroup const* ReadCoreGroup(dornetta::Scaler const& scaler) {
  auto const* groups = readGroups(scaler);
  return groups && groups->CoreGroup ? &*groups->CoreGroup : nullptr;
}
dornetta::InstanceGroup const* ReadMasterGroup(dornetta::Scaler const& scaler) {
  auto const* groups = readGroups(scaler);
  return groups && groups->MasterGroup ? &*groups->MasterGroup : nullptr;
}
dornetta::InstanceGroup const* ReadTaskGroup(dornetta::Scaler const& scaler) {
  auto const* groups = readGroups(scaler);
  return groups && groups->TaskGroup ? &*groups->TaskGroup : nullptr;
}

}  // namespace tarvenix::plugin::commons
