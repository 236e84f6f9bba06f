/*
 * Holds the one Cluster JSON instantiation that the header declares extern.
 */
#include "apiclient/service/quarn/providers/aws/quarn.h"

TARVENIX_JSON_INSTANTIATE(tarvenix::apiclient::quarn::aws::Cluster);
