#include "plugin/quarn_aws_scheduling/fields.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tarvenix::plugin::quarn_aws_scheduling {
namespace {

namespace aws = apiclient::quarn::aws;
using commons::Client;
using W = commons::AWSClusterWrapper;

constexpr std::string_view kAffinity = "Quarn_AWS_Scheduling";
constexpr char kScheduledTask[] = "scheduled_task";
constexpr char kTasks[] = "tasks";
constexpr char kShutdownHours[] = "shutdown_hours";
constexpr char kIsEnabled[] = "is_enabled";
constexpr char kTaskType[] = "task_type";
constexpr char kCronExpression[] = "cron_expression";
constexpr char kTimeWindows[] = "time_windows";

schema::Schema scheduledTaskSchema() {
  schema::Resource task{.schema = {
                            {kIsEnabled, {.type = schema::ValueType::kBool, .required = true}},
                            {kTaskType, {.type = schema::ValueType::kString, .required = true}},
                            {kCronExpression, {.type = schema::ValueType::kString, .required = true}},
                        }};
  schema::Resource shutdownHours{
      .schema = {
          {kIsEnabled, {.type = schema::ValueType::kBool, .optional = true}},
          {kTimeWindows, {.type = schema::ValueType::kList, .required = true, .elem = schema::ValueType::kString}},
      }};
  schema::Resource block{
      .schema = {
          {kTasks, {.type = schema::ValueType::kList, .optional = true, .elem = std::move(task)}},
          {kShutdownHours,
           {.type = schema::ValueType::kList, .optional = true, .elem = std::move(shutdownHours), .maxItems = 1}},
      }};
  // One block: a second one would otherwise be dropped in the set's order.
  return {.type = schema::ValueType::kSet, .optional = true, .elem = std::move(block), .maxItems = 1};
}

std::optional<std::string> nonEmptyText(schema::Map const& block, char const* key) {
  auto it = block.find(key);
  if (it == block.end() || !it->second.IsString() || it->second.AsString().empty()) return std::nullopt;
  return it->second.AsString();
}

std::vector<aws::Task> expandtasks(schema::Datum const& tasks) {
  std::vector<aws::Task> out;
  for (auto const& item : tasks.ListOr()) {
    if (!item.IsMap()) continue;
    schema::Map const& block = item.AsMap();
    aws::Task task;
    if (auto it = block.find(kIsEnabled); it != block.end() && it->second.IsBool())
      task.SetIsEnabled(it->second.AsBool());
    if (auto type = nonEmptyText(block, kTaskType)) task.SetType(std::move(*type));
    if (auto cron = nonEmptyText(block, kCronExpression)) task.SetCronExpression(std::move(*cron));
    out.push_back(std::move(task));
  }
  return out;
}

std::optional<aws::ShutdownHours> expandShutdownHours(schema::Datum const& shutdownHours) {
  auto blocks = shutdownHours.ListOr();
  if (blocks.empty()) return std::nullopt;
  schema::Map const block = blocks.front().MapOr();
  aws::ShutdownHours out;
  auto enabled = block.find(kIsEnabled);
  out.SetIsEnabled(enabled != block.end() && enabled->second.BoolOr(false));
  auto windows = block.find(kTimeWindows);
  schema::List entries = windows == block.end() ? schema::List{} : windows->second.ListOr();
  if (entries.empty()) {
    out.SetTimeWindows(std::nullopt);
  } else {
    std::vector<std::string> texts;
    for (auto const& entry : entries)
      if (entry.IsString() && !entry.AsString().empty()) texts.push_back(entry.AsString());
    out.SetTimeWindows(std::move(texts));
  }
  return out;
}

schema::List flattenTasks(std::vector<aws::Task> const& tasks) {
  schema::List out;
  for (auto const& task : tasks) {
    out.emplace_back(schema::Map{
        {kIsEnabled, task.IsEnabled.value_or(false)},
        {kTaskType, task.Type.value_or("")},
        {kCronExpression, task.CronExpression.value_or("")},
    });
  }
  return out;
}

Status createScheduledTask(W& w, schema::ResourceData& d, Client const&) {
  if (auto scheduledTask = d.GetListIfSet(kScheduledTask))
    w.GetCluster().SetScheduling(expandScheduledTasks(*scheduledTask));
  return {};
}

// A removed block goes out as null.
Status updateScheduledTask(W& w, schema::ResourceData& d, Client const& meta) {
  if (d.GetListIfSet(kScheduledTask)) return createScheduledTask(w, d, meta);
  w.GetCluster().SetScheduling(std::nullopt);
  return {};
}

// An answer without tasks or shutdown hours keeps the block of the state.
Status readScheduledTask(W& w, schema::ResourceData& d, Client const&) {
  auto const& scheduling = w.GetCluster().Scheduling;
  if (!scheduling) return {};
  schema::List blocks = flattenScheduledTasks(*scheduling);
  if (blocks.empty()) return {};
  return commons::SetOrFail(d, kScheduledTask, blocks);
}

}  // namespace

void Setup(commons::FieldsMap<W>& fields) {
  fields.Add(commons::NewGenericField<W>({
      .resourceAffinity = kAffinity,
      .name = kScheduledTask,
      .schema = scheduledTaskSchema(),
      .onRead = readScheduledTask,
      .onCreate = createScheduledTask,
      .onUpdate = updateScheduledTask,
  }));
}

aws::Scheduling expandScheduledTasks(schema::List const& scheduledTask) {
  aws::Scheduling out;
  if (scheduledTask.empty()) return out;
  schema::Map const block = scheduledTask.front().MapOr();
  if (auto it = block.find(kTasks); it != block.end()) out.SetTasks(expandtasks(it->second));
  if (auto it = block.find(kShutdownHours); it != block.end()) {
    if (auto hours = expandShutdownHours(it->second)) out.SetShutdownHours(std::move(*hours));
  }
  return out;
}

schema::List flattenScheduledTasks(aws::Scheduling const& scheduling) {
  schema::Map block;
  if (auto const& hours = scheduling.ShutdownHours) {
    schema::Map shutdown{{kIsEnabled, hours->IsEnabled.value_or(false)}};
    if (hours->TimeWindows && !hours->TimeWindows->empty()) shutdown[kTimeWindows] = *hours->TimeWindows;
    block[kShutdownHours] = schema::List{std::move(shutdown)};
  }
  if (scheduling.Tasks && !scheduling.Tasks->empty()) block[kTasks] = flattenTasks(*scheduling.Tasks);
  if (block.empty()) return {};
  return schema::List{std::move(block)};
}

}  // namespace tarvenix::plugin::quarn_aws_scheduling
