// The launch-configuration fields of `tarvenix_vandrell_aws`: how the group's
// instances are launched (image, instance profile, key pair, security groups,
// user data, shutdown script, monitoring, EBS optimisation, tenancy, CPU
// credits and instance metadata options). Their callbacks copy each attribute
// between the resource data and the group's launch spec. User data
// and the shutdown script follow the shared Base64 rule, the instance profile
// the shared ARN-or-name rule (plugin/commons/field_rules.h).
#pragma once

#include "apiclient/service/vandrell/providers/aws/launch_spec.h"
#include "plugin/commons/common_tarvenix_resource.h"
#include "plugin/commons/common_vandrell_aws.h"
#include "pluginsdk/schema/datum.h"

namespace tarvenix::plugin::vandrell_aws_launch_configuration {

// Registers the eleven fields.
void Setup(commons::FieldsMap<commons::VandrellWrapper>& fields);

// The metadata options of a `metadata_options` value (the list the resource
// data holds): an empty record for an absent list or an empty first block. A
// hop limit below 0, or one that is no integer, goes out as null.
apiclient::vandrell::aws::MetadataOptions expandMetadataOptions(schema::List const& options);

// The `metadata_options` list of one block for a record's options; absent
// members as "" and 0.
schema::List flattenMetadataOptions(apiclient::vandrell::aws::MetadataOptions const& options);

}  // namespace tarvenix::plugin::vandrell_aws_launch_configuration
