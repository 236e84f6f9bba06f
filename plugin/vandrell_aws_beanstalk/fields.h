// The fields of `tarvenix_vandrell_aws_beanstalk` other than its scheduled
// tasks: the group's name, region, product and capacity, the spot instance
// types, the Beanstalk environment to take over, the maintenance step, and the
// Beanstalk integration's managed actions and deployment preferences. On
// create the callbacks write over the group imported for the environment, so
// what they leave alone keeps its imported value.
#pragma once

#include <string>
#include <vector>

#include "common/result.h"
#include "plugin/commons/common_tarvenix_resource.h"
#include "plugin/commons/common_vandrell_aws_beanstalk.h"
#include "pluginsdk/schema/datum.h"

namespace tarvenix::plugin::vandrell_aws_beanstalk {

// Registers the twelve fields.
void Setup(commons::FieldsMap<commons::VandrellAWSBeanstalkWrapper>& fields);

// The texts of the list, in order; other elements are skipped. Never fails.
Result<std::vector<std::string>> expandVandrellInstanceTypesList(schema::List const& list);

}  // namespace tarvenix::plugin::vandrell_aws_beanstalk
