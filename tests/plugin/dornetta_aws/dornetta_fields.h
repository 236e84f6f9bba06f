// The fields of `tarvenix_dornetta_aws` set up as the resource sets them up,
// for the field tests of its packages.
#pragma once

#include <nlohmann/json.hpp>

#include "apiclient/service/dornetta/dornetta.h"
#include "plugin/commons/common_dornetta_aws.h"
#include "plugin/dornetta_aws/fields_tarvenix_dornetta_aws.h"
#include "plugin/dornetta_aws_cluster/fields_tarvenix_dornetta_aws_cluster.h"
#include "plugin/dornetta_aws_instance_groups/fields_tarvenix_dornetta_aws_instance_groups.h"
#include "plugin/dornetta_aws_scaling_policies/fields_tarvenix_dornetta_aws_scaling_policies.h"
#include "plugin/dornetta_aws_scheduled_task/fields_tarvenix_dornetta_aws_scheduled_task.h"
#include "plugin/dornetta_aws_strategy/fields_tarvenix_dornetta_aws_strategy.h"
#include "plugin/dornetta_aws_termination_policies/fields_tarvenix_dornetta_aws_termination_policies.h"
#include "tests/plugin/fields_fixture.h"

namespace tarvenix::plugin::testing {

// The seven packages in the resource's order.
inline void SetupDornettaFields(commons::FieldsMap<commons::DornettaAWSWrapper>& fields) {
  dornetta_aws::Setup(fields);
  dornetta_aws_instance_groups::Setup(fields);
  dornetta_aws_strategy::Setup(fields);
  dornetta_aws_cluster::Setup(fields);
  dornetta_aws_scaling_policies::Setup(fields);
  dornetta_aws_scheduled_task::Setup(fields);
  dornetta_aws_termination_policies::Setup(fields);
}

class DornettaFields : public FieldsFixture<commons::DornettaAWSWrapper, commons::DornettaAWSTerraformResource> {
 protected:
  DornettaFields() : FieldsFixture(&SetupDornettaFields, &commons::NewDornettaAWSResource) {}

  // What the smallest configuration holds: a name and a new cluster.
  static nlohmann::json minimal() { return {{"name", "emr"}, {"strategy", "new"}}; }
  // Its stored state after the create.
  static nlohmann::json stored() {
    return {{"id", "dor-1"},           {"name", "emr"},        {"strategy", "new"},
            {"core_unit", "instance"}, {"task_unit", "instance"}, {"task_ebs_optimized", false},
            {"expose_cluster_id", false}};
  }
  // The record read back, as the service answers it.
  static apiclient::dornetta::Scaler answer(nlohmann::json const& record) {
    return fromWire<apiclient::dornetta::Scaler>(record.dump());
  }
};

}  // namespace tarvenix::plugin::testing
