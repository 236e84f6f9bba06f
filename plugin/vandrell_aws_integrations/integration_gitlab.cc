// integration_gitlab: the group's instances run GitLab runners. Not read
// back.
#include "plugin/vandrell_aws_integrations/fields.h"
#include "plugin/vandrell_aws_integrations/integration_field.h"

namespace tarvenix::plugin::vandrell_aws_integrations {
namespace {

using schema::ValueType;

// None without a runner block.
std::optional<aws::GitlabRunner> expandAWSGroupGitlabRunner(schema::Datum const& value) {
  if (!HoldsBlock(value)) return std::nullopt;
  aws::GitlabRunner runner;
  runner.SetIsEnabled(BoolPart(FirstBlock(value), "is_enabled").value_or(false));
  return runner;
}

// A block written without attributes gives an empty record; one without a
// runner block sends "runner" as null.
Result<aws::GitlabIntegration> expandAWSGroupGitlabIntegration(schema::List const& value) {
  aws::GitlabIntegration gitlab;
  schema::Map const block = FirstBlock(value);
  if (block.empty()) return gitlab;
  gitlab.SetRunner(expandAWSGroupGitlabRunner(Part(block, "runner")));
  return gitlab;
}

}  // namespace

void SetupGitlab(commons::FieldsMap<W>& fields) {
  fields.Add(NewIntegrationField<aws::GitlabIntegration>({
      .name = "integration_gitlab",
      .block =
          schema::Resource{.schema = {{"runner", SingleBlock(schema::Resource{
                                                     .schema = {{"is_enabled", OptionalAttr(ValueType::kBool)}}})}}},
      .expand = [](schema::List const& value, bool) { return expandAWSGroupGitlabIntegration(value); },
      .store = &aws::Integration::SetGitlab,
  }));
}

}  // namespace tarvenix::plugin::vandrell_aws_integrations
