/*
 * Registers the attributes of the AWS group resource and the callbacks that carry their values
 * between the resource data and the group record. Setup hands one shared FieldsMap to four
 * registrars in turn, and each adds its fields to it. Create and update callbacks copy
 * configuration into the record held by the wrapper; read callbacks copy the record back into the
 * resource data. Attributes that are one value are described by a Scalar, from which scalarField
 * builds all three callbacks, while lists, zones and tags have functions of their own. The
 * attributes meant for the handlers get a schema and no callbacks.
 */
#include "plugin/vandrell_aws/fields.h"

#include <optional>
#include <string>
#include <utility>

#include "plugin/commons/field_rules.h"
#include "plugin/commons/vandrell_aws_parts.h"

namespace tarvenix::plugin::vandrell_aws {
namespace {

using commons::Client;
using W = commons::VandrellWrapper;

// Create and update callbacks write into the parts of the adapter's fresh
// record; read callbacks get the service's answer, in which any part may be
// missing.
aws::Capacity& capacity(W& w) { return *w.GetVandrell().Capacity; }
// This helper and the next give references, so writers have nothing to test. Read callbacks use
// FindCompute and FindLaunchSpec instead, whose pointer may be null and is tested before use.
aws::Compute& compute(W& w) { return commons::ComputeOf(w.GetVandrell()); }
aws::LaunchSpecification& launchSpec(W& w) { return commons::LaunchSpecOf(w.GetVandrell()); }
using commons::FindCompute;
using commons::FindLaunchSpec;

// ---- scalar attributes ---------------------------------------------------------

// What an update does with an attribute that no longer qualifies for a write.
enum class UpdateRule {
  kAsCreate,     // writes nothing, as create
  kNull,         // sends null
  kImmutable,    // fails: the attribute cannot change
};

// An attribute that is one value of the record. `qualifying` gives the value
// to write, or none; `store` writes it (none: null); `read` gives what the
// read stores.
template <typename T>
struct Scalar {
  std::string_view name;
  schema::Schema schema;
  // Closes over its own copy of the key, so a registration must give the qualifier the same
  // attribute as `name`; nothing here compares the two.
  std::function<std::optional<T>(schema::ResourceData const&)> qualifying;
  std::function<void(W&, std::optional<T>)> store;
  std::function<schema::Datum(aws::Group const&)> read;
  // Left at this default, an update runs a copy of the create callback.
  UpdateRule update = UpdateRule::kAsCreate;
};

// Turns one Scalar into a field. The create callback is built first and serves as the update
// callback too, unless the rule replaces it with one that can send null or one that refuses.
template <typename T>
commons::GenericField<W> scalarField(Scalar<T> s) {
  // The callbacks are kept in the field after this call returns, so they capture an owned string
  // and not the view.
  std::string key(s.name);
  // A value that does not qualify leaves the record's member untouched: a max_size of -1 fails
  // atLeastZero, so `store` is not called. Both functions are copied and not moved out of `s`,
  // because the null rule below captures them again.
  auto create = [qualifying = s.qualifying, store = s.store](W& w, schema::ResourceData& d, Client const&) -> Status {
    if (auto v = qualifying(d)) store(w, std::move(v));
    return {};
  };
  commons::onFieldUpdate<W> update = create;
  if (s.update == UpdateRule::kNull) {
    // Calls `store` whether or not a value qualifies, which is the whole difference from create. A
    // health_check_grace_period lowered from 300 to 0 gives none from `positive`, so the setter
    // gets nullopt and null goes out.
    update = [qualifying = s.qualifying, store = s.store](W& w, schema::ResourceData& d, Client const&) -> Status {
      store(w, qualifying(d));
      return {};
    };
  } else if (s.update == UpdateRule::kImmutable) {
    // Neither the record nor the new value is looked at; running this callback is enough to fail
    // the update, with the attribute's key in the error.
    update = [key](W&, schema::ResourceData&, Client const&) -> Status { return commons::FieldImmutable(key); };
  }
  return commons::NewGenericField<W>({
      .resourceAffinity = kAffinity,
      .name = s.name,
      .schema = std::move(s.schema),
      .onRead = [key, read = s.read](W& w, schema::ResourceData& d, Client const&) -> Status {
        return commons::SetOrFail(d, key, read(w.GetVandrell()));
      },
      .onCreate = create,
      .onUpdate = update,
  });
}

// Optional is derived as the opposite of required, so a schema made here has exactly one of the
// two. Computed is independent of both.
schema::Schema text(bool required = false, bool computed = false) {
  return {.type = schema::ValueType::kString, .optional = !required, .required = required, .computed = computed};
}
schema::Schema integer(bool computed = false) {
  return {.type = schema::ValueType::kInt, .optional = true, .computed = computed};
}
schema::Schema textList() {
  return {.type = schema::ValueType::kList, .optional = true, .elem = schema::ValueType::kString};
}

// Qualifiers.
auto anyText(std::string key) {
  // Gives a value in every case, so an empty text is stored as it stands. The optional only fits
  // the Scalar signature, and with this qualifier the kNull rule would have nothing to turn into
  // null.
  return [key](schema::ResourceData const& d) -> std::optional<std::string> { return d.GetString(key); };
}
auto nonEmptyText(std::string key) {
  // GetStringIfSet decides what counts as set. Its none means "write nothing" on create, and null
  // on update for attributes under kNull.
  return [key](schema::ResourceData const& d) { return d.GetStringIfSet(key); };
}
// Zero passes and -1 does not, so a negative number is the way to keep a size out of the request.
auto atLeastZero(std::string key) {
  return [key](schema::ResourceData const& d) -> std::optional<int64_t> {
    int64_t v = d.GetInt(key);
    if (v >= 0) return v;
    return std::nullopt;
  };
}
// Zero is refused along with the negatives, so 1 is the smallest value written. An attribute that
// is not configured reads as 0 and therefore counts as absent.
auto positive(std::string key) {
  return [key](schema::ResourceData const& d) -> std::optional<int64_t> {
    int64_t v = d.GetInt(key);
    if (v > 0) return v;
    return std::nullopt;
  };
}

// Each registration is mostly data for scalarField. The local lambdas `size` and `healthDuration`
// cover attributes that differ only in their name and record member; they hold `fields` by
// reference and are called only inside this function.
void addScalarFields(commons::FieldsMap<W>& fields) {
  fields.Add(scalarField<std::string>({
      .name = "name",
      .schema = text(/*required=*/true),
      .qualifying = anyText("name"),
      .store = [](W& w, std::optional<std::string> v) { w.GetVandrell().SetName(std::move(v)); },
      .read = [](aws::Group const& g) -> schema::Datum { return g.Name; },
  }));
  // A removed description is sent as null: left out, the service would keep
  // the old one and every plan would show it again.
  fields.Add(scalarField<std::string>({
      .name = "description",
      .schema = text(),
      .qualifying = nonEmptyText("description"),
      .store = [](W& w, std::optional<std::string> v) { w.GetVandrell().SetDescription(std::move(v)); },
      .read = [](aws::Group const& g) -> schema::Datum { return g.Description; },
      .update = UpdateRule::kNull,
  }));
  // Set on create and refused on update, unlike `name`, which keeps the default rule and is simply
  // written again.
  fields.Add(scalarField<std::string>({
      .name = "product",
      .schema = text(/*required=*/true),
      .qualifying = anyText("product"),
      .store = [](W& w, std::optional<std::string> v) { compute(w).SetProduct(std::move(v)); },
      .read = [](aws::Group const& g) -> schema::Datum {
        // An answer without a compute part stores a default Datum, not an empty text.
        auto const* c = FindCompute(g);
        return c ? schema::Datum(c->Product) : schema::Datum();
      },
      .update = UpdateRule::kImmutable,
  }));

  // The three sizes: an unconfigured size goes out as 0, a negative one not at all.
  using CapacityMember = std::optional<int64_t> aws::Capacity::*;
  using CapacitySetter = aws::Capacity& (aws::Capacity::*)(std::optional<int64_t>);
  // `member` is what the read uses and `setter` what the writes use, so both must point at the
  // same member of Capacity. The inner callbacks capture them by value because they outlive this
  // lambda's call.
  auto size = [&](std::string_view name, bool computed, CapacityMember member, CapacitySetter setter) {
    fields.Add(scalarField<int64_t>({
        .name = name,
        .schema = integer(computed),
        .qualifying = atLeastZero(std::string(name)),
        .store = [setter](W& w, std::optional<int64_t> v) { (capacity(w).*setter)(v); },
        .read = [member](aws::Group const& g) -> schema::Datum {
          // A missing capacity part and a missing member both read as 0, the same number an
          // unconfigured size goes out as.
          return g.Capacity ? ((*g.Capacity).*member).value_or(0) : 0;
        },
    }));
  };
  // The two bounds are computed as well as optional; desired_capacity below is optional only.
  size("max_size", true, &aws::Capacity::Maximum, &aws::Capacity::SetMaximum);
  size("min_size", true, &aws::Capacity::Minimum, &aws::Capacity::SetMinimum);
  // The attribute desired_capacity is the record's Target.
  size("desired_capacity", false, &aws::Capacity::Target, &aws::Capacity::SetTarget);

  // May be left out, in which case create sends no unit. Any update of it fails, so the unit is
  // settled when the group is created.
  fields.Add(scalarField<std::string>({
      .name = "capacity_unit",
      .schema = text(/*required=*/false, /*computed=*/true),
      .qualifying = nonEmptyText("capacity_unit"),
      .store = [](W& w, std::optional<std::string> v) { capacity(w).SetUnit(std::move(v)); },
      .read = [](aws::Group const& g) -> schema::Datum { return g.Capacity ? g.Capacity->Unit.value_or("") : ""; },
      .update = UpdateRule::kImmutable,
  }));

  using SpecInt = std::optional<int64_t> aws::LaunchSpecification::*;
  using SpecIntSetter = aws::LaunchSpecification& (aws::LaunchSpecification::*)(std::optional<int64_t>);
  // Same shape as `size`, but 0 means "not configured": create leaves the member out, and update
  // sends null to clear what the service holds. As above, `member` and `setter` must name the same
  // member.
  auto healthDuration = [&](std::string_view name, SpecInt member, SpecIntSetter setter) {
    fields.Add(scalarField<int64_t>({
        .name = name,
        .schema = integer(),
        .qualifying = positive(std::string(name)),
        .store = [setter](W& w, std::optional<int64_t> v) { (launchSpec(w).*setter)(v); },
        .read = [member](aws::Group const& g) -> schema::Datum {
          auto const* spec = FindLaunchSpec(g);
          // Stores 0 when the launch specification or the member is missing, which matches how the
          // writes treat 0.
          return spec ? (spec->*member).value_or(0) : 0;
        },
        .update = UpdateRule::kNull,
    }));
  };
  healthDuration("health_check_grace_period", &aws::LaunchSpecification::HealthCheckGracePeriod,
                 &aws::LaunchSpecification::SetHealthCheckGracePeriod);
  healthDuration("health_check_unhealthy_duration_before_replacement",
                 &aws::LaunchSpecification::HealthCheckUnhealthyDurationBeforeReplacement,
                 &aws::LaunchSpecification::SetHealthCheckUnhealthyDurationBeforeReplacement);

  // Once removed from the configuration, the type is cleared with null on update. The read turns a
  // missing one into an empty text, so both sides agree on what "none" looks like.
  fields.Add(scalarField<std::string>({
      .name = "health_check_type",
      .schema = text(),
      .qualifying = nonEmptyText("health_check_type"),
      .store = [](W& w, std::optional<std::string> v) { launchSpec(w).SetHealthCheckType(std::move(v)); },
      .read = [](aws::Group const& g) -> schema::Datum {
        auto const* spec = FindLaunchSpec(g);
        return spec ? spec->HealthCheckType.value_or("") : "";
      },
      .update = UpdateRule::kNull,
  }));
  // Keeps the default rule: an update with no region configured sends nothing for it, where the
  // description above would send null.
  fields.Add(scalarField<std::string>({
      .name = "region",
      .schema = commons::ServiceKeptText(),
      .qualifying = nonEmptyText("region"),
      .store = [](W& w, std::optional<std::string> v) { w.GetVandrell().SetRegion(std::move(v)); },
      .read = [](aws::Group const& g) -> schema::Datum { return g.Region; },
  }));
}

// ---- placement, addresses and tags --------------------------------------------------

Status setSubnetIDs(W& w, schema::ResourceData& d, Client const&) {
  // Serves create and update alike, so an update with no list set leaves the member out of the
  // request instead of sending null.
  if (auto list = d.GetListIfSet("subnet_ids")) compute(w).SetSubnetIDs(commons::ExpandSubnetIDs(*list));
  return {};
}

// Zones are sent only when the group is not placed by subnets.
Status setAvailabilityZones(W& w, schema::ResourceData& d, Client const&) {
  // Tested before the zones are looked at, so subnets win if both lists are set. The zones then
  // stay unwritten, not null.
  if (d.GetListIfSet("subnet_ids")) return {};
  if (auto list = d.GetListIfSet("availability_zones"))
    compute(w).SetAvailabilityZones(expandAvailabilityZonesSlice(*list));
  return {};
}

// A list attribute whose update sends null once the list is emptied.
using ExpandList = std::vector<std::string> (*)(schema::Datum const&);
using StoreList = void (*)(W&, std::optional<std::vector<std::string>>);

// `expand` and `store` are plain function pointers, so the returned callback can be kept after
// this call with nothing else to keep alive.
commons::onFieldCreate<W> createList(std::string key, ExpandList expand, StoreList store) {
  return [key, expand, store](W& w, schema::ResourceData& d, Client const&) -> Status {
    if (auto list = d.GetListIfSet(key)) store(w, expand(*list));
    return {};
  };
}
// The update partner of createList; give both the same key, expander and store, or create and
// update will write different things.
commons::onFieldUpdate<W> updateListOrNull(std::string key, ExpandList expand, StoreList store) {
  return [key, expand, store](W& w, schema::ResourceData& d, Client const&) -> Status {
    auto list = d.GetListIfSet(key);
    // `store` runs in both cases. A set list arrives expanded; an unset one arrives as nullopt,
    // which clears the member.
    store(w, list ? std::optional(expand(*list)) : std::nullopt);
    return {};
  };
}

// Both callback makers use this function, but nullopt can reach it only from an update, since
// createList calls it with an expanded list.
void storePreferredZones(W& w, std::optional<std::vector<std::string>> v) {
  compute(w).SetPreferredAvailabilityZones(std::move(v));
}
void storeElasticIPs(W& w, std::optional<std::vector<std::string>> v) { compute(w).SetElasticIPs(std::move(v)); }

Status readSubnetIDs(W& w, schema::ResourceData& d, Client const&) {
  auto const* c = FindCompute(w.GetVandrell());
  // A missing compute part and a missing list both store an empty list, so the state loses ids the
  // service no longer reports. readTags below treats a missing list differently.
  return commons::SetOrFail(d, "subnet_ids", c ? c->SubnetIDs.value_or(std::vector<std::string>{}) : std::vector<std::string>{});
}

Status readElasticIPs(W& w, schema::ResourceData& d, Client const&) {
  auto const* c = FindCompute(w.GetVandrell());
  return commons::SetOrFail(d, "elastic_ips",
                            c ? c->ElasticIPs.value_or(std::vector<std::string>{}) : std::vector<std::string>{});
}

Status createTags(W& w, schema::ResourceData& d, Client const&) {
  auto set = d.GetListIfSet("tags");
  if (!set) return {};
  auto tags = commons::ExpandTags<aws::Tag>(*set);
  // A tag that cannot be expanded fails the callback here, before SetTags, so the record does not
  // get a partial list.
  if (!tags) return std::move(tags).error();
  launchSpec(w).SetTags(std::move(*tags));
  return {};
}

// Only the unset case differs from create: the tags are cleared with null. Otherwise createTags
// does the work, so both paths expand and fail in the same way.
Status updateTags(W& w, schema::ResourceData& d, Client const& meta) {
  if (!d.GetListIfSet("tags")) {
    launchSpec(w).SetTags(std::nullopt);
    return {};
  }
  return createTags(w, d, meta);
}

// A group answered without a tag list leaves the state's tags alone.
Status readTags(W& w, schema::ResourceData& d, Client const&) {
  auto const* spec = FindLaunchSpec(w.GetVandrell());
  // Only a missing list is skipped. One that is present but empty goes on to be stored, and so
  // empties the state's tags.
  if (!spec || !spec->Tags) return {};
  return commons::SetOrFail(d, "tags", commons::FlattenTags(*spec->Tags));
}

schema::Resource tagBlock() {
  return schema::Resource{.schema = {
                              {"key", {.type = schema::ValueType::kString, .optional = true}},
                              {"value", {.type = schema::ValueType::kString, .optional = true}},
                          }};
}

void addPlacementFields(commons::FieldsMap<W>& fields) {
  schema::Schema subnets = textList();
  // The conflict is declared on this attribute alone; the availability_zones schema has none.
  // setAvailabilityZones gives way to subnets by its own check too.
  subnets.conflictsWith = {"availability_zones"};
  fields.Add(commons::NewGenericField<W>({
      .resourceAffinity = kAffinity,
      .name = "subnet_ids",
      .schema = std::move(subnets),
      .onRead = readSubnetIDs,
      .onCreate = setSubnetIDs,
      .onUpdate = setSubnetIDs,
  }));
  // Reading stores nothing, so zones changed on the service's side are not brought into the state.
  fields.Add(commons::NewGenericField<W>({
      .resourceAffinity = kAffinity,
      .name = "availability_zones",
      .schema = textList(),
      .onRead = commons::NothingToDo<W>,
      .onCreate = setAvailabilityZones,
      .onUpdate = setAvailabilityZones,
  }));
  // These texts go through the plain list expander used for subnet ids, not the one that splits on
  // colons. Emptying the list on update sends null, unlike availability_zones above.
  fields.Add(commons::NewGenericField<W>({
      .resourceAffinity = kAffinity,
      .name = "preferred_availability_zones",
      .schema = textList(),
      .onRead = commons::NothingToDo<W>,
      .onCreate = createList("preferred_availability_zones", commons::ExpandSubnetIDs, storePreferredZones),
      .onUpdate = updateListOrNull("preferred_availability_zones", commons::ExpandSubnetIDs, storePreferredZones),
  }));
  fields.Add(commons::NewGenericField<W>({
      .resourceAffinity = kAffinity,
      .name = "elastic_ips",
      .schema = textList(),
      .onRead = readElasticIPs,
      .onCreate = createList("elastic_ips", expandAWSGroupElasticIPs, storeElasticIPs),
      .onUpdate = updateListOrNull("elastic_ips", expandAWSGroupElasticIPs, storeElasticIPs),
  }));
  fields.Add(commons::NewGenericField<W>({
      .resourceAffinity = kAffinity,
      .name = "tags",
      .schema = {.type = schema::ValueType::kSet, .optional = true, .elem = tagBlock(), .set = commons::HashKV},
      .onRead = readTags,
      .onCreate = createTags,
      .onUpdate = updateTags,
  }));
}

// ---- attributes only the handlers read ------------------------------------------

schema::Schema block(schema::SchemaMap attrs) {
  // A list limited to one item stands for a single nested block, so whoever reads it must still
  // unwrap a list.
  return {.type = schema::ValueType::kList,
          .optional = true,
          .elem = schema::Resource{.schema = std::move(attrs)},
          .maxItems = 1};
}
schema::Schema flag(bool required = false) {
  return {.type = schema::ValueType::kBool, .optional = !required, .required = required};
}
// The default is a Datum, so it can be left empty; the policy below gives one to only two of its
// numbers.
schema::Schema number(bool required = false, schema::Datum defaultValue = {}) {
  return {.type = schema::ValueType::kInt, .optional = !required, .required = required, .defaultValue = defaultValue};
}

// Built from the inside out, because each finished schema is moved into the block that holds it:
// on_failure into strategy, strategy into roll_config, roll_config into the policy. None of the
// locals may be used after its move.
schema::Schema updatePolicy() {
  schema::Schema onFailure = block({
      {"action_type", text(/*required=*/true)},
      {"should_handle_all_batches", flag()},
      {"batch_num", number()},
      {"draining_timeout", number()},
      {"should_decrement_target_capacity", flag()},
  });
  schema::Schema strategy = block({
      {"action", text(/*required=*/true)},
      {"should_drain_instances", flag()},
      {"batch_min_healthy_percentage", number(false, 50)},
      {"on_failure", std::move(onFailure)},
  });
  // Only batch_size_percentage must be written. The grace_period default of -1 keeps a period that
  // was left out distinct from a written 0.
  schema::Schema rollConfig = block({
      {"batch_size_percentage", number(/*required=*/true)},
      {"grace_period", number(false, -1)},
      {"health_check_type", text()},
      {"wait_for_roll_percentage", number()},
      {"wait_for_roll_timeout", number()},
      {"strategy", std::move(strategy)},
  });
  // Once the policy block is written, should_resume_stateful and should_roll must both be given;
  // the other two may be left out.
  return block({
      {"should_resume_stateful", flag(/*required=*/true)},
      {"auto_apply_tags", flag()},
      {"should_roll", flag(/*required=*/true)},
      {"roll_config", std::move(rollConfig)},
  });
}

// No callbacks are passed for these three, so they add nothing to the group record; they are
// registered for their schemas.
void addHandlerFields(commons::FieldsMap<W>& fields) {
  fields.Add(commons::NewGenericField<W>({.resourceAffinity = kAffinity, .name = "update_policy", .schema = updatePolicy()}));
  fields.Add(commons::NewGenericField<W>({.resourceAffinity = kAffinity, .name = "wait_for_capacity", .schema = number()}));
  fields.Add(
      commons::NewGenericField<W>({.resourceAffinity = kAffinity, .name = "wait_for_capacity_timeout", .schema = number()}));
}

}  // namespace

// The registrars add 11 scalar, 5 placement, 5 balancer, signal and revert, and 3 handler fields,
// which makes the 24 the header states. Adding or removing a field means changing that number too.
void Setup(commons::FieldsMap<W>& fields) {
  addScalarFields(fields);
  addPlacementFields(fields);
  addBalancerSignalAndRevertFields(fields);
  addHandlerFields(fields);
}

std::vector<std::string> expandAWSGroupElasticIPs(schema::Datum const& list) {
  std::vector<std::string> out;
  // Items that are not texts are passed over, so the result can be shorter than the list.
  for (auto const& item : list.ListOr())
    if (item.IsString()) out.push_back(item.AsString());
  return out;
}

// Splits each text on colons and fills a zone by position. For example, "a:s:p" gives name "a",
// subnet id "s" and placement group "p", while "a::p" sets the name and the placement group and
// leaves the subnet id unset.
std::vector<aws::AvailabilityZone> expandAvailabilityZonesSlice(schema::Datum const& list) {
  std::vector<aws::AvailabilityZone> out;
  for (auto const& item : list.ListOr()) {
    if (!item.IsString()) continue;
    std::string_view rest = item.AsString();
    std::vector<std::string_view> parts;
    while (true) {
      auto colon = rest.find(':');
      // Without a further colon, `colon` is npos and substr takes all that remains, so the last
      // part is pushed before the loop ends. Even an empty text yields one part, which is why
      // parts[0] below needs no size check.
      parts.push_back(rest.substr(0, colon));
      if (colon == std::string_view::npos) break;
      // The extra 1 drops the colon itself. After a trailing colon `rest` is empty and the next
      // round pushes one empty part: "a:" gives "a" and "".
      rest.remove_prefix(colon + 1);
    }
    aws::AvailabilityZone zone;
    // An empty part leaves its member unset instead of writing an empty text; the two later parts
    // also need a size check because they may not exist.
    if (!parts[0].empty()) zone.SetName(std::string(parts[0]));
    if (parts.size() > 1 && !parts[1].empty()) zone.SetSubnetId(std::string(parts[1]));
    if (parts.size() > 2 && !parts[2].empty()) zone.SetPlacementGroupName(std::string(parts[2]));
    // Pushed even when no member was set, so an empty text still takes its place in the result.
    out.push_back(std::move(zone));
  }
  return out;
}

}  // namespace tarvenix::plugin::vandrell_aws
