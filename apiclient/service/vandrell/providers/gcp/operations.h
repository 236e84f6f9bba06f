// The records that the GCP group operations take and return.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "apiclient/service/vandrell/providers/gcp/group.h"
#include "apiclient/util/jsonutil/record.h"

namespace tarvenix::apiclient::vandrell::gcp {

// Plain records: written member by member in declaration order, absent
// members and empty lists left out. Ids that travel in the path, and the
// import's query values, are never in a body.

// clang-format off
#define TARVENIX_GCP_GROUP_ID_FIELDS(FIELD) \
  FIELD(std::optional<std::string>, GroupID, "groupId,omitempty")
// Several records carry exactly one group and share this row. The type is spelled gcp::Group
// because the member is itself called Group: inside the struct the bare name would come to mean
// the member.
#define TARVENIX_GCP_GROUP_BODY_FIELDS(FIELD) \
  FIELD(std::optional<gcp::Group>, Group, "group,omitempty")
// A record built from this empty list has no member to write, so as a plain record it comes out as
// {}.
#define TARVENIX_GCP_NO_FIELDS(FIELD)

// A plain vector, not an optional one, so the record cannot tell an answer with no groups from one
// that lacks the "groups" key.
#define TARVENIX_GCP_LIST_GROUPS_OUTPUT_FIELDS(FIELD) \
  FIELD(std::vector<gcp::Group>, Groups, "groups,omitempty")

// The tag "-" keeps a member out of the JSON. ServiceOp::ImportGKECluster reads those three
// members itself to fill the query, so another member tagged "-" is not sent until that method
// handles it. The request holds an ImportGKEGroup, while the output record holds a gcp::Group.
#define TARVENIX_GCP_IMPORT_GKE_CLUSTER_INPUT_FIELDS(FIELD)                    \
  FIELD(std::optional<std::string>,         ClusterID,       "-")               \
  FIELD(std::optional<std::string>,         ClusterZoneName, "-")               \
  FIELD(std::optional<bool>,                DryRun,          "-")               \
  FIELD(std::optional<gcp::ImportGKEGroup>, Group,           "group,omitempty")

// The times stay text here; ServiceOp::Status passes a check for them to the decoding of the
// answer. A key is not simply the member name with a small first letter: PrivateIP travels as
// "privateIpAddress".
#define TARVENIX_GCP_INSTANCE_FIELDS(FIELD)                                \
  FIELD(std::optional<std::string>, CreatedAt,    "createdAt,omitempty")    \
  FIELD(std::optional<std::string>, InstanceName, "instanceName,omitempty") \
  FIELD(std::optional<std::string>, LifeCycle,    "lifeCycle,omitempty")    \
  FIELD(std::optional<std::string>, MachineType,  "machineType,omitempty")  \
  FIELD(std::optional<std::string>, PrivateIP,    "privateIpAddress,omitempty") \
  FIELD(std::optional<std::string>, PublicIP,     "publicIpAddress,omitempty")  \
  FIELD(std::optional<std::string>, StatusName,   "statusName,omitempty")   \
  FIELD(std::optional<std::string>, UpdatedAt,    "updatedAt,omitempty")    \
  FIELD(std::optional<std::string>, Zone,         "zone,omitempty")

// Instance can be named here before it is declared, because the rows expand only where the record
// is built.
#define TARVENIX_GCP_STATUS_GROUP_OUTPUT_FIELDS(FIELD) \
  FIELD(std::vector<Instance>, Instances, "instances,omitempty")
// clang-format on

// Records of several operations share one shape; each keeps its own name.
#define TARVENIX_GCP_OPERATION_RECORD(Record, ROWS)             \
  struct Record {                                               \
    TARVENIX_PLAIN_RECORD_NAMED(Record, "gcp." #Record, ROWS) \
  }

// Expands to a struct CreateGroupInput whose record name is the joined literal
// "gcp.CreateGroupInput".
TARVENIX_GCP_OPERATION_RECORD(CreateGroupInput, TARVENIX_GCP_GROUP_BODY_FIELDS);
TARVENIX_GCP_OPERATION_RECORD(CreateGroupOutput, TARVENIX_GCP_GROUP_BODY_FIELDS);
TARVENIX_GCP_OPERATION_RECORD(ReadGroupInput, TARVENIX_GCP_GROUP_ID_FIELDS);
TARVENIX_GCP_OPERATION_RECORD(ReadGroupOutput, TARVENIX_GCP_GROUP_BODY_FIELDS);
// Has no id member of its own: ServiceOp::Update takes the id from Group->ID.
TARVENIX_GCP_OPERATION_RECORD(UpdateGroupInput, TARVENIX_GCP_GROUP_BODY_FIELDS);
TARVENIX_GCP_OPERATION_RECORD(UpdateGroupOutput, TARVENIX_GCP_GROUP_BODY_FIELDS);
TARVENIX_GCP_OPERATION_RECORD(DeleteGroupInput, TARVENIX_GCP_GROUP_ID_FIELDS);
TARVENIX_GCP_OPERATION_RECORD(DeleteGroupOutput, TARVENIX_GCP_NO_FIELDS);
TARVENIX_GCP_OPERATION_RECORD(ListGroupsInput, TARVENIX_GCP_NO_FIELDS);
TARVENIX_GCP_OPERATION_RECORD(ListGroupsOutput, TARVENIX_GCP_LIST_GROUPS_OUTPUT_FIELDS);
TARVENIX_GCP_OPERATION_RECORD(ImportGKEClusterInput, TARVENIX_GCP_IMPORT_GKE_CLUSTER_INPUT_FIELDS);
TARVENIX_GCP_OPERATION_RECORD(ImportGKEClusterOutput, TARVENIX_GCP_GROUP_BODY_FIELDS);
TARVENIX_GCP_OPERATION_RECORD(StatusGroupInput, TARVENIX_GCP_GROUP_ID_FIELDS);
// Must stay above StatusGroupOutput, whose vector needs this type already declared.
TARVENIX_GCP_OPERATION_RECORD(Instance, TARVENIX_GCP_INSTANCE_FIELDS);
TARVENIX_GCP_OPERATION_RECORD(StatusGroupOutput, TARVENIX_GCP_STATUS_GROUP_OUTPUT_FIELDS);

#undef TARVENIX_GCP_OPERATION_RECORD
#undef TARVENIX_GCP_GROUP_ID_FIELDS
#undef TARVENIX_GCP_GROUP_BODY_FIELDS
#undef TARVENIX_GCP_NO_FIELDS
#undef TARVENIX_GCP_LIST_GROUPS_OUTPUT_FIELDS
#undef TARVENIX_GCP_IMPORT_GKE_CLUSTER_INPUT_FIELDS
#undef TARVENIX_GCP_INSTANCE_FIELDS
#undef TARVENIX_GCP_STATUS_GROUP_OUTPUT_FIELDS

}  // namespace tarvenix::apiclient::vandrell::gcp
