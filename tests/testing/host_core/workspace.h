// A Terraform working directory in miniature: one provider, its resources'
// state as the host keeps it (attributes as state JSON, schema version,
// private bytes, tainted mark, per resource address), and the commands that
// drive the provider with the host's call sequences and checks:
//
//   HostedProvider provider(*host);                 // or any ProviderServer
//   auto ws = Workspace::Open(provider, {.terraformVersion = "1.5.7"});
//   auto applied = (*ws)->Apply("tarvenix_health_check", "main", R"({"name":"hc", ...})");
//   EXPECT_FALSE(applied.HasErrors()) << applied.Text();
//   EXPECT_TRUE((*ws)->ExpectNoChanges("tarvenix_health_check", "main", R"({"name":"hc", ...})"));
//
// Configurations are written as for CoerceConfig. What the host would only
// log for a provider on the legacy SDK (an invalid plan, an unexpected new
// value) is kept in `tolerated`, so that tests can insist on none.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "common/result.h"
#include "pluginsdk/tfprotov5/provider_server.h"
#include "pluginsdk/value/value.h"
#include "tests/testing/host_core/gostring.h"
#include "tests/testing/host_core/schema.h"

namespace tarvenix::testing::host_core {

enum class Action { kNoOp, kCreate, kUpdate, kDeleteThenCreate, kDelete };
// The host's names: "NoOp", "Create", "Update", "DeleteThenCreate", "Delete".
std::string_view ActionName(Action a);

struct WorkspaceOptions {
  // The simulated host's version as Configure reports it; "" for hosts of the
  // 0.12 era, which also cannot read a value sent as empty msgpack.
  std::string terraformVersion = "1.5.7";
  // The provider block, written as for CoerceConfig.
  std::string providerConfig = "{}";
  // The provider's address in the host's messages.
  std::string providerAddress = "registry.terraform.io/tarvenix/tarvenix";
  // False when the provider process was already configured (by another
  // workspace sharing it): only its schema is read.
  bool configure = true;
};

// One resource instance as the state file holds it.
struct Instance {
  std::string attributesJSON;
  int64_t schemaVersion = 0;
  std::string privateData;
  bool tainted = false;
};

// A planned change of one resource instance.
struct Change {
  Action action = Action::kNoOp;
  value::Value prior;     // the refreshed prior object (null when there is none)
  value::Value config;
  value::Value proposed;  // what the host proposed in the (first) plan request
  value::Value planned;   // the object after the change (null for a delete)
  std::string priorPrivate;
  std::string plannedPrivate;
  // As the provider answered, and those of them whose value changes.
  std::vector<tfprotov5::AttributePath> requiresReplace;
  std::vector<Path> replacePaths;
  bool legacyTypeSystem = false;
};

struct Outcome {
  tfprotov5::Diagnostics diagnostics;
  // Problems the host only logs because the provider uses the legacy SDK.
  std::vector<std::string> tolerated;

  bool HasErrors() const;
  // Every diagnostic and tolerated problem, one per line, for test failures.
  std::string Text() const;
};

struct PlanResult : Outcome {
  Change change;
};

struct ApplyResult : Outcome {
  Change change;             // the plan that was applied
  value::Value newState;     // the object stored afterwards (null: none)
};

class Workspace {
 public:
  // Reads the schema, then validates and configures the provider as the host
  // does (PrepareProviderConfig, then Configure). Error diagnostics of any of
  // these make an error. The provider must outlive the workspace.
  static Result<std::unique_ptr<Workspace>> Open(tfprotov5::ProviderServer& provider, WorkspaceOptions options = {});

  ProviderSchema const& Schema() const { return schema_; }
  Block const* ResourceBlock(std::string const& type) const;

  // terraform plan: validate the configuration; with prior state, upgrade and
  // refresh it; plan (a second plan request for a replacement). Nothing is
  // stored.
  PlanResult Plan(std::string const& type, std::string const& name, std::string_view configJSON);
  // terraform apply: the plan above, then the apply walk: the plan made
  // again and checked against the saved one, the changes applied (a
  // replacement as delete, then create), the results checked and stored.
  ApplyResult Apply(std::string const& type, std::string const& name, std::string_view configJSON);
  // terraform destroy of one instance: refresh, then delete.
  ApplyResult Destroy(std::string const& type, std::string const& name);
  // terraform import: ImportResourceState, then a refresh of the imported object.
  Outcome Import(std::string const& type, std::string const& name, std::string const& id);
  // terraform refresh: upgrade and read the stored object, store the result.
  Outcome Refresh(std::string const& type, std::string const& name);

  // A plan with this configuration right after an apply must change nothing:
  // no errors, a no-op whose planned object is exactly the prior one, and no
  // replacement paths.
  ::testing::AssertionResult ExpectNoChanges(std::string const& type, std::string const& name,
                                             std::string_view configJSON);

  Instance const* State(std::string const& type, std::string const& name) const;
  // The stored object decoded with the current schema (null when none).
  Result<value::Value> StateValue(std::string const& type, std::string const& name) const;
  void SetState(std::string const& type, std::string const& name, Instance instance);
  void RemoveState(std::string const& type, std::string const& name);

  // What the host logged at WARN level, oldest first.
  std::vector<std::string> const& Log() const { return log_; }

 private:
  Workspace(tfprotov5::ProviderServer& provider, WorkspaceOptions options)
      : provider_(provider), options_(std::move(options)) {}

  struct Target;
  struct Object {
    value::Value value;
    std::string privateData;
    bool tainted = false;
  };

  std::optional<Object> upgrade(Target const& t, Instance const& stored, Outcome& out);
  std::optional<Object> refresh(Target const& t, Object const& current, Outcome& out);
  std::optional<Object> readState(Target const& t, Outcome& out);
  // What core does before it plans: resolve the type, decode and validate the
  // configuration, read (upgrade and refresh) the stored state. False, with
  // the reasons in `out`, when planning can't go on.
  bool prepare(std::string const& type, std::string const& name, std::string_view configJSON, Target& t,
               value::Value& config, std::optional<Object>& current, Outcome& out);
  bool validate(Target const& t, value::Value const& config, Outcome& out);
  bool plan(Target const& t, std::optional<Object> const& current, value::Value const& config, Change& change,
            Outcome& out);
  std::optional<Object> applyChange(Target const& t, Change const& change, std::optional<Object> const& before,
                                    Outcome& out, bool& store);
  void checkFinalPlan(Target const& t, Change const& saved, Change const& final, Outcome& out);
  void store(Target const& t, std::optional<Object> const& object);
  std::optional<value::Value> decode(std::optional<tfprotov5::DynamicValue> const& dv, value::Type const& type,
                                     std::string& error) const;
  tfprotov5::DynamicValue encode(value::Value const& v, value::Type const& type) const;
  void warn(std::string line) { log_.push_back(std::move(line)); }
  bool era012() const { return options_.terraformVersion.empty(); }

  tfprotov5::ProviderServer& provider_;
  WorkspaceOptions options_;
  ProviderSchema schema_;
  std::map<std::string, Instance> state_;  // by resource address
  std::vector<std::string> log_;
};

}  // namespace tarvenix::testing::host_core
