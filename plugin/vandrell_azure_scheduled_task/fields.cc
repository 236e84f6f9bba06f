/*
 * Turns the configured `scheduled_task` set into the task list of the group's scheduling part.
 * Setup registers the one field; its create and update hooks both convert the blocks through
 * expandAzureGroupScheduledTasks, which fills the plain members by hand and the numbers from the
 * kNumbers table. A task list reaches the group only after the whole set has converted, so an
 * error leaves the group as it was. The two hooks differ only when nothing is configured.
 */
#include "plugin/vandrell_azure_scheduled_task/fields.h"

#include <span>
#include <utility>

#include "plugin/commons/task_numbers.h"
#include "plugin/commons/vandrell_azure_parts.h"

namespace tarvenix::plugin::vandrell_azure_scheduled_task {
namespace {

namespace azure = apiclient::vandrell::azure;
using W = commons::VandrellAzureWrapper;
using commons::Client;
using Number = commons::TaskNumber<azure::ScheduledTask>;

constexpr char kScheduledTask[] = "scheduled_task";

// Converted in this order.
constexpr Number kNumbers[] = {
    {"batch_size_percentage", &azure::ScheduledTask::BatchSizePercentage},
    {"grace_period", &azure::ScheduledTask::GracePeriod},
    {"scale_target_capacity", &azure::ScheduledTask::ScaleTargetCapacity},
    {"scale_min_capacity", &azure::ScheduledTask::ScaleMinCapacity},
    {"scale_max_capacity", &azure::ScheduledTask::ScaleMaxCapacity},
    {"adjustment", &azure::ScheduledTask::Adjustment},
    {"adjustment_percentage", &azure::ScheduledTask::AdjustmentPercentage},
};

// Leaves the group alone when no task is set, which is why update has to handle a removal before
// it calls this.
Status create(W& w, schema::ResourceData& d, Client const&) {
  auto blocks = d.GetListIfSet(kScheduledTask);
  if (!blocks) return {};
  auto tasks = expandAzureGroupScheduledTasks(*blocks);
  if (!tasks) return std::move(tasks).error();
  // Reached only with a complete list. It replaces the tasks as a whole, so a change to one block
  // sends the tasks of all the blocks again.
  commons::AzureSchedulingOf(w.GetVandrell()).SetTasks(std::move(*tasks));
  return {};
}

}  // namespace

// An empty list gives an empty vector, not an error. With three blocks of which the second has
// `grace_period` "x", the first task is already in `tasks` when the conversion fails; it is
// dropped with the vector and the caller gets only the error.
Result<std::vector<azure::ScheduledTask>> expandAzureGroupScheduledTasks(schema::List const& blocks) {
  std::vector<azure::ScheduledTask> tasks;
  tasks.reserve(blocks.size());
  for (auto const& item : blocks) {
    schema::Map const block = item.MapOr();
    azure::ScheduledTask task;
    // A value that is not a bool counts as enabled, in line with the schema's default of true, so
    // a task goes out disabled only for an explicit false.
    auto const& enabled = commons::AzureBlockValue(block, "is_enabled");
    task.SetIsEnabled(enabled.IsBool() ? enabled.AsBool() : true);
    // The type and the cron expression are copied as they are, without a check of their content
    // here. A text that AzureBlockText does not give leaves the member as a new task has it.
    if (auto v = commons::AzureBlockText(block, "task_type")) task.SetTaskType(*v);
    if (auto v = commons::AzureBlockText(block, "cron_expression")) task.SetCronExpression(*v);
    // The conversion's error, named: "ParseInt: parsing \"x\": invalid syntax".
    if (auto st = commons::StoreTaskNumbers(block, std::span<Number const>(kNumbers), task); !st)
      return std::move(st).error().Wrap("ParseInt: {}");
    tasks.push_back(std::move(task));
  }
  return tasks;
}

void Setup(commons::FieldsMap<W>& fields) {
  // The names of the number attributes must match those in kNumbers: the schema accepts the text,
  // and the table is what carries it into the task.
  fields.Add(commons::NewGenericField<W>({
      .resourceAffinity = kAffinity,
      .name = kScheduledTask,
      .schema = {.type = schema::ValueType::kSet,
                 .optional = true,
                 .elem = schema::Resource{.schema =
                                              {
                                                  {"is_enabled",
                                                   {.type = schema::ValueType::kBool,
                                                    .optional = true,
                                                    .defaultValue = true}},
                                                  {"task_type", {.type = schema::ValueType::kString, .required = true}},
                                                  {"cron_expression",
                                                   {.type = schema::ValueType::kString, .required = true}},
                                                  {"scale_target_capacity", commons::WholeNumberTextSchema()},
                                                  {"scale_min_capacity", commons::WholeNumberTextSchema()},
                                                  {"scale_max_capacity", commons::WholeNumberTextSchema()},
                                                  {"batch_size_percentage", commons::WholeNumberTextSchema()},
                                                  {"grace_period", commons::WholeNumberTextSchema()},
                                                  {"adjustment", commons::WholeNumberTextSchema()},
                                                  {"adjustment_percentage", commons::WholeNumberTextSchema()},
                                              }}},
      // The state keeps the configured tasks.
      .onRead = [](W&, schema::ResourceData&, Client const&) -> Status { return {}; },
      .onCreate = create,
      // Removed: the task list is sent as null.
      .onUpdate = [](W& w, schema::ResourceData& d, Client const& meta) -> Status {
        // Without this branch a removed set would fall through to create, which does nothing, and
        // the update would not mention the tasks at all.
        if (!d.GetListIfSet(kScheduledTask)) {
          commons::AzureSchedulingOf(w.GetVandrell()).SetTasks(std::nullopt);
          return {};
        }
        return create(w, d, meta);
      },
  }));
}

}  // namespace tarvenix::plugin::vandrell_azure_scheduled_task
