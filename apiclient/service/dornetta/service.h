// The EMR cluster scaler service: list, create, read, update and delete
// scalers on "/aws/emr/dornetta", and read the id of the EMR cluster behind
// a scaler.
#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "apiclient/client/client.h"
#include "apiclient/config.h"
#include "apiclient/service/dornetta/dornetta.h"
#include "apiclient/session/session.h"
#include "apiclient/util/jsonutil/record.h"
#include "common/result.h"

namespace tarvenix::apiclient::dornetta {

// ---- Operation records ---------------------------------------------------------
//
// Plain records, written member by member; absent members are left out, so a
// create sends {"dornetta":{...}}.

// clang-format off
#define TARVENIX_DORNETTA_NO_FIELDS(FIELD)
#define TARVENIX_DORNETTA_BODY_FIELDS(FIELD) \
  FIELD(std::optional<dornetta::Scaler>, Scaler, "dornetta,omitempty")
#define TARVENIX_DORNETTA_ID_FIELDS(FIELD) \
  FIELD(std::optional<std::string>, ScalerID, "dornettaId,omitempty")
#define TARVENIX_DORNETTA_LIST_FIELDS(FIELD) \
  FIELD(std::vector<dornetta::Scaler>, Scalers, "dornettas,omitempty")
#define TARVENIX_DORNETTA_CLUSTER_ID_FIELDS(FIELD) \
  FIELD(std::optional<std::string>, ScalerClusterId, "id,omitempty")
// clang-format on

#define TARVENIX_DORNETTA_OPERATION_RECORD(Record, ROWS)           \
  struct Record {                                                  \
    TARVENIX_PLAIN_RECORD_NAMED(Record, "dornetta." #Record, ROWS) \
  }

TARVENIX_DORNETTA_OPERATION_RECORD(ListScalersInput, TARVENIX_DORNETTA_NO_FIELDS);
TARVENIX_DORNETTA_OPERATION_RECORD(ListScalersOutput, TARVENIX_DORNETTA_LIST_FIELDS);
TARVENIX_DORNETTA_OPERATION_RECORD(CreateScalerInput, TARVENIX_DORNETTA_BODY_FIELDS);
TARVENIX_DORNETTA_OPERATION_RECORD(CreateScalerOutput, TARVENIX_DORNETTA_BODY_FIELDS);
TARVENIX_DORNETTA_OPERATION_RECORD(ReadScalerInput, TARVENIX_DORNETTA_ID_FIELDS);
TARVENIX_DORNETTA_OPERATION_RECORD(ReadScalerOutput, TARVENIX_DORNETTA_BODY_FIELDS);
TARVENIX_DORNETTA_OPERATION_RECORD(ScalerClusterStatusInput, TARVENIX_DORNETTA_ID_FIELDS);
TARVENIX_DORNETTA_OPERATION_RECORD(ScalerClusterStatusOutput, TARVENIX_DORNETTA_CLUSTER_ID_FIELDS);
TARVENIX_DORNETTA_OPERATION_RECORD(UpdateScalerInput, TARVENIX_DORNETTA_BODY_FIELDS);
TARVENIX_DORNETTA_OPERATION_RECORD(UpdateScalerOutput, TARVENIX_DORNETTA_BODY_FIELDS);
TARVENIX_DORNETTA_OPERATION_RECORD(DeleteScalerInput, TARVENIX_DORNETTA_ID_FIELDS);
TARVENIX_DORNETTA_OPERATION_RECORD(DeleteScalerOutput, TARVENIX_DORNETTA_NO_FIELDS);

#undef TARVENIX_DORNETTA_OPERATION_RECORD

// ---- The service -----------------------------------------------------------------

// Only a 200 answer succeeds; any other status is the API error list of the
// answer (kind kApi, codes on the error's details). Single-record operations
// answer without a record, and without an error, when the service sends no
// items. Read, ReadScalerCluster, Update and Delete refuse an absent or empty
// id, "." and ".." and send nothing, since those would address the
// collection or another path. One service may serve any number of threads.
class Service {
 public:
  virtual ~Service() = default;

  virtual Result<ListScalersOutput> List(client::Context const& ctx, ListScalersInput const& input) = 0;
  virtual Result<CreateScalerOutput> Create(client::Context const& ctx, CreateScalerInput const& input) = 0;
  virtual Result<ReadScalerOutput> Read(client::Context const& ctx, ReadScalerInput const& input) = 0;
  // GET ".../{dornettaId}/cluster": the id of the first item, if any.
  virtual Result<ScalerClusterStatusOutput> ReadScalerCluster(client::Context const& ctx,
                                                              ScalerClusterStatusInput const& input) = 0;
  // The id of the input's scaler goes into the path and is left out of the
  // body (not sent, not sent as null either). The caller's input is left
  // untouched.
  virtual Result<UpdateScalerOutput> Update(client::Context const& ctx, UpdateScalerInput const& input) = 0;
  // Whatever a 200 answer's body holds is not read.
  virtual Result<DeleteScalerOutput> Delete(client::Context const& ctx, DeleteScalerInput const& input) = 0;
};

// A service on its own API client: an empty configuration with the session's
// configuration and then each of `configs` merged in, in order (later set
// values win; HTTP client, credentials and logger are shared, not copied).
std::unique_ptr<Service> New(session::Session const& session,
                             std::span<std::shared_ptr<apiclient::Config const> const> configs = {});

// The row lists are expanded above; they are not for use elsewhere.
#undef TARVENIX_DORNETTA_NO_FIELDS
#undef TARVENIX_DORNETTA_BODY_FIELDS
#undef TARVENIX_DORNETTA_ID_FIELDS
#undef TARVENIX_DORNETTA_LIST_FIELDS
#undef TARVENIX_DORNETTA_CLUSTER_ID_FIELDS

}  // namespace tarvenix::apiclient::dornetta
