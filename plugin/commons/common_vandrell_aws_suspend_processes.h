// The adapter of `tarvenix_vandrell_aws_suspension`: the wrapper its two field
// callbacks work on, and the walks that run them over one SuspendProcesses
// record (the group's suspended scaling processes).
//
//   auto wanted = suspendProcessesResource().OnCreate(d, meta);  // the suspensions to send
//   auto st = suspendProcessesResource().OnRead(listed, d, meta);  // the listing into d
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "apiclient/service/vandrell/providers/aws/operations.h"
#include "common/result.h"
#include "plugin/commons/common_tarvenix_resource.h"

namespace tarvenix::plugin::commons {

inline constexpr std::string_view kSuspendProcessesResourceName = "tarvenix_vandrell_aws_suspension";

// The group id as the `group_id` callbacks store it, and the record being
// built or read. The handlers never take the group id from here: they use the
// attribute (create) or the resource id, which is the group id.
class SuspendProcessesWrapper {
 public:
  SuspendProcessesWrapper() = default;
  explicit SuspendProcessesWrapper(std::optional<apiclient::vandrell::aws::SuspendProcesses> suspendProcesses)
      : SuspendProcesses(std::move(suspendProcesses)) {}

  // The wrapper itself: through it a callback reaches both members.
  SuspendProcessesWrapper& GetSuspendProcesses() { return *this; }
  void SetSuspendProcesses(std::optional<apiclient::vandrell::aws::SuspendProcesses> suspendProcesses) {
    SuspendProcesses = std::move(suspendProcesses);
  }

  std::optional<std::string> GroupID;
  // Absent when a listing answered without an item.
  std::optional<apiclient::vandrell::aws::SuspendProcesses> SuspendProcesses;
};

// A wrapper without a group id, holding a new, empty record.
SuspendProcessesWrapper NewSuspendProcessesWrapper();

class SuspendProcessesTerraformResource {
 public:
  explicit SuspendProcessesTerraformResource(GenericResource<SuspendProcessesWrapper> resource)
      : resource_(std::move(resource)) {}

  ResourceName const& GetName() const { return resource_.GetName(); }
  schema::SchemaMap GetSchemaMap() const { return resource_.GetSchemaMap(); }
  GenericField<SuspendProcessesWrapper> const* GetField(FieldName const& name) const {
    return resource_.GetField(name);
  }

  // Runs every create callback over a new record and returns it.
  Result<apiclient::vandrell::aws::SuspendProcesses> OnCreate(schema::ResourceData& resourceData,
                                                              Client const& meta) const;
  // Writes the listed record (absent: nothing is suspended) into the
  // resource data, field by field; the first failing callback ends the walk.
  Status OnRead(std::optional<apiclient::vandrell::aws::SuspendProcesses> suspendProcesses,
                schema::ResourceData& resourceData, Client const& meta) const;
  // Runs the update callback of each changed attribute over a new record:
  // whether any ran, and the record of the wanted suspensions.
  Result<std::pair<bool, apiclient::vandrell::aws::SuspendProcesses>> OnUpdate(schema::ResourceData& resourceData,
                                                                               Client const& meta) const;

 private:
  GenericResource<SuspendProcessesWrapper> resource_;
};

// The adapter over a field registry, named kSuspendProcessesResourceName.
SuspendProcessesTerraformResource NewSuspendProcessesResource(FieldsMap<SuspendProcessesWrapper> fields);

}  // namespace tarvenix::plugin::commons
