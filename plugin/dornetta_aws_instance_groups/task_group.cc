/*
 * Registers the EMR task group's attributes through the shared field makers, with one descriptor
 * whose create and update steps reach the same task group record.
 */
#include "plugin/dornetta_aws_instance_groups/fields.h"
#include "plugin/dornetta_aws_instance_groups/group_fields.h"

namespace tarvenix::plugin::dornetta_aws_instance_groups {

// Apart from the import fills, the task group is never read back: the state
// keeps the configured values.
void SetupTaskGroup(commons::FieldsMap<W>& fields) {
  namespace dornetta = apiclient::dornetta;
  Group const task{
      .affinity = "Dornetta_AWS_Task_Group",
      .forCreate = commons::TaskGroupOf,
      .forUpdate = commons::TaskGroupOf,
      .read = commons::ReadTaskGroup,
  };
  // With kNothing the maker installs the step that does nothing on read, so a size changed at the
  // service does not show up in the state.
  fields.Add(SizeField(task, "task_min_size", &dornetta::InstanceGroupCapacity::Minimum, ReadBack::kNothing));
  fields.Add(SizeField(task, "task_max_size", &dornetta::InstanceGroupCapacity::Maximum, ReadBack::kNothing));
  fields.Add(SizeField(task, "task_desired_capacity", &dornetta::InstanceGroupCapacity::Target, ReadBack::kNothing));
  fields.Add(LifecycleField(task, "task_lifecycle", ReadBack::kNothing));
  fields.Add(UnitField(task, "task_unit"));
  fields.Add(InstanceTypesField(task, "task_instance_types", ReadBack::kNothing));
  // An import stores the record's flag, or false if it has none. That false equals the schema
  // default, so a configuration that omits the attribute plans no change.
  fields.Add(EBSOptimizedField(task, "task_ebs_optimized", /*defaultFalse=*/true, /*fillOnImport=*/true));
  fields.Add(BlockDeviceField(task, "task_ebs_block_device", /*changeable=*/true, /*readBack=*/false));
}

}  // namespace tarvenix::plugin::dornetta_aws_instance_groups
