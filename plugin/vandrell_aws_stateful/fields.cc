#include "plugin/vandrell_aws_stateful/fields.h"

namespace tarvenix::plugin::vandrell_aws_stateful {

void Setup(commons::FieldsMap<commons::VandrellWrapper>& /*fields*/) {}

}  // namespace tarvenix::plugin::vandrell_aws_stateful
