/*
 * Moves the single `scheduled_task` block between the resource data and the `Scheduling` of the
 * imported GKE cluster. Create and update expand the block into the wrapper's cluster, and a read
 * flattens the cluster's scheduling back into the state. The expand and flatten functions only
 * convert values; the callbacks decide whether a missing value is skipped or stored as null. A
 * read also looks at the block already held, because expansion drops empty time windows and the
 * service's answer can therefore differ from the configuration without any real change.
 */
#include "plugin/quarn_gke_import_scheduling/fields.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "plugin/commons/field_rules.h"

namespace tarvenix::plugin::quarn_gke_import_scheduling {
namespace {

namespace gcp = apiclient::quarn::gcp;
using commons::Client;
using W = commons::GKEImportClusterWrapper;

constexpr std::string_view kAffinity = "Quarn_GKE_Import_Scheduling";
constexpr char kAttribute[] = "scheduled_task";

// Optional and computed: left out, the imported scheduling stays. One block,
// as the cluster holds one scheduling: a second one fails at plan.
schema::Schema scheduledTaskSchema() {
  schema::Resource task{.schema = {
                            {"is_enabled", {.type = schema::ValueType::kBool, .required = true}},
                            {"task_type", {.type = schema::ValueType::kString, .required = true}},
                            {"cron_expression", {.type = schema::ValueType::kString, .required = true}},
                            {"batch_size_percentage", {.type = schema::ValueType::kInt, .optional = true}},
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
  return {.type = schema::ValueType::kSet, .optional = true, .computed = true, .elem = block, .maxItems = 1};
}

// Keeps the order of the list and skips items that are not maps. An empty text leaves its member
// unset, while the switch and the batch size are set on each task: a task with no
// `batch_size_percentage` goes out with 0.
std::vector<gcp::Task> expandTasks(schema::List const& tasks) {
  std::vector<gcp::Task> out;
  for (auto const& item : tasks) {
    if (!item.IsMap()) continue;
    gcp::Task task;
    task.SetIsEnabled(item["is_enabled"].BoolOr());
    if (auto type = item["task_type"].StringOr(); !type.empty()) task.SetType(std::move(type));
    if (auto cron = item["cron_expression"].StringOr(); !cron.empty()) task.SetCronExpression(std::move(cron));
    task.SetBatchSizePercentage(item["batch_size_percentage"].IntOr());
    out.push_back(std::move(task));
  }
  return out;
}

// Returns nothing when there is no block, so that the caller leaves shutdown hours out of the
// scheduling instead of setting an empty record.
std::optional<gcp::ShutdownHours> expandShutdownHours(schema::Datum const& list) {
  auto const items = list.ListOr();
  if (items.empty() || !items.front().IsMap()) return std::nullopt;
  auto const& block = items.front();
  gcp::ShutdownHours hours;
  hours.SetIsEnabled(block["is_enabled"].BoolOr());
  std::vector<std::string> windows;
  for (auto const& w : block["time_windows"].ListOr())
    if (auto text = w.StringOr(); !text.empty()) windows.push_back(std::move(text));
  // Windows that are all empty end as an explicit null, not an empty list: `[""]` gives null,
  // `["", "a"]` gives `["a"]`.
  hours.SetTimeWindows(windows.empty() ? std::nullopt : std::optional(std::move(windows)));
  return hours;
}

// Members the service left out become false, "" or 0. The 0 matches what expandTasks sends for a
// missing batch size, so such a task reads back unchanged.
schema::List flattenTasks(std::vector<gcp::Task> const& tasks) {
  schema::List out;
  out.reserve(tasks.size());
  for (auto const& t : tasks) {
    out.emplace_back(schema::Map{
        {"is_enabled", t.IsEnabled.value_or(false)},
        {"task_type", t.Type.value_or("")},
        {"cron_expression", t.CronExpression.value_or("")},
        {"batch_size_percentage", t.BatchSizePercentage.value_or(0)},
    });
  }
  return out;
}

// The first block of a one-block list (or set), or nil.
schema::Datum const& only(schema::Datum const& list) {
  // Static because the function returns a reference: the nil value must outlive the call.
  static schema::Datum const none;
  if (list.IsList() && !list.AsList().empty()) return list.AsList().front();
  return none;
}

// Empty entries of `time_windows` are never sent: where the held windows
// differ from the service's only by them, the held ones stay, so that they
// plan nothing.
void keepHeldTimeWindows(schema::Datum const& held, schema::List& read) {
  auto const& heldWindows = only(only(held)["shutdown_hours"])["time_windows"];
  if (read.empty() || !read.front().IsMap()) return;
  auto& hours = read.front().AsMap()["shutdown_hours"];
  if (!hours.IsList() || hours.AsList().empty() || !hours.AsList().front().IsMap()) return;
  auto& readHours = hours.AsList().front().AsMap();
  auto it = readHours.find("time_windows");
  // Looks the key up with `find`, since indexing the map would add an empty `time_windows` to the
  // block about to be stored.
  schema::Datum const service = it == readHours.end() ? schema::Datum() : it->second;
  // Held `["", "a"]` against the service's `["a"]` counts as equal, and the held list is written
  // back over the answer. Any real difference keeps the service's windows.
  if (heldWindows.IsList() && commons::ExpandSubnetIDs(heldWindows) == commons::ExpandSubnetIDs(service))
    readHours["time_windows"] = heldWindows;
}

// Without tasks or shutdown hours in the answer the stored block stays.
Status readScheduledTask(W& w, schema::ResourceData& d, Client const&) {
  auto const& scheduling = w.GetCluster().Scheduling;
  if (!scheduling) return {};
  auto block = flattenScheduledTasks(*scheduling);
  if (!block) return {};
  // Must run before the store below: the held windows come from the same attribute that SetOrFail
  // overwrites.
  keepHeldTimeWindows(schema::Datum(d.GetList(kAttribute)), *block);
  return commons::SetOrFail(d, kAttribute, *block);
}

// An attribute that is not set leaves the cluster's scheduling untouched; only updateScheduledTask
// turns its absence into a null.
Status createScheduledTask(W& w, schema::ResourceData& d, Client const&) {
  if (auto set = d.GetSetIfSet(kAttribute)) w.GetCluster().SetScheduling(expandScheduledTasks(set->ToList()));
  return {};
}

Status updateScheduledTask(W& w, schema::ResourceData& d, Client const& meta) {
  if (d.GetSetIfSet(kAttribute)) return createScheduledTask(w, d, meta);
  w.GetCluster().SetScheduling(std::nullopt);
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

// An empty list, or a first element that is not a map, gives a scheduling with nothing set rather
// than an error.
gcp::Scheduling expandScheduledTasks(schema::List const& scheduledTask) {
  gcp::Scheduling out;
  if (scheduledTask.empty() || !scheduledTask.front().IsMap()) return out;
  auto const& block = scheduledTask.front();
  if (auto tasks = expandTasks(block["tasks"].ListOr()); !tasks.empty()) out.SetTasks(std::move(tasks));
  if (auto hours = expandShutdownHours(block["shutdown_hours"])) out.SetShutdownHours(std::move(*hours));
  return out;
}

// An empty task list counts as no tasks, but shutdown hours count even without windows. With
// `Tasks` empty and `ShutdownHours` present, the block holds `shutdown_hours` alone; with both
// missing there is no block, and readScheduledTask keeps the state.
std::optional<schema::List> flattenScheduledTasks(gcp::Scheduling const& scheduling) {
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

}  // namespace tarvenix::plugin::quarn_gke_import_scheduling
