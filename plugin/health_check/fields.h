// The fields of `tarvenix_health_check`: one per top-level attribute (`name`,
// `resource_id`, `proxy_address`, `proxy_port` and the `check` block), whose
// callbacks copy the attribute between the resource data and the wrapper's
// HealthCheck record.
#pragma once

#include "apiclient/service/healthcheck/healthcheck.h"
#include "plugin/commons/common_health_check.h"
#include "plugin/commons/common_tarvenix_resource.h"
#include "pluginsdk/schema/datum.h"

namespace tarvenix::plugin::health_check {

// Registers the five fields.
void Setup(commons::FieldsMap<commons::HealthCheckWrapper>& fields);

// The probe settings of a `check` block value (the list the resource data
// holds). Members the block leaves empty go out as null: a count of 0 or less,
// an empty text. `endpoint` wins over `end_point`, and a positive `timeout`
// over `time_out`. An empty list, or one whose element is nil, gives an empty
// record.
apiclient::healthcheck::Check expandCheck(schema::List const& check);

// The `check` block of a record's probe settings. The block offers two
// spellings of the endpoint and of the timeout; the service's value goes to
// the spelling that `held` (the block as the resource data holds it) uses,
// `endpoint` and `timeout` unless only the alternative is set there, and the
// other spelling keeps its held value. A count the service does not hold
// keeps a held value below 1, since that value is sent as null as well.
schema::Map flattenCheck(apiclient::healthcheck::Check const& check, schema::Map const& held);

}  // namespace tarvenix::plugin::health_check
