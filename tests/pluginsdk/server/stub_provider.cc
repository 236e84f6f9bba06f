#include "tests/pluginsdk/server/stub_provider.h"

#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <stdexcept>
#include <string>

namespace tarvenix::pluginsdk::server::testing {
namespace {

using namespace tfprotov5;

// Bounds only a broken server could reach; they keep a test from hanging.
constexpr auto kSafetyLimit = std::chrono::seconds(20);

Diagnostic warning(std::string summary, std::string detail = {}, std::optional<AttributePath> path = {}) {
  return Diagnostic{.severity = Severity::kWarning,
                    .summary = std::move(summary),
                    .detail = std::move(detail),
                    .attribute = std::move(path)};
}

std::string hex(std::string const& bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) {
    out += kDigits[c >> 4];
    out += kDigits[c & 15];
  }
  return out;
}

// What arrived of a value: "unset", or its two encodings in hex.
std::string presence(std::optional<DynamicValue> const& v) {
  return v ? "set:" + hex(v->msgpack) + "/" + hex(v->json) : "unset";
}

void steer(std::string const& typeName) {
  if (typeName == kThrowStd) throw std::runtime_error(kThrownText);
  if (typeName == kThrowOther) throw 42;
}

class StubProvider final : public ProviderServer {
 public:
  GetProviderSchemaResponse GetProviderSchema() override { return StubSchema(); }

  PrepareProviderConfigResponse PrepareProviderConfig(PrepareProviderConfigRequest const& in) override {
    return {.preparedConfig = in.config,
            .diagnostics = {warning("prepared", presence(in.config),
                                    AttributePath{AttributeName{"token"}, ElementKeyString{"k"}, ElementKeyInt{-2}})}};
  }

  UpgradeResourceStateResponse UpgradeResourceState(UpgradeResourceStateRequest const& in) override {
    steer(in.typeName);
    std::string flat;
    for (auto const& [k, v] : in.rawState.flatmap) flat += k + "=" + v + ";";
    return {.upgradedState = DynamicValue{.msgpack = in.rawState.json, .json = flat},
            .diagnostics = {warning(in.typeName, std::to_string(in.version))}};
  }

  ValidateResourceTypeConfigResponse ValidateResourceTypeConfig(ValidateResourceTypeConfigRequest const& in) override {
    steer(in.typeName);
    if (in.typeName == kRendezvous) return {.diagnostics = rendezvous(in.config ? in.config->json : "")};
    if (in.typeName == kBadUtf8) return {.diagnostics = {warning(kBadUtf8Text, "ok", AttributePath{AttributeName{kBadUtf8Text}})}};
    return {.diagnostics = {warning(in.typeName, presence(in.config))}};
  }

  ConfigureResponse Configure(ConfigureRequest const& in) override {
    if (in.terraformVersion == kConfigureThrow) throw std::runtime_error("configure blew up");
    if (in.terraformVersion == kConfigureFail)
      return {.diagnostics = {Diagnostic{.severity = Severity::kError, .summary = "configure failed"}}};
    return {.diagnostics = {warning("configured " + in.terraformVersion, presence(in.config))}};
  }

  ReadResourceResponse ReadResource(ReadResourceRequest const& in) override {
    steer(in.typeName);
    return {.newState = in.currentState, .diagnostics = {warning(in.typeName)}, .privateData = in.privateData};
  }

  PlanResourceChangeResponse PlanResourceChange(PlanResourceChangeRequest const& in) override {
    steer(in.typeName);
    if (in.typeName == kRendezvous) return {.diagnostics = rendezvous(in.config ? in.config->json : "")};
    return {.plannedState = in.proposedNewState,
            .requiresReplace = {{AttributeName{"name"}},
                                {AttributeName{"tags"}, ElementKeyString{"a"}},
                                {AttributeName{"list"}, ElementKeyInt{1}, AttributeName{"x"}}},
            .plannedPrivate = in.priorPrivate + "+planned",
            .diagnostics = {warning(in.typeName, "prior=" + presence(in.priorState) + " config=" + presence(in.config))},
            .legacyTypeSystem = true};
  }

