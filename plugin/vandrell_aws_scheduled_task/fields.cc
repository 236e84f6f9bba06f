/*
 * Carries the blocks of one attribute to the tasks of a group's scheduling part and back, turning
 * number texts into integers on the way in and into decimal text on the way out. Setup tells
 * NewScheduledTaskField how to reach the group, and that field's callbacks call the read, create
 * and update functions here. Three tables pair attribute names with task members: expandTask picks
 * among them by task type, while flattening walks them all.
 */
#include "plugin/vandrell_aws_scheduled_task/fields.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>

#include "plugin/commons/task_numbers.h"
#include "plugin/commons/vandrell_aws_parts.h"

namespace tarvenix::plugin::vandrell_aws_scheduled_task {
namespace {

namespace aws = apiclient::vandrell::aws;
using W = commons::VandrellWrapper;

constexpr std::string_view kAffinity = "Vandrell_AWS_Scheduled_Task";

// The task type whose capacities are the stateful ones.
constexpr std::string_view kStatefulUpdateCapacity = "statefulUpdateCapacity";

using NumberPart = commons::TaskNumber<aws::Task>;

// Sent for every task type, in this order.
constexpr NumberPart kAnyTypeNumbers[] = {
    {"batch_size_percentage", &aws::Task::BatchSizePercentage},
    {"grace_period", &aws::Task::GracePeriod},
};
// Sent for every type but "statefulUpdateCapacity".
constexpr NumberPart kScaleNumbers[] = {
    {"scale_target_capacity", &aws::Task::ScaleTargetCapacity},
    {"scale_min_capacity", &aws::Task::ScaleMinCapacity},
    {"scale_max_capacity", &aws::Task::ScaleMaxCapacity},
    {"adjustment", &aws::Task::Adjustment},
    {"adjustment_percentage", &aws::Task::AdjustmentPercentage},
};
// Sent for "statefulUpdateCapacity" only.
constexpr NumberPart kStatefulNumbers[] = {
    {"target_capacity", &aws::Task::TargetCapacity},
    {"min_capacity", &aws::Task::MinCapacity},
    {"max_capacity", &aws::Task::MaxCapacity},
};

std::optional<std::string> nonEmpty(schema::Map const& block, char const* attribute) {
  auto it = block.find(attribute);
  if (it == block.end() || !it->second.IsString() || it->second.AsString().empty()) return std::nullopt;
  return it->second.AsString();
}

// Fills the flag and texts first, then the numbers in two steps. The first number that fails to
// convert ends the task with that error.
Result<aws::Task> expandTask(schema::Map const& block) {
  aws::Task task;
  auto enabled = block.find("is_enabled");
  // A missing or non-boolean value counts as enabled, in line with the schema's default of true;
  // an explicit false is kept.
  task.SetIsEnabled(enabled != block.end() && enabled->second.IsBool() ? enabled->second.AsBool() : true);
  if (auto v = nonEmpty(block, "task_type")) task.SetType(std::move(*v));
  if (auto v = nonEmpty(block, "frequency")) task.SetFrequency(std::move(*v));
  if (auto v = nonEmpty(block, "cron_expression")) task.SetCronExpression(std::move(*v));
  if (auto v = nonEmpty(block, "start_time")) task.SetStartTime(std::move(*v));
  if (auto st = commons::StoreTaskNumbers(block, std::span<NumberPart const>(kAnyTypeNumbers), task); !st)
    return std::move(st).error();
  // Reads the type stored above, so it must follow SetType. The match is exact, and a task without
  // a type takes the scale numbers.
  bool const stateful = task.Type && *task.Type == kStatefulUpdateCapacity;
  // Only the chosen table is handed over. With type "statefulUpdateCapacity", `min_capacity` "1"
  // and `scale_min_capacity` "2", the task gets MinCapacity 1 and the scale text is not looked at.
  if (auto st = commons::StoreTaskNumbers(
          block, stateful ? std::span<NumberPart const>(kStatefulNumbers) : std::span<NumberPart const>(kScaleNumbers),
          task);
      !st) {
    return std::move(st).error();
  }
  return task;
}

schema::Schema stringAttr() { return {.type = schema::ValueType::kString, .optional = true}; }

}  // namespace

Result<std::vector<aws::Task>> expandAWSGroupScheduledTasks(schema::List const& blocks) {
  std::vector<aws::Task> tasks;
  tasks.reserve(blocks.size());
  for (auto const& block : blocks) {
    auto task = expandTask(block.MapOr());
    // Tasks already expanded are discarded with the local list, so the caller gets a complete list
    // or an error. Blocks are never skipped, so a complete list has one task per block.
    if (!task) return std::move(task).error();
    tasks.push_back(std::move(*task));
  }
  return tasks;
}

schema::List flattenAWSGroupScheduledTasks(std::vector<aws::Task> const& tasks) {
  schema::List out;
  out.reserve(tasks.size());
  for (auto const& task : tasks) {
    // These five keys are written for every task, with false or an empty text when the member is
    // unset; the numbers below appear only when held.
    schema::Map block{
        {"is_enabled", task.IsEnabled.value_or(false)},
        {"task_type", task.Type.value_or("")},
        {"cron_expression", task.CronExpression.value_or("")},
        {"start_time", task.StartTime.value_or("")},
        {"frequency", task.Frequency.value_or("")},
    };
    // The type plays no part here: a number the task holds is shown whichever table it belongs to.
    // The spans are cheap views of the constant tables.
    for (auto parts : {std::span<NumberPart const>(kAnyTypeNumbers), std::span<NumberPart const>(kScaleNumbers),
                       std::span<NumberPart const>(kStatefulNumbers)}) {
      for (auto const& part : parts) {
        // Tests whether the member is set, not its value, so a held 0 becomes "0" while an unset
        // one leaves the key out.
        if (auto const& value = task.*part.member) block.emplace(part.attribute, std::to_string(*value));
      }
    }
    out.emplace_back(std::move(block));
  }
  return out;
}

// The ten number attributes must carry the same names as the entries of the three tables, which
// the expander and flattener use as block keys. A new number needs both an entry there and an
// attribute here.
schema::Schema ScheduledTaskSchema() {
  return {
      .type = schema::ValueType::kSet,
      .optional = true,
      .elem = schema::Resource{.schema =
                                   {
                                       {"is_enabled",
                                        {.type = schema::ValueType::kBool, .optional = true, .defaultValue = true}},
                                       {"task_type", {.type = schema::ValueType::kString, .required = true}},
                                       {"frequency", stringAttr()},
                                       {"cron_expression", stringAttr()},
                                       {"start_time", stringAttr()},
                                       {"scale_target_capacity", commons::WholeNumberTextSchema()},
                                       {"scale_min_capacity", commons::WholeNumberTextSchema()},
                                       {"scale_max_capacity", commons::WholeNumberTextSchema()},
                                       {"batch_size_percentage", commons::WholeNumberTextSchema()},
                                       {"grace_period", commons::WholeNumberTextSchema()},
                                       {"target_capacity", commons::WholeNumberTextSchema()},
                                       {"min_capacity", commons::WholeNumberTextSchema()},
                                       {"max_capacity", commons::WholeNumberTextSchema()},
                                       {"adjustment", commons::WholeNumberTextSchema()},
                                       {"adjustment_percentage", commons::WholeNumberTextSchema()},
                                   }},
  };
}

Status ReadScheduledTasks(aws::Group const& group, schema::ResourceData& resourceData) {
  schema::List tasks;
  // With no scheduling part or no task list `tasks` stays empty and is still written, replacing
  // what the attribute held before.
  if (group.Scheduling && group.Scheduling->Tasks) tasks = flattenAWSGroupScheduledTasks(*group.Scheduling->Tasks);
  return commons::SetOrFail(resourceData, kScheduledTask, tasks);
}

Status CreateScheduledTasks(aws::Group& group, schema::ResourceData& resourceData) {
  auto blocks = resourceData.GetListIfSet(kScheduledTask);
  if (!blocks) return {};
  // Expansion finishes before the group is touched, so a bad number leaves its scheduling part as
  // it was.
  auto tasks = expandAWSGroupScheduledTasks(*blocks);
  if (!tasks) return std::move(tasks).error();
  commons::SchedulingOf(group).SetTasks(std::move(*tasks));
  return {};
}

Status UpdateScheduledTasks(aws::Group& group, schema::ResourceData& resourceData) {
  auto blocks = resourceData.GetListIfSet(kScheduledTask);
  // CreateScheduledTasks returns without writing when there are no blocks, so the removal has to
  // be handled here.
  if (!blocks) {
    commons::SchedulingOf(group).SetTasks(std::nullopt);
    return {};
  }
  return CreateScheduledTasks(group, resourceData);
}

void Setup(commons::FieldsMap<W>& fields) {
  // The explicit reference return type matters: without it the lambda would return a copy of the
  // group, which the create and update functions cannot take as a mutable reference.
  fields.Add(NewScheduledTaskField<W>(kAffinity, [](W& w) -> aws::Group& { return w.GetVandrell(); }));
}

}  // namespace tarvenix::plugin::vandrell_aws_scheduled_task
