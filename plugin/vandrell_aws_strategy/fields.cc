#include "plugin/vandrell_aws_strategy/fields.h"

namespace tarvenix::plugin::vandrell_aws_strategy {

void Setup(commons::FieldsMap<commons::VandrellWrapper>& /*fields*/) {}

}  // namespace tarvenix::plugin::vandrell_aws_strategy
