/*
 * Merges and checks schema-described values around a provider's plan and apply. ProposedNew
 * combines prior state and config into a proposed value, AssertPlanValid compares a planned value
 * with config and prior, and AssertObjectCompatible compares an applied value with the planned
 * one. These walk a Block's attributes, then its nested blocks by nesting mode, and the two checks
 * gather PathErrors in a vector that stays empty when nothing is wrong.
 * NormalizeObjectFromLegacySDK reshapes block containers, for instance null lists into empty ones,
 * which AssertPlanValid requires. The remaining functions compare, navigate or clean values that
 * may hold unknowns.
 */
#include "tests/testing/host_core/objchange.h"

#include <fmt/format.h>

namespace tarvenix::testing::host_core {
namespace {

using value::Kind;
using value::Type;
using value::Value;

// Takes the path by value, so the caller's path stays as it was and can be extended again for the
// next sibling.
Path with(Path path, PathStep step) {
  path.push_back(std::move(step));
  return path;
}

Value indexKey(size_t i) { return Value::Int(static_cast<int64_t>(i)); }

// Treats a null object as one whose attributes are null, with the type supplied by the caller.
// Only null is handled here: an unknown object goes on to GetAttr, which happens when
// proposedNewNested passes an unknown prior element.
Value nullOr(Value const& object, std::string const& name, Type const& type) {
  if (object.IsNull()) return Value::Null(type);
  return object.GetAttr(name);
}

Value rebuildObject(Type const& type, std::map<std::string, Value> attrs) {
  return Value::Object(type.Attributes(), std::move(attrs));
}

// ---- proposed new state ------------------------------------------------------

Value proposedNewBlock(Block const& block, Value const& prior, Value const& config);

// Config wins except where a computed attribute is left unset, which keeps its prior value. With
// prior id "i-1" and name "a" and neither configured, a computed id stays "i-1", while a name that
// is not computed becomes null, so removing an argument clears it.
std::map<std::string, Value> proposedNewAttributes(Block const& block, Value const& prior, Value const& config) {
  std::map<std::string, Value> out;
  for (auto const& [name, attr] : block.attributes) {
    Value priorV = nullOr(prior, name, attr.type);
    Value configV = config.GetAttr(name);
    // Optional+computed attributes are computed only while unconfigured.
    out[name] = attr.computed && configV.IsNull() ? priorV : configV;
  }
  return out;
}

// Each set element with every computed attribute (at any depth of nested
// blocks) nulled, to compare with configured elements.
Value computedAsNull(Block const& block, Value const& v) {
  if (v.IsNull() || v.IsUnknown()) return v;
  std::map<std::string, Value> attrs;
  for (auto const& [name, attr] : block.attributes) {
    Value a = v.GetAttr(name);
    // Unknown computed values are left unknown. A prior element with computed id "x" and port 80
    // becomes id null and port 80, which equals a configured element that sets only the port.
    attrs[name] = attr.computed && !a.IsNull() && !a.IsUnknown() ? Value::Null(attr.type) : a;
  }
  for (auto const& [name, nb] : block.blockTypes) {
    Value b = v.GetAttr(name);
    // A null or unknown container has no elements to walk, so it is carried over as it is.
    if (b.IsNull() || b.IsUnknown()) {
      attrs[name] = b;
      continue;
    }
    switch (nb.nesting) {
      case Nesting::kSingle:
      case Nesting::kGroup: attrs[name] = computedAsNull(nb.block, b); break;
      case Nesting::kList:
      case Nesting::kSet: {
        std::vector<Value> elements;
        for (auto const& e : b.Elements()) elements.push_back(computedAsNull(nb.block, e));
        attrs[name] = nb.nesting == Nesting::kList ? Value::List(nb.ImpliedType(), std::move(elements))
                                                   : Value::Set(nb.ImpliedType(), std::move(elements));
        break;
      }
      case Nesting::kMap: {
        std::map<std::string, Value> elements;
        for (auto const& [k, e] : b.MapElements()) elements[k] = computedAsNull(nb.block, e);
        attrs[name] = Value::Map(nb.ImpliedType(), std::move(elements));
        break;
      }
    }
  }
  return rebuildObject(v.type(), std::move(attrs));
}

// Merges one block type. For lists, maps and sets, prior and config are the whole collections, and
// element is the type of one member. The modes differ in how a configured member finds its prior:
// by position, by key, or by equality of the non-computed values.
Value proposedNewNested(NestedBlock const& nb, Value const& prior, Value const& config) {
  // Only a dynamic block over an unknown collection is wholly unknown.
  if (config.IsUnknown()) return config;
  Type element = nb.ImpliedType();
  switch (nb.nesting) {
    case Nesting::kSingle:
      // For a single block null means absent, so a block dropped from config is dropped from the
      // result even when the prior has one.
      if (config.IsNull()) return config;
      return ProposedNew(nb.block, prior, config);
    // Unlike a single block, a null config is not returned here: ProposedNew then gives back the
    // prior.
    case Nesting::kGroup: return ProposedNew(nb.block, prior, config);
    case Nesting::kList: {
      // Null and empty config both give an empty list, not a null one, because assertPlanValid
      // rejects null for this nesting mode.
      if (config.IsNull() || config.Length() == 0) return Value::List(element, {});
      std::vector<Value> out;
      auto const& elements = config.Elements();
      for (size_t i = 0; i < elements.size(); ++i) {
        // Members pair by position. With prior [a, b] and config [x, y, z], x merges with a, y
        // with b, and z is taken from config untouched, so its unset computed attributes stay
        // null. Removing the first configured block therefore shifts which prior the others
        // inherit from.
        if (!prior.IsUnknown() && (prior.IsNull() || i >= prior.Length())) {
          out.push_back(elements[i]);
          continue;
        }
        // An unknown prior has no elements to index, so each configured element is merged with an
        // unknown one instead.
        Value priorE = prior.IsUnknown() ? Value::Unknown(element) : prior.Elements()[i];
        out.push_back(ProposedNew(nb.block, priorE, elements[i]));
      }
      return Value::List(element, std::move(out));
    }
    case Nesting::kMap: {
      if (config.IsNull() || config.Length() == 0) return Value::Map(element, {});
      std::map<std::string, Value> out;
      for (auto const& [key, configE] : config.MapElements()) {
        // Members pair by key, so adding or removing one key leaves the pairing of the others
        // alone.
        if (!prior.IsUnknown() && (prior.IsNull() || !prior.MapElements().count(key))) {
          out[key] = configE;
          continue;
        }
        Value priorE = prior.IsUnknown() ? Value::Unknown(element) : prior.MapElements().at(key);
        out[key] = ProposedNew(nb.block, priorE, configE);
      }
      return Value::Map(element, std::move(out));
    }
    case Nesting::kSet: {
      // Elements correlate only when all their non-computed values match:
      // any configured change makes a new element.
      std::vector<std::pair<Value, Value>> compare;
      // Each pair holds the original element and its form with computed values nulled. The second
      // is used for matching, the first supplies the computed values that are carried over.
      if (!prior.IsUnknown() && !prior.IsNull())
        for (auto const& e : prior.Elements()) compare.emplace_back(e, computedAsNull(nb.block, e));
      if (config.IsNull() || config.Length() == 0) return Value::Set(element, {});
      // A prior element gives its computed values to at most one configured element, so two
      // results cannot inherit the same id from a single prior.
      std::vector<bool> used(compare.size(), false);
      std::vector<Value> out;
      for (auto const& configE : config.Elements()) {
        // Stays null when nothing matches, and ProposedNew then starts from the block's empty
        // value. If the prior has id "a" and port 80, a configured port 80 inherits the id, while
        // a configured port 81 does not.
        Value priorE = Value::Null(element);
        for (size_t i = 0; i < compare.size(); ++i) {
          if (used[i] || !(compare[i].second == configE)) continue;
          priorE = compare[i].first;
          used[i] = true;
          break;
        }
        out.push_back(ProposedNew(nb.block, priorE, configE));
      }
      return Value::Set(element, std::move(out));
    }
  }
  return config;
}

Value proposedNewBlock(Block const& block, Value const& prior, Value const& config) {
  // There are no attributes to read from such a config, so the prior stands unchanged. A null
  // config with a non-null prior thus yields the prior, not null.
  if (config.IsNull() || config.IsUnknown()) return prior;
  auto attrs = proposedNewAttributes(block, prior, config);
  for (auto const& [name, nb] : block.blockTypes) {
    // The type comes from the implied type of the enclosing block, because a missing prior must
    // become a null of the whole collection type, not of one element.
    Value priorV = nullOr(prior, name, block.ImpliedType().Attributes().at(name));
    attrs[name] = proposedNewNested(nb, priorV, config.GetAttr(name));
  }
  return rebuildObject(config.type(), std::move(attrs));
}

// ---- plan validity -----------------------------------------------------------

void assertPlannedValueValid(Attribute const& attr, Value const& priorV, Value const& configV, Value const& plannedV,
                             Path const& path, std::vector<PathError>& errs) {
  if (plannedV == configV) return;  // nothing changed at all
  // The provider kept an equivalent prior value in place of the configured one.
  if (plannedV == priorV && !priorV.IsNull() && !configV.IsNull()) return;
  // An attribute that is computed and not optional is the provider's to fill, so any planned value
  // is accepted.
  if (attr.computed && !attr.optional) return;
  // An optional and computed attribute left out of config is also the provider's choice. Once it
  // is configured, it falls through to the comparisons below.
  if (configV.IsNull() && attr.computed) return;
  // Example: a plain optional attribute is unset but the plan says "x". Here, as in the two later
  // branches, the sensitive variant of the message leaves the values out.
  if (configV.IsNull() && !plannedV.IsNull()) {
    errs.push_back({path, attr.sensitive ? "sensitive planned value for a non-computed attribute"
                                         : fmt::format("planned value {} for a non-computed attribute",
                                                       GoString(plannedV))});
    return;
  }
  // From here on config is set and the plan departs from it. With prior "A" and config "a", a
  // planned "A" was accepted earlier, while a planned "b" reaches the last error. A null prior
  // gets the shorter message, as there is no prior value to quote.
  if (priorV.IsNull()) {
    errs.push_back({path, attr.sensitive ? "sensitive planned value does not match config value"
                                         : fmt::format("planned value {} does not match config value {}",
                                                       GoString(plannedV), GoString(configV))});
    return;
  }
  errs.push_back({path, attr.sensitive ? "sensitive planned value does not match config value nor prior value"
                                       : fmt::format("planned value {} does not match config value {} nor prior value {}",
                                                     GoString(plannedV), GoString(configV), GoString(priorV))});
}

// Compares one object level and calls itself for nested blocks, appending to errs as it goes. A
// mismatch ends the check for its own branch only, so one run can report problems in several
// places.
void assertPlanValid(Block const& block, Value const& prior, Value const& config, Value const& planned,
                     Path const& path, std::vector<PathError>& errs) {
  if (planned.IsNull() && !config.IsNull()) {
    errs.push_back({path, "planned for absence but config wants existence"});
    return;
  }
  if (config.IsNull() && !planned.IsNull()) {
    errs.push_back({path, "planned for existence but config wants absence"});
    return;
  }
  // After the two tests above, config and planned are either both null or both present. Below this
  // line only prior may still be null, which is why it is read through nullOr.
  if (planned.IsNull()) return;

  // Kept in a local because blockType below is a reference into its attributes.
  Type implied = block.ImpliedType();
  for (auto const& [name, attr] : block.attributes) {
    Value configV = nullOr(config, name, attr.type);
    Value priorV = nullOr(prior, name, attr.type);
    Value plannedV = nullOr(planned, name, attr.type);
    assertPlannedValueValid(attr, priorV, configV, plannedV, with(path, PathStep::Attr(name)), errs);
  }

  for (auto const& [name, nb] : block.blockTypes) {
    Path here = with(path, PathStep::Attr(name));
    Type const& blockType = implied.Attributes().at(name);
    Value plannedV = planned.GetAttr(name);
    Value configV = config.GetAttr(name);
    Value priorV = nullOr(prior, name, blockType);

    // Only a single block may use null for "no block". The other modes have an empty form, and
    // requiring it lets the code below take lengths and elements of the plan.
    if (nb.nesting != Nesting::kSingle && plannedV.IsNull()) {
      char const* mode = nb.nesting == Nesting::kList  ? "list"
                         : nb.nesting == Nesting::kMap ? "map"
                         : nb.nesting == Nesting::kSet ? "set"
                                                       : "group";
      errs.push_back({here, fmt::format("attribute representing a {} of nested blocks must be empty to indicate no "
                                        "blocks, not null",
                                        mode)});
      continue;
    }
    if (plannedV == configV) continue;
    // An unknown collection in config has to be planned as that same value, which the equality
    // test above has let through. What arrives here is a plan that put something else in its
    // place.
    if (configV.IsUnknown()) {
      errs.push_back({here, fmt::format("planned value {} for unknown dynamic block", GoString(plannedV))});
      continue;
    }
    // Not knowing a nested value is expressed inside the blocks, on their attributes, so that the
    // number of blocks can still be compared with config.
    if (plannedV.IsUnknown()) {
      errs.push_back({here, "attribute representing nested block must not be unknown itself; set nested attribute "
                            "values to unknown instead"});
      continue;
    }
    char const* const kUnknownElement =
        "element representing nested block must not be unknown itself; set nested attribute values to unknown "
        "instead";
    Type element = nb.ImpliedType();
    switch (nb.nesting) {
      case Nesting::kSingle:
      // Whether the block exists is checked by the recursive call, whose first two tests report a
      // block present on one side only.
      case Nesting::kGroup: assertPlanValid(nb.block, priorV, configV, plannedV, here, errs); break;
      case Nesting::kList: {
        // A null here can only come from a legacy provider's value placed by
        // ignore_changes; compare it as no blocks.
        if (configV.IsNull()) configV = Value::List(element, {});
        // Equal lengths let the loop below index config with positions from the plan. The continue
        // leaves the switch as well and goes on to the next block type.
        if (plannedV.Length() != configV.Length()) {
          errs.push_back({here, fmt::format("block count in plan ({}) disagrees with count in config ({})",
                                            plannedV.Length(), configV.Length())});
          continue;
        }
        for (size_t i = 0; i < plannedV.Length(); ++i) {
          Path at = with(here, PathStep::Index(indexKey(i)));
          Value const& plannedE = plannedV.Elements()[i];
          if (plannedE.IsUnknown()) {
            errs.push_back({at, kUnknownElement});
            continue;
          }
          // A block beyond the end of the prior list is checked as a new one, with a null prior.
          // With one prior block and two planned, index 1 gets the null.
          Value priorE = !priorV.IsNull() && !priorV.IsUnknown() && i < priorV.Length() ? priorV.Elements()[i]
                                                                                         : Value::Null(element);
          assertPlanValid(nb.block, priorE, configV.Elements()[i], plannedE, at, errs);
        }
        break;
      }
      case Nesting::kMap: {
        if (configV.IsNull()) configV = Value::Map(element, {});
        if (plannedV.Length() != configV.Length()) {
          errs.push_back({here, fmt::format("block count in plan ({}) disagrees with count in config ({})",
                                            plannedV.Length(), configV.Length())});
          continue;
        }
        for (auto const& [key, plannedE] : plannedV.MapElements()) {
          Path at = with(here, PathStep::Index(Value::String(key)));
          if (plannedE.IsUnknown()) {
            errs.push_back({at, kUnknownElement});
            continue;
          }
          // Equal counts do not prove equal keys. Plan keys a and b against config keys a and c
          // pass the count test, then b is reported here and c by the loop that follows.
          auto c = configV.MapElements().find(key);
          if (c == configV.MapElements().end()) {
            errs.push_back({at, fmt::format("block key {} from plan is not present in config", GoQuote(key))});
            continue;
          }
          Value priorE = Value::Null(element);
          if (!priorV.IsNull() && !priorV.IsUnknown() && priorV.MapElements().count(key))
            priorE = priorV.MapElements().at(key);
          assertPlanValid(nb.block, priorE, c->second, plannedE, at, errs);
        }
        for (auto const& [key, e] : configV.MapElements())
          if (!plannedV.MapElements().count(key))
            errs.push_back({here, fmt::format("block key {} from config is not present in plan", GoQuote(key))});
        break;
      }
      case Nesting::kSet:
        // Set elements have no identity to correlate them by; only their
        // being known is checked.
        for (auto const& plannedE : plannedV.Elements())
          if (plannedE.IsUnknown()) errs.push_back({with(here, PathStep::Index(plannedE)), kUnknownElement});
        break;
    }
  }
}

// ---- compatibility -----------------------------------------------------------

bool conforms(Type const& actual, Type const& want) {
  // Dynamic is a wildcard on the wanted side only: list of string conforms to list of dynamic, but
  // an actual dynamic type does not conform to string.
  if (want.kind() == Kind::kDynamic) return true;
  if (actual.kind() != want.kind()) return false;
  switch (want.kind()) {
    case Kind::kList:
    case Kind::kSet:
    case Kind::kMap: return conforms(actual.Element(), want.Element());
    case Kind::kObject: {
      // Equal sizes plus finding each wanted name prove that both objects have the same attribute
      // names, so a second loop over actual is not needed.
      if (actual.Attributes().size() != want.Attributes().size()) return false;
      for (auto const& [name, t] : want.Attributes()) {
        auto it = actual.Attributes().find(name);
        if (it == actual.Attributes().end() || !conforms(it->second, t)) return false;
      }
      return true;
    }
    default: return true;
  }
}

std::string indexStrForErrors(Value const& key) {
  if (key.type().kind() == Kind::kString) return GoQuote(key.AsString());
  if (key.type().kind() == Kind::kNumber) return key.AsNumber().ToString();
  return GoString(key);
}

void assertValueCompatible(Value const& planned, Value const& actual, Path const& path, std::vector<PathError>& errs);

// Every element of each set must correlate with at least one of the other.
template <typename Correlates>
void assertSetValuesCompatible(Value const& planned, Value const& actual, Path const& path, Correlates correlates,
                               std::vector<PathError>& errs) {
  // Correlation is not a pairing: one element may match several on the other side. A planned set
  // with one unknown string correlates with both "a" and "b", so this check passes, and the growth
  // from one to two is left to the caller's length test.
  auto const& as = planned.Elements();
  auto const& bs = actual.Elements();
  std::vector<bool> aeqs(as.size(), false), beqs(bs.size(), false);
  for (size_t ai = 0; ai < as.size(); ++ai) {
    for (size_t bi = 0; bi < bs.size(); ++bi) {
      // The comparison is skipped only when both flags are already set, because it could then
      // change nothing.
      if (aeqs[ai] && beqs[bi]) continue;
      if (correlates(as[ai], bs[bi])) aeqs[ai] = beqs[bi] = true;
    }
  }
  size_t before = errs.size();
  for (size_t i = 0; i < as.size(); ++i)
    if (!aeqs[i])
      errs.push_back({path, fmt::format("planned set element {} does not correlate with any element in actual",
                                        GoString(as[i]))});
  // Unmatched actual elements are reported only if the planned ones all matched. A change from
  // {"a"} to {"b"} thus gives one error, about the planned "a", instead of two.
  if (errs.size() > before) return;
  for (size_t i = 0; i < bs.size(); ++i)
    if (!beqs[i])
      errs.push_back({path, fmt::format("actual set element {} does not correlate with any element in plan",
                                        GoString(bs[i]))});
}

void assertValueCompatible(Value const& planned, Value const& actual, Path const& path, std::vector<PathError>& errs) {
  Type const& ty = planned.type();
  if (ty.kind() == Kind::kDynamic) return;
  // The type is checked before the unknown test below, so a planned unknown string still rejects a
  // final number.
  if (!conforms(actual.type(), ty)) {
    errs.push_back({path, fmt::format("wrong final value type: {} required", ty.FriendlyName())});
    return;
  }
  if (planned.IsUnknown()) return;  // any value of the type will do
  if (actual.IsNull()) {
    if (!planned.IsNull()) errs.push_back({path, fmt::format("was {}, but now null", GoString(planned))});
    return;
  }
  if (planned.IsNull()) {
    errs.push_back({path, fmt::format("was null, but now {}", GoString(actual))});
    return;
  }
  // Planned is known and not null by now, so an unknown result would be a step back from what was
  // promised.
  if (actual.IsUnknown()) {
    errs.push_back({path, "was known, but now unknown"});
    return;
  }
  switch (ty.kind()) {
    case Kind::kString:
    case Kind::kNumber:
    case Kind::kBool:
      if (!(planned == actual))
        errs.push_back({path, fmt::format("was {}, but now {}", GoString(planned), GoString(actual))});
      return;
    case Kind::kList: {
      auto const& p = planned.Elements();
      auto const& a = actual.Elements();
      // Missing and extra elements are reported at the list's own path, with the index in the
      // text: planned [1, 2] against actual [1] gives "element 1 has vanished". Shared positions
      // are compared one by one.
      for (size_t i = 0; i < p.size(); ++i) {
        if (i >= a.size()) {
          errs.push_back({path, fmt::format("element {} has vanished", i)});
          continue;
        }
        assertValueCompatible(p[i], a[i], with(path, PathStep::Index(indexKey(i))), errs);
      }
      for (size_t i = p.size(); i < a.size(); ++i)
        errs.push_back({path, fmt::format("new element {} has appeared", i)});
      return;
    }
    case Kind::kMap: {
      auto const& p = planned.MapElements();
      auto const& a = actual.MapElements();
      for (auto const& [k, pe] : p) {
        auto it = a.find(k);
        if (it == a.end()) {
          errs.push_back({path, fmt::format("element {} has vanished", indexStrForErrors(Value::String(k)))});
          continue;
        }
        assertValueCompatible(pe, it->second, with(path, PathStep::Index(Value::String(k))), errs);
      }
      for (auto const& [k, ae] : a)
        if (!p.count(k))
          errs.push_back({path, fmt::format("new element {} has appeared", indexStrForErrors(Value::String(k)))});
      return;
    }
    case Kind::kObject:
      for (auto const& [name, t] : ty.Attributes())
        assertValueCompatible(planned.GetAttr(name), actual.GetAttr(name), with(path, PathStep::Attr(name)), errs);
      return;
    case Kind::kSet: {
      assertSetValuesCompatible(
          planned, actual, path,
          [&](Value const& p, Value const& a) {
            // The recursive check serves as a yes or no test here. Its errors go to a throwaway
            // list, since a failed pair is no problem while another pair may still match.
            std::vector<PathError> inner;
            assertValueCompatible(p, a, with(path, PathStep::Index(a)), inner);
            return inner.empty();
          },
          errs);
      // Shrinking is allowed: a planned set of an unknown and "a" may end up as just {"a"},
      // because both planned elements correlate with it.
      if (planned.Length() < actual.Length())
        errs.push_back({path, fmt::format("length changed from {} to {}", planned.Length(), actual.Length())});
      return;
    }
    case Kind::kDynamic: return;
  }
}

void assertObjectCompatible(Block const& block, Value const& planned, Value const& actual, Path const& path,
                            std::vector<PathError>& errs) {
  // At the root the path is empty, so the message itself has to name its subject.
  std::string atRoot = path.empty() ? "Root object " : "";
  if (planned.IsNull() && !actual.IsNull()) {
    errs.push_back({path, atRoot + "was absent, but now present"});
    return;
  }
  if (actual.IsNull() && !planned.IsNull()) {
    errs.push_back({path, atRoot + "was present, but now absent"});
    return;
  }
  if (planned.IsNull()) return;

  for (auto const& [name, attr] : block.attributes) {
    Path here = with(path, PathStep::Attr(name));
    // Collected apart from errs because these messages quote values, and for a sensitive attribute
    // they are replaced by a single one.
    std::vector<PathError> more;
    assertValueCompatible(planned.GetAttr(name), actual.GetAttr(name), here, more);
    if (attr.sensitive) {
      // A vague message, so that nothing of the value is shown.
      if (!more.empty()) errs.push_back({here, "inconsistent values for sensitive attribute"});
    } else {
      errs.insert(errs.end(), more.begin(), more.end());
    }
  }
  for (auto const& [name, nb] : block.blockTypes) {
    Path here = with(path, PathStep::Attr(name));
    Value plannedV = planned.GetAttr(name);
    Value actualV = actual.GetAttr(name);
    switch (nb.nesting) {
      case Nesting::kSingle:
      case Nesting::kGroup:
        // An unknown placeholder block may have expanded to no block at all.
        if (plannedV.IsUnknown() && actualV.IsNull()) continue;
        assertObjectCompatible(nb.block, plannedV, actualV, here, errs);
        break;
      case Nesting::kList: {
        // Lengths and elements can be compared only when both containers are known and not null.
        // Other combinations end the check for this block type.
        if (plannedV.IsUnknown() || actualV.IsUnknown() || plannedV.IsNull() || actualV.IsNull()) continue;
        if (plannedV.Length() != actualV.Length()) {
          errs.push_back({here, fmt::format("block count changed from {} to {}", plannedV.Length(), actualV.Length())});
          continue;
        }
        for (size_t i = 0; i < plannedV.Length(); ++i)
          assertObjectCompatible(nb.block, plannedV.Elements()[i], actualV.Elements()[i],
                                 with(here, PathStep::Index(indexKey(i))), errs);
        break;
      }
      case Nesting::kMap: {
        if (plannedV.IsUnknown() || actualV.IsUnknown() || plannedV.IsNull() || actualV.IsNull()) continue;
        if (plannedV.Length() != actualV.Length()) {
          errs.push_back({here, fmt::format("block count changed from {} to {}", plannedV.Length(), actualV.Length())});
          continue;
        }
        for (auto const& [key, plannedE] : plannedV.MapElements()) {
          auto it = actualV.MapElements().find(key);
          if (it == actualV.MapElements().end()) continue;
          assertObjectCompatible(nb.block, plannedE, it->second, with(here, PathStep::Index(Value::String(key))), errs);
        }
        break;
      }
      case Nesting::kSet: {
        if (plannedV.IsUnknown() || actualV.IsUnknown() || plannedV.IsNull() || actualV.IsNull()) continue;
        assertSetValuesCompatible(
            plannedV, actualV, here,
            [&](Value const& p, Value const& a) {
              std::vector<PathError> inner;
              assertObjectCompatible(nb.block, p, a, with(here, PathStep::Index(a)), inner);
              return inner.empty();
            },
            errs);
        // Elements may coalesce once known, but never grow in number.
        if (plannedV.Length() < actualV.Length())
          errs.push_back(
              {here, fmt::format("block set length changed from {} to {}", plannedV.Length(), actualV.Length())});
        break;
      }
    }
  }
}

// ---- legacy normalisation ----------------------------------------------------

Value unknownBlockStub(Block const& block) {
  // Builds a block whose attributes are unknown, to stand for blocks whose number is not known
  // yet. Lists and sets at deeper levels get one such placeholder element too, so unknowns reach
  // down through the nested schema.
  std::map<std::string, Value> attrs;
  for (auto const& [name, attr] : block.attributes) attrs[name] = Value::Unknown(attr.type);
  for (auto const& [name, nb] : block.blockTypes) {
    switch (nb.nesting) {
      case Nesting::kSingle:
      case Nesting::kGroup: attrs[name] = unknownBlockStub(nb.block); break;
      case Nesting::kList: attrs[name] = Value::List(nb.ImpliedType(), {unknownBlockStub(nb.block)}); break;
      case Nesting::kSet: attrs[name] = Value::Set(nb.ImpliedType(), {unknownBlockStub(nb.block)}); break;
      // A placeholder element would need a key, and none is known, so the map stays empty.
      case Nesting::kMap: attrs[name] = Value::Map(nb.ImpliedType(), {}); break;
    }
  }
  return rebuildObject(block.ImpliedType(), std::move(attrs));
}

void collectUnknowns(Value const& v, Path const& path, std::vector<Path>& out) {
  // An unknown container is reported by its own path and not entered. For an object with a unknown
  // and b = [1, unknown], the result is .a and .b[1].
  if (v.IsUnknown()) {
    out.push_back(path);
    return;
  }
  // Stops at subtrees without unknowns, so fully known branches are not walked.
  if (v.IsNull() || !v.ContainsUnknown()) return;
  switch (v.type().kind()) {
    case Kind::kList:
      for (size_t i = 0; i < v.Elements().size(); ++i)
        collectUnknowns(v.Elements()[i], with(path, PathStep::Index(indexKey(i))), out);
      return;
    case Kind::kSet:
      // The element itself is the key of the step, unknowns included. ApplyPath does not follow
      // steps into sets, so such a path serves for display and not for lookup.
      for (auto const& e : v.Elements()) collectUnknowns(e, with(path, PathStep::Index(e)), out);
      return;
    case Kind::kMap:
      for (auto const& [k, e] : v.MapElements()) collectUnknowns(e, with(path, PathStep::Index(Value::String(k))), out);
      return;
    case Kind::kObject:
      for (auto const& [k, e] : v.Attributes()) collectUnknowns(e, with(path, PathStep::Attr(k)), out);
      return;
    default: return;
  }
}

}  // namespace

// Serves both as the entry point and as the recursion step for nested blocks, so these null rules
// hold at each level. When the prior is null, an unset computed attribute takes whatever the
// block's empty value holds for it.
Value ProposedNew(Block const& block, Value const& prior, Value const& config) {
  // Both null: no non-null blocks may appear in the result.
  if (config.IsNull() && prior.IsNull()) return prior;
  // Without a prior object, start from what an empty block decodes to.
  return proposedNewBlock(block, prior.IsNull() ? block.EmptyValue() : prior, config);
}

std::vector<PathError> AssertPlanValid(Block const& block, Value const& prior, Value const& config,
                                       Value const& planned) {
  std::vector<PathError> errs;
  assertPlanValid(block, prior, config, planned, {}, errs);
  return errs;
}

std::vector<PathError> AssertObjectCompatible(Block const& block, Value const& planned, Value const& actual) {
  std::vector<PathError> errs;
  assertObjectCompatible(block, planned, actual, {}, errs);
  return errs;
}

// Copies attributes unchanged and rebuilds block containers. A null list or set becomes empty, a
// null group becomes its empty value, and a null single block stays null. The recursion applies
// the same rules inside blocks that are present, except those in maps.
Value NormalizeObjectFromLegacySDK(Value const& v, Block const& block) {
  if (v.IsNull()) return Value::Null(block.ImpliedType());
  std::map<std::string, Value> attrs;
  for (auto const& [name, attr] : block.attributes) attrs[name] = v.GetAttr(name);
  for (auto const& [name, nb] : block.blockTypes) {
    Value lv = v.GetAttr(name);
    Type element = nb.ImpliedType();
    switch (nb.nesting) {
      case Nesting::kSingle:
      case Nesting::kGroup:
        if (lv.IsUnknown()) attrs[name] = unknownBlockStub(nb.block);
        else if (lv.IsNull() && nb.nesting == Nesting::kGroup) attrs[name] = nb.EmptyValue();
        else attrs[name] = lv.IsNull() ? lv : NormalizeObjectFromLegacySDK(lv, nb.block);
        break;
      case Nesting::kList:
      case Nesting::kSet: {
        bool list = nb.nesting == Nesting::kList;
        std::vector<Value> elements;
        // One placeholder element replaces the unknown collection, which moves the unknowns onto
        // attributes. That is the form assertPlanValid asks for when it refuses an unknown
        // container.
        if (lv.IsUnknown()) {
          elements.push_back(unknownBlockStub(nb.block));
        } else if (!lv.IsNull()) {
          for (auto const& e : lv.Elements()) elements.push_back(NormalizeObjectFromLegacySDK(e, nb.block));
        }
        attrs[name] = list ? Value::List(element, std::move(elements)) : Value::Set(element, std::move(elements));
        break;
      }
      // Map blocks pass through as they are, without normalising their elements.
      case Nesting::kMap: attrs[name] = lv; break;
    }
  }
  return rebuildObject(block.ImpliedType(), std::move(attrs));
}

// Three-valued equality: true, false, or nullopt when unknowns leave the answer open. An unknown
// on either side gives nullopt even against null. Two nulls are equal whatever their types,
// because the type test comes after.
std::optional<bool> Equals(Value const& a, Value const& b) {
  if (a.IsUnknown() || b.IsUnknown()) return std::nullopt;
  if (a.IsNull() && b.IsNull()) return true;
  if (a.IsNull() || b.IsNull()) return false;
  if (!(a.type() == b.type())) return false;
  switch (a.type().kind()) {
    case Kind::kList: {
      if (a.Length() != b.Length()) return false;
      // A definite difference outweighs an unknown, so the loop has to go on after meeting one.
      // [unknown, 1] against [unknown, 2] is false, while [unknown, 1] against [unknown, 1] is
      // nullopt.
      bool unknown = false;
      for (size_t i = 0; i < a.Length(); ++i) {
        auto e = Equals(a.Elements()[i], b.Elements()[i]);
        if (!e) unknown = true;
        else if (!*e) return false;
      }
      if (unknown) return std::nullopt;
      return true;
    }
    case Kind::kSet:
      // Set elements have no position or key to pair them by, so an unknown anywhere inside leaves
      // the whole comparison open.
      if (a.ContainsUnknown() || b.ContainsUnknown()) return std::nullopt;
      return a == b;
    case Kind::kMap:
    case Kind::kObject: {
      auto const& x = a.type().kind() == Kind::kMap ? a.MapElements() : a.Attributes();
      auto const& y = b.type().kind() == Kind::kMap ? b.MapElements() : b.Attributes();
      if (x.size() != y.size()) return false;
      bool unknown = false;
      for (auto const& [k, e] : x) {
        auto it = y.find(k);
        // With equal sizes, finding each key of x in y is enough to show that the key sets match.
        if (it == y.end()) return false;
        auto eq = Equals(e, it->second);
        if (!eq) unknown = true;
        else if (!*eq) return false;
      }
      if (unknown) return std::nullopt;
      return true;
    }
    default: return a == b;
  }
}

// Follows the path one step at a time and gives nullopt as soon as a step does not fit. An empty
// path returns the value itself.
std::optional<Value> ApplyPath(Value const& v, Path const& path) {
  Value cur = v;
  for (auto const& step : path) {
    // This may refer into cur, so it must not be read once cur has been reassigned. The branches
    // below assign cur as their last action in the iteration.
    Type const& ty = cur.type();
    if (step.kind == PathStep::Kind::kAttr) {
      if (ty.kind() != Kind::kObject || !ty.Attributes().count(step.name) || cur.IsNull()) return std::nullopt;
      cur = cur.GetAttr(step.name);
      continue;
    }
    Value const& key = step.key;
    if (cur.IsNull() || key.IsNull() || key.IsUnknown()) return std::nullopt;
    if (ty.kind() == Kind::kList && key.type().kind() == Kind::kNumber) {
      // An element of an unknown list is an unknown of the element type. The index is not checked
      // against a range, since the length is not known.
      if (cur.IsUnknown()) {
        cur = Value::Unknown(ty.Element());
        continue;
      }
      int64_t i = key.AsNumber().AsInt();
      // The key must be a whole number from 0 to Length - 1: for a list of three, 2 is accepted
      // and 3 gives nullopt.
      if (!key.AsNumber().IsInt() || i < 0 || static_cast<size_t>(i) >= cur.Length()) return std::nullopt;
      cur = cur.Elements()[static_cast<size_t>(i)];
    } else if (ty.kind() == Kind::kMap && key.type().kind() == Kind::kString) {
      if (cur.IsUnknown()) {
        cur = Value::Unknown(ty.Element());
        continue;
      }
      auto it = cur.MapElements().find(key.AsString());
      if (it == cur.MapElements().end()) return std::nullopt;
      cur = it->second;
    } else {
      // Reached for sets, and for keys of the wrong kind, such as a string key on a list.
      return std::nullopt;
    }
  }
  return cur;
}

// A value that is itself unknown gives one empty path, while a fully known value gives no paths at
// all.
std::vector<Path> UnknownPaths(Value const& v) {
  std::vector<Path> out;
  collectUnknowns(v, {}, out);
  return out;
}

Value UnknownAsNull(Value const& v) {
  // The null keeps the type of the unknown it replaces, so the rebuilt containers still hold
  // members of their declared type. An object with a unknown and b = 1 becomes a null and b = 1.
  if (v.IsUnknown()) return Value::Null(v.type());
  if (v.IsNull() || !v.ContainsUnknown()) return v;
  Type const& ty = v.type();
  switch (ty.kind()) {
    case Kind::kList:
    case Kind::kSet: {
      std::vector<Value> out;
      for (auto const& e : v.Elements()) out.push_back(UnknownAsNull(e));
      return ty.kind() == Kind::kList ? Value::List(ty.Element(), std::move(out))
                                      : Value::Set(ty.Element(), std::move(out));
    }
    case Kind::kMap: {
      std::map<std::string, Value> out;
      for (auto const& [k, e] : v.MapElements()) out[k] = UnknownAsNull(e);
      return Value::Map(ty.Element(), std::move(out));
    }
    case Kind::kObject: {
      std::map<std::string, Value> out;
      for (auto const& [k, e] : v.Attributes()) out[k] = UnknownAsNull(e);
      return rebuildObject(ty, std::move(out));
    }
    default: return v;
  }
}

}  // namespace tarvenix::testing::host_core
