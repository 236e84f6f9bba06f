// The provider definition the host serves: the provider attributes `token`,
// `account` and `feature_flags`, the resource table and the configure
// callback that builds the provider's client record.
#pragma once

#include <memory>
#include <string>

#include "common/result.h"
#include "pluginsdk/schema/resource_data.h"
#include "pluginsdk/schema/schema.h"

namespace tarvenix::plugin::provider {

// Builds the definition; every resource's field set-up runs once, in the
// table's order. Called once per process, on the host's first call.
pluginsdk::schema::Provider Provider();

// Reads `token`, `account` and `feature_flags` (absent ones as empty text),
// and builds the client record for the host of that version.
Result<std::shared_ptr<pluginsdk::schema::Meta const>> providerConfigure(pluginsdk::schema::ResourceData const& d,
                                                                          std::string terraformVersion);

}  // namespace tarvenix::plugin::provider
