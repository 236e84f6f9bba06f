/*
 * Ties four attributes to the health check part of the managed-instance record through the shared
 * text, flag and period shapes, which supply the read, create and update callbacks. Whichever
 * callback writes first makes the part.
 */
#include "plugin/commons/managed_instance_healthcheck/fields.h"

#include <string_view>

#include "plugin/commons/managed_instance_aws_parts.h"

namespace tarvenix::plugin::managed_instance_healthcheck {
namespace {

using apiclient::managedinstance::aws::HealthCheck;

constexpr std::string_view kAffinity = "Managed_Instance_AWS_HealthCheck";
// `unhealthy_duration` is logged under the resource's own label.
constexpr std::string_view kInstanceAffinity = "Managed_Instance_AWS";

}  // namespace

void Setup(commons::FieldsMap<commons::MangedInstanceAWSWrapper>& fields) {
  fields.Add(commons::MIText(kAffinity, "health_check_type", {.type = schema::ValueType::kString, .optional = true},
                             commons::MIHealthCheckPart(), &HealthCheck::HealthCheckType,
                             &HealthCheck::SetHealthCheckType, commons::OnRemoval::kSendNull));
  // Sent on create even when not configured, then as false, so the health check part is always
  // filled on create.
  fields.Add(commons::MIFlag(kAffinity, "auto_healing", {.type = schema::ValueType::kBool, .optional = true},
                             commons::MIHealthCheckPart(), &HealthCheck::AutoHealing, &HealthCheck::SetAutoHealing));
  // A period of 300 is sent as 300; 0 sends nothing on create and null on update.
  fields.Add(commons::MIPeriod(kAffinity, "grace_period", commons::MIHealthCheckPart(), &HealthCheck::GracePeriod,
                               &HealthCheck::SetGracePeriod));
  fields.Add(commons::MIPeriod(kInstanceAffinity, "unhealthy_duration", commons::MIHealthCheckPart(),
                               &HealthCheck::UnhealthyDuration, &HealthCheck::SetUnhealthyDuration));
}

}  // namespace tarvenix::plugin::managed_instance_healthcheck
