#include "plugin/vandrell_aws_launch_configuration/fields.h"

namespace tarvenix::plugin::vandrell_aws_launch_configuration {

void Setup(commons::FieldsMap<commons::VandrellWrapper>& /*fields*/) {}

}  // namespace tarvenix::plugin::vandrell_aws_launch_configuration
