// A small provider for the framework's tests: one resource whose schema uses
// every flag, handlers over an in-memory store, and helpers that drive the
// server the way the host does.
#pragma once

#include <algorithm>
#include <cctype>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "common/writes.h"
#include "pluginsdk/schema/grpc_provider.h"
#include "pluginsdk/schema/resource_data.h"
#include "pluginsdk/schema/schema.h"
#include "pluginsdk/validation/validation.h"
#include "tests/pluginsdk/schema/test_values.h"

namespace tarvenix::pluginsdk::schema::schematest {

// The remote side: objects by id, with attributes as resource data values.
struct Store : Meta {
  // Guards objects and nextId. It is not recursive, so a handler must release it before it calls
  // exampleRead, which takes it again. The fields are mutable because handlers receive the store
  // as a const meta value.
  mutable std::mutex mu;
  // Keyed by the id that create hands out; each value maps attribute names to their data.
  mutable std::map<std::string, Map> objects;
  // The number of the next id, so a fresh store begins with thing-1.
  mutable int nextId = 1;
  // The create fails only after the object is stored and the id is set, which leaves a real object
  // behind an error.
  mutable bool failCreateAfterId = false;
  // Also makes an otherwise successful create or update fail, since both end with a read.
  mutable bool failRead = false;
  // Updates fail; before failing the handler commits these attributes, and
  // with commitAll turns partial mode off (the whole change was sent).
  mutable bool failUpdate = false;
  // Names given to SetPartial one by one before the error is returned.
  mutable std::vector<std::string> commitOnFailure;
  mutable bool commitAll = false;
  // Writes the failing update sends first, each accepted or refused by the
  // remote side, as the API client notes them; with keepNothing the handler
  // says that nothing it sent counts as applied.
  mutable std::vector<bool> writesBeforeFailure;
  // Applied after commitAll, so with both set partial mode ends up on.
  mutable bool keepNothing = false;
  // What the create's own read finds: the new object, or nothing (a remote
  // side that reports new objects only later), said through SetGone or a
  // plain SetId("").
  enum class CreateRead { kFinds, kGone, kCleared };
  // Looked at only when failCreateAfterId is off. In all three settings the object itself stays in
  // the store.
  mutable CreateRead createRead = CreateRead::kFinds;
  // What each update saw of ResourceData::IsFirstApplyAfterImport.
  mutable std::vector<bool> updatesAfterImport;
};

// Serves both as the state function of user_data and in the read, so that the planned and the
// stored text agree: foo becomes FOO in both places.
inline std::string Upper(Datum const& v) {
  std::string s = v.StringOr();
  // The unsigned char parameter matters: toupper is undefined for a negative char, which bytes
  // above 127 can be.
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::toupper(c); });
  return s;
}

// Copies the stored object into the resource data. Create and update end here too, so what they
// return is what the store holds and not what was sent.
inline Status exampleRead(ResourceData& d, Store const& store) {
  std::lock_guard<std::mutex> lock(store.mu);
  if (store.failRead) return Error("failed to read thing: boom");
  auto it = store.objects.find(d.Id());
  if (it == store.objects.end()) {
    // A missing object is no error: the empty id with a successful status says that the resource
    // is gone.
    d.SetId("");
    return {};
  }
  // Goes by what the object holds, so arn is set here as well, although it never comes from the
  // configuration.
  for (auto const& [k, v] : it->second) {
    // The stored form of user_data is the state function's.
    auto st = d.Set(k, k == "user_data" && v.IsString() ? Datum(Upper(v)) : v);
    // Stops at the first attribute that cannot be set; those before it have already been written
    // to the data.
    if (!st) return Errorf("failed reading field {} - {}", k, st.error().message());
  }
  return {};
}

