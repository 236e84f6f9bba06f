// The integrations of `tarvenix_vandrell_azure`: the Kubernetes cluster its
// machines join (sent, never read back) and a deployment of the Lumexa load
// balancer's runtime (sent as "zqvRuntime" and read back).
#pragma once

#include <string_view>

#include "plugin/commons/common_vandrell_azure.h"

namespace tarvenix::plugin::vandrell_azure_integrations {

inline constexpr std::string_view kAffinity = "Vandrell_Azure_Integrations";

// SetupKubernetes, then SetupLumexaRuntime.
void Setup(commons::FieldsMap<commons::VandrellAzureWrapper>& fields);
void SetupKubernetes(commons::FieldsMap<commons::VandrellAzureWrapper>& fields);
void SetupLumexaRuntime(commons::FieldsMap<commons::VandrellAzureWrapper>& fields);

}  // namespace tarvenix::plugin::vandrell_azure_integrations
