// The steps of GCP group handlers, shared by the GCP group and the group made
// from a GKE cluster:
//
//   if (auto st = createGCPGroup(std::move(group), d, meta, "[ERROR] failed to create group: "); !st) return st;
//   auto group = readGCPGroup(d, meta);   // none: gone, the id cleared
//   if (auto st = updateGCPGroup(std::move(group), d, meta); !st) return st;
//   if (auto st = deleteGCPGroup(d, meta); !st) return st;
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "apiclient/service/vandrell/providers/gcp/group.h"
#include "apiclient/service/vandrell/providers/gcp/service.h"
#include "common/result.h"
#include "plugin/provider/client.h"
#include "pluginsdk/schema/resource_data.h"

namespace tarvenix::plugin::provider {

// The provider's GCP group service.
Result<std::shared_ptr<apiclient::vandrell::gcp::Service>> gcpService(Client const& meta);

// Logs the group and sends its create, once (inside the retry facility, which
// is never asked to retry), and stores the new group's id in the resource
// data. A refusal, an answer without the group or its id, and an answered
// group whose times fail the check are told as `failure` followed by the
// reason; the last keeps the id, since the group exists.
Status createGCPGroup(apiclient::vandrell::gcp::Group group, pluginsdk::schema::ResourceData& resourceData,
                      Client const& meta, std::string_view failure);

// The group of the resource id. None, with the id cleared, when the service
// holds no such group ("GROUP_DOESNT_EXIST", or an answer without a group);
// any other failure is "failed to read group: <error>".
Result<std::optional<apiclient::vandrell::gcp::Group>> readGCPGroup(pluginsdk::schema::ResourceData& resourceData,
                                                                    Client const& meta);

// Logs the group (which carries the resource id) and sends it as one update.
Status updateGCPGroup(apiclient::vandrell::gcp::Group group, pluginsdk::schema::ResourceData& resourceData,
                      Client const& meta);

// Deletes the group of the resource id; a failure keeps the id.
Status deleteGCPGroup(pluginsdk::schema::ResourceData& resourceData, Client const& meta);

}  // namespace tarvenix::plugin::provider
