// Acceptance tests: the real Terraform CLI runs the freshly built provider as
// a user would (init installs it from a filesystem mirror; plan, apply,
// import, destroy), against the fake Tarvenix API, with no test switch in
// the provider. The CLI is TARVENIX_TERRAFORM, else `terraform` on PATH;
// without one every case is skipped.
//
// Adding a resource type: add a row to the lifecycle table of its family,
// one LifecycleCase in TARVENIX_LIFECYCLE_TABLE (see lifecycle_test.cc); the
// row joins the shared fault table of api_faults_test.cc as well (failed
// create, failed reads, failed delete). A type without a lifecycle row
// registers its fault row through FaultRows. FaultTable.HoldsEveryRegisteredType
// fails for a type the provider registers without a fault row. Each wait of
// a type (a poll, a retry, a pause) gets a row in the Ctrl-C table of
// interrupts_test.cc, which starts from the type's fault row.
//
//   {.name = "VandrellAws",
//    .address = "tarvenix_vandrell_aws.main",
//    .collections = {{.basePath = "/aws/ec2/group", .wrapperKey = "group", .idPrefix = "sig-",
//                     .options = {.notFoundCode = "GROUP_DOESNT_EXIST"}}},
//    .create = R"(resource "tarvenix_vandrell_aws" "main" { ... })",
//    .updates = {{"DesiredCapacity", R"(resource "tarvenix_vandrell_aws" "main" { ... })",
//                 R"({"capacity": {"target": 3}})"}},
//    .import = ImportMode::kById}
//
// RunLifecycle then runs init, apply (one POST), a plan that must change
// nothing (`plan -detailed-exitcode` exits 0), a refresh that must find the
// state unchanged (`plan -refresh-only -detailed-exitcode` exits 0), each
// update (exactly one PUT of the row's partial record, then an empty plan and
// an unchanged refresh), `state rm` and import by id (or the refused import)
// and an empty plan, and destroy. Cases of their own derive from AcceptanceTest: mount() what the
// case serves, write() the resources, terraform() each command, then read
// state() and requests().
// Every case ends with the standard checks (checkRun() in TearDown): the
// token is in no log or output, the log holds no inconsistent or invalid
// result the host would not tolerate, and the plugin never crashed. A
// failed case keeps its folder (home, working directory, mirror, CLI
// configuration, TRACE log) and prints its path.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "tests/acceptance/terraform_cli.h"
#include "tests/testing/fake_api/fake_tarvenix.h"

namespace tarvenix::acceptance {

// The provider block every case's configuration holds.
inline constexpr char kToken[] = "tok-acceptance-5b1e9c0d7a";
inline constexpr char kAccount[] = "act-acceptance";

struct FaultCase;

// One collection served on the fake API (see fake_api::CollectionStore).
struct CollectionMount {
  std::string basePath;    // "/healthCheck"
  std::string wrapperKey;  // "healthCheck"
  std::string idPrefix;    // "hc-"
  fake_api::MountOptions options;
};

// What one CLI command did.
struct Outcome {
  std::string command;  // "terraform plan -detailed-exitcode", for messages
  CommandResult result;

  int ExitCode() const { return result.exitCode; }
  // The output with the diagnostics' box drawing removed and all white
  // space folded to single blanks, so that texts the CLI wrapped still match.
  std::string Flat() const;
  // For failure messages: the command, its exit code and what it printed.
  std::string Text() const;
};

class AcceptanceTest : public ::testing::Test {
 protected:
  void SetUp() override;
  // The standard checks, then the folder: kept and printed when the case failed
  // (or TARVENIX_ACCEPTANCE_KEEP is set).
  void TearDown() override;

  // Serves a collection on the fake for this case.
  fake_api::Collection& mount(CollectionMount const& collection);
  // Serves what the fault table's row `type` needs (its collections, then
  // its serve) and returns the row; null, with a failure, when there is none.
  FaultCase const* serveFaultRow(std::string_view type);

  // main.tf: the terraform and provider blocks, then `resources`.
  void write(std::string_view resources);
  // The same with `providerBody` inside the provider block in place of the
  // case's token and account.
  void write(std::string_view resources, std::string_view providerBody);
  // Runs terraform with these arguments in the working directory
  // ("-no-color" and "-input=false" are added where the command takes them).
  // With interruptWhen, a Ctrl-C (SIGINT to terraform) once it says yes.
  Outcome terraform(std::vector<std::string> args, std::chrono::milliseconds timeout = std::chrono::seconds(90),
                    std::function<bool()> interruptWhen = {});
  // init (after write(): it installs what main.tf requires), expected to succeed.
  ::testing::AssertionResult init();
  // Runs a command that must exit with `want`.
  ::testing::AssertionResult expectExit(std::vector<std::string> args, int want);
  // `plan -refresh-only -detailed-exitcode` must exit 0: the refresh finds
  // the state just as the last apply left it, so that drift checks see no
  // change made outside Terraform. CLIs before 0.15.4 have no such plan.
  ::testing::AssertionResult expectRefreshUnchanged();

  // `terraform state list`, one address per entry.
  std::vector<std::string> stateList();
  // `terraform state show <address>`, and one of its top-level attributes
  // (texts unquoted); nothing when the state or the attribute is not there.
  std::string stateShow(std::string const& address);
  std::optional<std::string> stateAttribute(std::string const& address, std::string const& name);

