#include "plugin/vandrell_aws_block_devices/fields.h"

namespace tarvenix::plugin::vandrell_aws_block_devices {

void Setup(commons::FieldsMap<commons::VandrellWrapper>& /*fields*/) {}

}  // namespace tarvenix::plugin::vandrell_aws_block_devices
