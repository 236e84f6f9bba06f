// integration_rancher: the Rancher master that manages the group's instances.
// Both keys are credentials. Read back: the service's values replace the
// configured ones.
#include "plugin/vandrell_aws_integrations/fields.h"
#include "plugin/vandrell_aws_integrations/integration_field.h"

namespace tarvenix::plugin::vandrell_aws_integrations {
namespace {

using schema::ValueType;

// Shared by the registration and the read callback, so that both name the same attribute.
constexpr char kName[] = "integration_rancher";

// Three attributes are required and only the version may be left out. The keys are repeated as
// plain strings in the expander and the flattener; rename them in all three places together.
schema::Resource rancherBlock() {
  return schema::Resource{.schema = {
                              {"master_host", RequiredAttr(ValueType::kString)},
                              {"access_key", {.type = ValueType::kString, .required = true, .sensitive = true}},
                              {"secret_key", {.type = ValueType::kString, .required = true, .sensitive = true}},
                              {"version", OptionalAttr(ValueType::kString)},
                          }};
}

// Only non-empty texts are sent.
Result<aws::RancherIntegration> expandAWSGroupRancherIntegration(schema::List const& value) {
  aws::RancherIntegration rancher;
  schema::Map const block = FirstBlock(value);
  // No early return for an empty block is needed: each member is set only when its text is there,
  // so an empty block falls through to a record with nothing set.
  if (auto v = NonEmptyText(block, "master_host")) rancher.SetMasterHost(std::move(*v));
  if (auto v = NonEmptyText(block, "access_key")) rancher.SetAccessKey(std::move(*v));
  if (auto v = NonEmptyText(block, "secret_key")) rancher.SetSecretKey(std::move(*v));
  if (auto v = NonEmptyText(block, "version")) rancher.SetVersion(std::move(*v));
  return rancher;
}

// The reverse of the expander. A member the service leaves out becomes "", so the map holds all
// four keys, and the expander in turn leaves a "" unset.
schema::Map flattenAWSGroupRancherIntegration(aws::RancherIntegration const& rancher) {
  return {
      {"master_host", rancher.MasterHost.value_or("")},
      {"access_key", rancher.AccessKey.value_or("")},
      {"secret_key", rancher.SecretKey.value_or("")},
      {"version", rancher.Version.value_or("")},
  };
}

}  // namespace

void SetupRancher(commons::FieldsMap<W>& fields) {
  // The lambda drops the update flag, so an update sends the same record as a create and an empty
  // version is left out in both.
  fields.Add(NewIntegrationField<aws::RancherIntegration>({
      .name = kName,
      .block = rancherBlock(),
      .expand = [](schema::List const& value, bool) { return expandAWSGroupRancherIntegration(value); },
      .store = &aws::Integration::SetRancher,
      .read = ReadBackOrEmpty<aws::RancherIntegration>(kName, &aws::Integration::Rancher,
                                                       flattenAWSGroupRancherIntegration),
  }));
}

}  // namespace tarvenix::plugin::vandrell_aws_integrations
