#include "apiclient/service/vandrell/providers/aws/group.h"

namespace tarvenix::apiclient::jsonutil {
template Result<std::string> MarshalJSON<vandrell::aws::Group>(vandrell::aws::Group const&);
template Result<vandrell::aws::Group> Unmarshal<vandrell::aws::Group>(nlohmann::json const&);
}  // namespace tarvenix::apiclient::jsonutil
