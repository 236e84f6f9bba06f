// The top-level fields of `tarvenix_dornetta_aws`: identity (`name`,
// `description`, `region`), the cluster id of a wrapped or cloned cluster and
// the switch and slot that expose the EMR cluster's id, the availability
// zones, tags and S3 files, and the compute settings (root volume, security
// groups, image, key, applications, instance weights).
#pragma once

#include <vector>

#include "apiclient/service/dornetta/dornetta.h"
#include "plugin/commons/common_dornetta_aws.h"
#include "plugin/commons/common_tarvenix_resource.h"
#include "pluginsdk/schema/datum.h"

namespace tarvenix::plugin::dornetta_aws {

// Registers the 22 fields.
void Setup(commons::FieldsMap<commons::DornettaAWSWrapper>& fields);

// One zone per text entry ("name:subnet"; a name alone, or a subnet after a
// colon); an entry with neither is sent as an empty zone.
std::vector<apiclient::dornetta::AvailabilityZone> expandDornettaAWSAvailabilityZones(schema::List const& zones);

// One file from a set of {bucket, key} blocks; a later block overwrites an
// earlier one.
apiclient::dornetta::S3File expandS3File(schema::List const& blocks);

// The non-empty texts of a list, in order.
std::vector<std::string> expandGenericList(schema::List const& list);

std::vector<apiclient::dornetta::Application> expandApplications(schema::List const& blocks);
std::vector<apiclient::dornetta::InstanceWeight> expandInstanceWeights(schema::List const& blocks);

}  // namespace tarvenix::plugin::dornetta_aws
