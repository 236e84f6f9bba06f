// The cluster fields of `tarvenix_dornetta_aws`: the EMR job-flow settings,
// over the scaler's Cluster record, which is sent only when one of them
// fills it.
#pragma once

#include "plugin/commons/common_dornetta_aws.h"
#include "plugin/commons/common_tarvenix_resource.h"

namespace tarvenix::plugin::dornetta_aws_cluster {

// Registers the eight fields.
void Setup(commons::FieldsMap<commons::DornettaAWSWrapper>& fields);

}  // namespace tarvenix::plugin::dornetta_aws_cluster
