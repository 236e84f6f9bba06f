/*
 * Holds the explicit JSON instantiation for Cluster that quarn.h declares extern.
 */
#include "apiclient/service/quarn/providers/gcp/quarn.h"

TARVENIX_JSON_INSTANTIATE(tarvenix::apiclient::quarn::gcp::Cluster);
