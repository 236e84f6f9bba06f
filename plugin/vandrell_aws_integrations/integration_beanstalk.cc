// integration_beanstalk: the Elastic Beanstalk environment the group serves,
// with its deployment preferences and managed platform updates. Not read
// back.
#include "plugin/vandrell_aws_integrations/fields.h"
#include "plugin/vandrell_aws_integrations/integration_field.h"

namespace tarvenix::plugin::vandrell_aws_integrations {
namespace {

using schema::ValueType;

// Builds the schema from the inside out, since each inner block is moved into the one that holds
// it: strategy into preferences, platform update into managed actions, and both results into the
// outer block.
schema::Resource beanstalkBlock() {
  // One plain optional text schema, copied into the five text attributes below.
  schema::Schema const text = OptionalAttr(ValueType::kString);
  schema::Resource strategy{.schema = {
                                {"action", text},
                                {"should_drain_instances", OptionalAttr(ValueType::kBool)},
                            }};
  schema::Resource preferences{.schema = {
                                   {"automatic_roll", OptionalAttr(ValueType::kBool)},
                                   {"batch_size_percentage", OptionalAttr(ValueType::kInt)},
                                   {"grace_period", OptionalAttr(ValueType::kInt)},
                                   {"strategy", SingleBlock(std::move(strategy))},
                               }};
  schema::Resource platformUpdate{.schema = {
                                      {"perform_at", text},
                                      {"time_window", text},
                                      {"update_level", text},
                                  }};
  schema::Resource managedActions{.schema = {{"platform_update", SingleBlock(std::move(platformUpdate))}}};
  return schema::Resource{.schema = {
                              {"environment_id", text},
                              {"deployment_preferences", SingleBlock(std::move(preferences))},
                              {"managed_actions", SingleBlock(std::move(managedActions))},
                          }};
}

// Every part of a given block goes out, false, 0 and "" included; a part
// whose block is missing does not.
Result<aws::ElasticBeanstalkIntegration> expandAWSGroupElasticBeanstalkIntegration(schema::List const& value, bool) {
  aws::ElasticBeanstalkIntegration beanstalk;
  schema::Map const block = FirstBlock(value);
  // TextPart rather than NonEmptyText, so an environment_id of "" is stored as "" instead of being
  // left out.
  if (auto v = TextPart(block, "environment_id")) beanstalk.SetEnvironmentID(std::move(*v));

  schema::Datum const preferencesValue = Part(block, "deployment_preferences");
  // The test is for a block, not for attributes: a deployment_preferences block written empty
  // still stores a record, one with no members set.
  if (HoldsBlock(preferencesValue)) {
    schema::Map const preferences = FirstBlock(preferencesValue);
    aws::BeanstalkDeploymentPreferences record;
    if (auto v = BoolPart(preferences, "automatic_roll")) record.SetAutomaticRoll(*v);
    // IntPart keeps zero, so a batch size or grace period of 0 reaches the record; PositiveInt
    // would drop it.
    if (auto v = IntPart(preferences, "batch_size_percentage")) record.SetBatchSizePercentage(*v);
    if (auto v = IntPart(preferences, "grace_period")) record.SetGracePeriod(*v);
    schema::Datum const strategyValue = Part(preferences, "strategy");
    if (HoldsBlock(strategyValue)) {
      schema::Map const strategy = FirstBlock(strategyValue);
      aws::BeanstalkDeploymentStrategy s;
      // Unlike the preferences above, both members of a strategy are set even when the block lacks
      // them. A strategy that gives just an action goes out with should_drain_instances false, and
      // an empty strategy block with action "" and false.
      s.SetAction(TextPart(strategy, "action").value_or(""));
      s.SetShouldDrainInstances(BoolPart(strategy, "should_drain_instances").value_or(false));
      record.SetStrategy(std::move(s));
    }
    // Stored last because the record is moved away here; the strategy must already be in it.
    beanstalk.SetDeploymentPreferences(std::move(record));
  }

  schema::Datum const actionsValue = Part(block, "managed_actions");
  if (HoldsBlock(actionsValue)) {
    aws::BeanstalkManagedActions actions;
    // Managed actions have no attribute but this nested block. If it is missing, the actions
    // record is still stored below, with its platform update left unset.
    schema::Datum const updateValue = Part(FirstBlock(actionsValue), "platform_update");
    if (HoldsBlock(updateValue)) {
      schema::Map const update = FirstBlock(updateValue);
      aws::BeanstalkPlatformUpdate platformUpdate;
      // All three texts are set once the block exists. With perform_at alone given, time_window
      // and update_level go out as "", so leaving one out has the same effect as writing it empty.
      platformUpdate.SetPerformAt(TextPart(update, "perform_at").value_or(""));
      platformUpdate.SetTimeWindow(TextPart(update, "time_window").value_or(""));
      platformUpdate.SetUpdateLevel(TextPart(update, "update_level").value_or(""));
      actions.SetPlatformUpdate(std::move(platformUpdate));
    }
    beanstalk.SetManagedActions(std::move(actions));
  }
  return beanstalk;
}

}  // namespace

// The expander ignores its update flag, so create and update send the same record. No read is
// given, and NewIntegrationField then fills in one that does nothing.
void SetupElasticBeanstalk(commons::FieldsMap<W>& fields) {
  fields.Add(NewIntegrationField<aws::ElasticBeanstalkIntegration>({
      .name = "integration_beanstalk",
      .block = beanstalkBlock(),
      .expand = expandAWSGroupElasticBeanstalkIntegration,
      .store = &aws::Integration::SetElasticBeanstalk,
  }));
}

}  // namespace tarvenix::plugin::vandrell_aws_integrations
