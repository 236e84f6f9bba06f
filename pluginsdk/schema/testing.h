// Resource data for unit tests of handlers and field callbacks, built without
// the host. The schema (or resource) must outlive the returned data.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"
#include "pluginsdk/schema/resource_data.h"
#include "pluginsdk/schema/schema.h"

namespace tarvenix::pluginsdk::schema {

// The data a create handler sees for a raw configuration: nested maps and
// lists of bool, int, float and string (a set given as a list, a nested
// block as a list of maps). Defaults apply; Get returns the configured values.
Result<ResourceData> TestResourceDataRaw(SchemaMap const& schema, Map const& raw);

// The same for a configuration written as JSON of the resource's attributes,
// e.g. R"({"name":"a","check":[{"port":80}]})"; absent attributes are null.
Result<ResourceData> TestResourceDataFromJSON(Resource const& r, std::string_view configJSON);

// The data a read handler sees for a stored state written as JSON (with its
// "id"); with a configuration as well, the data an update handler sees:
// HasChange and GetChange compare the state with the configuration.
Result<ResourceData> TestResourceDataWithState(Resource const& r, std::string_view stateJSON,
                                               std::string_view configJSON = {});

// The same for the first apply after an import of that state
// (ResourceData::IsFirstApplyAfterImport).
Result<ResourceData> TestResourceDataAfterImport(Resource const& r, std::string_view stateJSON,
                                                 std::string_view configJSON);

// The errors the host's validation of a configuration written as JSON
// reports (required attributes, conflicts, item limits, types): what the
// host refuses before any handler runs. Empty for a valid configuration.
Result<std::vector<std::string>> TestValidateConfig(Resource const& r, std::string_view configJSON);

// The state a handler left, as JSON of the attributes (null when the id is
// empty): what the host would store.
Result<std::string> TestStateJSON(Resource const& r, ResourceData& d);

}  // namespace tarvenix::pluginsdk::schema
