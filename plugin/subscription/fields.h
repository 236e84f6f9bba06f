// The fields of `tarvenix_subscription`: `resource_id`, `event_type`,
// `protocol`, `endpoint` and `format`, whose callbacks copy the attribute
// between the resource data and the Subscription record.
#pragma once

#include <string>

#include "apiclient/service/subscription/subscription.h"
#include "plugin/commons/common_subscription.h"
#include "plugin/commons/common_tarvenix_resource.h"
#include "pluginsdk/schema/datum.h"

namespace tarvenix::plugin::subscription {

// Registers the five fields.
void Setup(commons::FieldsMap<apiclient::subscription::Subscription>& fields);

// The event type as it is sent and kept: letters in upper case.
std::string upperEventType(std::string eventType);

// The event format between the resource data's map and the record's free
// JSON object; values keep their kind (texts, numbers, booleans, nested
// objects and lists).
apiclient::subscription::EventFormat expandFormat(schema::Map const& format);
schema::Map flattenFormat(apiclient::subscription::EventFormat const& format);

}  // namespace tarvenix::plugin::subscription
