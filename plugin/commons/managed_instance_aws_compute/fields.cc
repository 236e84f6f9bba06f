/*
 * Registers the four placement attributes of an instance, all bound to the part that
 * MIComputePart() selects. No callback is written here: each entry pairs an attribute name with a
 * member to read and a setter to write, and the shared helpers build the field from them.
 */
#include "plugin/commons/managed_instance_aws_compute/fields.h"

#include <string_view>

#include "plugin/commons/managed_instance_aws_parts.h"

namespace tarvenix::plugin::managed_instance_aws_compute {
namespace {

using apiclient::managedinstance::aws::Compute;

constexpr std::string_view kAffinity = "Managed_Instance_AWS_Compute";

}  // namespace

void Setup(commons::FieldsMap<commons::MangedInstanceAWSWrapper>& fields) {
  // Required, so unlike the two addresses below it takes no choice of what a removal sends.
  fields.Add(commons::MITexts(kAffinity, "subnet_ids",
                              {.type = schema::ValueType::kList, .required = true, .elem = schema::ValueType::kString},
                              commons::MIComputePart(), &Compute::SubnetIDs, &Compute::SetSubnetIDs));
  fields.Add(commons::RequiredTextField(kAffinity, "vpc_id", commons::MIComputePart(), &Compute::VpcID,
                                        &Compute::SetVpcId));
  // The service keeps both addresses when the attribute is removed.
  fields.Add(commons::MIText(kAffinity, "elastic_ip", commons::ServiceKeptText(), commons::MIComputePart(),
                             &Compute::ElasticIP, &Compute::SetElasticIP, commons::OnRemoval::kSendNothing));
  fields.Add(commons::MIText(kAffinity, "private_ip", commons::ServiceKeptText(), commons::MIComputePart(),
                             &Compute::PrivateIP, &Compute::SetPrivateIP, commons::OnRemoval::kSendNothing));
}

}  // namespace tarvenix::plugin::managed_instance_aws_compute
