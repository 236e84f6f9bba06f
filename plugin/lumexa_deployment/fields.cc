/*
 * Registers the one attribute of the deployment resource, a required name, whose schema and
 * callbacks come from the shared LumexaFields factory.
 */
#include "plugin/lumexa_deployment/fields.h"

#include "plugin/commons/lumexa_fields.h"

namespace tarvenix::plugin::lumexa_deployment {

void Setup(commons::FieldsMap<commons::LumexaDeploymentWrapper>& fields) {
  using apiclient::lumexa::Deployment;
  using F = commons::LumexaFields<Deployment>;
  fields.Add(F::Text("Lumexa_Deployment", "name", F::kRequired, &Deployment::Name, &Deployment::SetName));
}

}  // namespace tarvenix::plugin::lumexa_deployment