// Builds the object to store from the resource data. The list of names is written out: legacy and
// alias never reach the store, and arn has to be added by the caller. A new attribute of the
// schema must be added here too, or it is lost on the next read.
inline Map collect(ResourceData& d) {
  Map obj;
  for (auto const* k : {"name", "description", "size", "enabled", "user_data", "mode", "tags", "ports", "rule",
                        "check", "zones", "secret", "priority"})
    obj[k] = d.Get(k);
  // The remote side fills in what the user left to it.
  if (d.GetString("mode").empty()) obj["mode"] = "standard";
  Datum check = obj["check"];
  // The block is optional, so the first element may be read only after the list is known to have
  // one.
  if (check.IsList() && !check.AsList().empty()) {
    Map c = check.AsList()[0].AsMap();
    c["status"] = "ok";
    // Puts back a list with just the changed copy. Nothing is dropped, because the schema allows
    // at most one check.
    obj["check"] = List{c};
  }
  return obj;
}

// The order is the point: the object is stored, then the id is set, and only then do the failure
// switches act, so each of them leaves an object that exists remotely.
inline Status exampleCreate(ResourceData& d, Store const& store) {
  std::string id;
  {
    // Held only for this inner block, because the read at the end locks the same mutex.
    std::lock_guard<std::mutex> lock(store.mu);
    id = "thing-" + std::to_string(store.nextId++);
    Map obj = collect(d);
    obj["arn"] = "arn:example:" + id;
    store.objects[id] = obj;
  }
  // Set before any return, so that even the timeout error comes with the id of the new object.
  d.SetId(id);
  if (store.failCreateAfterId) return Error("[ERROR] Timed out when creating thing: " + id);
  if (store.createRead == Store::CreateRead::kGone) {
    // Says with a reason that the object was not found, where the branch below only clears the id;
    // both return success.
    d.SetGone("the remote side answered without the thing");
    return {};
  }
  if (store.createRead == Store::CreateRead::kCleared) {
    d.SetId("");
    return {};
  }
  return exampleRead(d, store);
}

inline Status exampleUpdate(ResourceData& d, Store const& store) {
  // Recorded before the failure switch, so updates that fail are counted too.
  store.updatesAfterImport.push_back(d.IsFirstApplyAfterImport());
  if (store.failUpdate) {
    // Reports the writes in the given order, true for accepted and false for refused, before any
    // partial state is set.
    for (bool accepted : store.writesBeforeFailure) NoteWrite(accepted);
    for (auto const& k : store.commitOnFailure) d.SetPartial(k);
    if (store.commitAll) d.Partial(false);
    if (store.keepNothing) d.Partial(true);
    return Error("failed to update thing: refused");
  }
  {
    std::lock_guard<std::mutex> lock(store.mu);
    Map obj = collect(d);
    // collect does not know arn, so it is carried over from the stored object; without this an
    // update would drop it.
    obj["arn"] = store.objects[d.Id()]["arn"];
    store.objects[d.Id()] = obj;
  }
  return exampleRead(d, store);
}

inline Status exampleDelete(ResourceData& d, Store const& store) {
  std::lock_guard<std::mutex> lock(store.mu);
  // Erasing an id that is not there does nothing, so deleting an object twice also succeeds.
  store.objects.erase(d.Id());
  d.SetId("");
  return {};
}

