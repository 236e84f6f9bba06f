/*
 * Converts the scheduled_task set between its configured blocks and the task list of the
 * scheduling part, and registers the attribute. Create and update expand the whole set and replace
 * the list, so a single changed task resends all of them; the read rebuilds the blocks from the
 * service's answer.
 */
#include "plugin/commons/managed_instance_scheduling/fields.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "plugin/commons/managed_instance_aws_parts.h"

namespace tarvenix::plugin::managed_instance_scheduling {
namespace {

namespace aws = apiclient::managedinstance::aws;
using commons::Client;
using W = commons::MangedInstanceAWSWrapper;

constexpr std::string_view kAffinity = "Managed_Instance_AWS_Scheduling";
constexpr char kAttribute[] = "scheduled_task";

// One argument drives both markers, so an attribute is either required or optional and never both:
// text(true) is required, text() optional.
schema::Schema text(bool isRequired = false) {
  return {.type = schema::ValueType::kString, .optional = !isRequired, .required = isRequired};
}

// One block per task, with all five keys.
schema::List flattenAWSManagedInstanceScheduledTasks(std::vector<aws::Task> const& tasks) {
  schema::List out;
  out.reserve(tasks.size());
  for (auto const& t : tasks) {
    // Texts missing from the answer become "", which the expansion below treats as not set, so a
    // task with only a cron expression does not gain an empty start time when sent again.
    out.emplace_back(schema::Map{
        {"is_enabled", t.IsEnabled.value_or(false)},
        {"task_type", t.Type.value_or("")},
        {"cron_expression", t.CronExpression.value_or("")},
        {"start_time", t.StartTime.value_or("")},
        {"frequency", t.Frequency.value_or("")},
    });
  }
  return out;
}

// `is_enabled` always goes out, false included; the texts only when not empty.
std::vector<aws::Task> expandAWSManagedInstanceScheduledTasks(schema::Datum const& set) {
  std::vector<aws::Task> out;
  for (auto const& item : set.ListOr()) {
    if (!item.IsMap()) continue;
    aws::Task task;
    // The schema defaults this to true, so a block that leaves it out is meant to send an enabled
    // task.
    task.SetIsEnabled(item["is_enabled"].BoolOr());
    if (auto v = item["task_type"].StringOr(); !v.empty()) task.SetType(std::move(v));
    if (auto v = item["frequency"].StringOr(); !v.empty()) task.SetFrequency(std::move(v));
    if (auto v = item["cron_expression"].StringOr(); !v.empty()) task.SetCronExpression(std::move(v));
    if (auto v = item["start_time"].StringOr(); !v.empty()) task.SetStartTime(std::move(v));
    out.push_back(std::move(task));
  }
  return out;
}

Status createTasks(W& w, schema::ResourceData& d, Client const&) {
  // With no tasks configured the scheduling part is not even made, because MISchedulingOf is
  // called only inside the branch.
  if (auto set = d.GetListIfSet(kAttribute))
    commons::MISchedulingOf(w).SetTasks(expandAWSManagedInstanceScheduledTasks(*set));
  return {};
}

// Every task removed: null, so that the service drops them.
Status updateTasks(W& w, schema::ResourceData& d, Client const& meta) {
  if (d.GetListIfSet(kAttribute)) return createTasks(w, d, meta);
  commons::MISchedulingOf(w).SetTasks(std::nullopt);
  return {};
}

Status readTasks(W& w, schema::ResourceData& d, Client const&) {
  // Looks at the optional directly, since MISchedulingOf would add an empty part to the service's
  // answer.
  auto const& scheduling = w.GetManagedInstance().Scheduling;
  schema::List tasks;
  if (scheduling && scheduling->Tasks) tasks = flattenAWSManagedInstanceScheduledTasks(*scheduling->Tasks);
  return commons::SetOrFail(d, kAttribute, tasks);
}

}  // namespace

void Setup(commons::FieldsMap<W>& fields) {
  schema::Resource task{.schema = {
                            {"is_enabled", {.type = schema::ValueType::kBool, .optional = true, .defaultValue = true}},
                            {"task_type", text(true)},
                            {"frequency", text()},
                            {"cron_expression", text()},
                            {"start_time", text()},
                        }};
  // The callbacks are passed by position as read, create, update and share one signature, so a
  // swapped pair is easy to miss.
  fields.Add(commons::NewGenericField<W>(kAffinity, kAttribute,
                                         {.type = schema::ValueType::kSet, .optional = true, .elem = std::move(task)},
                                         readTasks, createTasks, updateTasks));
}

}  // namespace tarvenix::plugin::managed_instance_scheduling
