/*
 * Turns the `scheduled_task` blocks into the scaler's list of scheduled tasks and back. Setup
 * registers the schema with a read, a create and an update callback; create and update convert
 * through expandAWSGroupScheduledTasks, read through flattenAWSGroupScheduledTasks. The callbacks
 * meet in the wrapper's scaler record, under its Scheduling part. Capacities are text in a block
 * and numbers in a task, so both directions walk the kCapacities table, and an entry there needs a
 * matching one in the schema.
 */
#include "plugin/dornetta_aws_scheduled_task/fields.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "plugin/commons/task_numbers.h"

namespace tarvenix::plugin::dornetta_aws_scheduled_task {
namespace {

namespace dornetta = apiclient::dornetta;
using commons::Client;
using W = commons::DornettaAWSWrapper;

constexpr std::string_view kAffinity = "Dornetta_AWS_Scheduled_Task";
constexpr char kAttribute[] = "scheduled_task";

// The capacities, texts in the block and whole numbers on the wire, in the
// order they are converted.
using Capacity = commons::TaskNumber<dornetta::Task>;
constexpr Capacity kCapacities[] = {
    {"desired_capacity", &dornetta::Task::TargetCapacity},
    {"min_capacity", &dornetta::Task::MinCapacity},
    {"max_capacity", &dornetta::Task::MaxCapacity},
};

schema::Schema scheduledTaskSchema() {
  auto text = [](bool required) {
    return schema::Schema{.type = schema::ValueType::kString, .optional = !required, .required = required};
  };
  schema::Resource block{.schema = {
                             {"is_enabled", {.type = schema::ValueType::kBool, .optional = true, .defaultValue = true}},
                             {"task_type", text(true)},
                             {"instance_group_type", text(true)},
                             {"cron", text(true)},
                             {"desired_capacity", commons::WholeNumberTextSchema()},
                             {"min_capacity", commons::WholeNumberTextSchema()},
                             {"max_capacity", commons::WholeNumberTextSchema()},
                         }};
  return {.type = schema::ValueType::kSet, .optional = true, .elem = block};
}

Status readScheduledTask(W& w, schema::ResourceData& d, Client const&) {
  auto const& scheduling = w.GetDornettaAWS().Scheduling;
  // With no Scheduling record or no task list the attribute is written as an empty list, so tasks
  // held from an earlier read do not linger.
  if (!scheduling || !scheduling->Tasks) return commons::SetOrFail(d, kAttribute, schema::List{});
  return commons::SetOrFail(d, kAttribute, flattenAWSGroupScheduledTasks(*scheduling->Tasks));
}

Status createScheduledTask(W& w, schema::ResourceData& d, Client const&) {
  auto blocks = d.GetListIfSet(kAttribute);
  // Returning here keeps PartOf from being reached, so this callback makes no Scheduling part for
  // a resource without tasks.
  if (!blocks) return {};
  auto tasks = expandAWSGroupScheduledTasks(*blocks);
  // A capacity that fails to convert stops here, before the record is touched, so no partial task
  // list is stored.
  if (!tasks) return std::move(tasks).error();
  commons::PartOf(w.GetDornettaAWS().Scheduling).SetTasks(std::move(*tasks));
  return {};
}

// Every task removed goes out as null, so that the service drops them.
Status updateScheduledTask(W& w, schema::ResourceData& d, Client const& meta) {
  // With blocks present an update is the same as a create: the whole list replaces the stored one,
  // not just the changed tasks.
  if (d.GetListIfSet(kAttribute)) return createScheduledTask(w, d, meta);
  commons::PartOf(w.GetDornettaAWS().Scheduling).SetTasks(std::nullopt);
  return {};
}

}  // namespace

void Setup(commons::FieldsMap<W>& fields) {
  fields.Add(commons::NewGenericField<W>(kAffinity, kAttribute, scheduledTaskSchema(), readScheduledTask,
                                         createScheduledTask, updateScheduledTask));
}

Result<std::vector<dornetta::Task>> expandAWSGroupScheduledTasks(schema::List const& blocks) {
  std::vector<dornetta::Task> out;
  for (auto const& block : blocks) {
    // An element that is not a map is skipped, so the result can be shorter than the input.
    if (!block.IsMap()) continue;
    dornetta::Task task;
    // Set without a test, so that a disabled task carries an explicit false; the texts below are
    // set only when they are not empty.
    task.SetIsEnabled(block["is_enabled"].BoolOr());
    if (auto v = block["task_type"].StringOr(); !v.empty()) task.SetType(std::move(v));
    if (auto v = block["instance_group_type"].StringOr(); !v.empty()) task.SetInstanceGroupType(std::move(v));
    if (auto v = block["cron"].StringOr(); !v.empty()) task.SetCronExpression(std::move(v));
    // The first failure ends the conversion, and the tasks already gathered in `out` are dropped
    // with it.
    if (auto st = commons::StoreTaskNumbers(block.AsMap(), std::span<Capacity const>(kCapacities), task); !st)
      return std::move(st).error();
    out.push_back(std::move(task));
  }
  return out;
}

schema::List flattenAWSGroupScheduledTasks(std::vector<dornetta::Task> const& tasks) {
  schema::List out;
  out.reserve(tasks.size());
  for (auto const& t : tasks) {
    // These four keys are in each block: an absent member reads back as false or as an empty text.
    schema::Map block{
        {"is_enabled", t.IsEnabled.value_or(false)},
        {"task_type", t.Type.value_or("")},
        {"instance_group_type", t.InstanceGroupType.value_or("")},
        {"cron", t.CronExpression.value_or("")},
    };
    // A capacity the task lacks leaves its key out, which keeps absent apart from zero: a
    // TargetCapacity of 5 gives "5" under `desired_capacity`, one of 0 gives "0".
    for (auto const& capacity : kCapacities)
      if (auto const& value = t.*capacity.member) block[capacity.attribute] = std::to_string(*value);
    out.push_back(std::move(block));
  }
  return out;
}

}  // namespace tarvenix::plugin::dornetta_aws_scheduled_task