// Its attributes are chosen for their differences: ports names its hash function while rule leaves
// it out, size, priority and the interval of check have defaults, and name and zones force a
// replacement. Tests spell out the schema of this resource, so a change here also changes their
// expectations.
inline Resource ExampleResource() {
  using VT = ValueType;
  return Resource{
      .schema =
          {
              {"name", {.type = VT::kString, .required = true, .forceNew = true}},
              {"description", {.type = VT::kString, .optional = true}},
              {"size", {.type = VT::kInt, .optional = true, .defaultValue = 10}},
              {"enabled", {.type = VT::kBool, .optional = true}},
              {"user_data",
               {.type = VT::kString,
                .optional = true,
                .stateFunc = Upper,
                // "-" and "" mean the same to the remote side.
                .diffSuppressFunc = [](std::string const&, std::string const& o, std::string const& n,
                                       ResourceData const&) {
                  // Works in both directions: from "" to "-" and from "-" to "" nothing is
                  // planned, while "" to "a" is a change.
                  return (o.empty() && n == "-") || (o == "-" && n.empty());
                }}},
              {"mode", {.type = VT::kString, .optional = true, .computed = true}},
              {"arn", {.type = VT::kString, .computed = true}},
              {"tags", {.type = VT::kMap, .optional = true, .elem = Schema{.type = VT::kString}}},
              {"ports", {.type = VT::kSet, .optional = true, .elem = Schema{.type = VT::kInt}, .set = HashInt}},
              {"rule",
               {.type = VT::kSet,
                .optional = true,
                .elem = Resource{.schema = {{"protocol", {.type = VT::kString, .required = true}},
                                            {"port", {.type = VT::kInt, .required = true}},
                                            {"note", {.type = VT::kString, .optional = true}}}}}},
              {"check",
               {.type = VT::kList,
                .optional = true,
                .elem = Resource{.schema = {{"path", {.type = VT::kString, .required = true}},
                                            {"interval", {.type = VT::kInt, .optional = true, .defaultValue = 30}},
                                            {"status", {.type = VT::kString, .computed = true}}}},
                .maxItems = 1}},
              {"zones",
               {.type = VT::kList, .optional = true, .forceNew = true, .elem = Schema{.type = VT::kString}}},
              {"secret", {.type = VT::kString, .optional = true, .sensitive = true}},
              {"legacy", {.type = VT::kString, .optional = true, .deprecated = "use description instead"}},
              {"alias", {.type = VT::kString, .optional = true, .conflictsWith = {"description"}}},
              {"priority",
               {.type = VT::kInt, .optional = true, .defaultValue = -1, .validateFunc = validation::IntAtLeast(-1)}},
          },
      .createFunc = WithMeta<Store>(exampleCreate),
      .readFunc = WithMeta<Store>(exampleRead),
      .updateFunc = WithMeta<Store>(exampleUpdate),
      .deleteFunc = WithMeta<Store>(exampleDelete),
      .importer = ImportStatePassthrough(),
  };
}

// The configure function keeps a shared pointer and returns that same store as the meta value. A
// test that holds the pointer can therefore flip the switches or look into the objects after the
// provider is configured.
inline Provider ExampleProvider(std::shared_ptr<Store> store) {
  return Provider{
      .schema = {{"token", {.type = ValueType::kString, .optional = true, .description = "API token"}}},
      .resourcesMap = {{"example_thing", ExampleResource()}},
      .configureFunc = [store](ResourceData const&, std::string const&) -> Result<std::shared_ptr<Meta const>> {
        return std::shared_ptr<Meta const>(store);
      },
  };
}

// Drives one resource type of a server the way the host does.
class HostDriver {
 public:
  explicit HostDriver(std::shared_ptr<Store> store)
      : HostDriver(ExampleProvider(std::move(store)), "example_thing") {}
  // Drives the provider's resource type `typeName`.
  HostDriver(Provider provider, std::string typeName)
      : block_(CoreConfigSchema(provider.resourcesMap.at(typeName))), type_(block_.ImpliedType()),
        typeName_(std::move(typeName)), server_(provider) {
    // The provider is configured while the driver is built, so that the handlers have their store
    // before the first request. The configuration is an empty object, which leaves the optional
    // token unset.
    Type const providerType = CoreConfigSchema(provider.schema).ImpliedType();
    tfprotov5::ConfigureRequest req{.terraformVersion = "1.5.7", .config = DV(FromJSON("{}", providerType), providerType)};
    auto resp = server_.Configure(req);
    EXPECT_TRUE(resp.diagnostics.empty()) << DiagsText(resp.diagnostics);
  }

