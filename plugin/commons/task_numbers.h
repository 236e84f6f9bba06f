// The numbers of scheduled tasks: text in the attribute's blocks, whole
// numbers on the wire. Shared by every group family's `scheduled_task`.
//
//   constexpr commons::TaskNumber<aws::Task> kNumbers[] = {
//       {"batch_size_percentage", &aws::Task::BatchSizePercentage}, ...};
//   if (auto st = commons::StoreTaskNumbers(block, std::span(kNumbers), task); !st) return st;
#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <utility>

#include "common/result.h"
#include "pluginsdk/schema/datum.h"
#include "pluginsdk/schema/schema.h"

namespace tarvenix::plugin::commons {

// The number a task block holds as text under `attribute`: none for an
// absent or empty text; a signed decimal integer (an optional "+" or "-",
// digits, nothing else) within 64 bits; anything else fails with the
// conversion's own error, which quotes the text ("parsing \" 3\": invalid
// syntax", "... value out of range").
Result<std::optional<int64_t>> TaskNumberOf(pluginsdk::schema::Map const& block, char const* attribute);

// The validate function of every attribute that holds a whole number as
// text (task numbers, device indexes, sizes): the empty text (unset) and a
// whole number in plain decimal from `min` up to the 64-bit maximum ("0",
// "3", "-1") pass. Any other spelling, "+3", "03" and " 3" included, is
// refused at plan time: "expected <key> to be a whole number in plain
// decimal, such as \"3\" or \"-1\", got \"+3\"". The service answers the
// number, which the read writes back in plain decimal: any other spelling
// would plan a change on every run. A whole number beyond 64 bits is refused
// with the range: "expected <key> to be in the range (-9223372036854775808 -
// 9223372036854775807), got \"9223372036854775808\""; with a `min` of its
// own, one below it (however far) with "expected <key> to be at least (0),
// got -1".
pluginsdk::schema::ValidateFunc WholeNumberText(int64_t min = std::numeric_limits<int64_t>::min());
// An optional attribute holding such a number, with that check.
pluginsdk::schema::Schema WholeNumberTextSchema();

// One integer member of a task record, held as text by its sub-attribute.
template <typename Task>
struct TaskNumber {
  char const* attribute;
  std::optional<int64_t> Task::*member;
};

// Stores each number of the block into its member, in the given order; the
// first text that does not convert ends it with its error. The members are
// written directly, so the record's null list stays empty.
template <typename Task>
Status StoreTaskNumbers(pluginsdk::schema::Map const& block, std::span<TaskNumber<Task> const> numbers, Task& task) {
  for (auto const& number : numbers) {
    auto value = TaskNumberOf(block, number.attribute);
    if (!value) return std::move(value).error();
    if (*value) task.*number.member = **value;
  }
  return {};
}

}  // namespace tarvenix::plugin::commons
