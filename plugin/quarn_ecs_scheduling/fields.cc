/*
 * Turns the `scheduled_task` block into the cluster's scheduling record and back. Setup hands over
 * one field with three callbacks: create and update go through expandScheduledTasks, which leaves
 * tasks and shutdown hours to a helper each, and read goes through flattenScheduledTasks. The
 * callbacks keep no state of their own; they work on the cluster in the wrapper and on the
 * resource data they are given. A read that finds neither tasks nor shutdown hours does not touch
 * the stored block.
 */
#include "plugin/quarn_ecs_scheduling/fields.h"

#include <string>
#include <string_view>
#include <utility>

namespace tarvenix::plugin::quarn_ecs_scheduling {
namespace {

namespace aws = apiclient::quarn::aws;
using commons::Client;
using W = commons::ECSClusterWrapper;

constexpr std::string_view kAffinity = "Quarn_ECS_Scheduling";
// Both the registered name and the key by which the callbacks read and write the state, so the two
// cannot drift apart.
constexpr char kAttribute[] = "scheduled_task";

schema::Schema scheduledTaskSchema() {
  schema::Resource task{.schema = {
                            {"is_enabled", {.type = schema::ValueType::kBool, .required = true}},
                            {"task_type", {.type = schema::ValueType::kString, .required = true}},
                            {"cron_expression", {.type = schema::ValueType::kString, .required = true}},
                        }};
  schema::Resource shutdownHours{.schema = {
                                     {"is_enabled", {.type = schema::ValueType::kBool, .optional = true}},
                                     {"time_windows",
                                      {.type = schema::ValueType::kList,
                                       .required = true,
                                       .elem = schema::ValueType::kString}},
                                 }};
  schema::Resource block{.schema = {
                             {"tasks", {.type = schema::ValueType::kList, .optional = true, .elem = task}},
                             {"shutdown_hours",
                              {.type = schema::ValueType::kList, .optional = true, .elem = shutdownHours, .maxItems = 1}},
                         }};
  // One block: a second one fails at plan rather than being dropped in the
  // set's hash order.
  return {.type = schema::ValueType::kSet, .optional = true, .elem = block, .maxItems = 1};
}

// Keeps the list's order. An entry that is no map is skipped; the switch is set on each task,
// false included, while an empty type or cron text leaves its member unset.
std::vector<aws::ECSTask> expandTasks(schema::List const& tasks) {
  std::vector<aws::ECSTask> out;
  for (auto const& item : tasks) {
    if (!item.IsMap()) continue;
    aws::ECSTask task;
    task.SetIsEnabled(item["is_enabled"].BoolOr());
    if (auto type = item["task_type"].StringOr(); !type.empty()) task.SetType(std::move(type));
    if (auto cron = item["cron_expression"].StringOr(); !cron.empty()) task.SetCronExpression(std::move(cron));
    out.push_back(std::move(task));
  }
  return out;
}

// None is the result for an empty list and for a block that is no map; the caller then sets no
// shutdown hours.
std::optional<aws::ECSShutdownHours> expandShutdownHours(schema::Datum const& list) {
  if (list.ListOr().empty() || !list.ListOr().front().IsMap()) return std::nullopt;
  auto const block = list.ListOr().front();
  aws::ECSShutdownHours hours;
  hours.SetIsEnabled(block["is_enabled"].BoolOr());
  auto const& windows = block["time_windows"];
  // Three cases: ["", "a"] gives ["a"], [""] gives an empty list, and [] or a missing value gives
  // null.
  if (windows.IsList() && !windows.AsList().empty()) {
    std::vector<std::string> kept;
    for (auto const& w : windows.AsList())
      if (w.IsString() && !w.AsString().empty()) kept.push_back(w.AsString());
    hours.SetTimeWindows(std::move(kept));
  } else {
    hours.SetTimeWindows(std::nullopt);
  }
  return hours;
}

// The reverse of expandTasks, except that an absent member becomes false or an empty text, so each
// stored task has all three keys.
schema::List flattenTasks(std::vector<aws::ECSTask> const& tasks) {
  schema::List out;
  out.reserve(tasks.size());
  for (auto const& t : tasks) {
    out.emplace_back(schema::Map{
        {"is_enabled", t.IsEnabled.value_or(false)},
        {"task_type", t.Type.value_or("")},
        {"cron_expression", t.CronExpression.value_or("")},
    });
  }
  return out;
}

Status readScheduledTask(W& w, schema::ResourceData& d, Client const&) {
  auto const& scheduling = w.GetECSCluster().Scheduling;
  if (!scheduling) return {};
  auto block = flattenScheduledTasks(*scheduling);
  // Without tasks or shutdown hours in the answer the stored block stays.
  if (!block) return {};
  return commons::SetOrFail(d, kAttribute, *block);
}

Status createScheduledTask(W& w, schema::ResourceData& d, Client const&) {
  // Assigns over the whole scheduling record, so members set on it earlier are lost; without a
  // configured block the cluster is not touched.
  if (auto set = d.GetSetIfSet(kAttribute)) commons::SchedulingOf(w.GetECSCluster()) = expandScheduledTasks(set->ToList());
  return {};
}

// Removing the block sends null, so that the service drops the scheduling.
Status updateScheduledTask(W& w, schema::ResourceData& d, Client const& meta) {
  // A block that is still there is sent whole, by the same path as on create; tasks are not
  // compared one by one.
  if (d.GetSetIfSet(kAttribute)) return createScheduledTask(w, d, meta);
  w.GetECSCluster().SetScheduling(std::nullopt);
  return {};
}

}  // namespace

void Setup(commons::FieldsMap<W>& fields) {
  fields.Add(commons::NewGenericField<W>({
      .resourceAffinity = kAffinity,
      .name = kAttribute,
      .schema = scheduledTaskSchema(),
      .onRead = readScheduledTask,
      .onCreate = createScheduledTask,
      .onUpdate = updateScheduledTask,
  }));
}

aws::ECSScheduling expandScheduledTasks(schema::List const& scheduledTask) {
  aws::ECSScheduling out;
  // An empty set or a null block gives a record with no member set.
  if (scheduledTask.empty() || !scheduledTask.front().IsMap()) return out;
  auto const& block = scheduledTask.front();
  if (block.AsMap().count("tasks") != 0) out.SetTasks(expandTasks(block["tasks"].ListOr()));
  if (block.AsMap().count("shutdown_hours") != 0) {
    if (auto hours = expandShutdownHours(block["shutdown_hours"])) out.SetShutdownHours(std::move(*hours));
  }
  return out;
}

// Example: enabled shutdown hours without windows and an empty task list give one block that holds
// just `shutdown_hours`, with `is_enabled` true and no `time_windows` key.
std::optional<schema::List> flattenScheduledTasks(aws::ECSScheduling const& scheduling) {
  schema::Map block;
  if (auto const& hours = scheduling.ShutdownHours) {
    schema::Map h{{"is_enabled", hours->IsEnabled.value_or(false)}};
    if (hours->TimeWindows) h["time_windows"] = *hours->TimeWindows;
    block["shutdown_hours"] = schema::List{std::move(h)};
  }
  if (scheduling.Tasks && !scheduling.Tasks->empty()) block["tasks"] = flattenTasks(*scheduling.Tasks);
  if (block.empty()) return std::nullopt;
  return schema::List{std::move(block)};
}

}  // namespace tarvenix::plugin::quarn_ecs_scheduling
