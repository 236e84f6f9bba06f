/*
 * Registers the EMR core group's attributes by passing one Group descriptor to the shared field
 * makers, which build the steps around its function pointers. Create and update steps go through
 * the same maker, so both write to the same core group record.
 */
#include "plugin/dornetta_aws_instance_groups/fields.h"
#include "plugin/dornetta_aws_instance_groups/group_fields.h"

namespace tarvenix::plugin::dornetta_aws_instance_groups {

void SetupCoreGroup(commons::FieldsMap<W>& fields) {
  namespace dornetta = apiclient::dornetta;
  Group const core{
      .affinity = "Dornetta_AWS_Core_Group",
      .forCreate = commons::CoreGroupOf,
      .forUpdate = commons::CoreGroupOf,
      .read = commons::ReadCoreGroup,
  };
  // With kAlways, a size the record lacks is stored as 0 instead of keeping the old state.
  fields.Add(SizeField(core, "core_min_size", &dornetta::InstanceGroupCapacity::Minimum, ReadBack::kAlways));
  fields.Add(SizeField(core, "core_max_size", &dornetta::InstanceGroupCapacity::Maximum, ReadBack::kAlways));
  fields.Add(SizeField(core, "core_desired_capacity", &dornetta::InstanceGroupCapacity::Target, ReadBack::kAlways));
  fields.Add(LifecycleField(core, "core_lifecycle", ReadBack::kWhenPresent));
  fields.Add(UnitField(core, "core_unit"));
  // kNothing also switches on the custom change test that keeps a value missing after an import
  // from counting as a change.
  fields.Add(InstanceTypesField(core, "core_instance_types", ReadBack::kNothing));
  fields.Add(EBSOptimizedField(core, "core_ebs_optimized", /*defaultFalse=*/false, /*fillOnImport=*/false));
  fields.Add(BlockDeviceField(core, "core_ebs_block_device", /*changeable=*/true, /*readBack=*/true));
}

}  // namespace tarvenix::plugin::dornetta_aws_instance_groups
