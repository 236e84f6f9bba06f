// integration_codedeploy: CodeDeploy deployment groups that deploy to the
// group's instances. Not read back.
#include "plugin/vandrell_aws_integrations/fields.h"
#include "plugin/vandrell_aws_integrations/integration_field.h"

namespace tarvenix::plugin::vandrell_aws_integrations {
namespace {

using schema::ValueType;

// Both flags and the groups are required, as are both names in a group. The groups form a set, so
// the order in which they are written carries no meaning.
schema::Resource codeDeployBlock() {
  return schema::Resource{
      .schema = {
          {"cleanup_on_failure", RequiredAttr(ValueType::kBool)},
          {"terminate_instance_on_failure", RequiredAttr(ValueType::kBool)},
          {"deployment_groups",
           {.type = ValueType::kSet,
            .required = true,
            .elem = schema::Resource{.schema =
                                         {
                                             {"application_name", RequiredAttr(ValueType::kString)},
                                             {"deployment_group_name", RequiredAttr(ValueType::kString)},
                                         }}}},
      }};
}

// Turns the set into records, stopping at the first group that lacks a name. If the first of two
// groups is complete and the second has no deployment_group_name, the result is the error alone
// and the first group is dropped with it.
Result<std::vector<aws::DeploymentGroup>> expandAWSGroupCodeDeployIntegrationDeploymentGroups(
    schema::Datum const& set) {
  std::vector<aws::DeploymentGroup> groups;
  for (auto const& item : set.ListOr()) {
    // An element that holds no attribute map is passed over without an error.
    if (!item.IsMap()) continue;
    auto const& member = item.AsMap();
    auto application = member.find("application_name");
    // Checks that the key is there, not what it holds: an application_name of "" passes and is
    // stored as "".
    if (application == member.end()) return Error("invalid deployment group attributes: application_name missing");
    auto name = member.find("deployment_group_name");
    if (name == member.end()) return Error("invalid deployment group attributes: deployment_group_name missing");
    aws::DeploymentGroup group;
    group.SetApplicationName(application->second.StringOr());
    group.SetDeploymentGroupName(name->second.StringOr());
    groups.push_back(std::move(group));
  }
  return groups;
}

// Both flags go out whatever their value.
Result<aws::CodeDeployIntegration> expandAWSGroupCodeDeployIntegration(schema::List const& value) {
  aws::CodeDeployIntegration codeDeploy;
  schema::Map const block = FirstBlock(value);
  if (auto v = BoolPart(block, "cleanup_on_failure")) codeDeploy.SetCleanUpOnFailure(*v);
  if (auto v = BoolPart(block, "terminate_instance_on_failure")) codeDeploy.SetTerminateInstanceOnFailure(*v);
  // Without the key the groups stay unset, whereas an empty set stores an empty list.
  if (auto it = block.find("deployment_groups"); it != block.end()) {
    auto groups = expandAWSGroupCodeDeployIntegrationDeploymentGroups(it->second);
    // Returning here drops the flags read above too. The field's write step stops on the error
    // before it stores anything, so the group's integration part is left as it was.
    if (!groups) return std::move(groups).error();
    codeDeploy.SetDeploymentGroups(std::move(*groups));
  }
  return codeDeploy;
}

}  // namespace

void SetupCodeDeploy(commons::FieldsMap<W>& fields) {
  // The expander makes no difference between create and update, so the lambda drops the flag.
  fields.Add(NewIntegrationField<aws::CodeDeployIntegration>({
      .name = "integration_codedeploy",
      .block = codeDeployBlock(),
      .expand = [](schema::List const& value, bool) { return expandAWSGroupCodeDeployIntegration(value); },
      .store = &aws::Integration::SetCodeDeploy,
  }));
}

}  // namespace tarvenix::plugin::vandrell_aws_integrations
