// The `scheduled_task` attribute through the AWS group adapter: the tasks a
// configuration sends, the partial records of updates, conversion failures and
// the state a group read back gives.
#include "plugin/vandrell_aws_scheduled_task/fields.h"

#include <algorithm>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "pluginsdk/schema/testing.h"
#include "tests/plugin/vandrell_aws_fields.h"

namespace tarvenix::plugin::vandrell_aws_scheduled_task {
namespace {

namespace aws = apiclient::vandrell::aws;
using json = nlohmann::json;

// Registers just the scheduled-task fields with the shared fixture. The tests hand it
// configurations and stored state as JSON text and look at two places: the `scheduling` part of
// the group a create or update would send, and the `scheduled_task` attribute after a read.
class ScheduledTaskFields : public testing::VandrellFields {
 protected:
  ScheduledTaskFields() : VandrellFields(&vandrell_aws_scheduled_task::Setup) {}
};

// One block's members as the configuration.
std::string oneTask(std::string const& members) { return R"({"scheduled_task": [{)" + members + "}]}"; }

// The scheduling part with its task list in a fixed order.
json sortedTasks(json scheduling) {
  // The list can also be null (all tasks removed) or absent (nothing changed). Both must reach the
  // comparison as they are, so nothing but an array is sorted.
  if (auto it = scheduling.find("tasks"); it != scheduling.end() && it->is_array()) {
    // Ordering by serialized text works because nlohmann's default object keeps its keys sorted:
    // equal tasks dump to equal text, whatever order their members were set in.
    std::sort(it->begin(), it->end(), [](json const& a, json const& b) { return a.dump() < b.dump(); });
  }
  return scheduling;
}

// `task` goes through oneTask, so it is written without the enclosing braces. `want` is one
// element of `tasks`, not the whole scheduling part.
struct CreateCase {
  std::string name;
  std::string task;  // one block's members
  json want;         // the task sent
};

// The task type selects which numbers are converted and sent. The stateful type drops
// scale_target_capacity "3" and does not fail on the adjustment "x"; the `scale` type drops
// target_capacity "4" and sends the scale capacities and adjustments instead. Batch size and grace
// period go out for both.
TEST_F(ScheduledTaskFields, CreateSendsTheNumbersOfTheTasksType) {
  // The first two blocks leave is_enabled out and still expect true. Texts are read as signed
  // decimals: "-2" gives -2, "+10" gives 10, and "050" gives 50 rather than the octal 40.
  std::vector<CreateCase> const cases = {
      {"StatefulTypeSendsOnlyItsCapacities",
       R"("task_type": "statefulUpdateCapacity", "scale_target_capacity": "3", "target_capacity": "4",
          "min_capacity": "1", "adjustment": "x", "batch_size_percentage": "20", "grace_period": "300")",
       {{"isEnabled", true},
        {"taskType", "statefulUpdateCapacity"},
        {"targetCapacity", 4},
        {"minCapacity", 1},
        {"batchSizePercentage", 20},
        {"gracePeriod", 300}}},
      {"OtherTypesSendTheScaleCapacities",
       R"("task_type": "scale", "scale_target_capacity": "3", "target_capacity": "4", "scale_max_capacity": "-2",
          "adjustment": "1", "adjustment_percentage": "+10", "batch_size_percentage": "20", "grace_period": "300")",
       {{"isEnabled", true},
        {"taskType", "scale"},
        {"scaleTargetCapacity", 3},
        {"scaleMaxCapacity", -2},
        {"adjustment", 1},
        {"adjustmentPercentage", 10},
        {"batchSizePercentage", 20},
        {"gracePeriod", 300}}},
      {"EmptyTextsAreNotSentLeadingZeroIsTheValue",
       R"("task_type": "roll", "is_enabled": false, "cron_expression": "0 1 * * *", "frequency": "",
          "start_time": "2030-01-01T00:00:00Z", "batch_size_percentage": "050", "grace_period": "")",
       {{"isEnabled", false},
        {"taskType", "roll"},
        {"cronExpression", "0 1 * * *"},
        {"startTime", "2030-01-01T00:00:00Z"},
        {"batchSizePercentage", 50}}},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    // The inner braces make a one-element array around the task. nlohmann turns a brace list into
    // an object only when every element is a two-element array starting with a string, which holds
    // for the outer pair but not for a task object.
    EXPECT_EQ(created(oneTask(c.task))["scheduling"], json({{"tasks", {c.want}}}));
  }
}

// The scheduling part itself must still be there as an empty object; a null part or an empty
// `tasks` list would fail the comparison.
TEST_F(ScheduledTaskFields, CreateWithoutBlocksSendsNoTaskList) {
  EXPECT_EQ(created("{}")["scheduling"], json::object());
}

TEST_F(ScheduledTaskFields, ANumberThatIsNoIntegerFailsTheCreate) {
  struct Case {
    std::string task;
    std::string message;  // empty: the create goes on
  };
  // The message quotes the text unchanged, and its reason separates malformed from too large:
  // 9223372036854775808 is 2^63, one more than a signed 64-bit integer holds, so it is out of
  // range and not a syntax error.
  std::vector<Case> const cases = {
      {R"("task_type": "scale", "adjustment": "5%")", R"(parsing "5%": invalid syntax)"},
      {R"("task_type": "scale", "grace_period": " 5")", R"(parsing " 5": invalid syntax)"},
      {R"("task_type": "statefulUpdateCapacity", "max_capacity": "1.5")", R"(parsing "1.5": invalid syntax)"},
      {R"("task_type": "scale", "scale_min_capacity": "9223372036854775808")",
       R"(parsing "9223372036854775808": value out of range)"},
      // Not sent for this type, so not read either.
      {R"("task_type": "statefulUpdateCapacity", "adjustment": "5%")", ""},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.task);
    // Whole messages are compared, so the conversion error has to come out without a prefix. An
    // empty text stands for a create that raised no error.
    EXPECT_EQ(createError(oneTask(c.task)), c.message);
  }
}

