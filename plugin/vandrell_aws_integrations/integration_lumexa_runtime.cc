// integration_lumexa_runtime: the Lumexa load-balancer deployment whose
// runtime the group's instances run (sent as "zqvRuntime"). Read back: the
// service's value replaces the configured one.
#include "plugin/vandrell_aws_integrations/fields.h"
#include "plugin/vandrell_aws_integrations/integration_field.h"

namespace tarvenix::plugin::vandrell_aws_integrations {
namespace {

constexpr char kName[] = "integration_lumexa_runtime";

// An empty deployment id gives an empty record, sent as {}.
Result<aws::LumexaIntegration> expandLumexaRuntime(schema::List const& value, bool) {
  aws::LumexaIntegration runtime;
  if (auto v = NonEmptyText(FirstBlock(value), "deployment_id")) runtime.SetDeploymentId(std::move(*v));
  return runtime;
}

schema::Map flattenLumexaRuntime(aws::LumexaIntegration const& runtime) {
  return {{"deployment_id", runtime.DeploymentID.value_or("")}};
}

}  // namespace

void SetupLumexaRuntime(commons::FieldsMap<W>& fields) {
  fields.Add(NewIntegrationField<aws::LumexaIntegration>({
      .name = kName,
      .block = schema::Resource{.schema = {{"deployment_id", RequiredAttr(schema::ValueType::kString)}}},
      .expand = expandLumexaRuntime,
      .store = &aws::Integration::SetLumexa,
      .read = ReadBackOrEmpty<aws::LumexaIntegration>(kName, &aws::Integration::Lumexa, flattenLumexaRuntime),
  }));
}

}  // namespace tarvenix::plugin::vandrell_aws_integrations
