// The registries of the GCP and GKE groups and the suppression that both
// use while a group comes from a GKE cluster.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "plugin/commons/common_vandrell_gcp.h"
#include "plugin/commons/common_vandrell_gke.h"
#include "plugin/vandrell_gcp/fields.h"
#include "plugin/vandrell_gcp_disk/fields.h"
#include "plugin/vandrell_gcp_gpu/fields.h"
#include "plugin/vandrell_gcp_instance_types/fields.h"
#include "plugin/vandrell_gcp_integrations/fields.h"
#include "plugin/vandrell_gcp_launch_configuration/fields.h"
#include "plugin/vandrell_gcp_network_interface/fields.h"
#include "plugin/vandrell_gcp_scaling_policies/fields.h"
#include "plugin/vandrell_gcp_scheduled_task/fields.h"
#include "plugin/vandrell_gcp_strategy/fields.h"
#include "plugin/vandrell_gke/fields.h"
#include "pluginsdk/schema/testing.h"

namespace tarvenix::plugin::commons {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using W = VandrellGCPWrapper;

// Runs the group's ten packages into one registry. A name declared by two of them would be listed
// by Duplicates, and the schema built from the merged fields must still pass the SDK's own
// validation.
TEST(VandrellGCPAdapter, FieldPackagesDeclareEachAttributeOnce) {
  FieldsMap<W> fields;
  for (auto setup : {vandrell_gcp::Setup, vandrell_gcp_disk::Setup, vandrell_gcp_gpu::Setup,
                     vandrell_gcp_instance_types::Setup, vandrell_gcp_integrations::Setup,
                     vandrell_gcp_launch_configuration::Setup, vandrell_gcp_network_interface::Setup,
                     vandrell_gcp_scaling_policies::Setup, vandrell_gcp_scheduled_task::Setup,
                     vandrell_gcp_strategy::Setup})
    setup(fields);
  EXPECT_THAT(fields.Duplicates(), IsEmpty());
  auto adapter = NewVandrellGCPResource(std::move(fields));
  auto st = schema::InternalValidate(adapter.GetSchemaMap());
  EXPECT_TRUE(st) << st.error().message();
}

// The GKE group registers `preemptible_percentage` twice on purpose: the
// strategy package's, registered last, is in force.
TEST(VandrellGKEAdapter, StrategyPackageReplacesThePreemptiblePercentage) {
  // The order of the list below matters: a later registration replaces an earlier one of the same
  // name, so the strategy package has to stay behind vandrell_gke.
  FieldsMap<W> fields;
  for (auto setup : {vandrell_gke::Setup, vandrell_gcp_disk::Setup, vandrell_gcp_gpu::Setup,
                     vandrell_gcp_instance_types::Setup, vandrell_gcp_integrations::Setup,
                     vandrell_gcp_launch_configuration::Setup, vandrell_gcp_network_interface::Setup,
                     vandrell_gcp_scaling_policies::Setup, vandrell_gcp_strategy::Setup})
    setup(fields);
  // An exact list: a second name declared twice by accident fails here as well.
  EXPECT_THAT(fields.Duplicates(), ElementsAre("preemptible_percentage"));
  // Ends the test on a null result, because the next line dereferences the same lookup.
  ASSERT_NE(fields.Find("preemptible_percentage"), nullptr);
  // The affinity tells which package a field came from, so it shows which of the two registrations
  // won.
  EXPECT_EQ(fields.Find("preemptible_percentage")->GetResourceAffinity(), "Vandrell_GCP_Strategy");
  // The scheduled task package is not in the list above, so the lookup finds nothing and gives
  // null.
  EXPECT_EQ(fields.Find("scheduled_task"), nullptr);
  auto adapter = NewVandrellGKEResource(std::move(fields));
  auto st = schema::InternalValidate(adapter.GetSchemaMap());
  EXPECT_TRUE(st) << st.error().message();
}

// With `integration_gke` configured, a difference is hidden when the new value is "false", "" or
// "0", the forms an unset attribute takes. Without the block the same three differences are shown.
TEST(SuppressIfImportedFromGKE, OnlyWhileTheIntegrationIsConfigured) {
  // The rule looks at the resource data for the integration, so the schema needs just this one
  // block.
  schema::SchemaMap const attributes = {
      {"integration_gke",
       {.type = schema::ValueType::kList,
        .optional = true,
        .elem = schema::Resource{.schema = {{"cluster_id", {.type = schema::ValueType::kString, .optional = true}}}}}},
  };
  struct Case {
    std::string oldValue;
    std::string newValue;
    bool withGKE;
  };
  std::vector<Case> const suppressed = {{"true", "false", true}, {"x", "", true}, {"3", "0", true}};
  // The new value is compared as text: "00" is not "0", so "1" to "00" is shown. A change to a
  // real value, such as "x" to "y", is shown even with the integration.
  std::vector<Case> const shown = {{"false", "true", true}, {"1", "00", true}, {"x", "y", true},
                                   {"true", "false", false}, {"x", "", false}, {"3", "0", false}};
  for (auto const& [cases, want] : {std::pair{suppressed, true}, std::pair{shown, false}}) {
    for (auto const& c : cases) {
      SCOPED_TRACE(c.oldValue + " -> " + c.newValue + (c.withGKE ? " with integration_gke" : ""));
      schema::Map raw;
      // Without this entry the resource data holds no integration, which is the second half of the
      // condition.
      if (c.withGKE) raw["integration_gke"] = schema::List{schema::Map{{"cluster_id", "c-1"}}};
      auto d = schema::TestResourceDataRaw(attributes, raw);
      ASSERT_TRUE(d) << d.error().message();
      // The key is the same in every case, so the result varies only with the values and the
      // integration.
      EXPECT_EQ(SuppressIfImportedFromGKE("tags.#", c.oldValue, c.newValue, *d), want);
    }
  }
}

}  // namespace
}  // namespace tarvenix::plugin::commons
