/*
 * Holds the explicit JSON instantiation for LaunchSpec that launch_spec.h declares extern.
 */
#include "apiclient/service/quarn/providers/gcp/launch_spec.h"

TARVENIX_JSON_INSTANTIATE(tarvenix::apiclient::quarn::gcp::LaunchSpec);
