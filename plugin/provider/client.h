// The provider's client record: the meta value that the host passes to every
// resource handler once the provider is configured. It holds one service per
// API family, all built on one session, so they share one configuration, one
// HTTP client, one credentials cache and one logger.
//
//   Status resourceTarvenixVandrellAWSRead(schema::ResourceData& d, provider::Client const& meta) {
//     auto groups = meta.vandrell->CloudProviderAWS();
//     ...
//
// Read-only once built; handlers on many threads use it at the same time.
#pragma once

#include <memory>

#include "pluginsdk/schema/schema.h"

namespace tarvenix::apiclient {
namespace vandrell {
class Service;
}  // namespace vandrell
namespace healthcheck {
class Service;
}  // namespace healthcheck
namespace subscription {
class Service;
}  // namespace subscription
namespace lumexa {
class Service;
}  // namespace lumexa
namespace quarn {
class Service;
}  // namespace quarn
namespace managedinstance {
class Service;
}  // namespace managedinstance
}  // namespace tarvenix::apiclient

namespace tarvenix::plugin::provider {

// Each API family's service is added here, and built in Config::Client, when
// the family lands; until then it is absent. The services keep no state of
// their own, so handlers on any thread may call them.
struct Client final : pluginsdk::schema::Meta {
  // The group service root: AWS (and later Azure, GCP) group services.
  std::shared_ptr<apiclient::vandrell::Service> vandrell;
  std::shared_ptr<apiclient::healthcheck::Service> healthCheck;
  std::shared_ptr<apiclient::subscription::Service> subscription;
  // The load balancer: balancers, listeners, routing rules, targets, target
  // sets and deployments.
  std::shared_ptr<apiclient::lumexa::Service> lumexa;
  // The container-cluster root: AWS (Kubernetes and ECS; later GKE) cluster
  // services.
  std::shared_ptr<apiclient::quarn::Service> quarn;
  // The managed-instance root: the AWS managed-instance service.
  std::shared_ptr<apiclient::managedinstance::Service> managedInstance;
};

}  // namespace tarvenix::plugin::provider
