/*
 * Supplies the single ECSCluster JSON instantiation that its header declares extern.
 */
#include "apiclient/service/quarn/providers/aws/quarn_ecs.h"

TARVENIX_JSON_INSTANTIATE(tarvenix::apiclient::quarn::aws::ECSCluster);
