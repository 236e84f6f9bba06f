/*
 * Builds the root that hands out cluster services: New merges the session's and the caller's
 * configurations into one API client, and each getter makes a fresh service on it.
 */
#include "apiclient/service/quarn/service.h"

#include <utility>

namespace tarvenix::apiclient::quarn {
namespace {

// One API client shared by the services of every cloud.
class ServiceOp final : public Service {
 public:
  explicit ServiceOp(client::Client apiClient) : Client(std::move(apiClient)) {}

  std::shared_ptr<aws::Service> CloudProviderAWS() const override { return aws::New(Client); }
  // The client is taken by value, so the service can outlive this root.
  std::shared_ptr<gcp::Service> CloudProviderGCP() const override { return gcp::New(Client); }

 private:
  client::Client Client;
};

}  // namespace

std::unique_ptr<Service> New(session::Session const& session,
                             std::span<std::shared_ptr<apiclient::Config const> const> configs) {
  return std::make_unique<ServiceOp>(client::NewMerged(session.Config, configs));
}

}  // namespace tarvenix::apiclient::quarn
