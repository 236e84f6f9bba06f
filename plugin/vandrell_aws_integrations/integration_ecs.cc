// integration_ecs: the group's instances serve an ECS cluster, whose tasks
// drive the service's autoscaler; optionally AWS Batch job queues. The only
// container orchestrator read back.
#include "plugin/vandrell_aws_integrations/fields.h"
#include "plugin/vandrell_aws_integrations/integration_field.h"

namespace tarvenix::plugin::vandrell_aws_integrations {
namespace {

using schema::ValueType;

// Shared by the registration and the read-back, which must name the same attribute.
constexpr char kName[] = "integration_ecs";

schema::Resource ecsBlock() {
  schema::SchemaMap block = {
      {"cluster_name", RequiredAttr(ValueType::kString)},
      {"autoscale_scale_down_non_service_tasks", OptionalAttr(ValueType::kBool)},
      {"autoscale_attributes", KeyValueSet()},
      {"batch",
       SingleBlock(schema::Resource{
           .schema = {{"job_queue_names", {.type = ValueType::kList, .required = true, .elem = ValueType::kString}}}})},
  };
  AddAutoScaleAttributes(block, /*withAutoConfig=*/true, /*withPercentage=*/true);
  // Must follow AddAutoScaleAttributes. Set earlier, this would create a bare entry that the
  // insert there leaves in place, and the attribute would lose its type and optional mark. The
  // default is positive, so once it is in the block value the cooldown is sent.
  block["autoscale_cooldown"].defaultValue = 300;
  return schema::Resource{.schema = std::move(block)};
}

// None without a block: the integration then sends "batch" as null.
std::optional<aws::Batch> expandECSBatch(schema::Datum const& value) {
  if (!HoldsBlock(value)) return std::nullopt;
  aws::Batch batch;
  // Held as a copy rather than a reference, so it does not depend on how long the list lives.
  schema::Datum const first = value.ListOr().front();
  // A batch block without attributes gives a record whose queue names were never set, unlike the
  // empty list below, which sets them to null.
  if (!first.IsMap()) return batch;
  schema::List const names = Part(first.AsMap(), "job_queue_names").ListOr();
  if (names.empty()) {
    batch.SetJobQueueNames(std::nullopt);
    return batch;
  }
  std::vector<std::string> queues;
  for (auto const& name : names) {
    // Elements that are not strings are skipped; if none is a string, an empty list is stored, not
    // null.
    if (name.IsString()) queues.push_back(name.AsString());
  }
  batch.SetJobQueueNames(std::move(queues));
  return batch;
}

Result<aws::EC2ContainerServiceIntegration> expandAWSGroupEC2ContainerServiceIntegration(schema::List const& value) {
  aws::EC2ContainerServiceIntegration ecs;
  schema::Map const block = FirstBlock(value);
  // Returns before the batch is touched, so a block without attributes does not send "batch" as
  // null, while a filled block without a batch does.
  if (block.empty()) return ecs;
  if (auto v = NonEmptyText(block, "cluster_name")) ecs.SetClusterName(std::move(*v));
  aws::AutoScaleECS autoScale;
  // Tracks whether the autoscale record holds anything worth sending; the ECS-only parts below can
  // still turn it true.
  bool stored = ExpandAutoScale(block, autoScale);
  if (auto v = BoolPart(block, "autoscale_scale_down_non_service_tasks")) {
    autoScale.SetShouldScaleDownNonServiceTasks(*v);
    // A false flag counts as well, since it was given and has to be sent.
    stored = true;
  }
  auto attributes =
      commons::ExpandKeyValues<aws::AutoScaleAttributes>(Part(block, "autoscale_attributes"), "ECS attribute");
  if (!attributes) return std::move(attributes).error();
  // Counted before the list is moved into the record on the next line. A block whose sole
  // autoscale part is one attribute is sent because of this; with no attributes, the earlier
  // answer stands.
  stored = stored || !attributes->empty();
  // Set even when empty, so a record sent for another reason carries an empty attribute list.
  autoScale.SetAttributes(std::move(*attributes));
  if (stored) ecs.SetAutoScale(std::move(autoScale));
  ecs.SetBatch(expandECSBatch(Part(block, "batch")));
  return ecs;
}

// The autoscale entries of the block.
schema::Map flattenAutoScale(aws::AutoScaleECS const& autoScale) {
  // The three plain values are written whatever the group holds, with false or 0 for an unset one;
  // headroom and down get a block just when the record has them.
  schema::Map out{
      {"autoscale_is_enabled", autoScale.IsEnabled.value_or(false)},
      {"autoscale_is_auto_config", autoScale.IsAutoConfig.value_or(false)},
      {"autoscale_cooldown", autoScale.Cooldown.value_or(0)},
  };
  if (auto const& h = autoScale.Headroom) {
    out.emplace("autoscale_headroom", schema::List{schema::Map{{"cpu_per_unit", h->CPUPerUnit.value_or(0)},
                                                               {"memory_per_unit", h->MemoryPerUnit.value_or(0)},
                                                               {"num_of_units", h->NumOfUnits.value_or(0)}}});
  }
  if (auto const& down = autoScale.Down) {
    out.emplace("autoscale_down",
                schema::List{schema::Map{{"evaluation_periods", down->EvaluationPeriods.value_or(0)},
                                         {"max_scale_down_percentage", down->MaxScaleDownPercentage.value_or(0.0)}}});
  }
  return out;
}

// Keeps the order of the list and writes "" for an unset key or value.
schema::List flattenECSIntegrationAutoScaleAttributes(std::vector<aws::AutoScaleAttributes> const& attributes) {
  schema::List out;
  for (auto const& a : attributes) {
    out.emplace_back(schema::Map{{"key", a.Key.value_or("")}, {"value", a.Value.value_or("")}});
  }
  return out;
}

schema::Map flattenECSIntegration(aws::EC2ContainerServiceIntegration const& ecs) {
  auto const& autoScale = ecs.AutoScale;
  // The flag is false both when there is no autoscale record and when the record leaves it unset;
  // the first test also guards the access.
  schema::Map block{
      {"cluster_name", ecs.ClusterName.value_or("")},
      {"autoscale_scale_down_non_service_tasks",
       autoScale && autoScale->ShouldScaleDownNonServiceTasks.value_or(false)},
  };
  if (autoScale) {
    // Merge would keep an entry already in the block, but the autoscale names differ from the two
    // above, so all of them are taken over.
    block.merge(flattenAutoScale(*autoScale));
    // An empty attribute list is written as an empty list; an unset one adds no entry.
    if (autoScale->Attributes) {
      block.emplace("autoscale_attributes", flattenECSIntegrationAutoScaleAttributes(*autoScale->Attributes));
    }
  }
  if (ecs.Batch) {
    schema::Map batch;
    // Without queue names the batch block is still written, just without attributes, so the state
    // shows that a batch is present.
    if (ecs.Batch->JobQueueNames && !ecs.Batch->JobQueueNames->empty()) {
      batch.emplace("job_queue_names", *ecs.Batch->JobQueueNames);
    }
    block.emplace("batch", schema::List{std::move(batch)});
  }
  return block;
}

// Written only when the group read holds an ECS integration; otherwise the
// state keeps its value.
Status readECS(W& w, schema::ResourceData& d, commons::Client const&) {
  auto const& integration = w.GetVandrell().Integration;
  // Both levels are optional, and the second may be looked at only once the first is known to be
  // set.
  if (!integration || !integration->EC2ContainerService) return {};
  return commons::SetOrFail(d, kName, schema::List{flattenECSIntegration(*integration->EC2ContainerService)});
}

}  // namespace

void SetupEcs(commons::FieldsMap<W>& fields) {
  fields.Add(NewIntegrationField<aws::EC2ContainerServiceIntegration>({
      .name = kName,
      .block = ecsBlock(),
      .expand = [](schema::List const& value, bool) { return expandAWSGroupEC2ContainerServiceIntegration(value); },
      .store = &aws::Integration::SetEC2ContainerService,
      .read = readECS,
  }));
}

}  // namespace tarvenix::plugin::vandrell_aws_integrations
