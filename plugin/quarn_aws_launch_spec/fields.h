// The fields of `tarvenix_quarn_aws_launch_spec`: the 17 attributes of a
// launch spec of a Kubernetes cluster (its cluster, image, name, user data,
// node labels, taints and tags, elastic IP pool, block devices, instance
// limit, security groups, instance profile, autoscaling headrooms, subnets,
// instance types, root volume size and spot share).
#pragma once

#include <cstdint>
#include <vector>

#include "apiclient/service/quarn/providers/aws/launch_spec.h"
#include "plugin/commons/common_quarn_aws_launch_spec.h"
#include "plugin/commons/common_tarvenix_resource.h"
#include "pluginsdk/schema/datum.h"

namespace tarvenix::plugin::quarn_aws_launch_spec {

// Registers the 17 fields.
void Setup(commons::FieldsMap<commons::LaunchSpecWrapper>& fields);

// The set hash of a `taints` block: key, value and effect, so that two taints
// of one key and value with different effects stay two.
int64_t hashTaint(schema::Datum const& taint);

// The mappings of a `block_device_mappings` value. Every mapping sends "ebs":
// an empty object when the mapping has no `ebs` block.
std::vector<apiclient::quarn::aws::BlockDeviceMapping> expandBlockDeviceMappings(schema::List const& mappings);

// One block per mapping. A mapping's `ebs` block only when its EBS record
// holds anything: an empty one is what a mapping without `ebs` sends.
schema::List flattenBlockDeviceMappings(std::vector<apiclient::quarn::aws::BlockDeviceMapping> const& mappings);

}  // namespace tarvenix::plugin::quarn_aws_launch_spec
