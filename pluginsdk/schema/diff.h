// The legacy SDK's planner and validator over the flat model. Internal to
// the schema framework.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "common/result.h"
#include "pluginsdk/schema/legacy.h"
#include "pluginsdk/schema/schema.h"

namespace tarvenix::pluginsdk::schema {

// The diff from the stored state (may be null) to the configuration, one
// entry per flat key that changes; nullopt when nothing changes. With
// handleRequiresNew, a diff that forces a new resource is recomputed as
// from an empty state (keeping the RequiresNew marks).
Result<std::optional<InstanceDiff>> SchemaMapDiff(SchemaMap const& m, InstanceState const* state,
                                                  ResourceConfig const& config, bool handleRequiresNew);

// A warning or error of validation and the flat key of the attribute it is
// about ("a.0.b"; empty for the whole object). Within a set the key has the
// element's legacy position, which the host's path leaves out and the text
// does not name (see ValidateFunc).
struct ValidationMessage {
  std::string key;
  std::string text;
};

struct ValidationOutcome {
  std::vector<ValidationMessage> warnings;
  std::vector<ValidationMessage> errors;
};

// Checks a configuration against the schema: required and computed-only
// fields, conflicts, item limits, types and validate functions. Values not
// yet known are not checked.
ValidationOutcome SchemaMapValidate(SchemaMap const& m, ResourceConfig const& config);

}  // namespace tarvenix::pluginsdk::schema
