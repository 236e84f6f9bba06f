#include "plugin/vandrell_aws_instance_types/fields.h"

namespace tarvenix::plugin::vandrell_aws_instance_types {

void Setup(commons::FieldsMap<commons::VandrellWrapper>& /*fields*/) {}

}  // namespace tarvenix::plugin::vandrell_aws_instance_types
