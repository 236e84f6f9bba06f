// The six load-balancer resources: `tarvenix_lumexa_balancer`,
// `tarvenix_lumexa_deployment`, `tarvenix_lumexa_listener`,
// `tarvenix_lumexa_routing_rule`, `tarvenix_lumexa_target` and
// `tarvenix_lumexa_target_set`. One set of handlers serves them all; each
// member names its record, its service operations and the words of its
// messages. Targets and target sets wait after their delete until they no
// longer read back. Import is by id.
#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include <fmt/format.h>

#include "apiclient/client/context.h"
#include "apiclient/service/lumexa/service.h"
#include "common/result.h"
#include "plugin/commons/common_lumexa.h"
#include "plugin/commons/common_tarvenix_resource.h"
#include "plugin/commons/handler_steps.h"
#include "plugin/lumexa_balancer/fields.h"
#include "plugin/lumexa_deployment/fields.h"
#include "plugin/lumexa_listener/fields.h"
#include "plugin/lumexa_routing_rule/fields.h"
#include "plugin/lumexa_target/fields.h"
#include "plugin/lumexa_target_set/fields.h"
#include "plugin/provider/client.h"
#include "plugin/provider/resources.h"
#include "pluginsdk/retry/retry.h"
#include "pluginsdk/schema/resource_data.h"
#include "pluginsdk/schema/schema.h"

