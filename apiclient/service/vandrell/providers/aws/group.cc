/*
 * Holds the one instantiation that matches TARVENIX_JSON_EXTERN in group.h.
 */
#include "apiclient/service/vandrell/providers/aws/group.h"

TARVENIX_JSON_INSTANTIATE(tarvenix::apiclient::vandrell::aws::Group);