  fake_api::FakeTarvenix& fake() { return *fake_; }
  std::vector<fake_api::RecordedRequest> requests() const { return fake_->Requests(); }
  std::vector<fake_api::RecordedRequest> requestsTo(std::string_view method, std::string_view path) const {
    return fake_->Api().RequestsTo(method, path);
  }

  std::filesystem::path const& caseDir() const { return dir_; }
  std::filesystem::path workDir() const { return dir_ / "work"; }
  std::filesystem::path logPath() const { return dir_ / "terraform.log"; }
  TerraformCli const& cli() const { return *cli_; }

 private:
  void checkRun();
  std::vector<std::string> environment() const;

  std::optional<TerraformCli> cli_;
  std::unique_ptr<fake_api::FakeTarvenix> fake_;
  std::filesystem::path dir_;
  std::vector<Outcome> outcomes_;
};

// A change of a configuration: texts replaced anywhere in it, then `add` put
// inside the block of the resource at `address`.
struct Edit {
  std::vector<std::pair<std::string, std::string>> replace;
  std::string add;
};

// The configuration with the edit made; a text or block it does not hold is
// a test failure.
std::string WithEdit(std::string config, std::string const& address, Edit const& edit);

// ---- the lifecycle of one resource type ---------------------------------------

enum class ImportMode {
  kById,     // `terraform import <address> <id>` fills the state; the next plan is empty
  kRefused,  // the provider refuses it with `refusal` in the diagnostic
};

struct UpdateStep {
  std::string name;
  std::string config;    // the whole resource block(s), as `create`
  std::string wantBody;  // JSON: the one PUT's record, without the wrapper key
  // Instead of a PUT, the change replaces the resource: one DELETE of it and
  // one POST of a new one, whose id the later steps use.
  bool replaces = false;
};

struct LifecycleCase {
  std::string name;
  std::string address;  // "tarvenix_health_check.main"
  // Served on the fake; the first is the resource's own collection.
  std::vector<CollectionMount> collections;
  std::string create;
  std::vector<UpdateStep> updates;
  ImportMode import = ImportMode::kById;
  std::string refusal;  // kRefused: the diagnostic's text
  // The row also runs through the shared fault table (api_faults_test.cc);
  // false for a second row of a type that already has one there.
  bool faults = true;
  // Run once the collections are mounted: what else the case serves (such as
  // what an import of the service proposes from); the fault table's row
  // serves it too.
  std::function<void(fake_api::FakeTarvenix&)> serve;
  // kById imports "<id><importSuffix>".
  std::string importSuffix;
};

class ResourceLifecycle : public AcceptanceTest, public ::testing::WithParamInterface<LifecycleCase> {
 protected:
  // The whole lifecycle of GetParam(), as described at the top of this file.
  void RunLifecycle();
};

// The test's name in ctest: the case's name.
std::string LifecycleName(::testing::TestParamInfo<LifecycleCase> const& info);
void PrintTo(LifecycleCase const& c, std::ostream* os);

// ---- the shared fault table -------------------------------------------------------

// One resource type in the fault table: what it needs served, a configuration
// that creates it, and the paths its create, read and delete go to. Every
// lifecycle row gives one (see LifecycleTable); a type without a lifecycle
// row registers its own through FaultRows.
struct FaultCase {
  std::string name;
  std::string address;
  std::vector<CollectionMount> collections;            // mounted first
  std::function<void(fake_api::FakeTarvenix&)> serve;  // anything else the create needs
  std::string create;
  std::string createPath;  // the create's POST
  std::string itemPath;    // the read's GET and the delete's DELETE; "{id}" stands for the resource's id
  // A 200 create answer without the record fails the create.
  bool createNeedsRecord = true;
};

// Every registered fault row. Rows register during static initialisation,
// so the table is complete by the time the tests are set up.
std::vector<FaultCase>& FaultCases();
// The row of that name, or null.
FaultCase const* FaultCaseNamed(std::string_view name);

// A family's lifecycle rows (declare them with TARVENIX_LIFECYCLE_TABLE):
// each runs through ResourceLifecycle and, unless its `faults` is false,
// through the fault table as well.
struct LifecycleTable {
  explicit LifecycleTable(std::vector<LifecycleCase> rows);
  std::vector<LifecycleCase> cases;
};

// Fault rows of types that have no lifecycle row.
struct FaultRows {
  explicit FaultRows(std::vector<FaultCase> rows);
};

void PrintTo(FaultCase const& c, std::ostream* os);

// A table whose rows start from the fault table's row named by their `type`:
// each case serves that row first.
template <typename Row>
class FaultRowTest : public AcceptanceTest, public ::testing::WithParamInterface<Row> {
 protected:
  void SetUp() override {
    AcceptanceTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    row_ = serveFaultRow(this->GetParam().type);
    ASSERT_NE(row_, nullptr);
  }

  FaultCase const* row_ = nullptr;
};

// TARVENIX_LIFECYCLE_TABLE(Family, LifecycleCase{...}, ...): the family's
// lifecycle rows, instantiated as Family/ResourceLifecycle.* and registered
// in the fault table. Use it inside namespace tarvenix::acceptance.
#define TARVENIX_LIFECYCLE_TABLE(family, ...)                                                           \
  ::tarvenix::acceptance::LifecycleTable const family##LifecycleRows{{__VA_ARGS__}};                   \
  INSTANTIATE_TEST_SUITE_P(family, ResourceLifecycle,                                                  \
                           ::testing::ValuesIn(family##LifecycleRows.cases), ::tarvenix::acceptance::LifecycleName)

}  // namespace tarvenix::acceptance
