// A launch spec of a Quarn cluster on GKE (a node-pool template: source
// image, metadata, labels, taints and autoscaling headrooms), with the
// records of the launch-spec operations (the import of a node pool among
// them).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "apiclient/service/quarn/providers/gcp/quarn.h"
#include "apiclient/util/jsonutil/record.h"
#include "apiclient/util/jsonutil/types.h"

namespace tarvenix::apiclient::quarn::gcp {

// clang-format off
#define TARVENIX_QUARN_GCP_TAINT_FIELDS(FIELD)                          \
  FIELD(std::optional<std::string>, Key,    "key,omitempty",    SetKey)   \
  FIELD(std::optional<std::string>, Value,  "value,omitempty",  SetValue) \
  FIELD(std::optional<std::string>, Effect, "effect,omitempty", SetEffect)

#define TARVENIX_QUARN_GCP_AUTO_SCALE_HEADROOM_FIELDS(FIELD)                               \
  FIELD(std::optional<int64_t>, CPUPerUnit,    "cpuPerUnit,omitempty",    SetCPUPerUnit)    \
  FIELD(std::optional<int64_t>, GPUPerUnit,    "gpuPerUnit,omitempty",    SetGPUPerUnit)    \
  FIELD(std::optional<int64_t>, MemoryPerUnit, "memoryPerUnit,omitempty", SetMemoryPerUnit) \
  FIELD(std::optional<int64_t>, NumOfUnits,    "numOfUnits,omitempty",    SetNumOfUnits)
// clang-format on

struct Taint : jsonutil::ModelRecord {
  TARVENIX_MODEL_RECORD(Taint, "gcp.Taint", TARVENIX_QUARN_GCP_TAINT_FIELDS)
};

// One headroom entry of a launch spec (the cluster's autoscaler has its own,
// AutoScalerHeadroom).
struct AutoScaleHeadroom : jsonutil::ModelRecord {
  TARVENIX_MODEL_RECORD(AutoScaleHeadroom, "gcp.AutoScaleHeadroom", TARVENIX_QUARN_GCP_AUTO_SCALE_HEADROOM_FIELDS)
};

// clang-format off
#define TARVENIX_QUARN_GCP_AUTO_SCALE_FIELDS(FIELD) \
  FIELD(std::optional<std::vector<AutoScaleHeadroom>>, Headrooms, "headrooms,omitempty", SetHeadrooms)
// clang-format on

struct AutoScale : jsonutil::ModelRecord {
  TARVENIX_MODEL_RECORD(AutoScale, "gcp.AutoScale", TARVENIX_QUARN_GCP_AUTO_SCALE_FIELDS)
};

// clang-format off
// QuarnID is the id of the cluster the launch spec belongs to.
#define TARVENIX_QUARN_GCP_LAUNCH_SPEC_FIELDS(FIELD)                                                 \
  FIELD(std::optional<std::string>,                   ID,          "id,omitempty",          SetId)          \
  FIELD(std::optional<std::string>,                   QuarnID,     "quarnId,omitempty",     SetQuarnId)     \
  FIELD(std::optional<std::string>,                   SourceImage, "sourceImage,omitempty", SetSourceImage) \
  FIELD(std::optional<std::vector<gcp::Metadata>>,    Metadata,    "metadata,omitempty",    SetMetadata)    \
  FIELD(std::optional<std::vector<Label>>,            Labels,      "labels,omitempty",      SetLabels)      \
  FIELD(std::optional<std::vector<Taint>>,            Taints,      "taints,omitempty",      SetTaints)      \
  FIELD(std::optional<gcp::AutoScale>,                AutoScale,   "autoScale,omitempty",   SetAutoScale)
// clang-format on

// One launch spec.
struct LaunchSpec : jsonutil::ModelRecord {
  TARVENIX_MODEL_RECORD(LaunchSpec, "gcp.LaunchSpec", TARVENIX_QUARN_GCP_LAUNCH_SPEC_FIELDS)
};

// ---- operation records --------------------------------------------------------------

// clang-format off
#define TARVENIX_QUARN_GCP_NO_FIELDS(FIELD)
#define TARVENIX_QUARN_GCP_QUARN_ID_FIELDS(FIELD) \
  FIELD(std::optional<std::string>, QuarnID, "quarnId,omitempty")
#define TARVENIX_QUARN_GCP_LAUNCH_SPEC_ID_FIELDS(FIELD) \
  FIELD(std::optional<std::string>, LaunchSpecID, "launchSpecId,omitempty")
#define TARVENIX_QUARN_GCP_LAUNCH_SPEC_BODY_FIELDS(FIELD) \
  FIELD(std::optional<gcp::LaunchSpec>, LaunchSpec, "launchSpec,omitempty")
#define TARVENIX_QUARN_GCP_LIST_LAUNCH_SPECS_OUTPUT_FIELDS(FIELD) \
  FIELD(std::vector<gcp::LaunchSpec>, LaunchSpecs, "launchSpecs,omitempty")
// The import's cluster id is spelled QuarnId here.
#define TARVENIX_QUARN_GCP_IMPORT_LAUNCH_SPEC_INPUT_FIELDS(FIELD)                \
  FIELD(std::optional<std::string>, QuarnId,      "quarnId,omitempty")      \
  FIELD(std::optional<std::string>, NodePoolName, "nodePoolName,omitempty")
// clang-format on

#define TARVENIX_QUARN_GCP_OPERATION_RECORD(Record, ROWS)     \
  struct Record {                                             \
    TARVENIX_PLAIN_RECORD_NAMED(Record, "gcp." #Record, ROWS) \
  }

TARVENIX_QUARN_GCP_OPERATION_RECORD(ListLaunchSpecsInput, TARVENIX_QUARN_GCP_QUARN_ID_FIELDS);
TARVENIX_QUARN_GCP_OPERATION_RECORD(ListLaunchSpecsOutput, TARVENIX_QUARN_GCP_LIST_LAUNCH_SPECS_OUTPUT_FIELDS);
TARVENIX_QUARN_GCP_OPERATION_RECORD(CreateLaunchSpecInput, TARVENIX_QUARN_GCP_LAUNCH_SPEC_BODY_FIELDS);
TARVENIX_QUARN_GCP_OPERATION_RECORD(CreateLaunchSpecOutput, TARVENIX_QUARN_GCP_LAUNCH_SPEC_BODY_FIELDS);
TARVENIX_QUARN_GCP_OPERATION_RECORD(ReadLaunchSpecInput, TARVENIX_QUARN_GCP_LAUNCH_SPEC_ID_FIELDS);
TARVENIX_QUARN_GCP_OPERATION_RECORD(ReadLaunchSpecOutput, TARVENIX_QUARN_GCP_LAUNCH_SPEC_BODY_FIELDS);
TARVENIX_QUARN_GCP_OPERATION_RECORD(UpdateLaunchSpecInput, TARVENIX_QUARN_GCP_LAUNCH_SPEC_BODY_FIELDS);
TARVENIX_QUARN_GCP_OPERATION_RECORD(UpdateLaunchSpecOutput, TARVENIX_QUARN_GCP_LAUNCH_SPEC_BODY_FIELDS);
TARVENIX_QUARN_GCP_OPERATION_RECORD(DeleteLaunchSpecInput, TARVENIX_QUARN_GCP_LAUNCH_SPEC_ID_FIELDS);
TARVENIX_QUARN_GCP_OPERATION_RECORD(DeleteLaunchSpecOutput, TARVENIX_QUARN_GCP_NO_FIELDS);
// Both values go out as query values only; the body is always {}.
TARVENIX_QUARN_GCP_OPERATION_RECORD(ImportQuarnGKELaunchSpecInput, TARVENIX_QUARN_GCP_IMPORT_LAUNCH_SPEC_INPUT_FIELDS);
TARVENIX_QUARN_GCP_OPERATION_RECORD(ImportQuarnGKELaunchSpecOutput, TARVENIX_QUARN_GCP_LAUNCH_SPEC_BODY_FIELDS);

#undef TARVENIX_QUARN_GCP_OPERATION_RECORD

// The row lists are expanded above; they are not for use elsewhere.
#undef TARVENIX_QUARN_GCP_TAINT_FIELDS
#undef TARVENIX_QUARN_GCP_AUTO_SCALE_HEADROOM_FIELDS
#undef TARVENIX_QUARN_GCP_AUTO_SCALE_FIELDS
#undef TARVENIX_QUARN_GCP_LAUNCH_SPEC_FIELDS
#undef TARVENIX_QUARN_GCP_NO_FIELDS
#undef TARVENIX_QUARN_GCP_QUARN_ID_FIELDS
#undef TARVENIX_QUARN_GCP_LAUNCH_SPEC_ID_FIELDS
#undef TARVENIX_QUARN_GCP_LAUNCH_SPEC_BODY_FIELDS
#undef TARVENIX_QUARN_GCP_LIST_LAUNCH_SPECS_OUTPUT_FIELDS
#undef TARVENIX_QUARN_GCP_IMPORT_LAUNCH_SPEC_INPUT_FIELDS

}  // namespace tarvenix::apiclient::quarn::gcp

// Built once, in launch_spec.cc.
TARVENIX_JSON_EXTERN(tarvenix::apiclient::quarn::gcp::LaunchSpec);
