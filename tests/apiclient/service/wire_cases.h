// Tables of records and the JSON text that each must go out as.
//
//   ExpectWire({
//       {"TaskType", Of(Task{}.SetType("scale")), R"({"taskType":"scale"})"},
//   });
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "apiclient/util/jsonutil/marshal.h"
#include "common/result.h"

namespace tarvenix::apiclient::servicetest {

struct WireCase {
  std::string name;
  std::function<Result<std::string>()> marshal;
  std::string want;
};

// The record as its own marshaller writes it (a plain record: by the
// ordinary rules).
template <class R>
std::function<Result<std::string>()> Of(R record) {
  return [record = std::move(record)] { return jsonutil::Marshal(record); };
}

inline void ExpectWire(std::vector<WireCase> const& cases) {
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    auto got = c.marshal();
    ASSERT_TRUE(got.has_value()) << got.error().message();
    EXPECT_EQ(*got, c.want);
  }
}

}  // namespace tarvenix::apiclient::servicetest
