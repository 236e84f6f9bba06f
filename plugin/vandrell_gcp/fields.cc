/*
 * Builds the fields that carry a GCP group's own attributes between the resource data and the
 * group record. Three factories cover the families that behave alike (health values, capacity
 * numbers, the group's texts), each taking a member pointer for the read and a setter for the
 * writes; zones and subnets have their own hooks in Setup. Writers reach a nested part through a
 * commons call ending in `Of`, while reads use the `Find` calls and accept a null for a part that
 * is not there. The name and capacity fields take their affinity from the caller, so they can be
 * registered outside this Setup too.
 */
#include "plugin/vandrell_gcp/fields.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "plugin/commons/block_members.h"
#include "plugin/commons/common_vandrell_gke.h"
#include "plugin/commons/field_rules.h"

namespace tarvenix::plugin::vandrell_gcp {
namespace {

namespace gcp = apiclient::vandrell::gcp;
using commons::Client;
using W = commons::VandrellGCPWrapper;

constexpr std::string_view kAffinity = "Vandrell_GCP";

// A member of the health record, its setter, and how the resource data gives
// the attribute when it is present.
template <typename T>
struct HealthPart {
  // `member` and `setter` must belong to the same health value: the read uses the first and the
  // writes use the second, and the types alone do not catch a mix-up between two values of one
  // type.
  std::optional<T> gcp::Health::*member;
  gcp::Health& (gcp::Health::*setter)(std::optional<T>);
  std::optional<T> (schema::ResourceData::*ifPresent)(std::string_view) const;
};

// Create sends a present value (zero included) inside a health record made
// for it; nothing configured, no health record. Update sends a removed one
// as null.
template <typename T>
commons::GenericField<W> healthField(std::string_view name, schema::ValueType type, HealthPart<T> part) {
  // The hooks run after this function has returned, so they capture their own copy of the name;
  // the view's text need not live that long.
  std::string key(name);
  auto create = [key, part](W& w, schema::ResourceData& d, Client const&) -> Status {
    // The test is on the optional and not on the value in it, so `auto_healing` = false enters the
    // branch and is sent as false. HealthOf stays inside the branch so that an absent value does
    // not touch the health part.
    if (auto v = (d.*part.ifPresent)(key)) (commons::HealthOf(w.GetVandrell()).*part.setter)(std::move(*v));
    return {};
  };
  return commons::NewGenericField<W>(
      kAffinity, name, {.type = type, .optional = true},
      [key, part](W& w, schema::ResourceData& d, Client const&) -> Status {
        auto const* health = commons::FindHealth(w.GetVandrell());
        // A missing record and a missing value look the same in the state: both are stored as
        // false, 0 or the empty text, depending on T.
        return commons::SetOrFail(d, key, health ? (health->*part.member).value_or(T{}) : T{});
      },
      create,
      [key, part, create](W& w, schema::ResourceData& d, Client const& meta) -> Status {
        // Presence is checked here first because create skips an absent value without a word to
        // the service. The null below clears this one value and leaves the other health values as
        // they are.
        if ((d.*part.ifPresent)(key)) return create(w, d, meta);
        (commons::HealthOf(w.GetVandrell()).*part.setter)(std::nullopt);
        return {};
      });
}

// A number of the capacity: sent when 0 or more (an unset limit reads as 0);
// a negative one is refused at plan time (it would never be sent).
commons::GenericField<W> capacityField(std::string_view affinity, std::string_view name, schema::Schema attr,
                                       std::optional<int64_t> gcp::Capacity::*member,
                                       gcp::Capacity& (gcp::Capacity::*setter)(std::optional<int64_t>)) {
  // Owned by the hooks, for the same reason as in healthField.
  std::string key(name);
  auto write = [key, setter](W& w, schema::ResourceData& d, Client const&) -> Status {
    // GetInt cannot tell an unset number from 0, so this tests the range and not the presence: 3
    // is sent as 3 and 0 as 0, while -1 does not even reach CapacityOf.
    if (int64_t v = d.GetInt(key); v >= 0) (commons::CapacityOf(w.GetVandrell()).*setter)(v);
    return {};
  };
  return commons::NewGenericField<W>(
      affinity, name, commons::NotNegative(std::move(attr)),
      [key, member](W& w, schema::ResourceData& d, Client const&) -> Status {
        auto const* capacity = commons::FindCapacity(w.GetVandrell());
        // No capacity record and a capacity without this number both read as 0.
        return commons::SetOrFail(d, key, capacity ? (capacity->*member).value_or(0) : 0);
      },
      write, write);
}

// The group's own text, always sent (the empty text included).
commons::GenericField<W> groupTextField(std::string_view affinity, std::string_view name, schema::Schema attr,
                                        std::optional<std::string> gcp::Group::*member,
                                        gcp::Group& (gcp::Group::*setter)(std::optional<std::string>)) {
  std::string key(name);
  // There is no presence test, unlike in the health writers: a `description` taken out of the
  // configuration goes out as the empty text and so overwrites the old one, with no need for a
  // separate update hook.
  auto write = [key, setter](W& w, schema::ResourceData& d, Client const&) -> Status {
    (w.GetVandrell().*setter)(d.GetString(key));
    return {};
  };
  return commons::NewGenericField<W>(
      affinity, name, std::move(attr),
      [key, member](W& w, schema::ResourceData& d, Client const&) -> Status {
        // A text the group does not hold is stored as "", the same value the write sends for an
        // unset one, so the two agree.
        return commons::SetOrFail(d, key, (w.GetVandrell().*member).value_or(""));
      },
      write, write);
}

// Gives one subnet per block, in the order of the set. A member that is missing from a block stays
// unset in its record and does not fail the conversion.
std::vector<gcp::Subnet> expandSubnets(schema::Datum const& set) {
  std::vector<gcp::Subnet> out;
  for (auto const& block : commons::Blocks(set)) {
    gcp::Subnet subnet;
    if (auto const& region = commons::Member(block, "region"); region.IsString()) subnet.SetRegion(region.AsString());
    // The test is for nil and not for emptiness: a list that is there but has no entries is still
    // set, as an empty list.
    if (auto const& names = commons::Member(block, "subnet_names"); !names.IsNil()) {
      subnet.SetSubnetNames(commons::Texts(names));
    }
    out.push_back(std::move(subnet));
  }
  return out;
}

schema::Schema subnetsSchema() {
  // Despite its name, `block` is the schema of the `region` text alone. The same suppression
  // function is given to the set, to `region` and to `subnet_names`.
  schema::Schema block{.type = schema::ValueType::kString, .required = true,
                       .diffSuppressFunc = commons::SuppressIfImportedFromGKE};
  return {.type = schema::ValueType::kSet,
          .optional = true,
          .elem = schema::Resource{.schema = {{"region", block},
                                              {"subnet_names",
                                               {.type = schema::ValueType::kList,
                                                .required = true,
                                                .elem = schema::ValueType::kString,
                                                .diffSuppressFunc = commons::SuppressIfImportedFromGKE}}}},
          .diffSuppressFunc = commons::SuppressIfImportedFromGKE};
}

}  // namespace

// What removing an attribute does on update differs by field, so check it before moving one to
// another factory: a health value and `subnets` are sent as null, `description` as the empty text,
// and `availability_zones` is not sent.
void Setup(commons::FieldsMap<W>& fields) {
  // The template argument also fixes the types of the three pointers, which the compiler checks.
  // The schema's value type is passed separately and has to be kept in step by hand.
  fields.Add(healthField<bool>("auto_healing", schema::ValueType::kBool,
                               {&gcp::Health::AutoHealing, &gcp::Health::SetAutoHealing,
                                &schema::ResourceData::GetBoolIfPresent}));

  // The zones are no longer cleared by the service when they are left out,
  // so the read's values stay in the state: removing them plans nothing.
  fields.Add(commons::NewGenericField<W>(
      kAffinity, "availability_zones",
      {.type = schema::ValueType::kList,
       .optional = true,
       .computed = true,
       .deprecated = "This field will soon be handled by Region in Subnets",
       .elem = schema::ValueType::kString},
      [](W& w, schema::ResourceData& d, Client const&) -> Status {
        // Without a compute part, or with one that has no zones, the state gets an empty list.
        auto const* compute = commons::FindCompute(w.GetVandrell());
        return commons::SetOrFail(
            d, "availability_zones",
            compute ? compute->AvailabilityZones.value_or(std::vector<std::string>{}) : std::vector<std::string>{});
      },
      [](W& w, schema::ResourceData& d, Client const&) -> Status {
        if (auto zones = d.GetListIfSet("availability_zones"))
          commons::ComputeOf(w.GetVandrell()).SetAvailabilityZones(commons::Texts(*zones));
        return {};
      },
      [](W& w, schema::ResourceData& d, Client const&) -> Status {
        // Same as create, with no branch that sends null. The attribute is computed, so a list
        // that is gone from the configuration is not a request to clear the zones.
        if (auto zones = d.GetListIfSet("availability_zones"))
          commons::ComputeOf(w.GetVandrell()).SetAvailabilityZones(commons::Texts(*zones));
        return {};
      }));

  fields.Add(groupTextField(kAffinity, "description", {.type = schema::ValueType::kString, .optional = true},
                            &gcp::Group::Description, &gcp::Group::SetDescription));
  fields.Add(healthField<int64_t>("health_check_grace_period", schema::ValueType::kInt,
                                  {&gcp::Health::GracePeriod, &gcp::Health::SetGracePeriod,
                                   &schema::ResourceData::GetIntIfPresent}));
  fields.Add(healthField<std::string>("health_check_type", schema::ValueType::kString,
                                      {&gcp::Health::HealthCheckType, &gcp::Health::SetHealthCheckType,
                                       &schema::ResourceData::GetStringIfPresent}));
  AddCapacityFields(fields, kAffinity);
  fields.Add(NameField(kAffinity));

  // Never read back: the state keeps the configured blocks.
  fields.Add(commons::NewGenericField<W>(
      kAffinity, "subnets", subnetsSchema(), commons::NothingToDo<W>,
      [](W& w, schema::ResourceData& d, Client const&) -> Status {
        // Create has nothing to clear, so without a set the compute part is not touched.
        if (auto set = d.GetListIfSet("subnets")) commons::ComputeOf(w.GetVandrell()).SetSubnets(expandSubnets(*set));
        return {};
      },
      [](W& w, schema::ResourceData& d, Client const&) -> Status {
        auto set = d.GetListIfSet("subnets");
        // Called whether or not a set is configured, since a removal must reach the service. The
        // explicit std::optional is needed because the two arms of the conditional, a vector and
        // nullopt, have no common type otherwise.
        commons::ComputeOf(w.GetVandrell())
            .SetSubnets(set ? std::optional(expandSubnets(*set)) : std::nullopt);
        return {};
      }));

  fields.Add(healthField<int64_t>("unhealthy_duration", schema::ValueType::kInt,
                                  {&gcp::Health::UnhealthyDuration, &gcp::Health::SetUnhealthyDuration,
                                   &schema::ResourceData::GetIntIfPresent}));
}

// Uses the same writer as `description`, so the name is part of each create and update, changed or
// not.
commons::GenericField<W> NameField(std::string_view affinity) {
  return groupTextField(affinity, "name", {.type = schema::ValueType::kString, .required = true}, &gcp::Group::Name,
                        &gcp::Group::SetName);
}

// Each size is a field of its own and is written on its own: 1, 5 and 3 for the minimum, maximum
// and desired size become Minimum 1, Maximum 5 and Target 3. The hooks do not compare the sizes
// with each other.
void AddCapacityFields(commons::FieldsMap<W>& fields, std::string_view affinity) {
  // The two limits are computed as well as optional, so the value from the read can stand in the
  // state when the configuration leaves them out. The desired size is required and needs no such
  // fallback.
  fields.Add(capacityField(affinity, "min_size", {.type = schema::ValueType::kInt, .optional = true, .computed = true},
                           &gcp::Capacity::Minimum, &gcp::Capacity::SetMinimum));
  fields.Add(capacityField(affinity, "max_size", {.type = schema::ValueType::kInt, .optional = true, .computed = true},
                           &gcp::Capacity::Maximum, &gcp::Capacity::SetMaximum));
  fields.Add(capacityField(affinity, "desired_capacity", {.type = schema::ValueType::kInt, .required = true},
                           &gcp::Capacity::Target, &gcp::Capacity::SetTarget));
}

}  // namespace tarvenix::plugin::vandrell_gcp
