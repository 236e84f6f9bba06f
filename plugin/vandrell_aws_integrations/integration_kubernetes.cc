// integration_kubernetes: the group's instances join a Kubernetes cluster
// whose pods drive the service's autoscaler. The token is a credential.
#include "plugin/vandrell_aws_integrations/fields.h"
#include "plugin/vandrell_aws_integrations/integration_field.h"

namespace tarvenix::plugin::vandrell_aws_integrations {
namespace {

using schema::ValueType;

// The names here must match the strings the expander looks up, since the two are tied together by
// text alone. Each attribute in this list is optional, so a block may leave them all out.
schema::Resource kubernetesBlock() {
  schema::SchemaMap block = {
      {"integration_mode", OptionalAttr(ValueType::kString)},
      {"cluster_identifier", OptionalAttr(ValueType::kString)},
      {"api_server", OptionalAttr(ValueType::kString)},
      {"token", {.type = ValueType::kString, .optional = true, .sensitive = true}},
      {"autoscale_labels", KeyValueSet()},
  };
  // Adds the shared autoscale attributes to the same map, so they sit beside the others and not in
  // a nested block. It must run before the map is moved into the resource.
  AddAutoScaleAttributes(block, /*withAutoConfig=*/true, /*withPercentage=*/false);
  return schema::Resource{.schema = std::move(block)};
}

// A block written without attributes gives an empty record.
Result<aws::KubernetesIntegration> expandAWSGroupKubernetesIntegration(schema::List const& value) {
  aws::KubernetesIntegration kubernetes;
  schema::Map const block = FirstBlock(value);
  if (block.empty()) return kubernetes;
  if (auto v = NonEmptyText(block, "integration_mode")) kubernetes.SetIntegrationMode(std::move(*v));
  if (auto v = NonEmptyText(block, "cluster_identifier")) kubernetes.SetClusterIdentifier(std::move(*v));
  if (auto v = NonEmptyText(block, "api_server")) kubernetes.SetServer(std::move(*v));
  if (auto v = NonEmptyText(block, "token")) kubernetes.SetToken(std::move(*v));
  aws::AutoScaleKubernetes autoScale;
  // The flag tracks whether there is anything to send in the autoscale record; labels are counted
  // separately below.
  bool stored = ExpandAutoScale(block, autoScale);
  auto labels = commons::ExpandKeyValues<aws::AutoScaleLabel>(Part(block, "autoscale_labels"), "Kubernetes label");
  // One bad label fails the whole expansion, so no partly filled record is returned.
  if (!labels) return std::move(labels).error();
  // Must be read before the labels are moved out on the next line. With no other autoscale
  // attribute but one label, false || true still sends the record; with neither, the record stays
  // unset.
  stored = stored || !labels->empty();
  autoScale.SetLabels(std::move(*labels));
  if (stored) kubernetes.SetAutoScale(std::move(autoScale));
  return kubernetes;
}

}  // namespace

void SetupKubernetes(commons::FieldsMap<W>& fields) {
  // The lambda drops the update flag, so create and update build the same record.
  fields.Add(NewIntegrationField<aws::KubernetesIntegration>({
      .name = "integration_kubernetes",
      .block = kubernetesBlock(),
      .expand = [](schema::List const& value, bool) { return expandAWSGroupKubernetesIntegration(value); },
      .store = &aws::Integration::SetKubernetes,
  }));
}

}  // namespace tarvenix::plugin::vandrell_aws_integrations
