/*
 * Gives the extern declaration in launch_spec.h its one JSON instantiation.
 */
#include "apiclient/service/quarn/providers/aws/launch_spec.h"

TARVENIX_JSON_INSTANTIATE(tarvenix::apiclient::quarn::aws::LaunchSpec);
