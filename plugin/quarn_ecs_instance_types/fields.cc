#include "plugin/quarn_ecs_instance_types/fields.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvenix::plugin::quarn_ecs_instance_types {
namespace {

using commons::Client;
using W = commons::ECSClusterWrapper;

constexpr std::string_view kAffinity = "Quarn_ECS_Instance_Types";
constexpr char kAttribute[] = "whitelist";

Status readWhitelist(W& w, schema::ResourceData& d, Client const&) {
  auto const& compute = w.GetECSCluster().Compute;
  std::vector<std::string> types;
  if (compute && compute->InstanceTypes && compute->InstanceTypes->Whitelist) types = *compute->InstanceTypes->Whitelist;
  return commons::SetOrFail(d, kAttribute, types);
}

std::optional<std::vector<std::string>> configured(schema::ResourceData const& d) {
  auto list = d.GetListIfSet(kAttribute);
  if (!list) return std::nullopt;
  std::vector<std::string> types;
  types.reserve(list->size());
  for (auto const& item : *list) types.push_back(item.StringOr());
  return types;
}

Status createWhitelist(W& w, schema::ResourceData& d, Client const&) {
  if (auto types = configured(d)) commons::InstanceTypesOf(w.GetECSCluster()).SetWhitelist(std::move(types));
  return {};
}

// A removed or emptied list sends null, so that the service drops its own.
Status updateWhitelist(W& w, schema::ResourceData& d, Client const&) {
  commons::InstanceTypesOf(w.GetECSCluster()).SetWhitelist(configured(d));
  return {};
}

}  // namespace

void Setup(commons::FieldsMap<W>& fields) {
  fields.Add(commons::NewGenericField<W>({
      .resourceAffinity = kAffinity,
      .name = kAttribute,
      .schema = {.type = schema::ValueType::kList, .optional = true, .elem = schema::ValueType::kString},
      .onRead = readWhitelist,
      .onCreate = createWhitelist,
      .onUpdate = updateWhitelist,
  }));
}

}  // namespace tarvenix::plugin::quarn_ecs_instance_types
