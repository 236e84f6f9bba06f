// The managed-instance service root: built once on the provider's session, it
// hands out the managed-instance service of AWS on its own API client.
#pragma once

#include <memory>
#include <span>

#include "apiclient/client/client.h"
#include "apiclient/config.h"
#include "apiclient/service/managedinstance/providers/aws/aws.h"
#include "apiclient/session/session.h"

namespace tarvenix::apiclient::managedinstance {

class Service {
 public:
  virtual ~Service() = default;

  // A new AWS managed-instance service on the root's own client; cannot fail,
  // cheap enough to call for every operation.
  virtual std::shared_ptr<aws::Service> CloudProviderAWS() const = 0;
};

// A root on a new configuration: empty, then the session's configuration and
// then the given ones merged in, in order (later set values win; the HTTP
// client, credentials and logger are shared with the session, not copied).
std::unique_ptr<Service> New(session::Session const& session,
                             std::span<std::shared_ptr<apiclient::Config const> const> configs = {});

}  // namespace tarvenix::apiclient::managedinstance
