#include "plugin/vandrell_aws_network_interface/fields.h"

namespace tarvenix::plugin::vandrell_aws_network_interface {

void Setup(commons::FieldsMap<commons::VandrellWrapper>& /*fields*/) {}

}  // namespace tarvenix::plugin::vandrell_aws_network_interface
