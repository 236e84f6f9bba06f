// integration_docker_swarm: the group's instances serve a Docker Swarm whose
// services drive the service's autoscaler.
#include "plugin/vandrell_aws_integrations/fields.h"
#include "plugin/vandrell_aws_integrations/integration_field.h"

namespace tarvenix::plugin::vandrell_aws_integrations {
namespace {

using schema::ValueType;

schema::Resource dockerSwarmBlock() {
  schema::SchemaMap block = {
      {"master_host", RequiredAttr(ValueType::kString)},
      {"master_port", RequiredAttr(ValueType::kInt)},
  };
  // Neither the auto-config flag nor the scale-down percentage is offered for Swarm; the shared
  // expander finds both absent and skips them.
  AddAutoScaleAttributes(block, /*withAutoConfig=*/false, /*withPercentage=*/false);
  return schema::Resource{.schema = std::move(block)};
}

// Create and update build the same record.
Result<aws::DockerSwarmIntegration> expandAWSGroupDockerSwarmIntegration(schema::List const& value, bool) {
  aws::DockerSwarmIntegration swarm;
  schema::Map const block = FirstBlock(value);
  // A block without attributes ends here, and the empty record is still stored under the
  // integration's key.
  if (block.empty()) return swarm;
  if (auto v = NonEmptyText(block, "master_host")) swarm.SetMasterHost(std::move(*v));
  // A port of 0 or below is left out; there is no upper limit here.
  if (auto v = PositiveInt(block, "master_port")) swarm.SetMasterPort(*v);
  aws::AutoScaleDockerSwarm autoScale;
  // With just the host and port given, nothing is stored in the autoscale record and it is left
  // off, so no empty autoscaler goes out.
  if (ExpandAutoScale(block, autoScale)) swarm.SetAutoScale(std::move(autoScale));
  return swarm;
}

}  // namespace

void SetupDockerSwarm(commons::FieldsMap<W>& fields) {
  fields.Add(NewIntegrationField<aws::DockerSwarmIntegration>({
      .name = "integration_docker_swarm",
      .block = dockerSwarmBlock(),
      .expand = expandAWSGroupDockerSwarmIntegration,
      .store = &aws::Integration::SetDockerSwarm,
  }));
}

}  // namespace tarvenix::plugin::vandrell_aws_integrations
