// The table of configurations that must settle (settle_test.cc): each row
// applies a configuration, then optionally a second one (a removal, a
// change), and `plan -detailed-exitcode` must then exit 0 twice; or the
// configuration is refused by `terraform validate` (or `plan`, or `apply`
// for a value unknown until then) naming the attribute, and nothing is sent
// to the service.
//
// Each row starts from the type's row of the shared fault table (what it
// serves and the configuration that creates it) and edits that
// configuration. Families register their rows where their other acceptance
// cases live:
//
//   SettleRows const managedInstanceSettles{{
//       {.name = "ManagedInstanceAwsRegionRemoved",
//        .type = "ManagedInstanceAws",
//        .create = {.add = "  region = \"us-west-2\"\n"},
//        .then = Edit{}},
//       {.name = "ManagedInstanceAwsDeviceIndexNoNumber",
//        .type = "ManagedInstanceAws",
//        .create = {.add = "..."},
//        .refused = {"device_index", "..."}},
//   }};
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tests/acceptance/acceptance_fixture.h"

namespace tarvenix::acceptance {

// What a row's own check sees once its applies and plans are done.
struct SettleRun {
  std::vector<fake_api::RecordedRequest> requests;  // everything the fake received, in order
  std::string state;                                // `terraform state show` of the row's resource
  fake_api::FakeTarvenix* fake = nullptr;
};

struct SettleCase {
  std::string name;
  std::string type;  // the fault table's row it starts from
  Edit create;       // the first configuration: an edit of the row's create
  // Applied second, as an edit of the row's create (not of `create`): the
  // removal or change whose next plans must be empty.
  std::optional<Edit> then;
  // Refused: every text is in what the command printed, and nothing was
  // sent to the service but reads.
  std::vector<std::string> refused;
  // The command that refuses: `validate`; `plan` for a check that needs the
  // provider configured; `apply` for a value unknown until then.
  std::string refusedBy = "validate";
  // Anything else to check after the applies (a request's body).
  std::function<void(SettleRun const&)> check;
  // Run before the first command: what else the row serves or changes on
  // the fake (a service that answers in another case).
  std::function<void(fake_api::FakeTarvenix&)> serve;
};

void PrintTo(SettleCase const& c, std::ostream* os);

// Every registered row; rows register during static initialisation.
std::vector<SettleCase>& SettleCases();

struct SettleRows {
  explicit SettleRows(std::vector<SettleCase> rows);
};

}  // namespace tarvenix::acceptance
