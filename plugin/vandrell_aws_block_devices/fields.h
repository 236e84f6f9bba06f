// The block-device fields of `tarvenix_vandrell_aws`: the `ebs_block_device`
// and `ephemeral_block_device` sets. Both feed the launch spec's one
// block-device list, ephemeral devices first, then EBS devices; a mapping with
// an EBS part is an EBS volume, one without is an instance-store device.
//
// A create callback writes the whole list from both attributes, so whichever
// runs first the list holds each configured device once. On update the first
// of the two callbacks to run rebuilds the list from both attributes and marks
// both kinds done in the wrapper; the other then leaves it alone.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "apiclient/service/vandrell/providers/aws/launch_spec.h"
#include "common/result.h"
#include "plugin/commons/common_tarvenix_resource.h"
#include "plugin/commons/common_vandrell_aws.h"
#include "pluginsdk/schema/datum.h"
#include "pluginsdk/schema/resource_data.h"

namespace tarvenix::plugin::vandrell_aws_block_devices {

inline constexpr std::string_view kEBSBlockDevice = "ebs_block_device";
inline constexpr std::string_view kEphemeralBlockDevice = "ephemeral_block_device";

// Registers `ebs_block_device` and `ephemeral_block_device`.
void Setup(commons::FieldsMap<commons::VandrellWrapper>& fields);

// The set hash of an `ebs_block_device` member: the host's string hash of its
// device name, snapshot, size, delete-on-termination, encryption and IOPS,
// each followed by "-" (the key and the volume type take no part).
int64_t hashAWSGroupEBSBlockDevice(schema::Datum const& member);

// One mapping per member, in the order given: EBS members each with an EBS
// part, ephemeral members without one.
std::vector<apiclient::vandrell::aws::BlockDeviceMapping> expandAWSGroupEBSBlockDevices(schema::List const& members);
std::vector<apiclient::vandrell::aws::BlockDeviceMapping> expandAWSGroupEphemeralBlockDevices(
    schema::List const& members);

// The members of each attribute for the mappings of its kind, in list order.
schema::List flattenAWSGroupEBSBlockDevices(std::vector<apiclient::vandrell::aws::BlockDeviceMapping> const& mappings);
schema::List flattenAWSGroupEphemeralBlockDevices(
    std::vector<apiclient::vandrell::aws::BlockDeviceMapping> const& mappings);

// The mappings of one kind (kEBSBlockDevice or kEphemeralBlockDevice): those
// the attribute makes when it is set, followed by the group's own mappings of
// that kind.
std::vector<apiclient::vandrell::aws::BlockDeviceMapping> extractBlockDevices(
    std::string_view kind, apiclient::vandrell::aws::Group const& group, schema::ResourceData const& resourceData);

// The update callback of both attributes. Each kind not yet done in this
// update is made from its attribute and put in front of the list, the EBS
// devices first and then the ephemeral ones, so the list ends up ephemeral
// devices first; the kind is then marked done in the wrapper. When this call
// did both kinds and neither has a device, the list is sent as null.
Status onUpdateBlockDevice(commons::VandrellWrapper& wrapper, schema::ResourceData const& resourceData);

}  // namespace tarvenix::plugin::vandrell_aws_block_devices
