// The field makers the three instance groups share; each group's file
// registers its attributes through them.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "apiclient/service/dornetta/dornetta.h"
#include "plugin/commons/common_dornetta_aws.h"
#include "plugin/commons/common_tarvenix_resource.h"

namespace tarvenix::plugin::dornetta_aws_instance_groups {

using W = commons::DornettaAWSWrapper;

// How a group's fields reach it: made for a create step, made for an update
// step (the master group's create steps add its "target" 1), and as read.
struct Group {
  std::string_view affinity;
  apiclient::dornetta::InstanceGroup& (*forCreate)(apiclient::dornetta::Scaler&);
  apiclient::dornetta::InstanceGroup& (*forUpdate)(apiclient::dornetta::Scaler&);
  apiclient::dornetta::InstanceGroup const* (*read)(apiclient::dornetta::Scaler const&);
};

// What a read step writes.
enum class ReadBack {
  kNothing,     // the stored value stays
  kWhenPresent, // the record's value when it has one, else the stored value stays
  kAlways,      // the record's value, or the empty value
};

// A size in the group's capacity: sent as configured (0 when unset), on
// create and update alike; a negative size is refused at plan time.
commons::GenericField<W> SizeField(Group const& group, std::string_view name,
                                   std::optional<int64_t> apiclient::dornetta::InstanceGroupCapacity::*member,
                                   ReadBack read);
commons::GenericField<W> LifecycleField(Group const& group, std::string_view name, ReadBack read);
// The capacity unit (default "instance", a change replaces the scaler). Read
// back only after an import (the state holds none).
commons::GenericField<W> UnitField(Group const& group, std::string_view name);
commons::GenericField<W> InstanceTypesField(Group const& group, std::string_view name, ReadBack read);
// "ebsOptimized", sent whenever configured, false included. With
// `fillOnImport`, the read stores the group's value (else false) where the
// state holds none.
commons::GenericField<W> EBSOptimizedField(Group const& group, std::string_view name, bool defaultFalse,
                                           bool fillOnImport);
// The block devices; an emptied set on update goes out as an empty list,
// so that the service drops them too.
commons::GenericField<W> BlockDeviceField(Group const& group, std::string_view name, bool changeable, bool readBack);

}  // namespace tarvenix::plugin::dornetta_aws_instance_groups
