/*
 * Builds the fields for the group's integrations from one shared template, so that an integration
 * comes down to two names and two member pointers. integrationField derives the schema and the
 * create and update callbacks from a OneTextIntegration, and the caller supplies a read callback
 * or nullptr. On create the block's text goes into a fresh record and the record into the group's
 * integration; a read callback takes it back from the wrapper to the state.
 */
#include "plugin/vandrell_azure_integrations/fields.h"

#include <optional>
#include <utility>

#include "plugin/commons/vandrell_azure_parts.h"

namespace tarvenix::plugin::vandrell_azure_integrations {
namespace {

namespace azure = apiclient::vandrell::azure;
using W = commons::VandrellAzureWrapper;
using commons::Client;

// One integration: a block of one required text that fills one member of
// its record; removing the block sends the record as null.
template <typename Record>
struct OneTextIntegration {
  char const* attribute;
  char const* key;
  // The two setters work in turn: setText fills the record, then store places the finished record,
  // or nullopt for a removed block, in the integration.
  Record& (Record::*setText)(std::optional<std::string>);
  azure::Integration& (azure::Integration::*store)(std::optional<Record>);
};

template <typename Record>
commons::GenericField<W> integrationField(OneTextIntegration<Record> spec, commons::onFieldRead<W> read) {
  // The callbacks capture the spec by value, since they are called after this function has
  // returned.
  auto create = [spec](W& w, schema::ResourceData& d, Client const&) -> Status {
    auto blocks = d.GetListIfSet(spec.attribute);
    if (!blocks) return {};
    // The record is stored even when no text was found, so a list that is set but has no usable
    // value gives an empty record, not an absent one.
    Record record;
    if (auto const* block = commons::AzureFirstBlock(*blocks)) {
      if (auto v = commons::AzureBlockText(*block, spec.key)) (record.*spec.setText)(*v);
    }
    (commons::AzureIntegrationOf(w.GetVandrell()).*spec.store)(std::move(record));
    return {};
  };
  return commons::NewGenericField<W>({
      .resourceAffinity = kAffinity,
      .name = spec.attribute,
      .schema = {.type = schema::ValueType::kList,
                 .optional = true,
                 .elem = schema::Resource{.schema = {{spec.key, {.type = schema::ValueType::kString, .required = true}}}},
                 .maxItems = 1},
      .onRead = std::move(read),
      .onCreate = create,
      .onUpdate = [spec, create](W& w, schema::ResourceData& d, Client const& meta) -> Status {
        // Create does nothing for an unset attribute, so the removal is handled before it is
        // called.
        if (!d.GetListIfSet(spec.attribute)) {
          (commons::AzureIntegrationOf(w.GetVandrell()).*spec.store)(std::nullopt);
          return {};
        }
        return create(w, d, meta);
      },
  });
}

}  // namespace

void SetupKubernetes(commons::FieldsMap<W>& fields) {
  fields.Add(integrationField<azure::KubernetesIntegration>(
      {"integration_kubernetes", "cluster_identifier", &azure::KubernetesIntegration::SetClusterIdentifier,
       &azure::Integration::SetKubernetes},
      nullptr));
}

void SetupLumexaRuntime(commons::FieldsMap<W>& fields) {
  fields.Add(integrationField<azure::LumexaIntegration>(
      {"integration_lumexa_runtime", "deployment_id", &azure::LumexaIntegration::SetDeploymentId,
       &azure::Integration::SetLumexa},
      [](W& w, schema::ResourceData& d, Client const&) -> Status {
        auto const& integration = w.GetVandrell().Integration;
        // If the answer has no such integration the empty list is still stored, which clears the
        // block from the state.
        schema::List blocks;
        if (integration && integration->Lumexa)
          blocks.emplace_back(schema::Map{{"deployment_id", integration->Lumexa->DeploymentID.value_or("")}});
        return commons::SetOrFail(d, "integration_lumexa_runtime", blocks);
      }));
}

void Setup(commons::FieldsMap<W>& fields) {
  SetupKubernetes(fields);
  SetupLumexaRuntime(fields);
}

}  // namespace tarvenix::plugin::vandrell_azure_integrations
