/*
 * Registers the EMR master group's attributes through the shared field makers. It differs from its
 * sibling groups in having separate create and update makers.
 */
#include "plugin/dornetta_aws_instance_groups/fields.h"
#include "plugin/dornetta_aws_instance_groups/group_fields.h"

namespace tarvenix::plugin::dornetta_aws_instance_groups {
namespace {

// The master group as a create step makes it: one master instance.
apiclient::dornetta::InstanceGroup& masterForCreate(apiclient::dornetta::Scaler& scaler) {
  auto& group = commons::MasterGroupOf(scaler);
  // No size field is registered for this group, so the count is set here. Several create steps may
  // run this; repeating it changes nothing.
  group.SetTarget(1);
  return group;
}

}  // namespace

void SetupMasterGroup(commons::FieldsMap<W>& fields) {
  Group const master{
      .affinity = "Dornetta_AWS_Master_Group",
      .forCreate = masterForCreate,
      .forUpdate = commons::MasterGroupOf,
      .read = commons::ReadMasterGroup,
  };
  fields.Add(LifecycleField(master, "master_lifecycle", ReadBack::kAlways));
  fields.Add(InstanceTypesField(master, "master_instance_types", ReadBack::kAlways));
  fields.Add(EBSOptimizedField(master, "master_ebs_optimized", /*defaultFalse=*/false, /*fillOnImport=*/false));
  fields.Add(BlockDeviceField(master, "master_ebs_block_device", /*changeable=*/false, /*readBack=*/true));
}

}  // namespace tarvenix::plugin::dornetta_aws_instance_groups
