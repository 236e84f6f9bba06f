// Stateful collections served on the fake API. Each mount serves one REST
// collection the way the service does:
//
//   POST   <base>       {<wrapperKey>: record}  stores it under a new id, answers it
//   GET    <base>                               answers every record, oldest first
//   GET    <base>/{id}                          answers the record, or the not-found error
//   PUT    <base>/{id}  {<wrapperKey>: partial} merges it in, answers the result
//   DELETE <base>/{id}                          removes it, or the not-found error
//
// A PUT merges recursively: members of nested objects merge too, lists are
// replaced whole, and a JSON null removes the member. Null members of a
// created record are dropped.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/testing/fake_api/envelope.h"
#include "tests/testing/fake_api/fake_api.h"

namespace tarvenix::fake_api {

struct MountOptions {
  // The member that holds a record's id.
  std::string idKey = "id";
  // The error that answers an id the collection does not hold.
  std::string notFoundCode = "RESOURCE_DOESNT_EXIST";
  int notFoundStatus = 400;
  // The envelope's "kind"; empty means "tarvenix:<wrapperKey>".
  std::string kind;
  // Runs on a new record (id already set) before it is stored. A reply
  // returned answers instead, and nothing is stored.
  std::function<std::optional<Reply>(nlohmann::json& record)> onCreate;
  // Runs on the merged record before it replaces the stored one; patch is the
  // object the request sent. A reply returned answers instead, and nothing changes.
  std::function<std::optional<Reply>(nlohmann::json& record, nlohmann::json const& patch)> onUpdate;
  // Runs on a copy of a record before any answer carries it.
  std::function<void(nlohmann::json& record)> onAnswer;
};

// One mounted collection. Thread-safe; hooks run under its lock, so they may
// call the collection's own methods but should not wait on other requests.
class Collection {
 public:
  Collection(std::string basePath, std::string wrapperKey, std::string idPrefix,
             MountOptions options);

  std::string const& BasePath() const { return basePath_; }
  std::string const& WrapperKey() const { return wrapperKey_; }
  MountOptions const& Options() const { return options_; }

  // Stores a record directly, as a seed: keeps the id it holds (a string under
  // the id key), or gives it a new one; replaces a record with that id. No
  // hooks run. Returns the id.
  std::string Insert(nlohmann::json record);
  std::optional<nlohmann::json> Get(std::string const& id) const;
  std::vector<nlohmann::json> All() const;  // oldest first
  // Changes a stored record in place; false when there is none with that id.
  bool Update(std::string const& id, std::function<void(nlohmann::json&)> const& change);
  bool Erase(std::string const& id);

  // What the service fills into list elements the request left incomplete:
  // from now on, every create and update gives each element of the list at
  // `pointer` (a JSON pointer into the record, such as "/scaling/up") each
  // member of `defaults` that it lacks, into nested objects.
  void FillElementDefaults(std::string const& pointer, nlohmann::json defaults);

  // The not-found answer for id, for routes that serve sub-paths of a record.
  Reply NotFound(std::string const& id) const;
  // A 200 answer carrying these records (after onAnswer), with the mount's kind.
  Reply Answer(std::vector<nlohmann::json> records) const;

  // The handlers the mount registers.
  Reply HandleCreate(Call const& call);
  Reply HandleList(Call const& call) const;
  Reply HandleRead(Call const& call, std::string const& id) const;
  Reply HandleUpdate(Call const& call, std::string const& id);
  Reply HandleDelete(Call const& call, std::string const& id);

 private:
  std::string newIdLocked();
  std::vector<std::pair<std::string, nlohmann::json>>::iterator findLocked(std::string const& id);
  std::vector<std::pair<std::string, nlohmann::json>>::const_iterator findLocked(
      std::string const& id) const;

  std::string basePath_;
  std::string wrapperKey_;
  std::string idPrefix_;
  MountOptions options_;
  mutable std::recursive_mutex mu_;
  void fillDefaultsLocked(nlohmann::json& record) const;

  std::vector<std::pair<std::string, nlohmann::json>> records_;  // creation order
  std::vector<std::pair<nlohmann::json::json_pointer, nlohmann::json>> elementDefaults_;
  unsigned long long nextId_ = 1;
};

// The collections mounted on one fake API.
class CollectionStore {
 public:
  explicit CollectionStore(FakeApi& api) : api_(api) {}

  // Mounts a collection at basePath ("/healthCheck"), whose bodies wrap a
  // record in wrapperKey ("healthCheck") and whose new ids are idPrefix
  // ("hc-") followed by eight hexadecimal digits. The routes keep the
  // collection alive as long as the server runs. Mounting a base path again
  // replaces the earlier collection.
  Collection& Mount(std::string basePath, std::string wrapperKey, std::string idPrefix,
                    MountOptions options = {});

  // The collection mounted at basePath, or null.
  Collection* Find(std::string_view basePath) const;

 private:
  FakeApi& api_;
  mutable std::mutex mu_;
  std::vector<std::shared_ptr<Collection>> collections_;
};

}  // namespace tarvenix::fake_api
