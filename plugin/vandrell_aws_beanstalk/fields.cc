/*
 * Registers the attributes of an AWS group that is imported from a Beanstalk environment, with the
 * callbacks that move them between the resource data and the group record. Create works on the
 * imported group, so its callbacks overwrite what the configuration gives and leave the rest as
 * imported. The environment's name and id and the maintenance step write nothing into the record;
 * the handlers act on them. The managed actions and deployment preferences share one integration
 * object inside the group, which whichever callback runs first creates if needed. Setup adds all
 * the fields to the map.
 */
#include "plugin/vandrell_aws_beanstalk/fields.h"

#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

#include "apiclient/service/vandrell/providers/aws/group.h"
#include "apiclient/service/vandrell/providers/aws/integration.h"

namespace tarvenix::plugin::vandrell_aws_beanstalk {
namespace {

namespace aws = apiclient::vandrell::aws;
using commons::Client;
using W = commons::VandrellAWSBeanstalkWrapper;

constexpr std::string_view kAffinity = "VandrellAWSBeanstalk";

// Each key is spelled once and used for the schema, the lookups and the nested blocks alike. The
// arrays have static storage, so callbacks may capture a pointer to them and keep it after the
// function that built them has returned.
constexpr char kName[] = "name";
constexpr char kRegion[] = "region";
constexpr char kProduct[] = "product";
constexpr char kMinSize[] = "min_size";
constexpr char kMaxSize[] = "max_size";
constexpr char kDesiredCapacity[] = "desired_capacity";
constexpr char kEnvironmentName[] = "beanstalk_environment_name";
constexpr char kEnvironmentID[] = "beanstalk_environment_id";
constexpr char kInstanceTypesSpot[] = "instance_types_spot";
constexpr char kMaintenance[] = "maintenance";
constexpr char kManagedActions[] = "managed_actions";
constexpr char kPlatformUpdate[] = "platform_update";
constexpr char kPerformAt[] = "perform_at";
constexpr char kTimeWindow[] = "time_window";
constexpr char kUpdateLevel[] = "update_level";
constexpr char kDeploymentPreferences[] = "deployment_preferences";
constexpr char kAutomaticRoll[] = "automatic_roll";
constexpr char kBatchSizePercentage[] = "batch_size_percentage";
constexpr char kGracePeriod[] = "grace_period";
constexpr char kStrategy[] = "strategy";
constexpr char kAction[] = "action";
constexpr char kShouldDrainInstances[] = "should_drain_instances";

// `required` and `optional` are schema makers in this namespace; the library type is written
// std::optional throughout to keep the two apart.
schema::Schema required(schema::ValueType type) { return {.type = type, .required = true}; }
schema::Schema optional(schema::ValueType type) { return {.type = type, .optional = true}; }
// The limit of one item makes the list a single nested block; the writers unwrap it with
// firstBlock.
schema::Schema oneBlock(schema::SchemaMap block) {
  return {.type = schema::ValueType::kList, .optional = true, .elem = schema::Resource{.schema = std::move(block)},
          .maxItems = 1};
}

// Gives the failure that the update callbacks of region, product and the two environment
// attributes return, whatever the new value is.
Status immutable(std::string_view name) { return commons::FieldImmutable(name); }

// ---- name, region, product -------------------------------------------------------

commons::GenericField<W> nameField() {
  // One callback for create and update. The name is written without a check, so the configured one
  // replaces the imported one.
  auto write = [](W& w, schema::ResourceData& d, Client const&) -> Status {
    w.GetVandrellAWSBeanstalk().SetName(d.GetString(kName));
    return {};
  };
  return commons::NewGenericField<W>({
      .resourceAffinity = kAffinity,
      .name = kName,
      .schema = required(schema::ValueType::kString),
      .onRead = [](W& w, schema::ResourceData& d, Client const&) {
        return commons::SetOrFail(d, kName, w.GetVandrellAWSBeanstalk().Name);
      },
      .onCreate = write,
      .onUpdate = write,
  });
}

// Written on create only; the update callback refuses, so a group's region is settled once it
// exists.
commons::GenericField<W> regionField() {
  return commons::NewGenericField<W>({
      .resourceAffinity = kAffinity,
      .name = kRegion,
      .schema = required(schema::ValueType::kString),
      .onRead = [](W& w, schema::ResourceData& d, Client const&) {
        return commons::SetOrFail(d, kRegion, w.GetVandrellAWSBeanstalk().Region);
      },
      // Unset, the group keeps the region the import gave it.
      .onCreate = [](W& w, schema::ResourceData& d, Client const&) -> Status {
        if (auto region = d.GetStringIfSet(kRegion)) w.GetVandrellAWSBeanstalk().SetRegion(std::move(*region));
        return {};
      },
      .onUpdate = [](W&, schema::ResourceData&, Client const&) { return immutable(kRegion); },
  });
}

commons::GenericField<W> productField() {
  return commons::NewGenericField<W>({
      .resourceAffinity = kAffinity,
      .name = kProduct,
      .schema = required(schema::ValueType::kString),
      .onRead = [](W& w, schema::ResourceData& d, Client const&) {
        // The answer may come without a compute part; nullopt is then passed on in place of a
        // product.
        auto const& compute = w.GetVandrellAWSBeanstalk().Compute;
        return commons::SetOrFail(d, kProduct, compute ? compute->Product : std::nullopt);
      },
      .onCreate = [](W& w, schema::ResourceData& d, Client const&) -> Status {
        // Dereferences Compute directly, so the record must already have that part when create
        // runs. The read above tests for it first.
        w.GetVandrellAWSBeanstalk().Compute->SetProduct(d.GetString(kProduct));
        return {};
      },
      .onUpdate = [](W&, schema::ResourceData&, Client const&) { return immutable(kProduct); },
  });
}

// ---- capacity ----------------------------------------------------------------------

using CapacityMember = std::optional<int64_t> aws::Capacity::*;
using CapacitySetter = aws::Capacity& (aws::Capacity::*)(std::optional<int64_t>);

// A value below 0 is not sent: on create the imported value stays.
commons::GenericField<W> capacityField(char const* name, CapacityMember member, CapacitySetter setter) {
  // Shared by create and update. `name` is captured as a bare pointer, which works because callers
  // pass the static key constants; a temporary string's pointer would dangle once the field was
  // built.
  auto write = [name, setter](W& w, schema::ResourceData& d, Client const&) -> Status {
    // Zero is a real size and is sent, while -1 skips the setter. The unary star binds tighter
    // than the member-pointer operator, so Capacity is dereferenced first and the setter then runs
    // on the result; the part must already be there.
    if (int64_t value = d.GetInt(name); value >= 0) (*w.GetVandrellAWSBeanstalk().Capacity.*setter)(value);
    return {};
  };
  return commons::NewGenericField<W>({
      .resourceAffinity = kAffinity,
      .name = name,
      .schema = required(schema::ValueType::kInt),
      .onRead = [name, member](W& w, schema::ResourceData& d, Client const&) {
        auto const& capacity = w.GetVandrellAWSBeanstalk().Capacity;
        // Stores 0 both when the capacity part is missing and when only this member is.
        return commons::SetOrFail(d, name, capacity ? ((*capacity).*member).value_or(0) : 0);
      },
      .onCreate = write,
      .onUpdate = write,
  });
}

// ---- the environment ---------------------------------------------------------------

// The import reads these; they are never read back. A change from an empty
// stored value is no change: after an import the state holds none, and the
// configuration that created the group must apply without replacing anything.
commons::GenericField<W> environmentField(char const* name) {
  // Nothing is written to the record in either direction. The field exists for its schema, its
  // change test and the refusal to update, so a real change of environment fails instead of being
  // ignored.
  return commons::NewGenericField<W>({
      .resourceAffinity = kAffinity,
      .name = name,
      .schema = optional(schema::ValueType::kString),
      // The handlers read these themselves; the callbacks only take their turn.
      .onRead = commons::NothingToDo<W>,
      .onCreate = commons::NothingToDo<W>,
      .onUpdate = [name](W&, schema::ResourceData&, Client const&) { return immutable(name); },
      .hasChangeCustom = [name](schema::ResourceData const& d, Client const&) {
        auto [stored, planned] = d.GetChange(name);
        // With "" stored and "env-1" planned, the first test is false and no change is reported.
        // With "env-1" stored, planning "env-2" or an empty text is a change, and the update
        // callback then refuses it.
        return !stored.StringOr().empty() && !(stored == planned);
      },
  });
}

// ---- instance_types_spot -------------------------------------------------------------

commons::GenericField<W> instanceTypesSpotField() {
  // Shared by create and update. With no list set, the spot types already in the record stay as
  // they are.
  auto write = [](W& w, schema::ResourceData& d, Client const&) -> Status {
    auto list = d.GetListIfSet(kInstanceTypesSpot);
    if (!list) return {};
    auto spot = expandVandrellInstanceTypesList(*list);
    // An expansion error is returned before the record is touched, so a failed list leaves the
    // earlier types in place.
    if (!spot) return std::move(spot).error();
    // Needs both Compute and its InstanceTypes to exist already; this callback does not make them.
    w.GetVandrellAWSBeanstalk().Compute->InstanceTypes->SetSpot(std::move(*spot));
    return {};
  };
  return commons::NewGenericField<W>({
      .resourceAffinity = kAffinity,
      .name = kInstanceTypesSpot,
      .schema = {.type = schema::ValueType::kList, .required = true, .elem = schema::ValueType::kString},
      .onRead = [](W& w, schema::ResourceData& d, Client const&) {
        auto const& compute = w.GetVandrellAWSBeanstalk().Compute;
        std::vector<std::string> spot;
        // Every level may be absent from the answer, so each is tested before the next is reached.
        // A gap at any level stores an empty list.
        if (compute && compute->InstanceTypes && compute->InstanceTypes->Spot) spot = *compute->InstanceTypes->Spot;
        return commons::SetOrFail(d, kInstanceTypesSpot, spot);
      },
      .onCreate = write,
      .onUpdate = write,
  });
}

// ---- maintenance ---------------------------------------------------------------------

// Only validated here: the update handler carries the step out.
Status validateMaintenance(schema::ResourceData const& d, std::string_view message) {
  auto step = d.GetStringIfSet(kMaintenance);
  // An unset step passes, as most runs have none to carry out. The comparison is exact, so "START"
  // is accepted and "start" is an error.
  if (!step || *step == "START" || *step == "END" || *step == "STATUS") return {};
  return Error(std::string(message));
}

// Create and update run the same check and differ only in the message they pass. The read stores
// nothing, so the state keeps the step as configured.
commons::GenericField<W> maintenanceField() {
  return commons::NewGenericField<W>({
      .resourceAffinity = kAffinity,
      .name = kMaintenance,
      .schema = optional(schema::ValueType::kString),
      .onRead = [](W&, schema::ResourceData&, Client const&) -> Status { return {}; },
      .onCreate = [](W&, schema::ResourceData& d, Client const&) {
        return validateMaintenance(d, "error: maintenance mode must be START, END, or STATUS");
      },
      .onUpdate = [](W&, schema::ResourceData& d, Client const&) {
        return validateMaintenance(d, "error: maintenance mode must be START or END, or STATUS");
      },
  });
}

// ---- managed_actions, deployment_preferences -------------------------------------------

// The group's Beanstalk integration, made where it is missing; one imported
// stays. Both blocks write into it, each its own member, so either may run
// first.
aws::ElasticBeanstalkIntegration& beanstalkIntegration(aws::Group& group) {
  // The order matters: the second test looks inside Integration, which the first has just made
  // sure exists. Existing parts are kept, so the block written second does not wipe out the first.
  // The result refers into the group, so it is good only while the integration is not replaced.
  if (!group.Integration) group.SetIntegration(aws::Integration());
  if (!group.Integration->ElasticBeanstalk) group.Integration->SetElasticBeanstalk(aws::ElasticBeanstalkIntegration());
  return *group.Integration->ElasticBeanstalk;
}

// The first block of a block list as a map; empty for a block written empty
// (which reaches us as nil) or none at all.
schema::Map firstBlock(schema::Datum const& list) {
  // The emptiness test must come first, because front() on an empty list is undefined. Later items
  // are ignored, and the map is returned by value, so it does not depend on `items`.
  auto items = list.ListOr();
  return items.empty() ? schema::Map{} : items.front().MapOr();
}

// A sub-attribute of a block map; nil when it is not there.
schema::Datum const& member(schema::Map const& block, char const* name) {
  // The fallback is static because a reference is returned; a plain local would be gone by the
  // time the caller read it. A found value refers into `block`, so the caller must keep that map
  // alive, as the writers below do with named locals.
  static schema::Datum const none;
  auto it = block.find(name);
  return it == block.end() ? none : it->second;
}

// Removing the block sends nothing for it.
Status writeManagedActions(W& w, schema::ResourceData& d, Client const&) {
  // Fills the record one level at a time and stops at the first level the configuration leaves
  // empty. What has been created by then is still sent, so an empty block and an absent one give
  // different requests.
  auto list = d.GetListIfSet(kManagedActions);
  if (!list) return {};
  // Puts a fresh object in place of any imported managed actions before the block is inspected. An
  // empty managed_actions block therefore still replaces the imported settings, and deployment
  // preferences in the same integration are not touched.
  auto& managed = beanstalkIntegration(w.GetVandrellAWSBeanstalk())
                      .SetManagedActions(aws::BeanstalkManagedActions())
                      .ManagedActions;
  schema::Map const block = firstBlock(*list);
  if (block.empty()) return {};
  // Separates a block without the platform_update key, which gets no update part, from one whose
  // platform_update is empty, which gets an update part with no members set.
  if (block.count(kPlatformUpdate) == 0) return {};
  auto& update = managed->SetPlatformUpdate(aws::BeanstalkPlatformUpdate()).PlatformUpdate;
  schema::Map const platform = firstBlock(member(block, kPlatformUpdate));
  if (platform.empty()) return {};
  // From here all three texts are written, even those the block leaves out: member() gives nil for
  // them and StringOr supplies its fallback.
  update->SetPerformAt(member(platform, kPerformAt).StringOr());
  update->SetTimeWindow(member(platform, kTimeWindow).StringOr());
  update->SetUpdateLevel(member(platform, kUpdateLevel).StringOr());
  return {};
}

// Create and update share one writer, and the read stores nothing, so platform settings changed on
// the service's side do not show up in the state.
commons::GenericField<W> managedActionsField() {
  return commons::NewGenericField<W>({
      .resourceAffinity = kAffinity,
      .name = kManagedActions,
      .schema = oneBlock({{kPlatformUpdate, oneBlock({
                                                {kPerformAt, optional(schema::ValueType::kString)},
                                                {kTimeWindow, optional(schema::ValueType::kString)},
                                                {kUpdateLevel, optional(schema::ValueType::kString)},
                                            })}}),
      .onRead = [](W&, schema::ResourceData&, Client const&) -> Status { return {}; },
      .onCreate = writeManagedActions,
      .onUpdate = writeManagedActions,
  });
}

// The preferences' numbers and flag are always sent with the block, and an
// empty strategy when none is written; only the first strategy counts.
// Removing the block sends nothing for it.
Status writeDeploymentPreferences(W& w, schema::ResourceData& d, Client const&) {
  auto list = d.GetListIfSet(kDeploymentPreferences);
  if (!list) return {};
  // As with the managed actions, a new object replaces the imported preferences first, so members
  // not set below do not keep their imported values.
  auto& preferences = beanstalkIntegration(w.GetVandrellAWSBeanstalk())
                          .SetDeploymentPreferences(aws::BeanstalkDeploymentPreferences())
                          .DeploymentPreferences;
  schema::Map const block = firstBlock(*list);
  // A block written empty ends here, with the new preferences in place and none of their members
  // set.
  if (block.empty()) return {};
  preferences->SetAutomaticRoll(member(block, kAutomaticRoll).BoolOr());
  preferences->SetBatchSizePercentage(member(block, kBatchSizePercentage).IntOr());
  preferences->SetGracePeriod(member(block, kGracePeriod).IntOr());
  // Tests for the key, not for content. A strategy key holding an empty list goes on and gets an
  // empty strategy object; a map without the key leaves the strategy unset.
  if (block.count(kStrategy) == 0) return {};
  auto& strategy = preferences->SetStrategy(aws::BeanstalkDeploymentStrategy()).Strategy;
  // firstBlock drops all but the first item, so with two strategy blocks the second has no effect.
  schema::Map const first = firstBlock(member(block, kStrategy));
  if (first.empty()) return {};
  strategy->SetAction(member(first, kAction).StringOr());
  strategy->SetShouldDrainInstances(member(first, kShouldDrainInstances).BoolOr());
  return {};
}

commons::GenericField<W> deploymentPreferencesField() {
  // Built by hand and not with oneBlock, because this list has no item limit: the schema accepts
  // several strategies, though the writer takes only the first.
  schema::Schema strategy{.type = schema::ValueType::kList,
                          .optional = true,
                          .elem = schema::Resource{.schema = {
                                                       {kAction, optional(schema::ValueType::kString)},
                                                       {kShouldDrainInstances, optional(schema::ValueType::kBool)},
                                                   }}};
  return commons::NewGenericField<W>({
      .resourceAffinity = kAffinity,
      .name = kDeploymentPreferences,
      .schema = oneBlock({
          {kAutomaticRoll, optional(schema::ValueType::kBool)},
          {kBatchSizePercentage, optional(schema::ValueType::kInt)},
          {kGracePeriod, optional(schema::ValueType::kInt)},
          {kStrategy, std::move(strategy)},
      }),
      .onRead = [](W&, schema::ResourceData&, Client const&) -> Status { return {}; },
      .onCreate = writeDeploymentPreferences,
      .onUpdate = writeDeploymentPreferences,
  });
}

}  // namespace

// Keeps the texts in order and passes over other items, so the result can be shorter than the
// list. Nothing here produces an error, but the return type allows one and the caller checks for
// it.
Result<std::vector<std::string>> expandVandrellInstanceTypesList(schema::List const& list) {
  std::vector<std::string> out;
  for (auto const& item : list)
    if (item.IsString()) out.push_back(item.AsString());
  return out;
}

// Adds the 12 fields. Each capacity line must pair a key with the member and setter of the same
// Capacity value, since a mismatch would still compile and would read one size while writing
// another. The last two fields may run in either order, as both obtain the integration through the
// same helper.
void Setup(commons::FieldsMap<W>& fields) {
  fields.Add(nameField());
  fields.Add(regionField());
  fields.Add(productField());
  fields.Add(capacityField(kMinSize, &aws::Capacity::Minimum, &aws::Capacity::SetMinimum));
  fields.Add(capacityField(kMaxSize, &aws::Capacity::Maximum, &aws::Capacity::SetMaximum));
  fields.Add(capacityField(kDesiredCapacity, &aws::Capacity::Target, &aws::Capacity::SetTarget));
  fields.Add(environmentField(kEnvironmentName));
  fields.Add(environmentField(kEnvironmentID));
  fields.Add(instanceTypesSpotField());
  fields.Add(maintenanceField());
  fields.Add(managedActionsField());
  fields.Add(deploymentPreferencesField());
}

}  // namespace tarvenix::plugin::vandrell_aws_beanstalk
