/*
 * Keeps per-group state next to a group collection: suspended process names in one class,
 * maintenance statuses and importable environments in the other. Each Mount creates the object and
 * registers handlers that share ownership of it, so routes and test code work on the same state.
 * Handlers for a single group ask the store whether the group exists before they touch that state.
 * A mutex in each object guards its maps and lists, since tests and requests may reach them at the
 * same time.
 */
#include "tests/testing/fake_api/group_sub_paths.h"

#include <algorithm>
#include <utility>

#include <fmt/format.h>

namespace tarvenix::fake_api {
namespace {

constexpr char kGroupParam[] = "groupId";

Reply badBody(std::string_view member) {
  return Reply::ApiErrors(
      400, {{"INVALID_REQUEST_BODY", fmt::format("the body must be a JSON object with the list \"{}\"", member),
             std::string(member)}});
}

// The names of a list member of the body: strings, or objects' "name".
std::optional<std::vector<std::string>> namesIn(nlohmann::json const& body, std::string_view member) {
  // No value means a malformed body, which callers answer with a 400; a missing member is an empty
  // list and changes nothing. Items of other kinds are skipped: ["Launch", {"name": "Terminate"},
  // 3] gives Launch and Terminate.
  if (!body.is_object()) return std::nullopt;
  auto it = body.find(member);
  if (it == body.end()) return std::vector<std::string>{};
  if (!it->is_array()) return std::nullopt;
  std::vector<std::string> names;
  for (auto const& item : *it) {
    if (item.is_string()) names.push_back(item.get<std::string>());
    if (item.is_object() && item.contains("name") && item["name"].is_string())
      names.push_back(item["name"].get<std::string>());
  }
  return names;
}

}  // namespace

// ---- suspensions -------------------------------------------------------------------

FakeSuspensions::FakeSuspensions(CollectionStore& store, std::string groupsPath)
    : store_(store), groupsPath_(std::move(groupsPath)) {}

std::shared_ptr<FakeSuspensions> FakeSuspensions::Mount(FakeApi& api, CollectionStore& store, std::string groupsPath) {
  std::shared_ptr<FakeSuspensions> fake(new FakeSuspensions(store, std::move(groupsPath)));
  // Doubled braces are literal in fmt, so for "/g" this yields "/g/{groupId}/suspension", and
  // handle reads the parameter by that same constant.
  std::string const path = fmt::format("{}/{{{}}}/suspension", fake->groupsPath_, kGroupParam);
  // Each handler holds a shared_ptr, so the object lives as long as its routes even if the caller
  // drops the returned pointer.
  for (char const* method : {"GET", "POST", "DELETE"})
    api.Route(method, path, [fake](Call const& call) { return fake->handle(call); });
  return fake;
}

void FakeSuspensions::Suspend(std::string const& groupId, std::vector<std::string> const& names) {
  std::lock_guard lock(mu_);
  // Checking against the growing list also removes duplicates within names: with A held, adding B,
  // A, B leaves A, B. The group's existence is not checked here, so a test may suspend names
  // before the group is created.
  auto& held = names_[groupId];
  for (auto const& name : names)
    if (!name.empty() && std::find(held.begin(), held.end(), name) == held.end()) held.push_back(name);
}

std::vector<std::string> FakeSuspensions::Names(std::string const& groupId) const {
  // Returns a copy, so that callers can walk the names without holding the lock.
  std::lock_guard lock(mu_);
  auto it = names_.find(groupId);
  return it == names_.end() ? std::vector<std::string>{} : it->second;
}

bool FakeSuspensions::holdsGroup(std::string const& id) const {
  auto const* groups = store_.Find(groupsPath_);
  return groups != nullptr && groups->Get(id).has_value();
}

Reply FakeSuspensions::handle(Call const& call) {
  std::string const groupId = call.Param(kGroupParam);
  if (!holdsGroup(groupId)) {
    return Reply::ApiErrors(
        400, {{kSuspendProcessesDoesntExist, fmt::format("no suspensions for group {}", groupId), ""}});
  }
  // GET and POST both fall through to the listing below, so a POST answers with the full list
  // after its change, while DELETE returns early without items. The lock is taken only inside the
  // DELETE branch: Suspend and Names lock the same non-recursive mutex themselves and would
  // deadlock if it were held here.
  std::string const& method = call.request.method;
  if (method == "POST") {
    auto names = namesIn(call.body, "suspensions");
    if (!names) return badBody("suspensions");
    Suspend(groupId, *names);
  } else if (method == "DELETE") {
    auto names = namesIn(call.body, "processes");
    if (!names) return badBody("processes");
    std::lock_guard lock(mu_);
    auto& held = names_[groupId];
    std::erase_if(held, [&](std::string const& n) { return std::find(names->begin(), names->end(), n) != names->end(); });
    return Reply::Ok(std::nullopt, "tarvenix:suspendProcesses");
  }
  nlohmann::json suspensions = nlohmann::json::array();
  nlohmann::json processes = nlohmann::json::array();
  for (auto const& name : Names(groupId)) {
    suspensions.push_back({{"name", name}});
    processes.push_back(name);
  }
  return Reply::Ok(nlohmann::json::array({{{"suspensions", suspensions}, {"processes", processes}}}),
                   "tarvenix:suspendProcesses");
}

// ---- Beanstalk ---------------------------------------------------------------------

FakeBeanstalk::FakeBeanstalk(CollectionStore& store, std::string groupsPath)
    : store_(store), groupsPath_(std::move(groupsPath)) {}

std::shared_ptr<FakeBeanstalk> FakeBeanstalk::Mount(FakeApi& api, CollectionStore& store, std::string groupsPath) {
  std::shared_ptr<FakeBeanstalk> fake(new FakeBeanstalk(store, std::move(groupsPath)));
  std::string const& base = fake->groupsPath_;
  // The import is not tied to an existing group, so it bypasses withStatus, which the three
  // maintenance routes share. They differ only in the change they pass, a plain function pointer,
  // so those lambdas cannot capture anything.
  api.Route("GET", base + "/beanstalk/import", [fake](Call const& call) { return fake->importGroup(call); });
  std::string const maintenance = fmt::format("{}/{{{}}}/beanstalk/maintenance/", base, kGroupParam);
  api.Route("GET", maintenance + "status",
            [fake](Call const& call) { return fake->withStatus(call, [](std::string&) {}); });
  api.Route("PUT", maintenance + "start", [fake](Call const& call) {
    return fake->withStatus(call, [](std::string& status) { status = kMaintenanceAwaitUserUpdate; });
  });
  api.Route("PUT", maintenance + "finish", [fake](Call const& call) {
    return fake->withStatus(call, [](std::string& status) { status = kMaintenanceActive; });
  });
  return fake;
}

void FakeBeanstalk::AddEnvironment(BeanstalkEnvironment environment) {
  std::lock_guard lock(mu_);
  environments_.push_back(std::move(environment));
}

void FakeBeanstalk::SetStatus(std::string const& groupId, std::string status) {
  std::lock_guard lock(mu_);
  statuses_[groupId] = std::move(status);
}

std::string FakeBeanstalk::Status(std::string const& groupId) const {
  std::lock_guard lock(mu_);
  // A group without an entry reads as active, and asking does not create one.
  auto it = statuses_.find(groupId);
  return it == statuses_.end() ? kMaintenanceActive : it->second;
}

Reply FakeBeanstalk::importGroup(Call const& call) const {
  std::string const id = call.request.Query("environmentId").value_or("");
  std::string const name = call.request.Query("environmentName").value_or("");
  std::string const region = call.request.Query("region").value_or("");
  std::lock_guard lock(mu_);
  for (auto const& env : environments_) {
    // An id in the query decides alone: with id e-1 and name "web", an environment "web" whose id
    // is e-2 does not match. A query with neither matches nothing. The region must be equal in
    // either case, and the first match in the order added is answered.
    bool const named = !id.empty() ? env.id == id : !name.empty() && env.name == name;
    if (!named || env.region != region) continue;
    nlohmann::json group = env.group;
    // Works on a copy, so the stored environment keeps its id. The check is needed because erasing
    // by key throws on JSON that is not an object.
    if (group.is_object()) group.erase("id");
    return Reply::Ok(nlohmann::json::array({group}), "tarvenix:group");
  }
  return Reply::Ok(nlohmann::json::array(), "tarvenix:group");
}

Reply FakeBeanstalk::withStatus(Call const& call, void (*change)(std::string& status)) {
  std::string const groupId = call.Param(kGroupParam);
  auto const* groups = store_.Find(groupsPath_);
  if (groups == nullptr || !groups->Get(groupId)) {
    if (groups != nullptr) return groups->NotFound(groupId);
    return Reply::ApiErrors(400, {{"GROUP_DOESNT_EXIST", fmt::format("group {} doesn't exist", groupId), ""}});
  }
  std::lock_guard lock(mu_);
  // try_emplace keeps an existing status and starts a new one as active, so change always gets a
  // real entry. It runs under the lock and must not call Status or SetStatus.
  auto [it, inserted] = statuses_.try_emplace(groupId, kMaintenanceActive);
  change(it->second);
  return Reply::Ok(nlohmann::json::array({{{"status", it->second}}}), "tarvenix:beanstalkMaintenance");
}

}  // namespace tarvenix::fake_api
