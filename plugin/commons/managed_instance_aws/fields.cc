#include "plugin/commons/managed_instance_aws/fields.h"

#include <string_view>

#include "plugin/commons/managed_instance_aws_parts.h"

namespace tarvenix::plugin::managed_instance_aws {
namespace {

using MI = apiclient::managedinstance::aws::ManagedInstance;

constexpr std::string_view kAffinity = "Managed_Instance_AWS";

}  // namespace

void Setup(commons::FieldsMap<commons::MangedInstanceAWSWrapper>& fields) {
  fields.Add(commons::RequiredTextField(kAffinity, "name", commons::MIInstancePart(), &MI::Name, &MI::SetName));
  // A removed description is dropped at the service too, so the next plan is empty.
  fields.Add(commons::MIText(kAffinity, "description", {.type = schema::ValueType::kString, .optional = true},
                             commons::MIInstancePart(), &MI::Description, &MI::SetDescription,
                             commons::OnRemoval::kSendNull));
  // The service keeps its region when the attribute is removed.
  fields.Add(commons::MIText(kAffinity, "region", commons::ServiceKeptText(), commons::MIInstancePart(), &MI::Region,
                             &MI::SetRegion, commons::OnRemoval::kSendNothing));
}

}  // namespace tarvenix::plugin::managed_instance_aws
