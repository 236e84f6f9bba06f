/*
 * Keeps JSON records in memory and serves them over create, list, read, update and delete routes.
 * Mount builds a Collection, registers handlers that share ownership of it, and returns a
 * reference through which the caller reaches the same records directly. A create or update unwraps
 * the body, works on a copy, lets an optional hook refuse it, fills in defaults, and only then
 * stores and answers. The records are guarded by mu_, and the methods ending in "Locked" expect
 * the caller to hold it.
 */
#include "tests/testing/fake_api/collection_store.h"

#include <fmt/format.h>

namespace tarvenix::fake_api {
namespace {

// The placeholder of the id segment in a mount's routes; unusual enough not to
// clash with a capture of the base path.
constexpr char kIdParam[] = "__fake_api_id";

// A created record: the sent object with its null members dropped.
nlohmann::json withoutNulls(nlohmann::json const& object) {
  nlohmann::json clean = nlohmann::json::object();
  // A merge patch drops nulls at each object level but copies arrays whole, so nulls inside list
  // elements stay. {"a":null,"b":{"c":null}} becomes {"b":{}}.
  clean.merge_patch(object);
  return clean;
}

Reply badBody(std::string const& wrapperKey) {
  return Reply::ApiErrors(
      400, {{"INVALID_REQUEST_BODY",
             fmt::format("the body must be a JSON object whose member \"{}\" is an object", wrapperKey),
             wrapperKey}});
}

}  // namespace

Collection::Collection(std::string basePath, std::string wrapperKey, std::string idPrefix,
                       MountOptions options)
    : basePath_(std::move(basePath)),
      wrapperKey_(std::move(wrapperKey)),
      idPrefix_(std::move(idPrefix)),
      options_(std::move(options)) {
  // Reads the member because the parameter has been moved from. "group" gives "tarvenix:group".
  if (options_.kind.empty()) options_.kind = "tarvenix:" + wrapperKey_;
}

std::string Collection::newIdLocked() {
  // Insert can store an id of the caller's choosing, so a generated one may be taken already. The
  // counter advances on each try and does not go back when a record is erased.
  while (true) {
    std::string id = fmt::format("{}{:08x}", idPrefix_, nextId_++);
    if (findLocked(id) == records_.end()) return id;
  }
}

// A linear scan, as the vector keeps the records in the order they were added. The iterator holds
// only until the vector next changes.
std::vector<std::pair<std::string, nlohmann::json>>::iterator Collection::findLocked(
    std::string const& id) {
  for (auto it = records_.begin(); it != records_.end(); ++it)
    if (it->first == id) return it;
  return records_.end();
}

std::vector<std::pair<std::string, nlohmann::json>>::const_iterator Collection::findLocked(
    std::string const& id) const {
  for (auto it = records_.begin(); it != records_.end(); ++it)
    if (it->first == id) return it;
  return records_.end();
}

// Seeds a record without running hooks or element defaults. A non-empty string id is kept, and
// replaces a stored record of that id in its place; with anything else, such as a number, the
// record gets a generated id. Input that is not an object becomes an empty record.
std::string Collection::Insert(nlohmann::json record) {
  std::lock_guard lock(mu_);
  if (!record.is_object()) record = nlohmann::json::object();
  record = withoutNulls(record);
  auto given = record.find(options_.idKey);
  std::string id = given != record.end() && given->is_string() && !given->get_ref<std::string const&>().empty()
                       ? given->get<std::string>()
                       : newIdLocked();
  record[options_.idKey] = id;
  auto it = findLocked(id);
  if (it != records_.end())
    it->second = std::move(record);
  else
    records_.emplace_back(id, std::move(record));
  return id;
}

// Returns a copy, so the caller can use it after the lock is released.
std::optional<nlohmann::json> Collection::Get(std::string const& id) const {
  std::lock_guard lock(mu_);
  auto it = findLocked(id);
  if (it == records_.end()) return std::nullopt;
  return it->second;
}

std::vector<nlohmann::json> Collection::All() const {
  std::lock_guard lock(mu_);
  std::vector<nlohmann::json> out;
  for (auto const& [id, record] : records_) out.push_back(record);
  return out;
}

// Runs the change on the stored record itself while mu_ is held, without hooks or defaults.
// Lookups go by the key beside the record, so editing the id member inside it does not rename it.
bool Collection::Update(std::string const& id, std::function<void(nlohmann::json&)> const& change) {
  std::lock_guard lock(mu_);
  auto it = findLocked(id);
  if (it == records_.end()) return false;
  change(it->second);
  return true;
}

bool Collection::Erase(std::string const& id) {
  std::lock_guard lock(mu_);
  auto it = findLocked(id);
  if (it == records_.end()) return false;
  records_.erase(it);
  return true;
}

Reply Collection::NotFound(std::string const& id) const {
  return Reply::ApiErrors(options_.notFoundStatus,
                          {{options_.notFoundCode,
                            fmt::format("{} with id {} doesn't exist", wrapperKey_, id), ""}});
}

// Takes copies, so what onAnswer edits shows in the reply and not in the store. Creates and
// updates call this with mu_ held, lists and reads without it, so the hook cannot count on either.
Reply Collection::Answer(std::vector<nlohmann::json> records) const {
  nlohmann::json items = nlohmann::json::array();
  for (auto& record : records) {
    if (options_.onAnswer) options_.onAnswer(record);
    items.push_back(std::move(record));
  }
  return Reply::Ok(std::move(items), options_.kind);
}

namespace {

// Existing members win, even a null one, and objects on both sides are merged in depth.
// {"a":{"x":1}} with defaults {"a":{"x":9,"y":2},"b":3} becomes {"a":{"x":1,"y":2},"b":3}.
void fillMissing(nlohmann::json& into, nlohmann::json const& defaults) {
  for (auto const& [key, value] : defaults.items()) {
    auto it = into.find(key);
    if (it == into.end()) into[key] = value;
    else if (it->is_object() && value.is_object()) fillMissing(*it, value);
  }
}

}  // namespace

void Collection::FillElementDefaults(std::string const& pointer, nlohmann::json defaults) {
  std::lock_guard lock(mu_);
  // Takes effect on later creates and updates; stored records stay as they are until then. Of two
  // defaults for the same member, the one added first wins, as the second finds it present.
  elementDefaults_.emplace_back(nlohmann::json::json_pointer(pointer), std::move(defaults));
}

void Collection::fillDefaultsLocked(nlohmann::json& record) const {
  for (auto const& [pointer, defaults] : elementDefaults_) {
    // Needed before the access below, since operator[] on a mutable json would create the missing
    // path.
    if (!record.contains(pointer)) continue;
    auto& list = record[pointer];
    if (!list.is_array()) continue;
    for (auto& element : list)
      if (element.is_object()) fillMissing(element, defaults);
  }
}

Reply Collection::HandleCreate(Call const& call) {
  auto wrapped = call.body.is_object() ? call.body.find(wrapperKey_) : call.body.end();
  if (!call.body.is_object() || wrapped == call.body.end() || !wrapped->is_object())
    return badBody(wrapperKey_);
  // Held from the choice of the id until the record is stored, so two creates at once cannot
  // clash.
  std::lock_guard lock(mu_);
  nlohmann::json record = withoutNulls(*wrapped);
  std::string id = newIdLocked();
  record[options_.idKey] = id;
  // The id is set before the hook so that it can read it, and again afterwards so that it cannot
  // change it. A refusal stores nothing, but the id number is used up.
  if (options_.onCreate) {
    if (auto refused = options_.onCreate(record)) return *refused;
    record[options_.idKey] = id;
  }
  // Comes after the hook so that list elements the hook added get their defaults too.
  fillDefaultsLocked(record);
  records_.emplace_back(id, record);
  return Answer({std::move(record)});
}

Reply Collection::HandleList(Call const&) const { return Answer(All()); }

Reply Collection::HandleRead(Call const&, std::string const& id) const {
  auto record = Get(id);
  if (!record) return NotFound(id);
  return Answer({std::move(*record)});
}

Reply Collection::HandleUpdate(Call const& call, std::string const& id) {
  auto wrapped = call.body.is_object() ? call.body.find(wrapperKey_) : call.body.end();
  if (!call.body.is_object() || wrapped == call.body.end() || !wrapped->is_object())
    return badBody(wrapperKey_);
  std::lock_guard lock(mu_);
  auto it = findLocked(id);
  if (it == records_.end()) return NotFound(id);
  // A copy, so a refusal by the hook leaves the stored record untouched.
  nlohmann::json record = it->second;
  // Members the body leaves out keep their value, null removes a member, and a list is replaced
  // whole. New list elements therefore arrive without defaults, which is why these are filled
  // again below.
  record.merge_patch(*wrapped);
  record[options_.idKey] = id;  // the path names the record; a body id changes nothing
  if (options_.onUpdate) {
    if (auto refused = options_.onUpdate(record, *wrapped)) return *refused;
    record[options_.idKey] = id;
  }
  it = findLocked(id);  // a hook may have changed the collection
  if (it == records_.end()) return NotFound(id);
  fillDefaultsLocked(record);
  it->second = record;
  return Answer({std::move(record)});
}

Reply Collection::HandleDelete(Call const&, std::string const& id) {
  if (!Erase(id)) return NotFound(id);
  return Reply::Ok(std::nullopt, options_.kind);
}

Collection& CollectionStore::Mount(std::string basePath, std::string wrapperKey, std::string idPrefix,
                                   MountOptions options) {
  // basePath is copied rather than moved because the routes below still need it.
  auto collection = std::make_shared<Collection>(basePath, std::move(wrapperKey), std::move(idPrefix),
                                                 std::move(options));
  {
    std::lock_guard lock(mu_);
    // Mounting a path again makes Find return the new collection. The earlier one lives on for as
    // long as a handler holds its shared_ptr.
    std::erase_if(collections_, [&](auto const& c) { return c->BasePath() == basePath; });
    collections_.push_back(collection);
  }
  // Doubled braces print as single ones, so "/aws/ec2/group" gives
  // "/aws/ec2/group/{__fake_api_id}".
  std::string item = fmt::format("{}/{{{}}}", basePath, kIdParam);
  api_.Route("GET", basePath, [collection](Call const& call) { return collection->HandleList(call); });
  api_.Route("POST", basePath, [collection](Call const& call) { return collection->HandleCreate(call); });
  api_.Route("GET", item, [collection](Call const& call) {
    return collection->HandleRead(call, call.Param(kIdParam));
  });
  api_.Route("PUT", item, [collection](Call const& call) {
    return collection->HandleUpdate(call, call.Param(kIdParam));
  });
  api_.Route("DELETE", item, [collection](Call const& call) {
    return collection->HandleDelete(call, call.Param(kIdParam));
  });
  return *collection;
}

// Matches the mounted path exactly and returns a pointer the store still owns, or null when
// nothing is mounted there.
Collection* CollectionStore::Find(std::string_view basePath) const {
  std::lock_guard lock(mu_);
  for (auto const& c : collections_)
    if (c->BasePath() == basePath) return c.get();
  return nullptr;
}

}  // namespace tarvenix::fake_api
