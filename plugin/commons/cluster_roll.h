// The roll of a container cluster after an update: the `update_policy`
// attribute that asks for it, the decision, and the roll itself. The
// Kubernetes and ECS clusters share all of it; each gives only the request
// that starts its roll.
//
//   auto st = commons::UpdateAndRollCluster(d, id,
//       [&]() { return sendUpdate(...); },                  // already wrapped errors
//       [&](std::optional<int64_t> batchSizePercentage) {   // the service's roll
//         return rollOnTheService(id, batchSizePercentage);
//       });
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "common/result.h"
#include "pluginsdk/schema/resource_data.h"
#include "pluginsdk/schema/schema.h"

namespace tarvenix::plugin::commons {

inline constexpr char kUpdatePolicy[] = "update_policy";
inline constexpr char kShouldRoll[] = "should_roll";
inline constexpr char kRollConfig[] = "roll_config";
inline constexpr char kBatchSizePercentage[] = "batch_size_percentage";

// `update_policy`: at most one block holding `should_roll` (required) and at
// most one `roll_config` block with its `batch_size_percentage` (required).
pluginsdk::schema::Schema UpdatePolicySchema();

// True when `update_policy` is present and known, holds a block, and that
// block's `should_roll` is true.
bool ShouldRollCluster(pluginsdk::schema::ResourceData const& resourceData);

// Starts the roll on the service with the batch size of `roll_config` (none
// when the block does not give one); the service's error comes back as it is.
using ClusterRollStep = std::function<Status(std::optional<int64_t> batchSizePercentage)>;

// A roll asked for without `roll_config` cannot start. Checked before the
// update is sent, so that the update is not applied without its roll:
// "[ERROR] onRoll() -> Field [roll_config] is missing, skipping roll for
// cluster [<id>]".
Status CheckClusterRollConfig(pluginsdk::schema::ResourceData const& resourceData, std::string const& clusterId);

// Rolls the cluster as `update_policy` says and returns without waiting for
// the roll: "[ERROR] onRoll() -> Missing update policy for cluster [<id>]"
// without the attribute, nothing when it holds no block, the missing
// `roll_config` error above, or "onRoll() -> Roll failed for cluster [<id>],
// error: <the service's error>".
Status RollCluster(pluginsdk::schema::ResourceData const& resourceData, std::string const& clusterId,
                   ClusterRollStep const& roll);

// The tail of a cluster update that changed something: the roll check, then
// `update` (which sends the change and wraps its own error), then the roll
// when `update_policy` asks for one. A failed roll is logged as "[ERROR]
// Cluster [<id>] roll failed, error: ..." and returned; the update stays made.
Status UpdateAndRollCluster(pluginsdk::schema::ResourceData const& resourceData, std::string const& clusterId,
                            std::function<Status()> const& update, ClusterRollStep const& roll);

}  // namespace tarvenix::plugin::commons
