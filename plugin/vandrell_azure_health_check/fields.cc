/*
 * Copies the health_check block between the resource data and the health record in the group's
 * compute part. Create and update share one writer, which expands the first block into a fresh
 * record; the update adds a path for a removed block. Reading rebuilds a single block, or an empty
 * list when the group has no health record.
 */
#include "plugin/vandrell_azure_health_check/fields.h"

#include <cstdint>

#include "plugin/commons/field_rules.h"
#include "plugin/commons/vandrell_azure_parts.h"

namespace tarvenix::plugin::vandrell_azure_health_check {
namespace {

namespace azure = apiclient::vandrell::azure;
using W = commons::VandrellAzureWrapper;
using commons::Client;

constexpr char kHealthCheck[] = "health_check";

// Does nothing when the block is unset. The update therefore handles removal itself before it
// calls this.
Status create(W& w, schema::ResourceData& d, Client const&) {
  if (auto blocks = d.GetListIfSet(kHealthCheck))
    commons::AzureComputeOf(w.GetVandrell()).SetHealth(expandAzureGroupHealthCheck(*blocks));
  return {};
}

}  // namespace

azure::Health expandAzureGroupHealthCheck(schema::List const& blocks) {
  azure::Health health;
  auto const* block = commons::AzureFirstBlock(blocks);
  // Without a block the result is a record with nothing set, not an error.
  if (!block) return health;
  // The type is tested and not the value, so an explicit false is sent while a missing key is left
  // out.
  if (auto const& v = commons::AzureBlockValue(*block, "auto_healing"); v.IsBool()) health.SetAutoHealing(v.AsBool());
  if (auto v = commons::AzureBlockText(*block, "health_check_type")) health.SetHealthCheckType(*v);
  // A grace period of 0 is sent; a negative or non-integer one leaves the member unset.
  if (auto const& v = commons::AzureBlockValue(*block, "grace_period"); v.IsInt() && v.AsInt() >= 0)
    health.SetGracePeriod(v.AsInt());
  return health;
}

void Setup(commons::FieldsMap<W>& fields) {
  fields.Add(commons::NewGenericField<W>({
      .resourceAffinity = kAffinity,
      .name = kHealthCheck,
      .schema = {.type = schema::ValueType::kList,
                 .optional = true,
                 .elem = schema::Resource{.schema =
                                              {
                                                  {"auto_healing", {.type = schema::ValueType::kBool, .optional = true}},
                                                  {"health_check_type",
                                                   {.type = schema::ValueType::kString, .required = true}},
                                                  // A negative one would be left out: refused at plan time.
                                                  {"grace_period",
                                                   commons::NotNegative(
                                                       {.type = schema::ValueType::kInt, .optional = true})},
                                              }},
                 .maxItems = 1},
      .onRead = [](W& w, schema::ResourceData& d, Client const&) -> Status {
        auto const& compute = w.GetVandrell().Compute;
        schema::List blocks;
        // Both levels are optional, so the compute part is tested before its health record is
        // looked at.
        if (compute && compute->Health) {
          // Members missing from the answer get the zero value of their type, so the block holds
          // all three keys.
          auto const& h = *compute->Health;
          blocks.emplace_back(schema::Map{
              {"auto_healing", h.AutoHealing.value_or(false)},
              {"health_check_type", h.HealthCheckType.value_or("")},
              {"grace_period", h.GracePeriod.value_or(0)},
          });
        }
        // The list is written even when empty, so that a health check gone from the service also
        // leaves the state.
        return commons::SetOrFail(d, kHealthCheck, blocks);
      },
      .onCreate = create,
      // Removed: sent as null, so that the service drops its health check.
      .onUpdate = [](W& w, schema::ResourceData& d, Client const& meta) -> Status {
        // Must be tested before calling create, which would send nothing for an unset block and so
        // leave the old health check in place.
        if (!d.GetListIfSet(kHealthCheck)) {
          commons::AzureComputeOf(w.GetVandrell()).SetHealth(std::nullopt);
          return {};
        }
        return create(w, d, meta);
      },
  }));
}

}  // namespace tarvenix::plugin::vandrell_azure_health_check
