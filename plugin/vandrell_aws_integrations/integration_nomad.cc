// integration_nomad: the group's instances serve a Nomad cluster whose jobs
// drive the service's autoscaler. The ACL token is a credential.
#include <fmt/format.h>

#include "plugin/vandrell_aws_integrations/fields.h"
#include "plugin/vandrell_aws_integrations/integration_field.h"

namespace tarvenix::plugin::vandrell_aws_integrations {
namespace {

using schema::ValueType;

schema::Resource nomadBlock() {
  schema::SchemaMap block = {
      {"master_host", RequiredAttr(ValueType::kString)},
      {"master_port", RequiredAttr(ValueType::kInt)},
      {"acl_token", {.type = ValueType::kString, .optional = true, .sensitive = true}},
      // Hashed by the key as configured, not as sent.
      {"autoscale_constraints", KeyValueSet()},
  };
  AddAutoScaleAttributes(block, /*withAutoConfig=*/false, /*withPercentage=*/false);
  return schema::Resource{.schema = std::move(block)};
}

// Nomad names attributes in interpolation form: key zone goes out as ${zone}.
std::string interpolated(std::string const& key) { return fmt::format("${{{}}}", key); }

// On update an empty ACL token goes out as null, so that the service drops it.
Result<aws::NomadIntegration> expandAWSGroupNomadIntegration(schema::List const& value, bool update) {
  aws::NomadIntegration nomad;
  schema::Map const block = FirstBlock(value);
  if (block.empty()) return nomad;
  if (auto v = NonEmptyText(block, "master_host")) nomad.SetMasterHost(std::move(*v));
  if (auto v = PositiveInt(block, "master_port")) nomad.SetMasterPort(*v);
  if (auto v = NonEmptyText(block, "acl_token")) {
    nomad.SetAclToken(std::move(*v));
  } else if (update) {
    nomad.SetAclToken(std::nullopt);
  }
  aws::AutoScaleNomad autoScale;
  bool stored = ExpandAutoScale(block, autoScale);
  auto constraints = commons::ExpandKeyValues<aws::AutoScaleConstraint>(Part(block, "autoscale_constraints"),
                                                                        "Nomad constraint", interpolated);
  if (!constraints) return std::move(constraints).error();
  stored = stored || !constraints->empty();
  autoScale.SetConstraints(std::move(*constraints));
  if (stored) nomad.SetAutoScale(std::move(autoScale));
  return nomad;
}

}  // namespace

void SetupNomad(commons::FieldsMap<W>& fields) {
  fields.Add(NewIntegrationField<aws::NomadIntegration>({
      .name = "integration_nomad",
      .block = nomadBlock(),
      .expand = expandAWSGroupNomadIntegration,
      .store = &aws::Integration::SetNomad,
  }));
}

}  // namespace tarvenix::plugin::vandrell_aws_integrations
