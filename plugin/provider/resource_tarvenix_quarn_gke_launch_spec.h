// The steps that both GKE launch-spec resources take alike: the create of a
// launch spec (sent once), its read and its delete.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "apiclient/service/quarn/providers/gcp/service.h"
#include "common/result.h"
#include "plugin/provider/client.h"
#include "pluginsdk/schema/resource_data.h"

namespace tarvenix::plugin::provider {

// Creates the launch spec with one request, whatever the error; the new id.
// An answer without the launch spec or its id fails the create.
Result<std::string> createGKELaunchSpec(apiclient::quarn::gcp::LaunchSpec launchSpec, Client const& meta);

// Reads the resource's launch spec and hands it to `onRead` (the adapter's
// read walk); a launch spec the service no longer holds clears the id.
using GKELaunchSpecReader = std::function<Status(apiclient::quarn::gcp::LaunchSpec launchSpec,
                                                 pluginsdk::schema::ResourceData& resourceData, Client const& meta)>;
Status readGKELaunchSpec(std::string const& resourceName, pluginsdk::schema::ResourceData& resourceData,
                         Client const& meta, GKELaunchSpecReader const& onRead);

// Deletes the resource's launch spec and clears the id; a failed delete keeps
// it, since the host still holds the launch spec.
Status deleteGKELaunchSpec(std::string const& resourceName, pluginsdk::schema::ResourceData& resourceData,
                           Client const& meta);

// The GKE cluster service of the client record.
Result<std::shared_ptr<apiclient::quarn::gcp::Service>> gkeService(Client const& meta);

}  // namespace tarvenix::plugin::provider
