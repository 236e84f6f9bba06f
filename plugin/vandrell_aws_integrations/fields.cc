/*
 * Registers the integration attributes and supplies the helpers their expanders are built from. An
 * expander takes the first block of the configured list, reads its parts through the typed readers
 * and copies what they return into an API record. The readers answer a missing part and a part of
 * the wrong type alike, with nothing, so the matching setter is not called. The autoscaler schema
 * and its expander are two halves of one contract: an attribute name changed in one must change in
 * the other, or the value is silently skipped. The functions keep no state between calls.
 */
#include "plugin/vandrell_aws_integrations/fields.h"

#include "plugin/vandrell_aws_integrations/integration_field.h"

namespace tarvenix::plugin::vandrell_aws_integrations {

// ---- blocks --------------------------------------------------------------------

bool HoldsBlock(schema::Datum const& list) { return !list.ListOr().empty(); }

// An empty result does not tell a missing block from one written without attributes; callers that
// need the difference ask HoldsBlock first.
schema::Map FirstBlock(schema::Datum const& list) {
  auto items = list.ListOr();
  if (items.empty()) return {};
  return items.front().MapOr();
}

namespace {

// The pointer refers into the caller's map, so it must not outlive that map; null means the key is
// absent.
schema::Datum const* part(schema::Map const& block, std::string_view key) {
  auto it = block.find(std::string(key));
  return it == block.end() ? nullptr : &it->second;
}

}  // namespace

// Returns a copy, so the result may outlive the block it came from.
schema::Datum Part(schema::Map const& block, std::string_view key) {
  auto const* v = part(block, key);
  return v ? *v : schema::Datum();
}

std::optional<std::string> NonEmptyText(schema::Map const& block, std::string_view key) {
  auto text = TextPart(block, key);
  if (!text || text->empty()) return std::nullopt;
  return text;
}

// Zero counts as not given: 300 is returned, while 0 and -5 both give nothing. Use IntPart where 0
// has to be sent.
std::optional<int64_t> PositiveInt(schema::Map const& block, std::string_view key) {
  auto value = IntPart(block, key);
  if (!value || *value <= 0) return std::nullopt;
  return value;
}

std::optional<bool> BoolPart(schema::Map const& block, std::string_view key) {
  auto const* v = part(block, key);
  if (!v || !v->IsBool()) return std::nullopt;
  return v->AsBool();
}

std::optional<std::string> TextPart(schema::Map const& block, std::string_view key) {
  auto const* v = part(block, key);
  if (!v || !v->IsString()) return std::nullopt;
  return v->AsString();
}

std::optional<int64_t> IntPart(schema::Map const& block, std::string_view key) {
  auto const* v = part(block, key);
  if (!v || !v->IsInt()) return std::nullopt;
  return v->AsInt();
}

schema::Schema OptionalAttr(schema::ValueType type) { return {.type = type, .optional = true}; }
schema::Schema RequiredAttr(schema::ValueType type) { return {.type = type, .required = true}; }

// Required and optional are set as exact opposites from the one flag, so the schema never carries
// both or neither.
schema::Schema SingleBlock(schema::Resource block, bool required) {
  return {.type = schema::ValueType::kList,
          .optional = !required,
          .required = required,
          .elem = std::move(block),
          .maxItems = 1};
}

// ---- the autoscaler ------------------------------------------------------------

void AddAutoScaleAttributes(schema::SchemaMap& block, bool withAutoConfig, bool withPercentage) {
  using schema::ValueType;
  schema::SchemaMap down = {{"evaluation_periods", OptionalAttr(ValueType::kInt)}};
  // This has to happen before the down map is moved into its block further on; an entry added
  // after the move would be lost.
  if (withPercentage) down.emplace("max_scale_down_percentage", OptionalAttr(ValueType::kFloat));
  // Insert leaves keys already in the block as they are, so a caller's own attributes survive.
  block.insert({
      {"autoscale_is_enabled", OptionalAttr(ValueType::kBool)},
      {"autoscale_cooldown", OptionalAttr(ValueType::kInt)},
      {"autoscale_headroom", SingleBlock(schema::Resource{.schema =
                                                              {
                                                                  {"cpu_per_unit", OptionalAttr(ValueType::kInt)},
                                                                  {"memory_per_unit", OptionalAttr(ValueType::kInt)},
                                                                  {"num_of_units", OptionalAttr(ValueType::kInt)},
                                                              }})},
      {"autoscale_down", SingleBlock(schema::Resource{.schema = std::move(down)})},
  });
  if (withAutoConfig) block.emplace("autoscale_is_auto_config", OptionalAttr(ValueType::kBool));
}

// A block without attributes still gives a record, only with nothing set in it; no block gives
// none, and the caller then leaves the headroom alone.
std::optional<aws::AutoScaleHeadroom> expandAWSGroupAutoScaleHeadroom(schema::Datum const& value) {
  if (!HoldsBlock(value)) return std::nullopt;
  schema::Map const block = FirstBlock(value);
  aws::AutoScaleHeadroom headroom;
  if (auto v = PositiveInt(block, "cpu_per_unit")) headroom.SetCPUPerUnit(*v);
  if (auto v = PositiveInt(block, "memory_per_unit")) headroom.SetMemoryPerUnit(*v);
  if (auto v = PositiveInt(block, "num_of_units")) headroom.SetNumOfUnits(*v);
  return headroom;
}

std::optional<aws::AutoScaleDown> expandAWSGroupAutoScaleDown(schema::Datum const& value) {
  if (!HoldsBlock(value)) return std::nullopt;
  schema::Map const block = FirstBlock(value);
  aws::AutoScaleDown down;
  if (auto v = PositiveInt(block, "evaluation_periods")) down.SetEvaluationPeriods(*v);
  // Tested by hand because the shared readers cover no floats: 12.5 is stored, while 0.0, a
  // negative number or a value held as an integer is skipped.
  if (auto it = block.find("max_scale_down_percentage");
      it != block.end() && it->second.IsFloat() && it->second.AsFloat() > 0) {
    down.SetMaxScaleDownPercentage(it->second.AsFloat());
  }
  return down;
}

bool ExpandAutoScale(schema::Map const& block, aws::AutoScale& autoScale) {
  if (auto v = BoolPart(block, "autoscale_is_enabled")) autoScale.SetIsEnabled(*v);
  if (auto v = PositiveInt(block, "autoscale_cooldown")) autoScale.SetCooldown(*v);
  // Read for each orchestrator; where the schema lacks the attribute, the part is absent and
  // nothing is stored.
  if (auto v = BoolPart(block, "autoscale_is_auto_config")) autoScale.SetIsAutoConfig(*v);
  if (auto headroom = expandAWSGroupAutoScaleHeadroom(Part(block, "autoscale_headroom"))) {
    autoScale.SetHeadroom(std::move(*headroom));
  }
  if (auto down = expandAWSGroupAutoScaleDown(Part(block, "autoscale_down"))) autoScale.SetDown(std::move(*down));
  // Tests whether the members are set, not what they hold: a block with just autoscale_is_enabled
  // = false returns true, so the false is sent. The answer describes this block only if the caller
  // passes in a fresh record.
  return autoScale.IsEnabled || autoScale.IsAutoConfig || autoScale.Cooldown || autoScale.Headroom || autoScale.Down;
}

schema::Schema KeyValueSet() {
  return {.type = schema::ValueType::kSet,
          .optional = true,
          .elem = schema::Resource{.schema = {{"key", RequiredAttr(schema::ValueType::kString)},
                                              {"value", RequiredAttr(schema::ValueType::kString)}}},
          .set = commons::HashKV};
}

// ---- registration ----------------------------------------------------------------

void Setup(commons::FieldsMap<W>& fields) {
  SetupEcs(fields);
  SetupNomad(fields);
  SetupGitlab(fields);
  SetupRancher(fields);
  SetupKubernetes(fields);
  SetupMesosphere(fields);
  SetupCodeDeploy(fields);
  SetupLumexaRuntime(fields);
  SetupRoute53(fields);
  SetupDockerSwarm(fields);
  SetupElasticBeanstalk(fields);
}

}  // namespace tarvenix::plugin::vandrell_aws_integrations
