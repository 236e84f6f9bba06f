// The health-check service: list, create, read, update and delete health
// checks on "/healthCheck".
#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "apiclient/client/client.h"
#include "apiclient/config.h"
#include "apiclient/service/healthcheck/healthcheck.h"
#include "apiclient/session/session.h"
#include "apiclient/util/jsonutil/record.h"
#include "common/result.h"

namespace tarvenix::apiclient::healthcheck {

// ---- Operation records ---------------------------------------------------------
//
// Plain records, written member by member; absent members are left out, so a
// create sends {"healthCheck":{...}}.

// clang-format off
#define TARVENIX_HEALTHCHECK_NO_FIELDS(FIELD)
#define TARVENIX_HEALTHCHECK_BODY_FIELDS(FIELD) \
  FIELD(std::optional<healthcheck::HealthCheck>, HealthCheck, "healthCheck,omitempty")
#define TARVENIX_HEALTHCHECK_ID_FIELDS(FIELD) \
  FIELD(std::optional<std::string>, HealthCheckID, "healthCheckId,omitempty")
#define TARVENIX_HEALTHCHECK_LIST_FIELDS(FIELD) \
  FIELD(std::vector<healthcheck::HealthCheck>, HealthChecks, "healthChecks,omitempty")
// clang-format on

#define TARVENIX_HEALTHCHECK_OPERATION_RECORD(Record, ROWS)           \
  struct Record {                                                     \
    TARVENIX_PLAIN_RECORD_NAMED(Record, "healthcheck." #Record, ROWS) \
  }

TARVENIX_HEALTHCHECK_OPERATION_RECORD(ListHealthChecksInput, TARVENIX_HEALTHCHECK_NO_FIELDS);
TARVENIX_HEALTHCHECK_OPERATION_RECORD(ListHealthChecksOutput, TARVENIX_HEALTHCHECK_LIST_FIELDS);
TARVENIX_HEALTHCHECK_OPERATION_RECORD(CreateHealthCheckInput, TARVENIX_HEALTHCHECK_BODY_FIELDS);
TARVENIX_HEALTHCHECK_OPERATION_RECORD(CreateHealthCheckOutput, TARVENIX_HEALTHCHECK_BODY_FIELDS);
TARVENIX_HEALTHCHECK_OPERATION_RECORD(ReadHealthCheckInput, TARVENIX_HEALTHCHECK_ID_FIELDS);
TARVENIX_HEALTHCHECK_OPERATION_RECORD(ReadHealthCheckOutput, TARVENIX_HEALTHCHECK_BODY_FIELDS);
TARVENIX_HEALTHCHECK_OPERATION_RECORD(UpdateHealthCheckInput, TARVENIX_HEALTHCHECK_BODY_FIELDS);
TARVENIX_HEALTHCHECK_OPERATION_RECORD(UpdateHealthCheckOutput, TARVENIX_HEALTHCHECK_BODY_FIELDS);
TARVENIX_HEALTHCHECK_OPERATION_RECORD(DeleteHealthCheckInput, TARVENIX_HEALTHCHECK_ID_FIELDS);
TARVENIX_HEALTHCHECK_OPERATION_RECORD(DeleteHealthCheckOutput, TARVENIX_HEALTHCHECK_NO_FIELDS);

#undef TARVENIX_HEALTHCHECK_OPERATION_RECORD

// ---- The service -----------------------------------------------------------------

// Only a 200 answer succeeds; any other status is the API error list of the
// answer (kind kApi, codes on the error's details). Single-record operations
// answer without a record, and without an error, when the service sends no
// items. Read, Update and Delete refuse an empty id, "." and ".." and send
// nothing, since those would address the collection or another path.
// One service may serve any number of threads.
class Service {
 public:
  virtual ~Service() = default;

  virtual Result<ListHealthChecksOutput> List(client::Context const& ctx, ListHealthChecksInput const& input) = 0;
  virtual Result<CreateHealthCheckOutput> Create(client::Context const& ctx, CreateHealthCheckInput const& input) = 0;
  virtual Result<ReadHealthCheckOutput> Read(client::Context const& ctx, ReadHealthCheckInput const& input) = 0;
  // The id of the input's record goes into the path and is left out of the
  // body (not sent, not sent as null either). The caller's input is left
  // untouched.
  virtual Result<UpdateHealthCheckOutput> Update(client::Context const& ctx, UpdateHealthCheckInput const& input) = 0;
  // Whatever a 200 answer's body holds is not read.
  virtual Result<DeleteHealthCheckOutput> Delete(client::Context const& ctx, DeleteHealthCheckInput const& input) = 0;
};

// A service on its own API client: an empty configuration with the session's
// configuration and then each of `configs` merged in, in order (later set
// values win; HTTP client, credentials and logger are shared, not copied).
std::unique_ptr<Service> New(session::Session const& session,
                             std::span<std::shared_ptr<apiclient::Config const> const> configs = {});

// The row lists are expanded above; they are not for use elsewhere.
#undef TARVENIX_HEALTHCHECK_NO_FIELDS
#undef TARVENIX_HEALTHCHECK_BODY_FIELDS
#undef TARVENIX_HEALTHCHECK_ID_FIELDS
#undef TARVENIX_HEALTHCHECK_LIST_FIELDS

}  // namespace tarvenix::apiclient::healthcheck
