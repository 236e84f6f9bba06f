/*
 * Maps the `scheduled_task` set to the tasks in the group's scheduling part and back. Create and
 * update both go through writeTasks, which expands the set and stores the tasks only if every
 * block converted. The read flattens the tasks one by one and compares each with the blocks
 * currently held in the resource data, to keep the spelling of their numbers. The table kNumbers
 * drives the capacities in both directions.
 */
#include "plugin/vandrell_gcp_scheduled_task/fields.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "apiclient/util/stringutil/strings.h"
#include "plugin/commons/block_members.h"
#include "plugin/commons/task_numbers.h"

namespace tarvenix::plugin::vandrell_gcp_scheduled_task {
namespace {

namespace gcp = apiclient::vandrell::gcp;
using commons::Client;
using W = commons::VandrellGCPWrapper;

constexpr char kAffinity[] = "Vandrell_GCP_Scheduled_Task";
constexpr char kScheduledTask[] = "scheduled_task";

// The capacities are texts of signed decimal numbers in the configuration
// and numbers on the wire.
using NumberPart = commons::TaskNumber<gcp::Task>;
// Pairs each capacity attribute with its member of gcp::Task. The write, the read and the
// comparison in flattenTask all loop over this table, so a further capacity needs a row here and
// an entry in the schema in Setup.
constexpr NumberPart kNumbers[] = {
    {"target_capacity", &gcp::Task::TargetCapacity},
    {"min_capacity", &gcp::Task::MinCapacity},
    {"max_capacity", &gcp::Task::MaxCapacity},
};

Result<std::vector<gcp::Task>> expandTasks(schema::Datum const& set) {
  std::vector<gcp::Task> out;
  for (auto const& block : commons::Blocks(set)) {
    gcp::Task task;
    // Set for each block, false included, whereas the texts below are set only when not empty.
    task.SetIsEnabled(commons::BoolMember(block, "is_enabled"));
    if (auto v = commons::NonEmptyText(block, "task_type")) task.SetType(std::move(*v));
    if (auto v = commons::NonEmptyText(block, "cron_expression")) task.SetCronExpression(std::move(*v));
    // A capacity that cannot be stored ends the expansion with its error, and no task of the set
    // is written.
    if (auto st = commons::StoreTaskNumbers(block, std::span<NumberPart const>(kNumbers), task); !st)
      return std::move(st).error();
    out.push_back(std::move(task));
  }
  return out;
}

// The number a capacity text stands for; none for "" or a bad text.
std::optional<int64_t> numberOf(schema::Map const& block, char const* attribute) {
  auto text = commons::NonEmptyText(block, attribute);
  int64_t value = 0;
  // Missing, empty and unparsable texts all end as nullopt, so the caller cannot tell them apart;
  // 0 is returned as a real number.
  if (!text || !apiclient::stringutil::ParseInt(*text, value)) return std::nullopt;
  return value;
}

// A task as the read stores it. Numbers are written as decimal texts,
// except where the current block writes the same number another way ("+3"
// for 3): that block's texts stay, so the configuration keeps matching.
schema::Map flattenTask(gcp::Task const& t, schema::List const& current) {
  schema::Map m{{"is_enabled", t.IsEnabled.value_or(false)},
                {"task_type", t.Type.value_or("")},
                {"cron_expression", t.CronExpression.value_or("")}};
  for (auto const& part : kNumbers) {
    // A capacity the task lacks gets no key at all, so it stays distinct from a capacity of 0.
    if (auto const& v = t.*part.member) m.emplace(part.attribute, fmt::format("{}", *v));
  }
  for (auto const& item : current) {
    if (!item.IsMap()) continue;
    auto const& block = item.AsMap();
    // The flag and both texts must agree before the numbers count. An unset member is compared as
    // false or "", just as it was written to the map above.
    bool same = commons::BoolMember(block, "is_enabled") == t.IsEnabled.value_or(false) &&
                commons::TextMember(block, "task_type") == t.Type.value_or("") &&
                commons::TextMember(block, "cron_expression") == t.CronExpression.value_or("");
    // Compares optionals: two missing values are equal, but a missing one differs from 0. For a
    // task with target 3 and no other capacity, a block with "+3" alone matches, and "+3" replaces
    // the "3" written above.
    for (auto const& part : kNumbers) same = same && numberOf(block, part.attribute) == t.*part.member;
    if (!same) continue;
    for (auto const& part : kNumbers) {
      // Only capacities the task has are copied, so the copy adds no keys.
      if (t.*part.member) m[part.attribute] = commons::TextMember(block, part.attribute);
    }
    // The first matching block wins; later blocks are not looked at.
    break;
  }
  return m;
}

schema::List flattenTasks(std::vector<gcp::Task> const& tasks, schema::List const& current) {
  schema::List out;
  for (auto const& t : tasks) out.emplace_back(flattenTask(t, current));
  return out;
}

Status writeTasks(W& w, schema::ResourceData& d, bool update) {
  auto set = d.GetListIfSet(kScheduledTask);
  if (!set) {
    // An attribute removed on an update clears the tasks with nullopt; on a create the scheduling
    // part is left alone.
    if (update) commons::SchedulingOf(w.GetVandrell()).SetTasks(std::nullopt);
    return {};
  }
  auto tasks = expandTasks(*set);
  if (!tasks) return std::move(tasks).error();
  commons::SchedulingOf(w.GetVandrell()).SetTasks(std::move(*tasks));
  return {};
}

schema::Schema optionalString() { return {.type = schema::ValueType::kString, .optional = true}; }

}  // namespace

void Setup(commons::FieldsMap<W>& fields) {
  fields.Add(commons::NewGenericField<W>(
      kAffinity, kScheduledTask,
      {.type = schema::ValueType::kSet,
       .optional = true,
       .elem = schema::Resource{.schema = {{"is_enabled", {.type = schema::ValueType::kBool, .optional = true,
                                                           .defaultValue = true}},
                                           {"task_type", {.type = schema::ValueType::kString, .required = true}},
                                           {"cron_expression", optionalString()},
                                           {"target_capacity", commons::WholeNumberTextSchema()},
                                           {"min_capacity", commons::WholeNumberTextSchema()},
                                           {"max_capacity", commons::WholeNumberTextSchema()}}}},
      [](W& w, schema::ResourceData& d, Client const&) -> Status {
        auto const* scheduling = commons::FindScheduling(w.GetVandrell());
        // The current blocks are fetched as an argument, before SetOrFail stores the new list,
        // because flattenTasks needs the old texts.
        return commons::SetOrFail(d, kScheduledTask,
                                  scheduling && scheduling->Tasks
                                      ? flattenTasks(*scheduling->Tasks, d.GetList(kScheduledTask))
                                      : schema::List{});
      },
      [](W& w, schema::ResourceData& d, Client const&) { return writeTasks(w, d, false); },
      [](W& w, schema::ResourceData& d, Client const&) { return writeTasks(w, d, true); }));
}

}  // namespace tarvenix::plugin::vandrell_gcp_scheduled_task
