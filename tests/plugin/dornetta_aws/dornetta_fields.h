// The fields of `tarvenix_dornetta_aws` set up as the resource sets them up,
// for the field tests of its packages.
#pragma once

#include <nlohmann/json.hpp>

#include "apiclient/service/dornetta/dornetta.h"
#include "plugin/commons/common_dornetta_aws.h"
#include "plugin/provider/resource_tarvenix_dornetta_aws.h"
#include "tests/plugin/fields_fixture.h"

namespace tarvenix::plugin::testing {

class DornettaFields : public FieldsFixture<commons::DornettaAWSWrapper, commons::DornettaAWSTerraformResource> {
 protected:
  DornettaFields() : FieldsFixture(&provider::setupDornettaAWSResource, &commons::NewDornettaAWSResource) {}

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
