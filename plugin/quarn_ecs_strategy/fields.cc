#include "plugin/quarn_ecs_strategy/fields.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace tarvenix::plugin::quarn_ecs_strategy {
namespace {

using commons::Client;
using W = commons::ECSClusterWrapper;

constexpr std::string_view kAffinity = "Quarn_ECS_Strategy";
constexpr char kDrainingTimeout[] = "draining_timeout";
constexpr char kUtilizeReservedInstances[] = "utilize_reserved_instances";

// Both reads leave the stored value alone when the answer has no strategy or
// not the member.
Status readDrainingTimeout(W& w, schema::ResourceData& d, Client const&) {
  auto const& strategy = w.GetECSCluster().Strategy;
  if (!strategy || !strategy->DrainingTimeout) return {};
  return commons::SetOrFail(d, kDrainingTimeout, *strategy->DrainingTimeout);
}

// A configured timeout goes out as it is, 0 included.
Status createDrainingTimeout(W& w, schema::ResourceData& d, Client const&) {
  if (auto timeout = d.GetIntIfPresent(kDrainingTimeout)) commons::StrategyOf(w.GetECSCluster()).SetDrainingTimeout(*timeout);
  return {};
}

// Changed to 0 or less, or removed, it goes out as null: the service drops it.
Status updateDrainingTimeout(W& w, schema::ResourceData& d, Client const&) {
  int64_t timeout = d.GetInt(kDrainingTimeout);
  commons::StrategyOf(w.GetECSCluster()).SetDrainingTimeout(timeout > 0 ? std::optional<int64_t>(timeout) : std::nullopt);
  return {};
}

Status readUtilizeReservedInstances(W& w, schema::ResourceData& d, Client const&) {
  auto const& strategy = w.GetECSCluster().Strategy;
  if (!strategy || !strategy->UtilizeReservedInstances) return {};
  return commons::SetOrFail(d, kUtilizeReservedInstances, *strategy->UtilizeReservedInstances);
}

// With its default the switch is always present, so true goes out unless the
// configuration says false.
Status createUtilizeReservedInstances(W& w, schema::ResourceData& d, Client const&) {
  if (auto v = d.GetBoolIfPresent(kUtilizeReservedInstances))
    commons::StrategyOf(w.GetECSCluster()).SetUtilizeReservedInstances(*v);
  return {};
}

Status updateUtilizeReservedInstances(W& w, schema::ResourceData& d, Client const&) {
  commons::StrategyOf(w.GetECSCluster()).SetUtilizeReservedInstances(d.GetBoolIfPresent(kUtilizeReservedInstances));
  return {};
}

}  // namespace

void Setup(commons::FieldsMap<W>& fields) {
  fields.Add(commons::NewGenericField<W>({
      .resourceAffinity = kAffinity,
      .name = kDrainingTimeout,
      .schema = {.type = schema::ValueType::kInt, .optional = true},
      .onRead = readDrainingTimeout,
      .onCreate = createDrainingTimeout,
      .onUpdate = updateDrainingTimeout,
  }));
  fields.Add(commons::NewGenericField<W>({
      .resourceAffinity = kAffinity,
      .name = kUtilizeReservedInstances,
      .schema = {.type = schema::ValueType::kBool, .optional = true, .defaultValue = true},
      .onRead = readUtilizeReservedInstances,
      .onCreate = createUtilizeReservedInstances,
      .onUpdate = updateUtilizeReservedInstances,
  }));
}

}  // namespace tarvenix::plugin::quarn_ecs_strategy
