// A resource's configuration as the host decodes it, written for tests as a
// JSON object: attributes by name, nested blocks as arrays of objects (one
// object for single blocks, an object of labelled objects for map blocks).
// {"$unknown": true} stands for a value not known until apply, anywhere an
// attribute value or a whole block collection may be.
//
//   CoerceConfig(block, R"({"name":"web","port":"8080","check":[{"path":"/"}]})")
//
// gives the block's object: "8080" converted to the number attribute as the
// host converts literals, absent attributes null, absent list and set blocks
// empty, absent single blocks null.
#pragma once

#include <string>
#include <string_view>

#include "common/result.h"
#include "pluginsdk/tfprotov5/provider_server.h"
#include "pluginsdk/value/value.h"
#include "tests/testing/host_core/schema.h"

namespace tarvenix::testing::host_core {

inline constexpr std::string_view kUnknownKey = "$unknown";

// The decoded configuration and the host's configuration errors (unsupported
// or missing arguments, values of the wrong type, values for computed-only
// attributes, missing required blocks), worded as the host words them.
struct DecodedConfig {
  value::Value value;
  tfprotov5::Diagnostics diagnostics;
  bool HasErrors() const;
};
DecodedConfig DecodeConfig(Block const& block, std::string_view json);

// DecodeConfig, with every error joined into one ("Summary: detail" lines).
Result<value::Value> CoerceConfig(Block const& block, std::string_view json);

}  // namespace tarvenix::testing::host_core
