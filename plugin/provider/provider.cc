/*
 * Builds the provider definition and turns its configuration into the client that resource
 * handlers receive. Provider fills the attribute schema, runs each constructor of the resource
 * table and stores a configure callback. When that callback is invoked, it settles the host
 * version and calls providerConfigure, which copies the attributes into a Config and has it build
 * the client. No credentials are looked up until then.
 */
#include "plugin/provider/provider.h"

#include <functional>
#include <utility>
#include <vector>

#include "plugin/provider/config.h"
#include "plugin/provider/resources.h"

namespace tarvenix::plugin::provider {
namespace {

namespace schema = pluginsdk::schema;

// Holds a function pointer rather than a built resource, so definitions are built only when
// Provider runs.
struct ResourceEntry {
  char const* typeName;
  schema::Resource (*constructor)();
};

// The resource types, in the order their definitions are built. A type whose
// resource has not been written yet is absent.
std::vector<ResourceEntry> const& resourceTable() {
  // Built on the first call and shared by later ones.
  static std::vector<ResourceEntry> const table = {
      {"tarvenix_vandrell_aws", resourceTarvenixVandrellAWS},
      {"tarvenix_vandrell_gcp", resourceTarvenixVandrellGCP},
      {"tarvenix_vandrell_gke", resourceTarvenixVandrellGKE},
      {"tarvenix_vandrell_aws_beanstalk", resourceTarvenixVandrellAWSBeanstalk},
      {"tarvenix_subscription", resourceTarvenixSubscription},
      {"tarvenix_quarn_aws", resourceTarvenixQuarnAWS},
      {"tarvenix_quarn_aws_launch_spec", resourceTarvenixQuarnAWSLaunchSpec},
      {"tarvenix_quarn_gke_import", resourceTarvenixQuarnGKEImport},
      {"tarvenix_quarn_gke_launch_spec", resourceTarvenixQuarnGKELaunchSpec},
      {"tarvenix_quarn_gke_launch_spec_import", resourceTarvenixQuarnGKELaunchSpecImport},
      {"tarvenix_quarn_ecs", resourceTarvenixQuarnECS},
      {"tarvenix_quarn_ecs_launch_spec", resourceTarvenixQuarnECSLaunchSpec},
      {"tarvenix_managed_instance_aws", resourceTarvenixMangedInstanceAWS},
      {"tarvenix_health_check", resourceTarvenixHealthCheck},
      {"tarvenix_vandrell_aws_suspension", resourceTarvenixVandrellSuspendProcesses},
  };
  return table;
}

schema::Schema stringAttribute(char const* description, bool sensitive = false) {
  return schema::Schema{
      .type = schema::ValueType::kString,
      .optional = true,
      .sensitive = sensitive,
      .description = description,
  };
}

}  // namespace

schema::Provider Provider() {
  schema::Provider p;
  p.schema = {
      // The token is a credential: the host must never show it.
      {"token", stringAttribute("Tarvenix Personal API Access Token", /*sensitive=*/true)},
      {"account", stringAttribute("Tarvenix Account ID")},
      {"feature_flags", stringAttribute("Tarvenix SDK Feature Flags")},
  };
  for (auto const& entry : resourceTable()) p.resourcesMap.emplace(entry.typeName, entry.constructor());
  p.configureFunc = [](schema::ResourceData const& d,
                       std::string const& terraformVersion) -> Result<std::shared_ptr<schema::Meta const>> {
    // An empty host version becomes 0.11+compatible, which then appears in the user agent.
    std::string version = terraformVersion.empty() ? std::string(kDefaultTerraformVersion) : terraformVersion;
    return providerConfigure(d, std::move(version));
  };
  return p;
}

Result<std::shared_ptr<schema::Meta const>> providerConfigure(schema::ResourceData const& d,
                                                              std::string terraformVersion) {
  // An attribute left unset arrives as an empty text; with both token and account empty, the
  // credential chain starts with the environment instead of static values.
  Config config{
      .Token = d.GetString("token"),
      .Account = d.GetString("account"),
      .FeatureFlags = d.GetString("feature_flags"),
      .terraformVersion = std::move(terraformVersion),
  };
  // A failure, such as no valid credentials, is returned unchanged and no client is handed out.
  auto client = config.Client();
  if (!client) return std::move(client).error();
  // The client is passed on as its Meta base, and ownership moves along with the pointer.
  return std::shared_ptr<schema::Meta const>(std::move(*client));
}

}  // namespace tarvenix::plugin::provider
