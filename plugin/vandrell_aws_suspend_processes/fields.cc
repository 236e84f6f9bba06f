/*
 * Maps a group id and a list of suspended process names between the resource data and the
 * wrapper's record. On create and update, suspension blocks are expanded into records that replace
 * the wrapper's whole list. On read, the listed suspensions are first put in the order the state
 * already holds and then flattened back into blocks, so the resource data is both input and output
 * of a read.
 */
#include "plugin/vandrell_aws_suspend_processes/fields.h"

#include <string_view>
#include <utility>

namespace tarvenix::plugin::vandrell_aws_suspend_processes {
namespace {

namespace aws = apiclient::vandrell::aws;
using commons::Client;
using W = commons::SuspendProcessesWrapper;

constexpr std::string_view kAffinity = "Suspend_Processes";
constexpr char kGroupID[] = "group_id";
constexpr char kSuspension[] = "suspension";
constexpr char kName[] = "name";

// ---- group_id -------------------------------------------------------------------

// An import brings only the id, which is the group id: an empty attribute is
// filled from it, so that the imported object does not plan a replacement.
Status readGroupID(W& w, schema::ResourceData& d, Client const&) {
  std::string groupID = d.GetString(kGroupID);
  if (groupID.empty()) groupID = d.Id();
  // The id is also put into the wrapper, so the record carries it after an import too.
  w.GetSuspendProcesses().GroupID = groupID;
  return commons::SetOrFail(d, kGroupID, groupID);
}

// Serves create and update alike. The schema forces a new resource when the id changes, so an
// update passes on the id the resource already has.
Status storeGroupID(W& w, schema::ResourceData& d, Client const&) {
  w.GetSuspendProcesses().GroupID = d.GetString(kGroupID);
  return {};
}

commons::GenericField<W> groupIDField() {
  return commons::NewGenericField<W>({
      .resourceAffinity = kAffinity,
      .name = kGroupID,
      .schema = {.type = schema::ValueType::kString, .required = true, .forceNew = true},
      .onRead = readGroupID,
      .onCreate = storeGroupID,
      .onUpdate = storeGroupID,
  });
}

// ---- suspension -----------------------------------------------------------------

// The record the create and update callbacks fill; a fresh wrapper holds one.
aws::SuspendProcesses& record(W& w) {
  // Creates the record only when the wrapper lacks one, so a list stored earlier is not lost. The
  // reference points into the wrapper and is valid only as long as the record stays there.
  auto& suspendProcesses = w.GetSuspendProcesses().SuspendProcesses;
  if (!suspendProcesses) suspendProcesses.emplace();
  return *suspendProcesses;
}

// Yields one entry per block, with "" for a block without a name, which matches how inHeldOrder
// compares unnamed suspensions.
std::vector<std::string> heldNames(schema::ResourceData const& d) {
  std::vector<std::string> names;
  for (auto const& block : d.GetList(kSuspension)) names.push_back(block[kName].StringOr());
  return names;
}

Status readSuspension(W& w, schema::ResourceData& d, Client const&) {
  auto const& listed = w.GetSuspendProcesses().SuspendProcesses;
  if (!listed) return commons::SetOrFail(d, kSuspension, schema::List{});
  // The held names are collected before SetOrFail overwrites the same attribute; afterwards the
  // old order would be gone.
  return commons::SetOrFail(d, kSuspension, flattenSuspensions(inHeldOrder(listed->Suspensions, heldNames(d))));
}

Status createSuspension(W& w, schema::ResourceData& d, Client const&) {
  auto value = d.GetListIfSet(kSuspension);
  // An unset list leaves the wrapper's record as it was, while the update below stores an empty
  // list in that case.
  if (!value) return {};
  auto suspensions = expandSuspensions(*value);
  if (!suspensions) return std::move(suspensions).error();
  record(w).Suspensions = std::move(*suspensions);
  return {};
}

// Unset, the list of wanted suspensions is empty.
Status updateSuspension(W& w, schema::ResourceData& d, Client const&) {
  auto suspensions = expandSuspensions(d.GetListIfSet(kSuspension).value_or(schema::List{}));
  if (!suspensions) return std::move(suspensions).error();
  // The assignment replaces the whole list and does not merge, so a name missing from the
  // configuration is missing from the record as well.
  record(w).Suspensions = std::move(*suspensions);
  return {};
}

commons::GenericField<W> suspensionField() {
  return commons::NewGenericField<W>({
      .resourceAffinity = kAffinity,
      .name = kSuspension,
      .schema = {.type = schema::ValueType::kList,
                 .required = true,
                 .elem = schema::Resource{.schema = {{kName, {.type = schema::ValueType::kString, .required = true}}}}},
      .onRead = readSuspension,
      .onCreate = createSuspension,
      .onUpdate = updateSuspension,
  });
}

}  // namespace

Result<std::vector<aws::Suspension>> expandSuspensions(schema::Datum const& value) {
  std::vector<aws::Suspension> suspensions;
  for (auto const& item : value.ListOr()) {
    // A block whose name is empty reaches us as nil, not as a map: it is an
    // entry without a name all the same.
    if (!item.IsMap() && !item.IsNil()) continue;
    aws::Suspension suspension;
    // An empty name leaves the optional unset, so it is not stored as "". flattenSuspensions turns
    // the unset name back into "".
    if (auto name = item[kName].StringOr(); !name.empty()) suspension.SetName(std::move(name));
    suspensions.push_back(std::move(suspension));
  }
  return suspensions;
}

schema::List flattenSuspensions(std::vector<aws::Suspension> const& suspensions) {
  schema::List blocks;
  blocks.reserve(suspensions.size());
  for (auto const& suspension : suspensions) blocks.emplace_back(schema::Map{{kName, suspension.Name.value_or("")}});
  return blocks;
}

// With A, B, C listed and C, A, D held, the result is C, A, B: D matches nothing and is skipped,
// and B is appended last. Nothing listed is lost or doubled, so the result is as long as the
// input.
std::vector<aws::Suspension> inHeldOrder(std::vector<aws::Suspension> listed, std::vector<std::string> const& held) {
  std::vector<aws::Suspension> ordered;
  ordered.reserve(listed.size());
  // Marks the entries already moved out of the list, by index.
  std::vector<bool> taken(listed.size(), false);
  for (auto const& name : held) {
    for (size_t i = 0; i < listed.size(); ++i) {
      // The taken test must come before the name comparison, because a taken entry has been moved
      // from and its name no longer means anything.
      if (taken[i] || listed[i].Name.value_or("") != name) continue;
      taken[i] = true;
      ordered.push_back(std::move(listed[i]));
      // One held name takes one entry, so a name held twice can claim two listed suspensions of
      // that name.
      break;
    }
  }
  for (size_t i = 0; i < listed.size(); ++i)
    if (!taken[i]) ordered.push_back(std::move(listed[i]));
  return ordered;
}

void Setup(commons::FieldsMap<W>& fields) {
  fields.Add(groupIDField());
  fields.Add(suspensionField());
}

}  // namespace tarvenix::plugin::vandrell_aws_suspend_processes
