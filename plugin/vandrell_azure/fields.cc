/*
 * Registers the core attributes of the Azure group and the callbacks that copy them to and from
 * the wrapper. Two factories cover the repeated shapes: immutableText for texts that can be set
 * only on create, and capacity for the three sizes. Name and region are written out in Setup
 * because they can be updated. Texts that the answer lacks are read back as an empty datum, sizes
 * as 0.
 */
#include "plugin/vandrell_azure/fields.h"

#include <cstdint>
#include <optional>
#include <string>

#include "plugin/commons/field_rules.h"
#include "plugin/commons/vandrell_azure_parts.h"

namespace tarvenix::plugin::vandrell_azure {
namespace {

namespace azure = apiclient::vandrell::azure;
using W = commons::VandrellAzureWrapper;
using commons::Client;

schema::Schema requiredText() { return {.type = schema::ValueType::kString, .required = true}; }

// Builds a required text that is written on create and refused on update. The read function
// returns a pointer so that it can report a missing enclosing part as null, apart from a part that
// is there but holds no value. The callbacks capture the name as a bare pointer, so it must
// outlive the field; the callers pass string literals.
commons::GenericField<W> immutableText(char const* name, std::optional<std::string> const* (*read)(azure::Group const&),
                                      void (*write)(azure::Group&, std::string)) {
  return commons::NewGenericField<W>({
      .resourceAffinity = kAffinity,
      .name = name,
      .schema = requiredText(),
      .onRead = [name, read](W& w, schema::ResourceData& d, Client const&) -> Status {
        // Two things can be missing, the enclosing part (null pointer) and the text itself (empty
        // optional). Both clear the attribute with an empty datum, and the order of the tests
        // keeps a null pointer from being dereferenced.
        auto const* value = read(w.GetVandrell());
        return commons::SetOrFail(d, name, value && *value ? schema::Datum(**value) : schema::Datum());
      },
      .onCreate = [name, write](W& w, schema::ResourceData& d, Client const&) -> Status {
        // Written without a test for emptiness, since the schema requires the attribute.
        write(w.GetVandrell(), d.GetString(name));
        return {};
      },
      .onUpdate = [name](W&, schema::ResourceData&, Client const&) -> Status { return commons::FieldImmutable(name); },
  });
}

// A capacity value: sent when it is 0 or more (unset reads as 0), read back
// as 0 when the answer has none. A negative one is refused at plan time.
commons::GenericField<W> capacity(char const* name, std::optional<int64_t> azure::Capacity::*member,
                                  azure::Capacity& (azure::Capacity::*setter)(std::optional<int64_t>)) {
  // One callback for create and update. The setter is a member pointer, so the same code fills the
  // minimum, maximum or target of the capacity record.
  auto write = [name, setter](W& w, schema::ResourceData& d, Client const&) -> Status {
    // A value of 0 is a real size and is sent; -1 would leave the capacity record untouched.
    if (int64_t value = d.GetInt(name); value >= 0) (commons::AzureCapacityOf(w.GetVandrell()).*setter)(value);
    return {};
  };
  return commons::NewGenericField<W>({
      .resourceAffinity = kAffinity,
      .name = name,
      .schema = commons::NotNegative({.type = schema::ValueType::kInt, .optional = true, .computed = true}),
      .onRead = [name, member](W& w, schema::ResourceData& d, Client const&) -> Status {
        // The capacity record is optional as a whole, and so is each number in it; either gap
        // gives 0.
        auto const& c = w.GetVandrell().Capacity;
        return commons::SetOrFail(d, name, c ? ((*c).*member).value_or(0) : int64_t{0});
      },
      .onCreate = write,
      .onUpdate = write,
  });
}

// Describes a policy of at most one block, which may hold at most one roll_config block. Both are
// optional, but a policy that is given must state should_roll, and a roll_config must state
// batch_size_percentage.
schema::Schema updatePolicySchema() {
  // Built before the policy, because it is moved into the policy's schema as its element type.
  schema::Resource rollConfig{.schema = {
                                  {"batch_size_percentage", {.type = schema::ValueType::kInt, .required = true}},
                                  {"grace_period",
                                   {.type = schema::ValueType::kInt, .optional = true, .defaultValue = int64_t{-1}}},
                                  {"health_check_type", {.type = schema::ValueType::kString, .optional = true}},
                              }};
  schema::Resource policy{.schema = {
                              {"should_roll", {.type = schema::ValueType::kBool, .required = true}},
                              {"roll_config",
                               {.type = schema::ValueType::kList,
                                .optional = true,
                                .elem = std::move(rollConfig),
                                .maxItems = 1}},
                          }};
  return {.type = schema::ValueType::kList, .optional = true, .elem = std::move(policy), .maxItems = 1};
}

}  // namespace

void Setup(commons::FieldsMap<W>& fields) {
  fields.Add(commons::NewGenericField<W>({
      .resourceAffinity = kAffinity,
      .name = "name",
      .schema = requiredText(),
      .onRead = [](W& w, schema::ResourceData& d, Client const&) -> Status {
        // An absent name becomes an empty datum, not "".
        auto const& name = w.GetVandrell().Name;
        return commons::SetOrFail(d, "name", name ? schema::Datum(*name) : schema::Datum());
      },
      .onCreate = [](W& w, schema::ResourceData& d, Client const&) -> Status {
        w.GetVandrell().SetName(d.GetString("name"));
        return {};
      },
      .onUpdate = [](W& w, schema::ResourceData& d, Client const&) -> Status {
        // The name may change in place, so the update writes it just as the create does.
        w.GetVandrell().SetName(d.GetString("name"));
        return {};
      },
  }));
  // Shared by create and update. An unset region sends nothing, so an update cannot clear it.
  auto writeRegion = [](W& w, schema::ResourceData& d, Client const&) -> Status {
    if (auto region = d.GetStringIfSet("region")) w.GetVandrell().SetRegion(*region);
    return {};
  };
  fields.Add(commons::NewGenericField<W>({
      .resourceAffinity = kAffinity,
      .name = "region",
      .schema = requiredText(),
      .onRead = [](W& w, schema::ResourceData& d, Client const&) -> Status {
        auto const& region = w.GetVandrell().Region;
        return commons::SetOrFail(d, "region", region ? schema::Datum(*region) : schema::Datum());
      },
      .onCreate = writeRegion,
      .onUpdate = writeRegion,
  }));
  // The product sits in the compute part, which an answer may lack; the reader then returns null.
  // The writer goes through AzureComputeOf to reach that part.
  fields.Add(immutableText(
      "product",
      [](azure::Group const& g) -> std::optional<std::string> const* {
        return g.Compute ? &g.Compute->Product : nullptr;
      },
      [](azure::Group& g, std::string v) { commons::AzureComputeOf(g).SetProduct(std::move(v)); }));
  // This text is a member of the group itself, so its reader has no null case.
  fields.Add(immutableText(
      "resource_group_name",
      [](azure::Group const& g) -> std::optional<std::string> const* { return &g.ResourceGroupName; },
      [](azure::Group& g, std::string v) { g.SetResourceGroupName(std::move(v)); }));
  // The getter and setter pointers of each line must name the same member, or a size would be read
  // from one place and written to another.
  fields.Add(capacity("min_size", &azure::Capacity::Minimum, &azure::Capacity::SetMinimum));
  fields.Add(capacity("max_size", &azure::Capacity::Maximum, &azure::Capacity::SetMaximum));
  // Computed as well, so that removing it leaves the service's target alone
  // instead of emptying the group.
  fields.Add(capacity("desired_capacity", &azure::Capacity::Target, &azure::Capacity::SetTarget));
  // Read by the update handler only.
  fields.Add(commons::NewGenericField<W>({
      .resourceAffinity = kAffinity,
      .name = "update_policy",
      .schema = updatePolicySchema(),
  }));
}

}  // namespace tarvenix::plugin::vandrell_azure
