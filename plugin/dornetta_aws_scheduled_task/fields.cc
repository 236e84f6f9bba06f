#include "plugin/dornetta_aws_scheduled_task/fields.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "apiclient/util/stringutil/strings.h"

namespace tarvenix::plugin::dornetta_aws_scheduled_task {
namespace {

namespace dornetta = apiclient::dornetta;
using commons::Client;
using W = commons::DornettaAWSWrapper;

constexpr std::string_view kAffinity = "Dornetta_AWS_Scheduled_Task";
constexpr char kAttribute[] = "scheduled_task";

schema::Schema scheduledTaskSchema() {
  auto text = [](bool required) {
    return schema::Schema{.type = schema::ValueType::kString, .optional = !required, .required = required};
  };
  schema::Resource block{.schema = {
                             {"is_enabled", {.type = schema::ValueType::kBool, .optional = true, .defaultValue = true}},
                             {"task_type", text(true)},
                             {"instance_group_type", text(true)},
                             {"cron", text(true)},
                             {"desired_capacity", text(false)},
                             {"min_capacity", text(false)},
                             {"max_capacity", text(false)},
                         }};
  return {.type = schema::ValueType::kSet, .optional = true, .elem = block};
}

Status readScheduledTask(W& w, schema::ResourceData& d, Client const&) {
  auto const& scheduling = w.GetDornettaAWS().Scheduling;
  if (!scheduling || !scheduling->Tasks) return commons::SetOrFail(d, kAttribute, schema::List{});
  return commons::SetOrFail(d, kAttribute, flattenAWSGroupScheduledTasks(*scheduling->Tasks));
}

Status createScheduledTask(W& w, schema::ResourceData& d, Client const&) {
  auto blocks = d.GetListIfSet(kAttribute);
  if (!blocks) return {};
  auto tasks = expandAWSGroupScheduledTasks(*blocks);
  if (!tasks) return std::move(tasks).error();
  commons::PartOf(w.GetDornettaAWS().Scheduling).SetTasks(std::move(*tasks));
  return {};
}

// Every task removed goes out as null, so that the service drops them.
Status updateScheduledTask(W& w, schema::ResourceData& d, Client const& meta) {
  if (d.GetListIfSet(kAttribute)) return createScheduledTask(w, d, meta);
  commons::PartOf(w.GetDornettaAWS().Scheduling).SetTasks(std::nullopt);
  return {};
}

// The capacity text of a block, parsed when not empty.
Status setCapacity(schema::Datum const& block, char const* key, dornetta::Task& task,
                   dornetta::Task& (dornetta::Task::*setter)(std::optional<int64_t>)) {
  std::string const text = block[key].StringOr();
  if (text.empty()) return {};
  int64_t value = 0;
  if (auto st = apiclient::stringutil::ParseInt(text, value); !st) return st;
  (task.*setter)(value);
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
    if (!block.IsMap()) continue;
    dornetta::Task task;
    task.SetIsEnabled(block["is_enabled"].BoolOr());
    if (auto v = block["task_type"].StringOr(); !v.empty()) task.SetType(std::move(v));
    if (auto v = block["instance_group_type"].StringOr(); !v.empty()) task.SetInstanceGroupType(std::move(v));
    if (auto v = block["cron"].StringOr(); !v.empty()) task.SetCronExpression(std::move(v));
    if (auto st = setCapacity(block, "desired_capacity", task, &dornetta::Task::SetTargetCapacity); !st)
      return std::move(st).error();
    if (auto st = setCapacity(block, "min_capacity", task, &dornetta::Task::SetMinCapacity); !st)
      return std::move(st).error();
    if (auto st = setCapacity(block, "max_capacity", task, &dornetta::Task::SetMaxCapacity); !st)
      return std::move(st).error();
    out.push_back(std::move(task));
  }
  return out;
}

schema::List flattenAWSGroupScheduledTasks(std::vector<dornetta::Task> const& tasks) {
  schema::List out;
  out.reserve(tasks.size());
  for (auto const& t : tasks) {
    schema::Map block{
        {"is_enabled", t.IsEnabled.value_or(false)},
        {"task_type", t.Type.value_or("")},
        {"instance_group_type", t.InstanceGroupType.value_or("")},
        {"cron", t.CronExpression.value_or("")},
    };
    if (t.TargetCapacity) block["desired_capacity"] = std::to_string(*t.TargetCapacity);
    if (t.MinCapacity) block["min_capacity"] = std::to_string(*t.MinCapacity);
    if (t.MaxCapacity) block["max_capacity"] = std::to_string(*t.MaxCapacity);
    out.push_back(std::move(block));
  }
  return out;
}

}  // namespace tarvenix::plugin::dornetta_aws_scheduled_task
