/*
 * Runs the suspension callbacks over one SuspendProcesses record, in a wrapper made for each call.
 * Create and update start from an empty record and return that record alone, so a group id that a
 * callback stored in the wrapper is gone once they return.
 */
#include "plugin/commons/common_vandrell_aws_suspend_processes.h"

namespace tarvenix::plugin::commons {

namespace aws = apiclient::vandrell::aws;

SuspendProcessesWrapper NewSuspendProcessesWrapper() { return SuspendProcessesWrapper(aws::SuspendProcesses()); }

Result<aws::SuspendProcesses> SuspendProcessesTerraformResource::OnCreate(schema::ResourceData& resourceData,
                                                                          Client const& meta) const {
  SuspendProcessesWrapper wrapper = NewSuspendProcessesWrapper();
  if (auto st = resource_.OnCreate(wrapper, resourceData, meta); !st) return std::move(st).error();
  // The wrapper's record is optional, and a callback can clear it through SetSuspendProcesses; the
  // caller then gets an empty record.
  return std::move(wrapper.SuspendProcesses).value_or(aws::SuspendProcesses());
}

Status SuspendProcessesTerraformResource::OnRead(std::optional<aws::SuspendProcesses> suspendProcesses,
                                                 schema::ResourceData& resourceData, Client const& meta) const {
  // An absent record is passed on as absent, unlike in create and update, so read callbacks have
  // to test it before use.
  SuspendProcessesWrapper wrapper(std::move(suspendProcesses));
  return resource_.OnRead(wrapper, resourceData, meta);
}

Result<std::pair<bool, aws::SuspendProcesses>> SuspendProcessesTerraformResource::OnUpdate(
    schema::ResourceData& resourceData, Client const& meta) const {
  SuspendProcessesWrapper wrapper = NewSuspendProcessesWrapper();
  auto changed = resource_.OnUpdate(wrapper, resourceData, meta);
  if (!changed) return std::move(changed).error();
  return std::pair{*changed, std::move(wrapper.SuspendProcesses).value_or(aws::SuspendProcesses())};
}

SuspendProcessesTerraformResource NewSuspendProcessesResource(FieldsMap<SuspendProcessesWrapper> fields) {
  return SuspendProcessesTerraformResource(GenericResource<SuspendProcessesWrapper>(
      std::string(kSuspendProcessesResourceName), NewGenericFields(std::move(fields))));
}

}  // namespace tarvenix::plugin::commons
