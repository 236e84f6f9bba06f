// Paths that name one record: the values that go into their segments.
//
//   auto path = client::ExpandPath("/aws/ec2/group/{groupId}/roll/{rollId}",
//                                  {{"groupId", input.GroupID}, {"rollId", input.RollID}});
//   if (!path) return path.error();  // nothing was sent
#pragma once

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "common/result.h"

namespace tarvenix::apiclient::client {

// A value that goes into a path segment must name something: an empty value
// would address the collection itself, and "." or ".." another path
// altogether once the URL is normalised. The errors (kind kValidation) read
// "groupId must not be empty" and "groupId must not be \"..\"".
Status RequirePathValue(std::string_view name, std::optional<std::string> const& value);

// One variable of a path template and its value.
struct PathValue {
  std::string_view name;
  std::optional<std::string> const& value;
};

// The template expanded with the values, after each value has passed
// RequirePathValue, in order (the first refusal is returned).
Result<std::string> ExpandPath(std::string_view tmpl, std::initializer_list<PathValue> values);

}  // namespace tarvenix::apiclient::client
