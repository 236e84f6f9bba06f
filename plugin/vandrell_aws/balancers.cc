// The balancer, signal and revert-to-spot fields of the core package.
#include <optional>
#include <string>
#include <utility>

#include <fmt/format.h>
#include <re2/re2.h>

#include "apiclient/log/quote.h"
#include "apiclient/util/stringutil/strings.h"
#include "plugin/commons/vandrell_aws_parts.h"
#include "plugin/vandrell_aws/fields.h"
#include "pluginsdk/schema/schema.h"

namespace tarvenix::plugin::vandrell_aws {
namespace {

using apiclient::stringutil::EqualFold;
using apiclient::stringutil::ToUpper;
using commons::Client;
using W = commons::VandrellWrapper;

// Compiled on first use and only read afterwards.
RE2 const& targetGroupArnRegex() {
  // Needs an account number of exactly 12 digits. The group is greedy and ends at the last slash:
  // `arn:aws:elasticloadbalancing:us-east-1:123456789012:targetgroup/web/0123abcd` yields `web`.
  static RE2 const re(R"(arn:aws:elasticloadbalancing:.*:\d{12}:targetgroup/(.*)/.*)");
  return re;
}

// The one balancer list of the record being built.
aws::LoadBalancersConfig& balancersConfig(W& w) {
  // Creates the config on first use. All three balancer kinds write to this same list, so each
  // writer has to keep the entries of the others.
  auto& spec = commons::LaunchSpecOf(w.GetVandrell());
  if (!spec.LoadBalancersConfig) spec.LoadBalancersConfig.emplace();
  return *spec.LoadBalancersConfig;
}

// The list of a group that was read; null when any part is missing.
std::vector<aws::LoadBalancer> const* readBalancers(aws::Group const& g) {
  // Unlike balancersConfig, this creates nothing. The pointer leads into the group and is good
  // only while the group and its list stay unchanged.
  auto const* spec = commons::FindLaunchSpec(g);
  if (!spec || !spec->LoadBalancersConfig || !spec->LoadBalancersConfig->LoadBalancers) return nullptr;
  return &*spec->LoadBalancersConfig->LoadBalancers;
}

aws::Strategy& strategy(W& w) { return commons::StrategyOf(w.GetVandrell()); }

// Puts the entries in front of those already in the list.
void prepend(W& w, std::vector<aws::LoadBalancer> entries) {
  // With `[A]` in the list and entries `[B, C]`, the result is `[B, C, A]`. The old elements are
  // moved from, which is fine because the setter then replaces the whole list.
  auto& config = balancersConfig(w);
  if (config.LoadBalancers) {
    for (auto& e : *config.LoadBalancers) entries.push_back(std::move(e));
  }
  config.SetLoadBalancers(std::move(entries));
}

// Cannot fail, but returns a Result so that it has the same signature as targetGroup and fits
// MakeBalancer.
Result<aws::LoadBalancer> classicBalancer(std::string const& name) {
  aws::LoadBalancer lb;
  lb.SetType(std::string(kClassic)).SetName(name);
  return lb;
}

// The name is not configured but taken from the ARN, so an ARN without a recognizable name gives
// an error and no entry.
Result<aws::LoadBalancer> targetGroup(std::string const& arn) {
  auto name = extractTargetGroupFromArn(arn);
  if (!name) return std::move(name).error();
  aws::LoadBalancer lb;
  lb.SetType(std::string(kTargetGroup)).SetArn(arn).SetName(std::move(*name));
  return lb;
}

// The attribute, wrapper flag and create step of each kind.
struct Kind {
  std::string_view kind;
  std::string_view attribute;
  // Set once onBalancersUpdate has handled the kind for this wrapper; a pointer to member lets one
  // loop serve all three flags.
  bool W::*done;
};
// The order decides the order of the list on update. Each kind goes in front of the previous ones,
// so target sets come first, then target groups, then classic balancers.
constexpr Kind kKinds[] = {
    {kClassic, "elastic_load_balancers", &W::StatusElbUpdated},
    {kTargetGroup, "target_group_arns", &W::StatusTgUpdated},
    {kTargetSet, "lumexa_target_sets", &W::StatusZqvUpdated},
};

// Each create callback adds its own kind, in front of what the others added.
commons::onFieldCreate<W> createBalancers(std::string_view kind) {
  // The callback keeps only a view of the kind, so the text behind it must live as long as the
  // field does.
  return [kind](W& w, schema::ResourceData& d, Client const&) -> Status {
    auto entries = extractBalancers(kind, d);
    if (!entries) return std::move(entries).error();
    if (!entries->empty()) prepend(w, std::move(*entries));
    return {};
  };
}

Status updateBalancers(W& w, schema::ResourceData& d, Client const&) { return onBalancersUpdate(w, d); }

// Stores the list on each read, an empty one when the group has no classic balancers, so that
// entries gone from the group also leave the state.
Status readClassic(W& w, schema::ResourceData& d, Client const&) {
  schema::List names;
  if (auto const* list = readBalancers(w.GetVandrell())) {
    // The type is compared without regard to case, and a missing type counts as empty text.
    for (auto const& lb : *list)
      if (EqualFold(lb.Type.value_or(""), kClassic)) names.emplace_back(lb.Name.value_or(""));
  }
  return d.Set("elastic_load_balancers", names);
}

Status readTargetGroups(W& w, schema::ResourceData& d, Client const&) {
  schema::List arns;
  if (auto const* list = readBalancers(w.GetVandrell())) {
    // Comparing the optional directly means that an entry without a type does not match.
    for (auto const& lb : *list)
      if (lb.Type == kTargetGroup) arns.emplace_back(lb.Arn.value_or(""));
  }
  return d.Set("target_group_arns", arns);
}

Status readTargetSets(W& w, schema::ResourceData& d, Client const&) {
  auto const* list = readBalancers(w.GetVandrell());
  return d.Set("lumexa_target_sets", list ? flattenAWSGroupLumexaTargetSets(*list) : schema::List{});
}

schema::Schema textList() {
  return {.type = schema::ValueType::kList, .optional = true, .elem = schema::ValueType::kString};
}
schema::Schema requiredText() { return {.type = schema::ValueType::kString, .required = true}; }

// The host's error as Go's %#v prints an error value.
Error setFailed(std::string_view what, Error const& err) {
  return Errorf("failed to set {} configuration: &errors.errorString{{s:{}}}", what,
                apiclient::log::Quote(err.message()));
}

// ---- signal --------------------------------------------------------------------

Status createSignals(W& w, schema::ResourceData& d, Client const&) {
  // Signals that are not set are left out on create; updateSignals stores null instead, which is
  // how removed signals are cleared.
  if (auto set = d.GetListIfSet("signal")) strategy(w).SetSignals(expandSignals(*set));
  return {};
}

Status updateSignals(W& w, schema::ResourceData& d, Client const&) {
  auto set = d.GetListIfSet("signal");
  strategy(w).SetSignals(set ? std::optional(expandSignals(*set)) : std::nullopt);
  return {};
}

// A signal without a timeout is stored with 0, and hashSignal also uses 0 for a missing timeout,
// so both forms land on the same set element.
Status readSignals(W& w, schema::ResourceData& d, Client const&) {
  schema::List items;
  auto const* found = commons::FindStrategy(w.GetVandrell());
  if (found && found->Signals) {
    for (auto const& s : *found->Signals)
      items.emplace_back(schema::Map{{"name", s.Name.value_or("")}, {"timeout", s.Timeout.value_or(0)}});
  }
  if (auto st = d.Set("signal", items); !st) return setFailed("signals", st.error());
  return {};
}

// The service keeps signal names in upper case; so does the state, and the
// set hash, so that a name configured in lower case plans no change.
schema::Schema signalSchema() {
  schema::Schema name = requiredText();
  name.stateFunc = [](schema::Datum const& v) { return ToUpper(v.StringOr()); };
  return {.type = schema::ValueType::kSet,
          .optional = true,
          .elem = schema::Resource{.schema =
                                       {
                                           {"name", std::move(name)},
                                           {"timeout", {.type = schema::ValueType::kInt, .optional = true}},
                                       }},
          .set = hashSignal};
}

// ---- revert_to_spot --------------------------------------------------------------

Status createRevertToSpot(W& w, schema::ResourceData& d, Client const&) {
  if (auto list = d.GetListIfSet("revert_to_spot")) strategy(w).SetRevertToSpot(expandAWSGroupRevertToSpot(*list));
  return {};
}

Status updateRevertToSpot(W& w, schema::ResourceData& d, Client const&) {
  // As with signals, a block that is no longer set becomes an explicit null in the strategy.
  auto list = d.GetListIfSet("revert_to_spot");
  strategy(w).SetRevertToSpot(list ? std::optional(expandAWSGroupRevertToSpot(*list)) : std::nullopt);
  return {};
}

// A group without a window leaves the state's value alone.
Status readRevertToSpot(W& w, schema::ResourceData& d, Client const&) {
  auto const* found = commons::FindStrategy(w.GetVandrell());
  if (!found || !found->RevertToSpot) return {};
  auto const& r = *found->RevertToSpot;
  // The schema holds the block as a list of at most one item, so the single record is wrapped in a
  // list. Missing parts are stored as empty text and an empty list.
  schema::List item{schema::Map{{"perform_at", r.PerformAt.value_or("")},
                                {"time_windows", r.TimeWindows.value_or(std::vector<std::string>{})}}};
  if (auto st = d.Set("revert_to_spot", item); !st) return setFailed("revertToSpot", st.error());
  return {};
}

}  // namespace

// The three balancer fields have separate read and create callbacks but share updateBalancers:
// whichever runs first handles all the kinds, and the flags in the wrapper turn the later calls
// into no-ops.
void addBalancerSignalAndRevertFields(commons::FieldsMap<W>& fields) {
  fields.Add(commons::NewGenericField<W>({
      .resourceAffinity = kAffinity,
      .name = "elastic_load_balancers",
      .schema = textList(),
      .onRead = readClassic,
      .onCreate = createBalancers(kClassic),
      .onUpdate = updateBalancers,
  }));
  fields.Add(commons::NewGenericField<W>({
      .resourceAffinity = kAffinity,
      .name = "target_group_arns",
      .schema = textList(),
      .onRead = readTargetGroups,
      .onCreate = createBalancers(kTargetGroup),
      .onUpdate = updateBalancers,
  }));
  fields.Add(commons::NewGenericField<W>({
      .resourceAffinity = kAffinity,
      .name = "lumexa_target_sets",
      .schema = {.type = schema::ValueType::kSet,
                 .optional = true,
                 .elem = schema::Resource{.schema = {{"target_set_id", requiredText()},
                                                     {"balancer_id", requiredText()}}}},
      .onRead = readTargetSets,
      .onCreate = createBalancers(kTargetSet),
      .onUpdate = updateBalancers,
  }));
  fields.Add(commons::NewGenericField<W>({
      .resourceAffinity = kAffinity,
      .name = "signal",
      .schema = signalSchema(),
      .onRead = readSignals,
      .onCreate = createSignals,
      .onUpdate = updateSignals,
  }));
  fields.Add(commons::NewGenericField<W>({
      .resourceAffinity = kAffinity,
      .name = "revert_to_spot",
      .schema = {.type = schema::ValueType::kList,
                 .optional = true,
                 .elem = schema::Resource{.schema = {{"perform_at", requiredText()}, {"time_windows", textList()}}},
                 .maxItems = 1},
      .onRead = readRevertToSpot,
      .onCreate = createRevertToSpot,
      .onUpdate = updateRevertToSpot,
  }));
}

// Skips items that are empty or not texts, so `["", "web"]` gives one entry. The first item `make`
// refuses ends the whole conversion with its error; no partial list is returned.
Result<std::vector<aws::LoadBalancer>> expandBalancersContent(schema::Datum const& list, MakeBalancer const& make) {
  std::vector<aws::LoadBalancer> out;
  for (auto const& item : list.ListOr()) {
    if (!item.IsString() || item.AsString().empty()) continue;
    auto entry = make(item.AsString());
    if (!entry) return std::move(entry).error();
    out.push_back(std::move(*entry));
  }
  return out;
}

Result<std::string> extractTargetGroupFromArn(std::string_view arn) {
  std::string name;
  // The match is not anchored, so text around the ARN does not prevent it. An empty name, as in
  // `targetgroup//abc`, matches the pattern but is still refused.
  if (RE2::PartialMatch(re2::StringPiece(arn.data(), arn.size()), targetGroupArnRegex(), &name) && !name.empty())
    return name;
  return Error("cannot determine targret group name from target group arn");
}

// Each element gives an entry with its type set; an empty id leaves that member unset rather than
// sending empty text.
std::vector<aws::LoadBalancer> expandAWSGroupLumexaTargetSets(schema::Datum const& set) {
  std::vector<aws::LoadBalancer> out;
  for (auto const& item : set.ListOr()) {
    aws::LoadBalancer lb;
    lb.SetType(std::string(kTargetSet));
    if (auto id = item["target_set_id"].StringOr(); !id.empty()) lb.SetTargetSetId(std::move(id));
    if (auto id = item["balancer_id"].StringOr(); !id.empty()) lb.SetBalancerId(std::move(id));
    out.push_back(std::move(lb));
  }
  return out;
}

// Picks the target sets out of the mixed list and ignores the other kinds, which have attributes
// of their own.
schema::List flattenAWSGroupLumexaTargetSets(std::vector<aws::LoadBalancer> const& balancers) {
  schema::List out;
  for (auto const& lb : balancers) {
    if (lb.Type != kTargetSet) continue;
    out.emplace_back(schema::Map{{"target_set_id", lb.TargetSetID.value_or("")},
                                 {"balancer_id", lb.BalancerID.value_or("")}});
  }
  return out;
}

// An attribute that is not set gives an empty list, not an error, so callers need to check only
// for entries. Any kind other than target set or classic is read as target groups.
Result<std::vector<aws::LoadBalancer>> extractBalancers(std::string_view kind, schema::ResourceData const& d) {
  if (kind == kTargetSet) {
    auto set = d.GetListIfSet("lumexa_target_sets");
    if (!set) return std::vector<aws::LoadBalancer>{};
    return expandAWSGroupLumexaTargetSets(*set);
  }
  bool const classic = kind == kClassic;
  auto list = d.GetListIfSet(classic ? "elastic_load_balancers" : "target_group_arns");
  if (!list) return std::vector<aws::LoadBalancer>{};
  return expandBalancersContent(*list, classic ? MakeBalancer(classicBalancer) : MakeBalancer(targetGroup));
}

// Rebuilds the shared list from all three attributes, because a list with only the changed kind
// would drop the others. If just `target_group_arns` changed, the classic balancers and target
// sets are still read from the resource data and added.
Status onBalancersUpdate(W& w, schema::ResourceData const& d) {
  bool lookedAtAll = true;
  bool allEmpty = true;
  for (auto const& k : kKinds) {
    // A kind handled by an earlier callback is skipped; adding it again would put its entries in
    // the list twice.
    if (w.*k.done) {
      lookedAtAll = false;
      continue;
    }
    auto entries = extractBalancers(k.kind, d);
    // On an error the flag of this kind stays false, while the kinds before it are already in the
    // list and marked.
    if (!entries) return std::move(entries).error();
    if (!entries->empty()) {
      allEmpty = false;
      prepend(w, std::move(*entries));
    }
    // Also set for a kind without entries, so that a later callback does not look at it again.
    w.*k.done = true;
  }
  // Null is stored only when this very call looked at all three kinds and found nothing. In a
  // later call every kind is skipped, so `allEmpty` is still true; without `lookedAtAll` that call
  // would erase the list the first one built.
  if (lookedAtAll && allEmpty) balancersConfig(w).SetLoadBalancers(std::nullopt);
  return {};
}

// The name goes out in upper case. An empty name or a timeout of 0 or less leaves the member
// unset, so the record can tell "no timeout" from a number.
std::vector<aws::Signal> expandSignals(schema::Datum const& set) {
  std::vector<aws::Signal> out;
  for (auto const& item : set.ListOr()) {
    aws::Signal s;
    if (auto name = item["name"].StringOr(); !name.empty()) s.SetName(ToUpper(name));
    if (auto timeout = item["timeout"].IntOr(); timeout > 0) s.SetTimeout(timeout);
    out.push_back(std::move(s));
  }
  return out;
}

// Hashes the upper-case form that the state keeps: `ready` without a timeout and `READY` with 0
// both hash `READY-0-` and count as one element.
int64_t hashSignal(schema::Datum const& item) {
  return schema::HashcodeString(fmt::format("{}-{}-", ToUpper(item["name"].StringOr()), item["timeout"].IntOr()));
}

// A missing block gives a record with nothing set. Otherwise `perform_at` is set even when it is
// empty.
aws::RevertToSpot expandAWSGroupRevertToSpot(schema::Datum const& list) {
  aws::RevertToSpot out;
  auto items = list.ListOr();
  if (items.empty() || !items.front().IsMap()) return out;
  auto const& item = items.front();
  out.SetPerformAt(item["perform_at"].StringOr());
  auto windows = item["time_windows"].ListOr();
  // A missing or empty list is sent as null. A list that holds only empty texts passes this check
  // and is stored as an empty list.
  if (windows.empty()) {
    out.SetTimeWindows(std::nullopt);
    return out;
  }
  std::vector<std::string> texts;
  for (auto const& w : windows)
    if (w.IsString() && !w.AsString().empty()) texts.push_back(w.AsString());
  out.SetTimeWindows(std::move(texts));
  return out;
}

}  // namespace tarvenix::plugin::vandrell_aws
