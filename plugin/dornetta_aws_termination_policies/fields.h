// The termination-policy field of `tarvenix_dornetta_aws`: policies made of
// metric statements, over the scaler's TerminationPolicies list.
#pragma once

#include <vector>

#include "apiclient/service/dornetta/dornetta.h"
#include "plugin/commons/common_dornetta_aws.h"
#include "plugin/commons/common_tarvenix_resource.h"
#include "pluginsdk/schema/datum.h"

namespace tarvenix::plugin::dornetta_aws_termination_policies {

// Registers `termination_policies`.
void Setup(commons::FieldsMap<commons::DornettaAWSWrapper>& fields);

// One policy per block, in order; statements only when there are some.
std::vector<apiclient::dornetta::TerminationPolicy> expandTerminationPolicies(schema::List const& blocks);
std::vector<apiclient::dornetta::Statement> expandStatements(schema::List const& blocks);
schema::List flattenTerminationPolicies(std::vector<apiclient::dornetta::TerminationPolicy> const& policies);
schema::List flattenStatements(std::vector<apiclient::dornetta::Statement> const& statements);

}  // namespace tarvenix::plugin::dornetta_aws_termination_policies
