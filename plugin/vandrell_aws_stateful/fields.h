// The stateful fields of `tarvenix_vandrell_aws`: which parts of an instance
// the service keeps (root device, block devices, private address) and in which
// mode block devices are kept, the group's private addresses, and the
// deletion options (`stateful_deallocation`), which only the delete handler
// reads. The persistence settings live in the strategy's persistence record,
// the private addresses in the compute part.
#pragma once

#include <string>
#include <vector>

#include "plugin/commons/common_tarvenix_resource.h"
#include "plugin/commons/common_vandrell_aws.h"
#include "pluginsdk/schema/datum.h"

namespace tarvenix::plugin::vandrell_aws_stateful {

// Registers the six fields.
void Setup(commons::FieldsMap<commons::VandrellWrapper>& fields);

// The texts of a `private_ips` value, in order, empty ones included; other
// elements are dropped.
std::vector<std::string> expandAWSGroupPrivateIPs(schema::List const& ips);

}  // namespace tarvenix::plugin::vandrell_aws_stateful