  ApplyResourceChangeResponse ApplyResourceChange(ApplyResourceChangeRequest const& in) override {
    steer(in.typeName);
    if (in.typeName == kWaitForStop) return waitForStop();
    return {.newState = in.plannedState,
            .privateData = in.plannedPrivate,
            .diagnostics = {warning(in.typeName, "prior=" + presence(in.priorState) + " config=" + presence(in.config))},
            .legacyTypeSystem = true};
  }

  ImportResourceStateResponse ImportResourceState(ImportResourceStateRequest const& in) override {
    steer(in.typeName);
    return {.importedResources = {ImportedResource{.typeName = in.typeName,
                                                   .state = DynamicValue{.msgpack = in.id},
                                                   .privateData = "p1"},
                                  ImportedResource{.typeName = in.typeName + "_extra", .privateData = "p2"}},
            .diagnostics = {}};
  }

  std::string Stop() override {
    {
      std::lock_guard lock(mu_);
      stopped_ = true;
    }
    cv_.notify_all();
    return "";
  }

 private:
  Diagnostics rendezvous(std::string const& countText) {
    int want = std::atoi(countText.c_str());
    std::unique_lock lock(mu_);
    ++arrived_;
    cv_.notify_all();
    if (!cv_.wait_for(lock, kSafetyLimit, [&] { return arrived_ >= want; }))
      return {Diagnostic{.summary = "rendezvous timed out: " + std::to_string(arrived_) + " of " + countText}};
    return {};
  }

  ApplyResourceChangeResponse waitForStop() {
    std::string line = std::string(kWaitingLine) + "\n";
    (void)!::write(STDERR_FILENO, line.data(), line.size());
    std::unique_lock lock(mu_);
    if (!cv_.wait_for(lock, kSafetyLimit, [&] { return stopped_; }))
      return {.diagnostics = {Diagnostic{.summary = "never stopped"}}};
    return {.diagnostics = {Diagnostic{.summary = "stopped"}}};
  }

  std::mutex mu_;
  std::condition_variable cv_;
  int arrived_ = 0;
  bool stopped_ = false;
};

}  // namespace

GetProviderSchemaResponse StubSchema() {
  SchemaBlock inner{
      .version = 0,
      .attributes = {{.name = "key", .type = R"("string")", .required = true},
                     {.name = "weights", .type = R"(["map","number"])", .optional = true, .computed = true}},
  };
  SchemaBlock resource{
      .version = 3,
      .attributes =
          {
              {.name = "id", .type = R"("string")", .computed = true},
              {.name = "name",
               .type = R"("string")",
               .description = "The **name**.",
               .required = true,
               .descriptionKind = StringKind::kMarkdown},
              {.name = "secret", .type = R"("string")", .optional = true, .sensitive = true, .deprecated = true},
              {.name = "tags", .type = R"(["set",["object",{"k":"string","v":"bool"}]])", .optional = true},
          },
      .blockTypes =
          {
              {.typeName = "rule", .block = inner, .nesting = NestingMode::kList, .minItems = 1, .maxItems = 5},
              {.typeName = "one", .block = inner, .nesting = NestingMode::kSingle, .minItems = 0, .maxItems = 1},
              {.typeName = "many", .block = inner, .nesting = NestingMode::kSet},
              {.typeName = "named", .block = inner, .nesting = NestingMode::kMap},
              {.typeName = "group", .block = {}, .nesting = NestingMode::kGroup},
          },
      .description = "A stub resource.",
      .descriptionKind = StringKind::kPlain,
      .deprecated = true,
  };
  GetProviderSchemaResponse out;
  out.provider.block.attributes = {{.name = "token", .type = R"("string")", .optional = true, .sensitive = true}};
  out.resourceSchemas["stub_thing"] = Schema{.version = 2, .block = resource};
  out.resourceSchemas["stub_empty"] = Schema{};
  out.diagnostics = {warning("schema warning", "detail", AttributePath{AttributeName{"token"}})};
  return out;
}

std::shared_ptr<ProviderServer> MakeStubProvider() {
  char const* mode = std::getenv(kFactoryEnv);
  if (mode != nullptr && std::string(mode) == "throw") throw std::runtime_error("factory broke");
  if (mode != nullptr && std::string(mode) == "null") return nullptr;
  return std::make_shared<StubProvider>();
}

}  // namespace tarvenix::pluginsdk::server::testing
