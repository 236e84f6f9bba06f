// integration_mesosphere: the Mesosphere API server the group serves. Read
// back: the service's value replaces the configured one.
#include "plugin/vandrell_aws_integrations/fields.h"
#include "plugin/vandrell_aws_integrations/integration_field.h"

namespace tarvenix::plugin::vandrell_aws_integrations {
namespace {

constexpr char kName[] = "integration_mesosphere";

// An empty server gives an empty record, sent as {}.
Result<aws::MesosphereIntegration> expandMesosphere(schema::List const& value, bool) {
  aws::MesosphereIntegration mesosphere;
  if (auto v = NonEmptyText(FirstBlock(value), "api_server")) mesosphere.SetServer(std::move(*v));
  return mesosphere;
}

schema::Map flattenMesosphere(aws::MesosphereIntegration const& mesosphere) {
  return {{"api_server", mesosphere.Server.value_or("")}};
}

}  // namespace

void SetupMesosphere(commons::FieldsMap<W>& fields) {
  fields.Add(NewIntegrationField<aws::MesosphereIntegration>({
      .name = kName,
      .block = schema::Resource{.schema = {{"api_server", RequiredAttr(schema::ValueType::kString)}}},
      .expand = expandMesosphere,
      .store = &aws::Integration::SetMesosphere,
      .read = ReadBackOrEmpty<aws::MesosphereIntegration>(kName, &aws::Integration::Mesosphere, flattenMesosphere),
  }));
}

}  // namespace tarvenix::plugin::vandrell_aws_integrations