namespace tarvenix::plugin::provider {
namespace {

namespace lumexa = apiclient::lumexa;
namespace schema = pluginsdk::schema;
namespace retry = pluginsdk::retry;
using apiclient::client::Context;

// The create is one call; the delete wait reads back for at most this long.
constexpr std::chrono::seconds kCreateTimeout{60};
// Used only by awaitDeleted, so it bounds the delete of the two members declared with `awaits` set
// to true, Target and TargetSet.
constexpr std::chrono::seconds kDeleteTimeout{60};

// One member of the family: its record, field package, words and the service
// operations its handlers call.
#define TARVENIX_LUMEXA_MEMBER(Member, R, Package, typeName, banner, word, Op, RecordMember, IdMember, awaits) \
  struct Member {                                                                                             \
    using Record = lumexa::R;                                                                                 \
    static constexpr std::string_view kTypeName = typeName;                                                   \
    static constexpr std::string_view kBanner = banner;                                                       \
    static constexpr std::string_view kWord = word;                                                           \
    static constexpr bool kAwaitsDelete = awaits;                                                             \
    static void Setup(commons::FieldsMap<commons::LumexaWrapper<Record>>& fields) { Package::Setup(fields); } \
    static Result<std::optional<Record>> Create(lumexa::Service& s, Record record) {                          \
      auto out = s.Create##Op(Context::Background(), {.RecordMember = std::move(record)});                    \
      if (!out) return out.error();                                                                           \
      return std::move(out->RecordMember);                                                                    \
    }                                                                                                         \
    static Result<std::optional<Record>> Read(lumexa::Service& s, std::string const& id) {                    \
      auto out = s.Read##Op(Context::Background(), {.IdMember = id});                                         \
      if (!out) return out.error();                                                                           \
      return std::move(out->RecordMember);                                                                    \
    }                                                                                                         \
    static Status Update(lumexa::Service& s, Record record) {                                                 \
      if (auto out = s.Update##Op(Context::Background(), {.RecordMember = std::move(record)}); !out)           \
        return out.error();                                                                                   \
      return {};                                                                                              \
    }                                                                                                         \
    static lumexa::Delete##Op##Input DeleteInput(std::string const& id) { return {.IdMember = id}; }          \
    static Status Delete(lumexa::Service& s, lumexa::Delete##Op##Input const& input) {                        \
      if (auto out = s.Delete##Op(Context::Background(), input); !out) return out.error();                    \
      return {};                                                                                              \
    }                                                                                                         \
  };

// The struct name, the record type and the operation stem are separate arguments because they can
// differ. Here Balancer holds a lumexa::LoadBalancer, and the stem LoadBalancer pastes into
// CreateLoadBalancer and DeleteLoadBalancerInput, while Balancer and BalancerID name the members
// of the inputs and answers. The last argument becomes kAwaitsDelete and decides whether del
// waits.
TARVENIX_LUMEXA_MEMBER(Balancer, LoadBalancer, lumexa_balancer, "tarvenix_lumexa_balancer", "Balancer", "balancer",
                       LoadBalancer, Balancer, BalancerID, false)
TARVENIX_LUMEXA_MEMBER(Deployment, Deployment, lumexa_deployment, "tarvenix_lumexa_deployment", "Deployment",
                       "deployment", Deployment, Deployment, DeploymentID, false)
TARVENIX_LUMEXA_MEMBER(Listener, Listener, lumexa_listener, "tarvenix_lumexa_listener", "Listener", "listener",
                       Listener, Listener, ListenerID, false)
TARVENIX_LUMEXA_MEMBER(RoutingRule, RoutingRule, lumexa_routing_rule, "tarvenix_lumexa_routing_rule",
                       "Routing Rule", "routing rule", RoutingRule, RoutingRule, RoutingRuleID, false)
TARVENIX_LUMEXA_MEMBER(Target, Target, lumexa_target, "tarvenix_lumexa_target", "Target", "target", Target, Target,
                       TargetID, true)
TARVENIX_LUMEXA_MEMBER(TargetSet, TargetSet, lumexa_target_set, "tarvenix_lumexa_target_set", "Target Set",
                       "target set", TargetSet, TargetSet, TargetSetID, true)
#undef TARVENIX_LUMEXA_MEMBER

Result<lumexa::Service*> service(Client const& meta) {
  // Turns an absent service into an ordinary error, so that the handlers may dereference the
  // result once they have checked it.
  if (!meta.lumexa) return Error("the load balancer service is not configured");
  // The pointer is borrowed from the client record; a handler uses it only within its own call,
  // while `meta` is alive.
  return meta.lumexa.get();
}

// A failure of a poll that says nothing about the object: no answer at all,
// the service failing (5xx), too busy (429) or timing the request out (408).
// The wait polls again after it.
bool isTransient(Error const& err) {
  // For example, 503 and 429 count as transient, while 404 does not, so awaitDeleted takes a 404
  // as the end of its wait.
  int const status = err.HttpStatus();
  return err.kind() == ErrorKind::kTransport || status >= 500 || status == 429 || status == 408;
}

// The handlers of one member M, which supplies the record type, the words and the service calls. A
// request goes through the adapter, which turns resource data into a record, then to the log, the
// service lookup and the call. Both create and update finish in read, so what they leave in the
// resource data comes from the service's own answer. All members are static: the only state is the
// adapter, one for each M.
template <class M>
struct Handlers {
  using Record = typename M::Record;
  using Adapter = commons::LumexaTerraformResource<Record>;

  // Built once, with the resource definition; only read afterwards.
  static Adapter const& adapter() {
    // Initialising a local static is thread-safe and happens on the first call. The lambda lets
    // the registry be filled as a mutable local while the finished adapter stays const.
    static Adapter const resource = [] {
      commons::FieldsMap<commons::LumexaWrapper<Record>> fields;
      // The set-up has to come before the move below, which hands the filled registry to the
      // adapter.
      M::Setup(fields);
      return commons::NewLumexaResource<Record>(M::kTypeName, std::move(fields));
    }();
    return resource;
  }

  // Until the service has answered, this handler stores nothing: a failure in the adapter, the
  // log, the service lookup or the request returns without setting an id.
  static Status create(schema::ResourceData& d, Client const& meta) {
    commons::Logf("onCreate() -> {} -> started...", adapter().GetName());
    auto record = adapter().OnCreate(d, meta);
    if (!record) return std::move(record).error();
    if (auto st = commons::LogConfiguration(fmt::format("{} create", M::kBanner), *record); !st) return st;
    auto svc = service(meta);
    if (!svc) return std::move(svc).error();

    // This prefix is for StoreCreatedID alone; for a target set it reads "[ERROR] failed to create
    // target set: ". A failed request gets its text from the Wrap below instead.
    auto const failure = fmt::format("[ERROR] failed to create {}: ", M::kWord);
    // Declared outside the step because a step can return only an error or "done", not the record.
    std::optional<Record> created;
    // Neither outcome of this step asks for another try, so the request is sent once.
    auto sent = retry::Retry(kCreateTimeout, [&]() -> retry::StepResult {
      // M::Create takes the record by value, so this passes a copy and leaves the original as it
      // was.
      auto out = M::Create(**svc, *record);
      // Ends the create at the first failure, even a transport failure or a 503 that the delete
      // wait would poll past.
      if (!out) return retry::NonRetryableError(std::move(out).error());
      // An answer without a record also ends the step successfully and leaves `created` empty;
      // StoreCreatedID is then given the empty value.
      created = std::move(*out);
      return std::nullopt;
    });
    if (!sent) return sent.error().Wrap("[ERROR] failed to create {1}: {0}", M::kWord);
    // The id is kept before the answer's times are checked: the object exists.
    if (auto st = commons::StoreCreatedID(d, created, failure, M::kWord,
                                          static_cast<Status (*)(Record const&)>(&lumexa::CheckTimes));
        !st)
      return st;
    commons::Logf("===> {} created successfully: {} <===", M::kBanner, d.Id());
    // The id is already stored here, so an error from this read fails the create but leaves the
    // new object's id in the resource data.
    return read(d, meta);
  }

  // Also the last step of create and update, so an object missing from the answer is marked gone
  // there too.
  static Status read(schema::ResourceData& d, Client const& meta) {
    commons::Logf("onRead() -> {} -> started for {}...", adapter().GetName(), d.Id());
    auto svc = service(meta);
    if (!svc) return std::move(svc).error();
    // There are three outcomes: an error, an answer without the record, and a record. `*record` is
    // the optional inside the result and `**record` is the record itself.
    auto record = M::Read(**svc, d.Id());
    // Any error, a 404 included, fails the read and leaves the id alone; only an answer without
    // the record marks the object gone.
    if (!record) return record.error().Wrap("failed to read {1}: {0}", M::kWord);
    if (!*record) {
      // Returns success after marking, so a vanished object is not reported as a failed read.
      d.SetGone(fmt::format("the service answered without the {}", M::kWord));
      return {};
    }
    if (auto st = adapter().OnRead(std::move(**record), d, meta); !st) return st;
    commons::Logf("===> {} read successfully: {} <===", M::kBanner, d.Id());
    return {};
  }

  static Status update(schema::ResourceData& d, Client const& meta) {
    commons::Logf("onUpdate() -> {} -> started for {}...", adapter().GetName(), d.Id());
    auto update = adapter().OnUpdate(d, meta);
    if (!update) return std::move(update).error();
    // Binds by reference into `update`, which lets the id be set on the record in place and the
    // record be moved out below.
    auto& [changed, record] = *update;
    // Without a change no update is sent, but the read at the end still refreshes the resource
    // data.
    if (changed) {
      // The id is set before the record is logged and moved, since the update call receives
      // nothing but the record.
      record.SetId(d.Id());
      if (auto st = commons::LogConfiguration(fmt::format("{} update", M::kBanner), record); !st) return st;
      auto svc = service(meta);
      if (!svc) return std::move(svc).error();
      // The message takes the id from `d` because the record has been moved away. In the pattern
      // {0} is the error, {1} the word and {2} the id.
      if (auto st = M::Update(**svc, std::move(record)); !st)
        return st.error().Wrap("[ERROR] Failed to update {1} [{2}]: {0}", M::kWord, d.Id());
    }
    commons::Logf("===> {} updated successfully: {} <===", M::kBanner, d.Id());
    return read(d, meta);
  }

  // The id stays in place until the last step, so each earlier return keeps the object in the
  // resource data.
  static Status del(schema::ResourceData& d, Client const& meta) {
    commons::Logf("onDelete() -> {} -> started for {}...", adapter().GetName(), d.Id());
    // Built once, so that the input logged is the same one that is sent.
    auto const input = M::DeleteInput(d.Id());
    if (auto st = commons::LogConfiguration(fmt::format("{} delete", M::kBanner), input); !st) return st;
    auto svc = service(meta);
    if (!svc) return std::move(svc).error();
    if (auto st = M::Delete(**svc, input); !st)
      return st.error().Wrap("[ERROR] onDelete() -> Failed to delete {1}: {0}", M::kWord);
    // Decided at compile time: for the members with `awaits` false the wait is left out, and an
    // accepted delete is enough.
    if constexpr (M::kAwaitsDelete) {
      if (auto st = awaitDeleted(**svc, d.Id()); !st) {
        // An interruption is passed on as it is, because the wording below would report it as a
        // timeout.
        if (st.error().kind() == ErrorKind::kInterrupted) return st;
        return st.error().Wrap("[ERROR] Timed out when waiting for the {1} to delete. error: {0}", M::kWord);
      }
    }
    commons::Logf("===> {} deleted successfully: {} <===", M::kBanner, d.Id());
    d.SetId("");
    return {};
  }

  // Polls until the object no longer reads back: an answer without it, or an
  // error answer, ends the wait. A poll without an answer, or answered by a
  // failing service, proves nothing and is made again; one the stop signal
  // aborted ends the wait with the interruption, the object kept.
  static Status awaitDeleted(lumexa::Service& svc, std::string const& id) {
    // Returning nullopt ends the wait with success, and a retryable error asks for another poll
    // within the time limit. For example, a poll that finds the record, then a 503, then a 404
    // makes two retries and a successful end.
    return retry::Retry(kDeleteTimeout, [&]() -> retry::StepResult {
      auto record = M::Read(svc, id);
      if (!record) {
        // Without this test, an interruption that isTransient does not recognise would reach the
        // nullopt below and pass for a finished delete.
        if (record.error().kind() == ErrorKind::kInterrupted) return retry::NonRetryableError(std::move(record).error());
        if (isTransient(record.error())) return retry::RetryableError(std::move(record).error());
        return std::nullopt;
      }
      if (!*record) return std::nullopt;
      // The record still reads back, so the object exists and the wait goes on.
      return retry::RetryableError(Error(fmt::format("===> waiting for {} to delete <===", M::kWord)));
    });
  }

  static schema::Resource definition() {
    // Designated initialisers must follow the order in which schema::Resource declares its
    // members. The first call of adapter() here also builds the member's adapter.
    return schema::Resource{
        .schema = adapter().GetSchemaMap(),
        .createFunc = schema::WithMeta<Client>(create),
        .readFunc = schema::WithMeta<Client>(read),
        .updateFunc = schema::WithMeta<Client>(update),
        .deleteFunc = schema::WithMeta<Client>(del),
        .importer = schema::ImportStatePassthrough(),
    };
  }
};

}  // namespace

// Each of these six functions instantiates its own Handlers, so no two resources share an adapter
// or a field registry.
schema::Resource resourceTarvenixLumexaBalancer() { return Handlers<Balancer>::definition(); }
schema::Resource resourceTarvenixLumexaDeployment() { return Handlers<Deployment>::definition(); }
schema::Resource resourceTarvenixLumexaListener() { return Handlers<Listener>::definition(); }
schema::Resource resourceTarvenixLumexaRoutingRule() { return Handlers<RoutingRule>::definition(); }
// This and the target set below are the two whose delete can fail after the service has accepted
// it, when the wait runs out or is interrupted; the id is then kept.
schema::Resource resourceTarvenixLumexaTarget() { return Handlers<Target>::definition(); }
schema::Resource resourceTarvenixLumexaTargetSet() { return Handlers<TargetSet>::definition(); }

}  // namespace tarvenix::plugin::provider
