/*
 * Builds the JSON descriptors for the records that group.h declares extern.
 */
#include "apiclient/service/vandrell/providers/gcp/group.h"

TARVENIX_JSON_INSTANTIATE(tarvenix::apiclient::vandrell::gcp::Group);
TARVENIX_JSON_INSTANTIATE(tarvenix::apiclient::vandrell::gcp::ImportGKEGroup);
