// Resource-data values as JSON and back: free-form attributes (a map of
// values the service keeps as JSON) and configuration blocks written to the
// log as the host gives them.
//
//   commons::Logf("... configuration {}", commons::DatumToJSON(d.Get("roll_config")).dump(2));
#pragma once

#include <nlohmann/json_fwd.hpp>

#include "pluginsdk/schema/datum.h"

namespace tarvenix::plugin::commons {

// Nil as null, a set as the list of its elements, maps as objects (keys
// sorted, as the host's JSON writer sorts them).
nlohmann::json DatumToJSON(pluginsdk::schema::Datum const& value);

// JSON as resource-data values: numbers with a fraction as floats, others as
// integers; null as nil.
pluginsdk::schema::Datum JSONToDatum(nlohmann::json const& value);

}  // namespace tarvenix::plugin::commons
