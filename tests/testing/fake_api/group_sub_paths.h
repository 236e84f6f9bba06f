// What the service keeps beside each AWS group, served under the group
// collection's path (the collection is looked up on every call, so that a
// remount of it is followed):
//
//   FakeSuspensions, "<groups>/{groupId}/suspension": the group's suspended
//   scaling processes, by name, in the order they were suspended.
//     POST   {"suspensions": [{"name": n}, ...]}  suspends the names not yet suspended
//     GET                                         {"suspensions": [{"name": n}, ...], "processes": [n, ...]}
//     DELETE {"processes": [n, ...]}              resumes them
//   A group the collection does not hold answers "SUSPEND_PROCESSES_DOESNT_EXIST".
//
//   FakeBeanstalk: Elastic Beanstalk environments that can be taken over, and
//   each group's maintenance status ("ACTIVE" until changed).
//     GET "<groups>/beanstalk/import?environmentId=|environmentName=&region="
//         the group proposed for the environment (by id when the query names
//         one, else by name; in that region), without an id; no item when none
//     GET "<groups>/{groupId}/beanstalk/maintenance/status"  [{"status": s}]
//     PUT "<groups>/{groupId}/beanstalk/maintenance/start"   s = "AWAIT_USER_UPDATE"
//     PUT "<groups>/{groupId}/beanstalk/maintenance/finish"  s = "ACTIVE"
//   A group the collection does not hold answers the collection's not-found error.
//
// Mount them after the group collection: their routes then answer before the
// collection's own.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/testing/fake_api/collection_store.h"
#include "tests/testing/fake_api/fake_api.h"

namespace tarvenix::fake_api {

inline constexpr char kSuspendProcessesDoesntExist[] = "SUSPEND_PROCESSES_DOESNT_EXIST";
inline constexpr char kMaintenanceActive[] = "ACTIVE";
inline constexpr char kMaintenanceAwaitUserUpdate[] = "AWAIT_USER_UPDATE";

class FakeSuspensions {
 public:
  // Routes for the groups of the collection mounted at groupsPath.
  static std::shared_ptr<FakeSuspensions> Mount(FakeApi& api, CollectionStore& store, std::string groupsPath);

  // Suspends the names on the group, as another client of the service would.
  void Suspend(std::string const& groupId, std::vector<std::string> const& names);
  // The group's suspended processes, in the order they were suspended.
  std::vector<std::string> Names(std::string const& groupId) const;

 private:
  FakeSuspensions(CollectionStore& store, std::string groupsPath);
  bool holdsGroup(std::string const& id) const;
  Reply handle(Call const& call);

  CollectionStore& store_;
  std::string groupsPath_;
  mutable std::mutex mu_;
  std::map<std::string, std::vector<std::string>> names_;
};

// An environment the import finds, with the group the service proposes for it.
struct BeanstalkEnvironment {
  std::string id;
  std::string name;
  std::string region;
  nlohmann::json group;  // answered without its "id"
};

class FakeBeanstalk {
 public:
  static std::shared_ptr<FakeBeanstalk> Mount(FakeApi& api, CollectionStore& store, std::string groupsPath);

  void AddEnvironment(BeanstalkEnvironment environment);
  void SetStatus(std::string const& groupId, std::string status);
  std::string Status(std::string const& groupId) const;

 private:
  FakeBeanstalk(CollectionStore& store, std::string groupsPath);
  Reply importGroup(Call const& call) const;
  // Runs change on the group's status under the lock, or answers not-found.
  Reply withStatus(Call const& call, void (*change)(std::string& status));

  CollectionStore& store_;
  std::string groupsPath_;
  mutable std::mutex mu_;
  std::vector<BeanstalkEnvironment> environments_;
  std::map<std::string, std::string> statuses_;
};

}  // namespace tarvenix::fake_api
