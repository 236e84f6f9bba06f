/*
 * Gives the extern declaration in launch_spec_ecs.h its one JSON instantiation.
 */
#include "apiclient/service/quarn/providers/aws/launch_spec_ecs.h"

TARVENIX_JSON_INSTANTIATE(tarvenix::apiclient::quarn::aws::ECSLaunchSpec);
