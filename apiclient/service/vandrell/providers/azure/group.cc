/*
 * Holds the one instantiation for azure::Group that group.h declares extern.
 */
#include "apiclient/service/vandrell/providers/azure/group.h"

TARVENIX_JSON_INSTANTIATE(tarvenix::apiclient::vandrell::azure::Group);