// State shared by the update and read tests. is_enabled is stored as true so that a configuration
// leaving it out, which counts as true, shows no difference.
constexpr char kStored[] = R"({"id": "sig-1", "scheduled_task": [
    {"task_type": "scale", "cron_expression": "0 1 * * *", "is_enabled": true, "scale_target_capacity": "3"}]})";

// The list is replaced as a whole: adding the `roll` task sends the untouched `scale` task again,
// since a list with just the new one would not describe the full set. Removing the last block
// sends null, and an unchanged set leaves `tasks` out altogether.
TEST_F(ScheduledTaskFields, UpdateSendsTheWholeListOrNull) {
  struct Case {
    std::string name;
    std::string config;
    bool changed;
    json scheduling;  // its task list in any order
  };
  // The stored block in the form it is sent, with capacity "3" turned into the number 3.
  json const kept = {
      {"isEnabled", true}, {"taskType", "scale"}, {"cronExpression", "0 1 * * *"}, {"scaleTargetCapacity", 3}};
  json const added = {{"isEnabled", true}, {"taskType", "roll"}, {"frequency", "daily"}};
  std::vector<Case> const cases = {
      {"Unchanged",
       R"({"scheduled_task": [{"task_type": "scale", "cron_expression": "0 1 * * *", "scale_target_capacity": "3"}]})",
       false, json::object()},
      // The set's order is the host's.
      {"TaskAdded",
       R"({"scheduled_task": [{"task_type": "scale", "cron_expression": "0 1 * * *", "scale_target_capacity": "3"},
                              {"task_type": "roll", "frequency": "daily"}]})",
       true,
       {{"tasks", {kept, added}}}},
      {"AllRemoved", "{}", true, {{"tasks", nullptr}}},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    auto [changed, record] = updated(kStored, c.config);
    EXPECT_EQ(changed, c.changed);
    // Sorting both sides lets the two tasks of TaskAdded arrive in either order while their
    // content is still compared in full.
    EXPECT_EQ(sortedTasks(record["scheduling"]), sortedTasks(c.scheduling));
  }
}

// An update converts the numbers by the same rules as a create and reports the same bare message,
// here for an adjustment that the `scale` type does read.
TEST_F(ScheduledTaskFields, AFailedConversionFailsTheUpdate) {
  EXPECT_EQ(updateError(kStored, oneTask(R"("task_type": "scale", "adjustment": "5%")")),
            R"(parsing "5%": invalid syntax)");
}

TEST_F(ScheduledTaskFields, ReadWritesNumbersAsTextAndOnlyThoseHeld) {
  struct Case {
    std::string name;
    aws::Group group;
    json want;  // the attribute after the read
  };
  // The grace period is set to 0 on purpose: a held zero must read as "0", while numbers that were
  // not set read as "". Leaving isEnabled unset makes the block read false, unlike the true of a
  // configuration that omits it.
  auto const task = aws::Task{}
                        .SetType("statefulUpdateCapacity")
                        .SetTargetCapacity(5)
                        .SetGracePeriod(0)
                        .SetCronExpression("0 1 * * *");
  // Builds a complete block, because a read fills in each member even where the service gave
  // nothing. A case then names just the members that differ.
  auto const blank = [](json patch) {
    json block = {{"is_enabled", false},      {"task_type", ""},          {"frequency", ""},
                  {"cron_expression", ""},    {"start_time", ""},         {"scale_target_capacity", ""},
                  {"scale_min_capacity", ""}, {"scale_max_capacity", ""}, {"batch_size_percentage", ""},
                  {"grace_period", ""},       {"target_capacity", ""},    {"min_capacity", ""},
                  {"max_capacity", ""},       {"adjustment", ""},         {"adjustment_percentage", ""}};
    // update() overwrites existing keys and adds unknown ones, so a misspelt key in a patch shows
    // up as an extra member and fails the comparison.
    block.update(patch);
    return block;
  };
  // The stored state holds one block, so the last two cases also show that a group without a
  // scheduling part or a task list empties the attribute instead of keeping the old block.
  std::vector<Case> const cases = {
      {"TaskWithoutIsEnabled", aws::Group{}.SetScheduling(aws::Scheduling{}.SetTasks(std::vector{task})),
       json::array({blank({{"task_type", "statefulUpdateCapacity"},
                           {"cron_expression", "0 1 * * *"},
                           {"target_capacity", "5"},
                           {"grace_period", "0"}})})},
      {"NoSchedulingPart", aws::Group{}, json::array()},
      {"NoTaskList", aws::Group{}.SetScheduling(aws::Scheduling{}), json::array()},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(readBack(kStored, c.group)["scheduled_task"], c.want);
  }
}

}  // namespace
}  // namespace tarvenix::plugin::vandrell_aws_scheduled_task
