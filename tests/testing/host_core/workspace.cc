/*
 * Plays the Terraform host against a provider server, so that tests can plan, apply, destroy,
 * import and refresh single resources. Open loads the schema and configures the provider; after
 * that, a stored instance is upgraded and refreshed, planned against a configuration, applied, and
 * written back to state_ as JSON. The steps share an Outcome that gathers diagnostics, and many of
 * them stop on errors found there, including errors left by an earlier step. Provider answers are
 * checked on the way, with problems in plans and results turned into warnings where the provider
 * declares the legacy type system. The era012 switch selects the behavior of older hosts where it
 * differs.
 */
#include "tests/testing/host_core/workspace.h"

#include <fmt/format.h>

#include <nlohmann/json.hpp>

#include "tests/testing/host_core/config.h"
#include "tests/testing/host_core/objchange.h"

namespace tarvenix::testing::host_core {
namespace {

using tfprotov5::Diagnostic;
using tfprotov5::Diagnostics;
using tfprotov5::Severity;
using value::Kind;
using value::Type;
using value::Value;

// Starts with a blank line so that it forms its own paragraph after the detail it is appended to.
constexpr char kBugTail[] =
    "\n\nThis is a bug in the provider, which should be reported in the provider's own issue tracker.";

// The detail may be left out; Outcome::Text then prints the summary alone.
Diagnostic errorDiag(std::string summary, std::string detail = {}) {
  return Diagnostic{.severity = Severity::kError, .summary = std::move(summary), .detail = std::move(detail)};
}

// Warnings don't count, so a response that carries nothing else lets the caller go on.
bool hasErrors(Diagnostics const& ds) {
  for (auto const& d : ds)
    if (d.severity == Severity::kError) return true;
  return false;
}

void append(Diagnostics& to, Diagnostics const& from) { to.insert(to.end(), from.begin(), from.end()); }

// The host's warning for problems it lets pass because the provider uses the
// legacy SDK ("invalid plan", "unexpected new value"); each problem is also
// kept in tolerated as "<what>: <problem>".
std::string tolerateLegacy(std::string const& providerAddress, std::string_view what, std::string const& addr,
                           std::vector<PathError> const& problems, std::vector<std::string>& tolerated) {
  std::string line = fmt::format(
      "[WARN] Provider {:?} produced an {} for {}, but we are tolerating it because it is using the legacy plugin "
      "SDK.\n    The following problems may be the cause of any confusing errors from downstream operations:",
      providerAddress, what, addr);
  for (auto const& p : problems) {
    line += "\n      - " + FormatError(p);
    tolerated.push_back(fmt::format("{}: {}", what, FormatError(p)));
  }
  return line;
}

// The schema of a resource type, or nullptr with the host's error when the
// provider does not offer that type.
ResourceSchema const* resourceSchema(ProviderSchema const& schema, std::string const& providerAddress,
                                     std::string const& type, Diagnostics& diags) {
  auto rs = schema.resources.find(type);
  // The pointer leads into the schema's own map, so it is good for as long as that schema stays in
  // place.
  if (rs != schema.resources.end()) return &rs->second;
  diags.push_back(errorDiag(
      "Invalid resource type",
      fmt::format("The provider {} does not support resource type {:?}.", providerAddress, type)));
  return nullptr;
}

// Keeps the order of the steps. The last branch expects an integer key, and std::get throws if the
// step holds something else.
Path pathFromProto(tfprotov5::AttributePath const& p) {
  Path out;
  for (auto const& step : p) {
    if (auto const* a = std::get_if<tfprotov5::AttributeName>(&step)) out.push_back(PathStep::Attr(a->name));
    else if (auto const* k = std::get_if<tfprotov5::ElementKeyString>(&step))
      out.push_back(PathStep::Index(Value::String(k->key)));
    else out.push_back(PathStep::Index(Value::Int(std::get<tfprotov5::ElementKeyInt>(step).index)));
  }
  return out;
}

// A path as Go's %#v writes a cty.Path.
std::string pathGoString(Path const& p) {
  // A path with the single attribute step "port" gives cty.Path{cty.GetAttrStep{Name:"port"}};
  // further steps follow after a comma.
  std::string out = "cty.Path{";
  for (size_t i = 0; i < p.size(); ++i) {
    if (i) out += ", ";
    if (p[i].kind == PathStep::Kind::kAttr) out += "cty.GetAttrStep{Name:" + GoQuote(p[i].name) + "}";
    else out += "cty.IndexStep{Key:" + GoString(p[i].key) + "}";
  }
  return out + "}";
}

// The state JSON without attributes the type no longer has, as the host
// strips them before asking for an upgrade. Like the host, it goes through
// a generic JSON decode, so numbers become doubles, but only when something
// was removed.
bool removeRemovedAttrs(nlohmann::json& v, Type const& ty) {
  // Walks value and type side by side and returns whether anything was erased. Where the two don't
  // fit each other, such as a string where the type has an object, the value is left as it is.
  bool modified = false;
  if (v.is_array() && (ty.kind() == Kind::kList || ty.kind() == Kind::kSet)) {
    // The recursive call has to stand before "|| modified". The other way round, short-circuiting
    // would skip the remaining elements once one had changed.
    for (auto& e : v) modified = removeRemovedAttrs(e, ty.Element()) || modified;
    return modified;
  }
  if (!v.is_object()) return false;
  if (ty.kind() == Kind::kMap) {
    // Map keys are data, not attribute names, so they are kept and only the elements are searched.
    for (auto& [k, e] : v.items()) modified = removeRemovedAttrs(e, ty.Element()) || modified;
    return modified;
  }
  if (ty.kind() != Kind::kObject) return false;
  for (auto it = v.begin(); it != v.end();) {
    auto at = ty.Attributes().find(it.key());
    if (at == ty.Attributes().end()) {
      // erase returns the iterator after the removed entry, so the loop must continue without
      // advancing it again.
      it = v.erase(it);
      modified = true;
      continue;
    }
    modified = removeRemovedAttrs(it.value(), at->second) || modified;
    ++it;
  }
  return modified;
}

// For a type with the one attribute "a", {"a":"x","old":"y"} becomes {"a":"x"}. Text that does not
// parse, or is not an object at the top, is passed on unchanged and left for the provider to
// judge.
std::string stripRemovedStateAttributes(std::string const& state, Type const& ty) {
  // The arguments turn off exceptions: a syntax error gives a discarded value, which the next line
  // tests for.
  auto j = nlohmann::json::parse(state, nullptr, false);
  if (j.is_discarded() || !j.is_object()) return state;
  // Returning the original text rather than a new dump keeps its formatting and numbers exactly as
  // stored.
  if (!removeRemovedAttrs(j, ty)) return state;
  return j.dump();
}

}  // namespace

// The names end up in diagnostics and test failures. They are string literals, so the views remain
// valid.
std::string_view ActionName(Action a) {
  switch (a) {
    case Action::kNoOp: return "NoOp";
    case Action::kCreate: return "Create";
    case Action::kUpdate: return "Update";
    case Action::kDeleteThenCreate: return "DeleteThenCreate";
    case Action::kDelete: return "Delete";
  }
  return "?";
}

bool Outcome::HasErrors() const { return hasErrors(diagnostics); }

// Gives one entry per diagnostic, such as "Error: Import returned no resources -- While
// attempting...", followed by the tolerated problems. Tolerated problems are shown but have no
// influence on HasErrors.
std::string Outcome::Text() const {
  std::string out;
  for (auto const& d : diagnostics) {
    out += d.severity == Severity::kError ? "Error: " : "Warning: ";
    out += d.summary;
    if (!d.detail.empty()) out += " -- " + d.detail;
    out += "\n";
  }
  for (auto const& t : tolerated) out += "Tolerated: " + t + "\n";
  return out;
}

// What the steps need to know about the one resource they work on. The address, type and name
// joined by a dot, is also the key into state_. The schema pointer refers into schema_ and must be
// set before block() is called; the implied type is kept here so that it isn't rebuilt for each
// encode and decode.
struct Workspace::Target {
  std::string type;
  std::string addr;
  ResourceSchema const* schema = nullptr;
  Type implied;
  Block const& block() const { return schema->block; }
};

// The order is that of the protocol: schema, PrepareProviderConfig, Configure. Any error on the
// way gives an error result instead of a workspace, with the provider's diagnostics written out in
// the message.
Result<std::unique_ptr<Workspace>> Workspace::Open(tfprotov5::ProviderServer& provider, WorkspaceOptions options) {
  std::unique_ptr<Workspace> ws(new Workspace(provider, std::move(options)));
  // Borrows Outcome::Text so that provider diagnostics read the same here as in test failures.
  auto describe = [](Diagnostics const& ds) {
    Outcome o{.diagnostics = ds};
    return o.Text();
  };
  auto schemaResponse = provider.GetProviderSchema();
  if (hasErrors(schemaResponse.diagnostics))
    return Errorf("GetProviderSchema failed:\n{}", describe(schemaResponse.diagnostics));
  auto schema = ProviderSchemaFromProto(schemaResponse);
  if (!schema) return Errorf("invalid provider schema: {}", schema.error().message());
  ws->schema_ = std::move(*schema);
  // Without configure, the workspace has its schema, but the provider configuration is neither
  // decoded nor sent.
  if (!ws->options_.configure) return ws;

  Type providerType = ws->schema_.provider.ImpliedType();
  auto config = DecodeConfig(ws->schema_.provider, ws->options_.providerConfig);
  if (config.HasErrors()) return Errorf("invalid provider configuration:\n{}", describe(config.diagnostics));
  auto prepared = provider.PrepareProviderConfig({.config = ws->encode(config.value, providerType)});
  if (hasErrors(prepared.diagnostics))
    return Errorf("PrepareProviderConfig failed:\n{}", describe(prepared.diagnostics));
  std::string error;
  // The prepared configuration only has to decode. Its value is dropped, and Configure below
  // receives the configuration as it was decoded from the options.
  if (!ws->decode(prepared.preparedConfig, providerType, error))
    return Errorf("PrepareProviderConfig answered an invalid prepared_config: {}", error);
  auto configured = provider.Configure(
      {.terraformVersion = ws->options_.terraformVersion, .config = ws->encode(config.value, providerType)});
  if (hasErrors(configured.diagnostics)) return Errorf("Configure failed:\n{}", describe(configured.diagnostics));
  return ws;
}

// Returns nullptr for a resource type the provider does not offer.
Block const* Workspace::ResourceBlock(std::string const& type) const {
  auto it = schema_.resources.find(type);
  return it == schema_.resources.end() ? nullptr : &it->second.block;
}

// Returns nothing and sets error when the value can't be read; a null value is a successful
// result, so callers have to test for both. For a missing value, a newer host gets a typed null,
// while one of the 0.12 era gets an error.
std::optional<Value> Workspace::decode(std::optional<tfprotov5::DynamicValue> const& dv, Type const& type,
                                       std::string& error) const {
  if (era012()) {
    // Hosts of that era read the msgpack field unconditionally.
    if (!dv) {
      error = "the value is missing, and this host reads it without checking";
      return std::nullopt;
    }
    // An empty msgpack field fails here even if the JSON field is filled, because this era does
    // not look at JSON.
    if (dv->msgpack.empty()) {
      error = "EOF";
      return std::nullopt;
    }
  }
  if (!dv) return Value::Null(type);
  // Msgpack takes precedence when both encodings are present. With both empty, the value counts as
  // null.
  Result<Value> v = !dv->msgpack.empty() ? value::DecodeMsgpack(dv->msgpack, type)
                    : !dv->json.empty()  ? value::DecodeJSON(dv->json, type)
                                         : Result<Value>(Value::Null(type));
  if (!v) {
    error = v.error().message();
    return std::nullopt;
  }
  return std::move(*v);
}

// Fills the msgpack field and leaves JSON empty, which is the form decode accepts in both eras.
tfprotov5::DynamicValue Workspace::encode(Value const& v, Type const& type) const {
  return tfprotov5::DynamicValue{.msgpack = value::EncodeMsgpack(v, type)};
}

// The provider is asked even when the stored version equals the schema's, since its answer is also
// what turns the stored JSON into a typed value. Nothing is returned on failure, and the reason is
// in out.
std::optional<Workspace::Object> Workspace::upgrade(Target const& t, Instance const& stored, Outcome& out) {
  // State can be upgraded but not downgraded: an instance stored at version 3 is refused when the
  // schema is at 2, before the provider is called.
  if (stored.schemaVersion > t.schema->version) {
    out.diagnostics.push_back(errorDiag(
        "Resource instance managed by newer provider version",
        fmt::format("The current state of {} was created by a newer provider version than is currently selected. "
                    "Upgrade the {} provider to work with this state.",
                    t.addr, options_.providerAddress)));
    return std::nullopt;
  }
  std::string raw = stored.attributesJSON;
  // Attributes are stripped only if the versions match. In state from an older version, an
  // attribute that the current type lacks may be the very input the provider's upgrade needs.
  if (!era012() && stored.schemaVersion == t.schema->version) raw = stripRemovedStateAttributes(raw, t.implied);
  auto resp = provider_.UpgradeResourceState(
      {.typeName = t.type, .version = stored.schemaVersion, .rawState = {.json = raw}});
  append(out.diagnostics, resp.diagnostics);
  if (hasErrors(resp.diagnostics)) return std::nullopt;
  std::string error;
  auto v = decode(resp.upgradedState, t.implied, error);
  if (!v) {
    out.diagnostics.push_back(errorDiag(
        "Invalid resource state upgrade",
        fmt::format("The {} provider upgraded the state for {} from a previous version, but produced an invalid "
                    "result: {}.",
                    options_.providerAddress, t.addr, error)));
    return std::nullopt;
  }
  // The upgrade response supplies the value alone; private data and the tainted mark are carried
  // over from the stored instance.
  return Object{.value = std::move(*v), .privateData = stored.privateData, .tainted = stored.tainted};
}

// Hands back an object on every path: the current one on failure, a null one if the remote object
// is gone, otherwise the new one. A returned object therefore does not show that the read
// succeeded, and callers have to look at the errors in out.
std::optional<Workspace::Object> Workspace::refresh(Target const& t, Object const& current, Outcome& out) {
  auto resp = provider_.ReadResource(
      {.typeName = t.type, .currentState = encode(current.value, t.implied), .privateData = current.privateData});
  append(out.diagnostics, resp.diagnostics);
  // A failed read keeps the object as it was.
  if (hasErrors(resp.diagnostics)) return current;
  std::string error;
  auto v = decode(resp.newState, t.implied, error);
  if (!v) {
    out.diagnostics.push_back(errorDiag(
        "Provider produced invalid object",
        fmt::format("Provider {:?} planned an invalid value for {} during refresh: {}.{}", options_.providerAddress,
                    t.addr, error, kBugTail)));
    return current;
  }
  if (v->IsNull()) return Object{.value = *v};  // the remote object is gone
  auto unknown = UnknownPaths(*v);
  if (!unknown.empty()) {
    // Refused from 1.8 on; older hosts let such values into the plan.
    for (auto const& p : unknown)
      out.diagnostics.push_back(errorDiag(
          "Provider produced invalid object",
          fmt::format("Provider {:?} returned a value for {}{} that is not known after refresh.{}",
                      options_.providerAddress, t.addr, FormatCtyPath(p), kBugTail)));
    return current;
  }
  // The normalized value is the one kept. The comparison serves the warning alone, so a value that
  // was already in normal form passes silently.
  Value normalized = NormalizeObjectFromLegacySDK(*v, t.block());
  if (!(normalized == *v))
    warn(fmt::format("[WARN] Provider {:?} produced an invalid new value containing null blocks for {:?} during "
                     "refresh",
                     options_.providerAddress, t.addr));
  // Private data comes from the response, but the tainted mark comes from the current object,
  // since reading an object does not make up for a failed create.
  return Object{.value = std::move(normalized), .privateData = resp.privateData, .tainted = current.tainted};
}

// No object comes back if none is stored, if the upgrade fails or answers null, or if the remote
// object is gone. Callers tell a failure from a plain absence by the errors in out.
std::optional<Workspace::Object> Workspace::readState(Target const& t, Outcome& out) {
  auto it = state_.find(t.addr);
  if (it == state_.end()) return std::nullopt;
  auto upgraded = upgrade(t, it->second, out);
  if (!upgraded) return std::nullopt;
  // An upgrade that answers nothing leaves the host without an object.
  if (upgraded->value.IsNull()) return std::nullopt;
  auto refreshed = refresh(t, *upgraded, out);
  if (!refreshed || refreshed->value.IsNull()) return std::nullopt;
  return refreshed;
}

// Warnings are recorded as well, but the result depends on this response's errors, not on those
// already in out.
bool Workspace::validate(Target const& t, Value const& config, Outcome& out) {
  auto resp = provider_.ValidateResourceTypeConfig({.typeName = t.type, .config = encode(config, t.implied)});
  append(out.diagnostics, resp.diagnostics);
  return !hasErrors(resp.diagnostics);
}

// Asks the provider for a plan, checks it and derives the action from it. On false, the reason is
// in out, and change is either untouched or, if planning the replacement failed, filled from the
// first plan, so it must not be applied.
bool Workspace::plan(Target const& t, std::optional<Object> const& current, Value const& config, Change& change,
                     Outcome& out) {
  bool tainted = current && current->tainted;
  // A tainted object is planned as if there were none, then replaced.
  Value prior = current && !tainted ? current->value : Value::Null(t.implied);
  // Private data follows the prior value: a tainted object's is withheld too, so that the provider
  // sees a plain create.
  std::string priorPrivate = current && !tainted ? current->privateData : "";

  // Validated again now that more values are known.
  if (!validate(t, config, out)) return false;
  Value proposed = ProposedNew(t.block(), prior, config);
  auto resp = provider_.PlanResourceChange({.typeName = t.type,
                                            .priorState = encode(prior, t.implied),
                                            .proposedNewState = encode(proposed, t.implied),
                                            .config = encode(config, t.implied),
                                            .priorPrivate = priorPrivate});
  append(out.diagnostics, resp.diagnostics);
  if (hasErrors(resp.diagnostics)) return false;

  // The text passed in has to name the resource itself, since the message adds only the provider
  // and the closing sentence.
  auto invalidPlan = [&](std::string const& what) {
    out.diagnostics.push_back(errorDiag(
        "Provider produced invalid plan",
        fmt::format("Provider {:?} planned an invalid value for {}.{}", options_.providerAddress, what, kBugTail)));
  };
  std::string error;
  auto planned = decode(resp.plannedState, t.implied, error);
  if (!planned) {
    invalidPlan(t.addr + ": " + error);
    return false;
  }

  auto problems = AssertPlanValid(t.block(), prior, config, *planned);
  if (!problems.empty()) {
    // With the legacy type system, the problems become a log line and entries in tolerated, and
    // planning goes on. Otherwise they are errors, one for each problem, and the plan is refused.
    if (resp.legacyTypeSystem) {
      warn(tolerateLegacy(options_.providerAddress, "invalid plan", t.addr, problems, out.tolerated));
    } else {
      for (auto const& p : problems) invalidPlan(FormatErrorPrefixed(p, t.addr));
      return false;
    }
  }

  // Keeps the paths the provider listed whose value really changes. If it lists "name" and the
  // name goes from "a" to "a", the path is dropped and forces no replacement.
  std::vector<Path> replacePaths;
  for (auto const& rp : resp.requiresReplace) {
    Path p = pathFromProto(rp);
    auto before = ApplyPath(prior, p);
    auto after = ApplyPath(*planned, p);
    // A path found in only one of the two values is fine, for example an element being added. One
    // found in neither is an error, and the loop continues so that further bad paths are reported
    // too.
    if (!before && !after) {
      out.diagnostics.push_back(errorDiag(
          "Provider produced invalid plan",
          fmt::format("Provider {:?} has indicated \"requires replacement\" on {} for a non-existent attribute path "
                      "{}.{}",
                      options_.providerAddress, t.addr, pathGoString(p), kBugTail)));
      continue;
    }
    // The missing side becomes a null of the other side's type, so that there are two values to
    // compare.
    if (!before) before = Value::Null(after->type());
    if (!after) after = Value::Null(before->type());
    auto eq = Equals(*after, *before);
    // A comparison without an answer counts as a change, so a value that can't be compared yet
    // still leads to replacement.
    if (!eq || !*eq) replacePaths.push_back(std::move(p));
  }
  // Catches the path errors above, which do not return by themselves. It looks at the whole
  // outcome, so an error from an earlier step stops the plan as well.
  if (out.HasErrors()) return false;

  Action action;
  // The order matters: without a prior object it is a create, whatever paths were listed. Paths
  // that need replacement come next, and only then does equality decide between NoOp and Update.
  // An equality that can't be decided counts as an update.
  if (prior.IsNull()) action = Action::kCreate;
  else if (!replacePaths.empty()) action = Action::kDeleteThenCreate;
  else if (auto eq = Equals(*planned, prior); eq && *eq) action = Action::kNoOp;
  else action = Action::kUpdate;

  // requiresReplace keeps the provider's list as received, while replacePaths holds those that
  // take effect. ExpectNoChanges relies on the raw list.
  change = Change{.action = action,
                  .prior = prior,
                  .config = config,
                  .proposed = proposed,
                  .planned = *planned,
                  .priorPrivate = priorPrivate,
                  .plannedPrivate = resp.plannedPrivate,
                  .requiresReplace = resp.requiresReplace,
                  .replacePaths = std::move(replacePaths),
                  .legacyTypeSystem = resp.legacyTypeSystem};

  if (action == Action::kDeleteThenCreate) {
    // The new object is planned afresh: from no prior object, with the first
    // plan's private data.
    Value nullPrior = Value::Null(t.implied);
    auto again = provider_.PlanResourceChange({.typeName = t.type,
                                               .priorState = encode(nullPrior, t.implied),
                                               .proposedNewState = encode(ProposedNew(t.block(), nullPrior, config),
                                                                          t.implied),
                                               .config = encode(config, t.implied),
                                               .priorPrivate = resp.plannedPrivate});
    // Warnings here repeat the first plan's; only errors are added.
    if (hasErrors(again.diagnostics)) {
      append(out.diagnostics, again.diagnostics);
      return false;
    }
    auto replacement = decode(again.plannedState, t.implied, error);
    if (!replacement) {
      invalidPlan(t.addr + ": " + error);
      return false;
    }
    // Planned value and private data are replaced by those of the fresh plan. The prior object and
    // its private data stay, because the delete half of the replacement needs them.
    change.planned = std::move(*replacement);
    change.plannedPrivate = again.plannedPrivate;
  }

  // With the prior withheld, a tainted object came out as a create. Here it becomes a replacement
  // and gets its real prior object back, so that Apply destroys it first. A second plan request
  // isn't needed, as the first one already started from null.
  if (tainted && change.action == Action::kCreate) {
    change.action = Action::kDeleteThenCreate;
    change.prior = current->value;
    change.priorPrivate = current->privateData;
  }
  return true;
}

// Compares the plan made before the apply with the one made during it. An update that turns into a
// NoOp is accepted, as the new values may have removed the difference; another change of action is
// an error. The planned values are compared even if the actions differ, so both kinds of error can
// appear together.
void Workspace::checkFinalPlan(Target const& t, Change const& saved, Change const& final, Outcome& out) {
  if (saved.action != final.action && !(saved.action == Action::kUpdate && final.action == Action::kNoOp)) {
    out.diagnostics.push_back(errorDiag(
        "Provider produced inconsistent final plan",
        fmt::format("When expanding the plan for {} to include new values learned so far during apply, provider "
                    "{:?} changed the planned action from {} to {}.{}",
                    t.addr, options_.providerAddress, ActionName(saved.action), ActionName(final.action), kBugTail)));
  }
  for (auto const& p : AssertObjectCompatible(t.block(), saved.planned, final.planned)) {
    out.diagnostics.push_back(errorDiag(
        "Provider produced inconsistent final plan",
        fmt::format("When expanding the plan for {} to include new values learned so far during apply, provider "
                    "{:?} produced an invalid new value for {}.{}",
                    t.addr, options_.providerAddress, FormatError(p), kBugTail)));
  }
}

// Sends one change to the provider and works out what belongs in the state afterwards. When write
// is set, the caller must store the result even if there were errors; a result without an object
// then means that the entry is to be removed. The before argument is the object as it stood, used
// to restore its private data and tainted mark.
std::optional<Workspace::Object> Workspace::applyChange(Target const& t, Change const& change,
                                                        std::optional<Object> const& before, Outcome& out,
                                                        bool& write) {
  write = false;
  // A null configuration, as in a delete, is encoded with the resource's type, any other with the
  // type it carries itself.
  Type configType = change.config.IsNull() ? t.implied : change.config.type();
  auto resp = provider_.ApplyResourceChange({.typeName = t.type,
                                             .priorState = encode(change.prior, t.implied),
                                             .plannedState = encode(change.planned, t.implied),
                                             .config = encode(change.config, configType),
                                             .plannedPrivate = change.plannedPrivate});
  append(out.diagnostics, resp.diagnostics);
  std::string action(ActionName(change.action));

  Value newVal;
  std::string privateData = resp.privateData;
  // A host of the 0.12 era skips this branch, and the missing value becomes a decode error below.
  if (!resp.newState && !era012()) {
    // Providers should answer a partial object even on errors; keep the
    // prior one for a retry (none after a delete).
    newVal = change.planned.IsNull() ? Value::Null(t.implied) : change.prior;
    // If the provider has already reported an error, the missing state is taken as part of that
    // failure and not reported again.
    if (!out.HasErrors())
      out.diagnostics.push_back(errorDiag(
          "Provider produced invalid object",
          fmt::format("Provider {:?} produced a nil value after apply for {}.{}", options_.providerAddress, t.addr,
                      kBugTail)));
  } else {
    std::string error;
    auto v = decode(resp.newState, t.implied, error);
    if (!v) {
      // A result that does not fit the schema cannot be stored at all: the
      // host forgets the object.
      out.diagnostics.push_back(errorDiag(
          "Provider produced invalid object",
          fmt::format("Provider {:?} produced an invalid value after apply for {}. The result cannot not be saved in "
                      "the Terraform state.{}",
                      options_.providerAddress, t.addr + ": " + error, kBugTail)));
      write = true;
      return std::nullopt;
    }
    newVal = std::move(*v);
  }

  // The result has to fit the action: null after a delete, an object after anything else. This is
  // tested only while there are no errors, since a failed operation may well leave either behind.
  if (!out.HasErrors()) {
    if (change.action == Action::kDelete && !newVal.IsNull())
      out.diagnostics.push_back(errorDiag(
          "Provider returned invalid result object after apply",
          fmt::format("After applying a {} plan, the provider returned a non-null object for {}. Destroying should "
                      "always produce a null value, so this is always a bug in the provider and should be reported "
                      "in the provider's own repository. Terraform will still save this errant object in the state "
                      "for debugging and recovery.",
                      action, t.addr)));
    if (change.action != Action::kDelete && newVal.IsNull())
      out.diagnostics.push_back(errorDiag(
          "Provider returned invalid result object after apply",
          fmt::format("After applying a {} plan, the provider returned a null object for {}. Only destroying should "
                      "always produce a null value, so this is always a bug in the provider and should be reported "
                      "in the provider's own repository.",
                      action, t.addr)));
  }

  auto unknown = UnknownPaths(newVal);
  if (!unknown.empty()) {
    for (auto const& p : unknown)
      out.diagnostics.push_back(errorDiag(
          "Provider returned invalid result object after apply",
          fmt::format("After the apply operation, the provider still indicated an unknown value for {}{}. All values "
                      "must be known after apply, so this is always a bug in the provider and should be reported in "
                      "the provider's own repository. Terraform will still save the other known object values in "
                      "the state.",
                      t.addr, FormatCtyPath(p))));
    // Unknowns become null after being reported, so the known parts of the object can still be
    // stored.
    newVal = UnknownAsNull(newVal);
  }

  // The comparison with the plan is skipped after errors, when a partial result is to be expected,
  // and for deletes, which have no planned object.
  if (change.action != Action::kDelete && !out.HasErrors()) {
    auto problems = AssertObjectCompatible(t.block(), change.planned, newVal);
    if (!problems.empty()) {
      if (resp.legacyTypeSystem) {
        warn(tolerateLegacy(options_.providerAddress, "unexpected new value", t.addr, problems, out.tolerated));
      } else {
        for (auto const& p : problems)
          out.diagnostics.push_back(errorDiag(
              "Provider produced inconsistent result after apply",
              fmt::format("When applying changes to {}, provider {:?} produced an unexpected new value: {}.{}", t.addr,
                          options_.providerAddress, FormatError(p), kBugTail)));
      }
    }
  }

  bool failed = out.HasErrors();
  // Only a failed create taints the new object, which makes the next plan replace it. A failed
  // update stores what the provider answered without the mark.
  bool tainted = change.action == Action::kCreate && failed;
  if (failed && newVal.IsNull()) {
    // A failed operation that answered nothing keeps the prior object.
    newVal = change.prior;
    if (before) {
      privateData = before->privateData;
      tainted = before->tainted;
    }
  }
  write = true;
  return Object{.value = std::move(newVal), .privateData = std::move(privateData), .tainted = tainted};
}

// Having no object and having a null one mean the same here: the entry is removed. Otherwise the
// entry is overwritten as a whole.
void Workspace::store(Target const& t, std::optional<Object> const& object) {
  if (!object || object->value.IsNull()) {
    state_.erase(t.addr);
    return;
  }
  auto json = value::EncodeJSON(object->value, t.implied);
  if (!json) {
    warn(fmt::format("[ERROR] failed to encode {} in state: {}", t.addr, json.error().message()));
    state_.erase(t.addr);
    return;
  }
  // The value has the current schema's type by now, so it is stamped with that version, not with
  // the one it was first read at.
  state_[t.addr] = Instance{.attributesJSON = std::move(*json),
                            .schemaVersion = t.schema->version,
                            .privateData = object->privateData,
                            .tainted = object->tainted};
}

// The steps that Plan and Apply share. It fills t, config and current in turn, and they may be
// used only if it returns true. A resource without an object still gives true, with current left
// empty.
bool Workspace::prepare(std::string const& type, std::string const& name, std::string_view configJSON, Target& t,
                        value::Value& config, std::optional<Object>& current, Outcome& out) {
  auto const* rs = resourceSchema(schema_, options_.providerAddress, type, out.diagnostics);
  if (rs == nullptr) return false;
  t = Target{.type = type, .addr = type + "." + name, .schema = rs, .implied = rs->block.ImpliedType()};
  auto decoded = DecodeConfig(t.block(), configJSON);
  append(out.diagnostics, decoded.diagnostics);
  if (decoded.HasErrors()) return false;
  // The validate walk, before anything else.
  if (!validate(t, decoded.value, out)) return false;
  config = std::move(decoded.value);
  current = readState(t, out);
  // readState returns nothing both for a failure and for an absent object, so the errors in out
  // decide.
  return !out.HasErrors();
}

// Leaves state_ as it is: the refreshed object serves the plan and is then dropped.
PlanResult Workspace::Plan(std::string const& type, std::string const& name, std::string_view configJSON) {
  PlanResult out;
  Target t;
  Value config;
  std::optional<Object> current;
  if (!prepare(type, name, configJSON, t, config, current, out)) return out;
  // The result can be ignored because out carries the diagnostics along with the change.
  plan(t, current, config, out.change, out);
  return out;
}

// Runs a whole apply: plan, then the delete half of a replacement, then a second plan from the
// state as it is now, which must agree with the first, and at last the change itself. Each
// provider result is stored as soon as it arrives, so a later failure does not lose it.
ApplyResult Workspace::Apply(std::string const& type, std::string const& name, std::string_view configJSON) {
  ApplyResult out;
  Target t;
  Value config;
  std::optional<Object> current;
  if (!prepare(type, name, configJSON, t, config, current, out)) return out;
  Change saved;
  if (!plan(t, current, config, saved, out)) return out;
  // Callers see this first plan in the result, not the final one made below.
  out.change = saved;
  // What the refresh found is kept, whatever the apply does.
  store(t, current);
  out.newState = current ? current->value : Value::Null(t.implied);
  // A NoOp ends here without an apply request, but what the refresh found has already been stored.
  if (saved.action == Action::kNoOp) return out;

  bool write = false;
  // The object the second plan starts from. It is empty for a create and is cleared once a
  // replacement has deleted the old object.
  std::optional<Object> base = current;
  if (saved.action == Action::kDeleteThenCreate) {
    // The first half of a replacement is an ordinary delete. It gets the old object's private data
    // as planned private data, since what the plan returned belongs to the new object.
    Change del{.action = Action::kDelete,
               .prior = saved.prior,
               .config = Value::Null(t.implied),
               .planned = Value::Null(t.implied),
               .priorPrivate = saved.priorPrivate,
               .plannedPrivate = saved.priorPrivate};
    auto after = applyChange(t, del, current, out, write);
    // Stored before the create is tried: if that fails, the old object must not reappear in the
    // state.
    if (write) store(t, after);
    if (out.HasErrors()) {
      // After a failed delete, the object that applyChange kept is reported and the create is not
      // attempted.
      out.newState = after ? after->value : Value::Null(t.implied);
      return out;
    }
    base = std::nullopt;
  } else if (current) {
    // The apply walk reads the state again, through an upgrade.
    base = upgrade(t, *State(type, name), out);
    if (out.HasErrors()) return out;
    // An upgrade that answers null leaves nothing to plan from, so the second plan becomes a
    // create.
    if (base && base->value.IsNull()) base = std::nullopt;
  }

  Change final;
  if (!plan(t, base, config, final, out)) return out;
  // With the old object gone, the second plan can only see a create. It is renamed for the
  // comparison, or checkFinalPlan would report a changed action.
  if (saved.action == Action::kDeleteThenCreate && final.action == Action::kCreate)
    final.action = Action::kDeleteThenCreate;
  checkFinalPlan(t, saved, final, out);
  if (out.HasErrors()) return out;
  // Reached when an update has turned into a NoOp: nothing is sent, and the object stays as it was
  // stored.
  if (final.action == Action::kNoOp) {
    out.newState = base ? base->value : Value::Null(t.implied);
    return out;
  }
  // The final action is a replacement here only if the saved one was too, because checkFinalPlan
  // has refused the other cases. The delete has therefore already run.
  if (final.action == Action::kDeleteThenCreate) {
    // The old object is gone by now: what remains is a create.
    final.action = Action::kCreate;
    final.prior = Value::Null(t.implied);
  }
  auto after = applyChange(t, final, base, out, write);
  if (write) store(t, after);
  out.newState = after ? after->value : Value::Null(t.implied);
  return out;
}

// Needs no configuration, and so skips decoding and validation. The object is refreshed first, so
// the provider is asked to delete what exists now.
ApplyResult Workspace::Destroy(std::string const& type, std::string const& name) {
  ApplyResult out;
  auto const* rs = resourceSchema(schema_, options_.providerAddress, type, out.diagnostics);
  if (rs == nullptr) return out;
  Target t{.type = type, .addr = type + "." + name, .schema = rs, .implied = rs->block.ImpliedType()};
  auto current = readState(t, out);
  if (out.HasErrors()) return out;
  store(t, current);
  out.newState = Value::Null(t.implied);
  // If nothing is stored or the remote object is already gone, there is nothing to delete and the
  // provider gets no apply request. The stored entry, if there was one, was removed just above.
  if (!current) return out;
  // Destroying is planned by the host alone: a providers that does not
  // declare otherwise gets no plan request for it.
  out.change = Change{.action = Action::kDelete,
                      .prior = current->value,
                      .config = Value::Null(t.implied),
                      .planned = Value::Null(t.implied),
                      .priorPrivate = current->privateData,
                      .plannedPrivate = current->privateData};
  bool write = false;
  // Passing current as the object before lets a failed delete keep its private data and tainted
  // mark.
  auto after = applyChange(t, out.change, current, out, write);
  if (write) store(t, after);
  out.newState = after ? after->value : Value::Null(t.implied);
  return out;
}

// Accepts exactly one object, of the requested type and not null, and reads it once before storing
// it. State is written in the last step alone, so a failed import leaves nothing behind.
Outcome Workspace::Import(std::string const& type, std::string const& name, std::string const& id) {
  Outcome out;
  auto const* rs = resourceSchema(schema_, options_.providerAddress, type, out.diagnostics);
  if (rs == nullptr) return out;
  Target t{.type = type, .addr = type + "." + name, .schema = rs, .implied = rs->block.ImpliedType()};
  // Checked before the provider is called, so an object already under this address can't be
  // overwritten.
  if (state_.count(t.addr)) {
    out.diagnostics.push_back(errorDiag(
        "Resource already managed by Terraform",
        fmt::format("Terraform is already managing a remote object for {}. To import to this address you must first "
                    "remove the existing object from the state.",
                    t.addr)));
    return out;
  }
  auto resp = provider_.ImportResourceState({.typeName = type, .id = id});
  append(out.diagnostics, resp.diagnostics);
  if (hasErrors(resp.diagnostics)) return out;
  // (The missing spaces are the host's own.)
  if (resp.importedResources.empty()) {
    out.diagnostics.push_back(errorDiag(
        "Import returned no resources",
        fmt::format("While attempting to import with ID {}, the providerreturned no instance states.", id)));
    return out;
  }
  if (resp.importedResources.size() > 1) {
    out.diagnostics.push_back(errorDiag(
        "Multiple import states not supported",
        fmt::format("While attempting to import with ID {}, the provider returned multiple resource instance states. "
                    "This is not currently supported.",
                    id)));
    return out;
  }
  auto const& imported = resp.importedResources.front();
  if (imported.typeName.empty()) {
    out.diagnostics.push_back(errorDiag(fmt::format("import of {} didn't set type", t.addr)));
    return out;
  }
  if (imported.typeName != type) {
    out.diagnostics.push_back(
        errorDiag(fmt::format("import of {} produced an object of type {:?}", t.addr, imported.typeName)));
    return out;
  }
  std::string error;
  // The import response is decoded like any other state, so a missing one fails on a 0.12 host and
  // counts as null on a newer one.
  auto v = decode(imported.state, t.implied, error);
  if (!v) {
    out.diagnostics.push_back(errorDiag(error));
    return out;
  }
  if (v->IsNull()) {
    out.diagnostics.push_back(errorDiag(
        "Import returned null resource",
        fmt::format("While attempting to import with ID {}, the providerreturned an instance with no state.", id)));
    return out;
  }
  auto refreshed = refresh(t, Object{.value = *v, .privateData = imported.privateData}, out);
  // This test has to come before the store: a failed refresh hands back the object it was given,
  // which would otherwise be saved as if it had been read.
  if (out.HasErrors()) return out;
  // A null here means that the provider accepted the ID but found no object when reading it.
  if (!refreshed || refreshed->value.IsNull()) {
    out.diagnostics.push_back(errorDiag(
        "Cannot import non-existent remote object",
        fmt::format("While attempting to import an existing object to {:?}, the provider detected that no object "
                    "exists with the given id. Only pre-existing objects can be imported; check that the id is "
                    "correct and that it is associated with the provider's configured region or endpoint, or use "
                    "\"terraform apply\" to create a new remote object for this resource.",
                    t.addr)));
    return out;
  }
  store(t, refreshed);
  return out;
}

// Stores what the provider reports now and removes the entry if the object is gone. After an
// error, the stored state stays as it was.
Outcome Workspace::Refresh(std::string const& type, std::string const& name) {
  Outcome out;
  auto const* rs = resourceSchema(schema_, options_.providerAddress, type, out.diagnostics);
  if (rs == nullptr) return out;
  Target t{.type = type, .addr = type + "." + name, .schema = rs, .implied = rs->block.ImpliedType()};
  auto current = readState(t, out);
  if (out.HasErrors()) return out;
  store(t, current);
  return out;
}

::testing::AssertionResult Workspace::ExpectNoChanges(std::string const& type, std::string const& name,
                                                      std::string_view configJSON) {
  auto p = Plan(type, name, configJSON);
  std::string addr = type + "." + name;
  if (p.HasErrors()) return ::testing::AssertionFailure() << "plan of " << addr << " failed:\n" << p.Text();
  auto const& c = p.change;
  std::string differences;
  // The differences are collected up front, as two of the failures below print them. Without an
  // object on both sides there are no attributes to compare, and the action alone has to explain
  // the failure.
  if (!c.prior.IsNull() && !c.planned.IsNull() && c.prior.type().kind() == Kind::kObject) {
    for (auto const& [attr, t] : c.prior.type().Attributes()) {
      Value before = c.prior.GetAttr(attr);
      Value after = c.planned.GetAttr(attr);
      if (!(before == after)) differences += fmt::format("\n  {}: {} => {}", attr, GoString(before), GoString(after));
    }
  }
  if (c.action != Action::kNoOp)
    return ::testing::AssertionFailure() << "plan of " << addr << " is " << ActionName(c.action) << ", not NoOp"
                                         << differences;
  // Stricter than the action: Equals found the two values equal, but they must also be identical
  // under ==.
  if (!(c.planned == c.prior))
    return ::testing::AssertionFailure() << "plan of " << addr
                                         << " is a NoOp by value, but the planned object is not the prior one"
                                         << differences;
  // Looks at the provider's raw list, so a path whose value did not change is reported here even
  // though it had no effect on the action.
  if (!c.requiresReplace.empty())
    return ::testing::AssertionFailure() << "plan of " << addr << " changes nothing but lists "
                                         << c.requiresReplace.size() << " paths that require replacement";
  return ::testing::AssertionSuccess();
}

// Returns nullptr if nothing is stored. The pointer refers to the entry itself and must not be
// used after that entry is removed.
Instance const* Workspace::State(std::string const& type, std::string const& name) const {
  auto it = state_.find(type + "." + name);
  return it == state_.end() ? nullptr : &it->second;
}

// An unknown type is an error, while a known type without an instance gives null. The JSON is
// decoded directly against the current type, with no upgrade, so state set at an older version may
// fail to decode.
Result<Value> Workspace::StateValue(std::string const& type, std::string const& name) const {
  auto rs = schema_.resources.find(type);
  if (rs == schema_.resources.end()) return Errorf("unknown resource type {:?}", type);
  Type implied = rs->second.block.ImpliedType();
  auto const* instance = State(type, name);
  if (instance == nullptr) return Value::Null(implied);
  return value::DecodeJSON(instance->attributesJSON, implied);
}

// Replaces an existing entry without checking the type or the JSON; both are first looked at when
// a later operation reads the state.
void Workspace::SetState(std::string const& type, std::string const& name, Instance instance) {
  state_[type + "." + name] = std::move(instance);
}

// Forgets the object without telling the provider, unlike Destroy. Removing an address that isn't
// stored does nothing.
void Workspace::RemoveState(std::string const& type, std::string const& name) { state_.erase(type + "." + name); }

}  // namespace tarvenix::testing::host_core