  GRPCProviderServer& server() { return server_; }
  CoreBlock const& block() const { return block_; }
  Type const& type() const { return type_; }

  // The decoded answer to a plan. The private data has to go on to the apply unchanged, as
  // ApplyChange does.
  struct Plan {
    Value planned;
    std::string plannedPrivate;
    std::string requiresReplace;
    tfprotov5::Diagnostics diagnostics;
  };

  // Sends the prior state, the configuration and the proposed state merged from the two by
  // ProposedNew, all encoded with the resource's type. Diagnostics are returned and not checked,
  // so a test can also plan something that must fail.
  Plan PlanChange(Value const& prior, Value const& config, std::string priorPrivate = "") {
    tfprotov5::PlanResourceChangeRequest req{.typeName = typeName_,
                                             .priorState = DV(prior, type_),
                                             .proposedNewState = DV(ProposedNew(block_, prior, config), type_),
                                             .config = DV(config, type_),
                                             .priorPrivate = std::move(priorPrivate)};
    auto resp = server_.PlanResourceChange(req);
    // Expected of each plan answer, including those with diagnostics.
    EXPECT_TRUE(resp.legacyTypeSystem);
    return Plan{Decoded(resp.plannedState, type_), resp.plannedPrivate, PathsText(resp.requiresReplace),
                resp.diagnostics};
  }

  struct Applied {
    Value state;
    std::string privateData;
    tfprotov5::Diagnostics diagnostics;
  };

  // Plans and applies a change from prior to config.
  Applied ApplyChange(Value const& prior, Value const& config) {
    // Planned without prior private data. A test that needs some calls PlanChange and ApplyPlanned
    // itself.
    Plan plan = PlanChange(prior, config);
    // Not fatal: the apply still runs on whatever was planned.
    EXPECT_TRUE(plan.diagnostics.empty()) << DiagsText(plan.diagnostics);
    return ApplyPlanned(prior, plan.planned, config, plan.plannedPrivate);
  }

  // Kept apart from planning so that a test can apply a planned state or private data of its own
  // choice. Errors of the apply are handed back in the diagnostics.
  Applied ApplyPlanned(Value const& prior, Value const& planned, Value const& config, std::string const& priv) {
    tfprotov5::ApplyResourceChangeRequest req{.typeName = typeName_,
                                              .priorState = DV(prior, type_),
                                              .plannedState = DV(planned, type_),
                                              .config = DV(config, type_),
                                              .plannedPrivate = priv};
    auto resp = server_.ApplyResourceChange(req);
    // A new state is expected even when the apply fails, since that is how a partly applied change
    // gets back to the host.
    EXPECT_TRUE(resp.newState.has_value());
    return Applied{Decoded(resp.newState, type_), resp.privateData, resp.diagnostics};
  }

  // Unlike plan and apply, this expects no diagnostics, so a failing read has to be tested through
  // the server directly.
  Value Read(Value const& state, std::string const& priv = "") {
    auto resp = server_.ReadResource({.typeName = typeName_, .currentState = DV(state, type_), .privateData = priv});
    EXPECT_TRUE(resp.diagnostics.empty()) << DiagsText(resp.diagnostics);
    // A read must return the private data exactly as it was sent.
    EXPECT_EQ(resp.privateData, priv);
    return Decoded(resp.newState, type_);
  }

  // Reads JSON text as a value of the driven resource's type, the form the other methods take for
  // states and configurations.
  Value J(std::string_view json) const { return FromJSON(json, type_); }

 private:
  // Members are initialized in the order declared here. The block must come before the type
  // derived from it, and before typeName_, because the constructor looks the resource up by the
  // name that it then moves away.
  CoreBlock block_;
  Type type_;
  std::string typeName_;
  GRPCProviderServer server_;
};

}  // namespace tarvenix::pluginsdk::schema::schematest
