// The instance-group fields of `tarvenix_dornetta_aws`: the master, core and
// task groups of the EMR cluster (sizes, lifecycle, capacity unit, instance
// types, EBS optimisation and block devices), over the instance groups of
// the scaler's Compute record.
#pragma once

#include <vector>

#include "apiclient/service/dornetta/dornetta.h"
#include "plugin/commons/common_dornetta_aws.h"
#include "plugin/commons/common_tarvenix_resource.h"
#include "pluginsdk/schema/datum.h"

namespace tarvenix::plugin::dornetta_aws_instance_groups {

// Registers the core group's eight fields, the master group's four and the
// task group's eight.
void Setup(commons::FieldsMap<commons::DornettaAWSWrapper>& fields);
void SetupCoreGroup(commons::FieldsMap<commons::DornettaAWSWrapper>& fields);
void SetupMasterGroup(commons::FieldsMap<commons::DornettaAWSWrapper>& fields);
void SetupTaskGroup(commons::FieldsMap<commons::DornettaAWSWrapper>& fields);

// One device per block of a block-device set: volumes per instance and size
// (0 included), the volume type (empty included), IOPS only above 0.
std::vector<apiclient::dornetta::BlockDeviceConfig> expandScalerAWSBlockDevices(schema::List const& blocks);
// The texts of an instance-types list, in order.
std::vector<std::string> expandInstanceTypesList(schema::List const& list);
schema::List flattenDornettaEBSBlockDevices(std::vector<apiclient::dornetta::BlockDeviceConfig> const& devices);

}  // namespace tarvenix::plugin::dornetta_aws_instance_groups
