// The `network_interface` field of `tarvenix_vandrell_aws`: the network
// interfaces the group's instances are launched with, a set of blocks copied
// to and from the launch spec's interface list. The device index and
// the secondary address count are decimal texts in the configuration and
// integers on the wire.
#pragma once

#include <vector>

#include "apiclient/service/vandrell/providers/aws/launch_spec.h"
#include "common/result.h"
#include "plugin/commons/common_tarvenix_resource.h"
#include "plugin/commons/common_vandrell_aws.h"
#include "pluginsdk/schema/datum.h"

namespace tarvenix::plugin::vandrell_aws_network_interface {

// Registers `network_interface`.
void Setup(commons::FieldsMap<commons::VandrellWrapper>& fields);

// One interface per member, in the order given. A member that names an
// existing interface may not ask for a public address, and the two counts
// must be decimal integers; the first fault fails the whole list.
Result<std::vector<apiclient::vandrell::aws::NetworkInterface>> expandAWSGroupNetworkInterfaces(
    schema::List const& members);

// The members for the group's interfaces; the counts as decimal text, each
// only when the interface has it.
schema::List flattenAWSGroupNetworkInterfaces(
    std::vector<apiclient::vandrell::aws::NetworkInterface> const& interfaces);

}  // namespace tarvenix::plugin::vandrell_aws_network_interface
