// The fields of `tarvenix_quarn_ecs_launch_spec`: one per top-level attribute,
// whose callbacks copy the attribute between the resource data and the
// wrapper's ECS launch-spec record.
#pragma once

#include <vector>

#include "apiclient/service/quarn/providers/aws/launch_spec_ecs.h"
#include "common/result.h"
#include "plugin/commons/common_quarn_ecs_launch_spec.h"
#include "plugin/commons/common_tarvenix_resource.h"
#include "pluginsdk/schema/datum.h"

namespace tarvenix::plugin::quarn_ecs_launch_spec {

using W = commons::ECSLaunchSpecWrapper;

// Registers the ten fields.
void Setup(commons::FieldsMap<W>& fields);

// ---- block_device_mappings --------------------------------------------------

// The field, for Setup.
commons::GenericField<W> blockDeviceMappingsField();

// The mappings of a `block_device_mappings` value, in order. Every mapping
// carries an `ebs` record, empty when the mapping has no `ebs` block; its two
// switches go out whenever the block is there, false included, `iops` and
// `volume_size` only above 0, the dynamic size's numbers from 0.
std::vector<apiclient::quarn::aws::ECSBlockDeviceMapping> expandBlockDeviceMappings(schema::List const& mappings);

// One block per mapping; an `ebs` block only for a volume that has any member
// (the service keeps the empty one a mapping without `ebs` sends).
schema::List flattenBlockDeviceMappings(std::vector<apiclient::quarn::aws::ECSBlockDeviceMapping> const& mappings);

}  // namespace tarvenix::plugin::quarn_ecs_launch_spec
