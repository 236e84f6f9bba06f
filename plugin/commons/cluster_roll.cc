/*
 * Decides from a resource's update policy whether its cluster is rolled after an update, and
 * drives both through callbacks. UpdateAndRollCluster fixes the order: read the switch, check the
 * roll settings, update, then roll. Missing roll settings thus end the call before the update has
 * run. The block readers return copies, and each step reads the resource data afresh.
 */
#include "plugin/commons/cluster_roll.h"

#include <nlohmann/json.hpp>

#include "plugin/commons/log.h"
#include "pluginsdk/schema/datum.h"

namespace tarvenix::plugin::commons {
namespace {

namespace schema = ::tarvenix::pluginsdk::schema;

// The `update_policy` block; none when the attribute is absent, unknown or
// holds no block.
std::optional<schema::Map> updatePolicyBlock(schema::ResourceData const& resourceData) {
  auto [value, exists] = resourceData.GetOkExists(kUpdatePolicy);
  if (!exists) return std::nullopt;
  auto blocks = value.ListOr();
  if (blocks.empty() || !blocks.front().IsMap()) return std::nullopt;
  return blocks.front().AsMap();
}

// The `roll_config` block of the policy; none without one.
std::optional<schema::Map> rollConfigBlock(schema::Map const& policy) {
  auto it = policy.find(kRollConfig);
  if (it == policy.end()) return std::nullopt;
  auto blocks = it->second.ListOr();
  if (blocks.empty() || !blocks.front().IsMap()) return std::nullopt;
  return blocks.front().AsMap();
}

// An attribute value as JSON, for the roll's log line.
nlohmann::json toJson(schema::Datum const& value) {
  switch (value.kind()) {
    case schema::Datum::Kind::kNil:
      return nullptr;
    case schema::Datum::Kind::kBool:
      return value.AsBool();
    case schema::Datum::Kind::kInt:
      return value.AsInt();
    case schema::Datum::Kind::kFloat:
      return value.AsFloat();
    case schema::Datum::Kind::kString:
      return value.AsString();
    case schema::Datum::Kind::kList:
    case schema::Datum::Kind::kSet: {
      nlohmann::json out = nlohmann::json::array();
      for (auto const& item : value.ListOr()) out.push_back(toJson(item));
      return out;
    }
    case schema::Datum::Kind::kMap: {
      nlohmann::json out = nlohmann::json::object();
      for (auto const& [key, item] : value.AsMap()) out[key] = toJson(item);
      return out;
    }
  }
  // A kind without a case above is written as null too.
  return nullptr;
}

Error missingRollConfig(std::string const& clusterId) {
  return Errorf("[ERROR] onRoll() -> Field [{}] is missing, skipping roll for cluster [{}]", kRollConfig, clusterId);
}

}  // namespace

schema::Schema UpdatePolicySchema() {
  schema::Resource rollConfig{.schema = {
                                  {kBatchSizePercentage, {.type = schema::ValueType::kInt, .required = true}},
                              }};
  // The roll settings are optional here because they matter only when the switch is on;
  // CheckClusterRollConfig enforces that dependency at apply time.
  schema::Resource policy{
      .schema = {
          {kShouldRoll, {.type = schema::ValueType::kBool, .required = true}},
          {kRollConfig,
           {.type = schema::ValueType::kList, .optional = true, .elem = std::move(rollConfig), .maxItems = 1}},
      }};
  return {.type = schema::ValueType::kList, .optional = true, .elem = std::move(policy), .maxItems = 1};
}

bool ShouldRollCluster(schema::ResourceData const& resourceData) {
  auto policy = updatePolicyBlock(resourceData);
  if (!policy) return false;
  auto it = policy->find(kShouldRoll);
  // A policy without the switch counts as not rolling.
  return it != policy->end() && it->second.BoolOr(false);
}

Status CheckClusterRollConfig(schema::ResourceData const& resourceData, std::string const& clusterId) {
  if (!ShouldRollCluster(resourceData)) return {};
  // The dereference relies on the line above: ShouldRollCluster returns true only when the policy
  // block exists.
  if (!rollConfigBlock(*updatePolicyBlock(resourceData))) return missingRollConfig(clusterId);
  return {};
}

// Does not look at the switch itself, so the caller must have decided to roll. An absent attribute
// is an error, while one that exists but holds no block succeeds without rolling.
Status RollCluster(schema::ResourceData const& resourceData, std::string const& clusterId,
                   ClusterRollStep const& roll) {
  if (!resourceData.GetOkExists(kUpdatePolicy).second)
    return Errorf("[ERROR] onRoll() -> Missing update policy for cluster [{}]", clusterId);
  auto policy = updatePolicyBlock(resourceData);
  if (!policy) return {};
  auto rollConfig = rollConfigBlock(*policy);
  if (!rollConfig) return missingRollConfig(clusterId);

  // Stays empty when the member is absent or not an integer, and the roll step has to handle that;
  // a configured 20 arrives as 20.
  std::optional<int64_t> batchSizePercentage;
  if (auto it = rollConfig->find(kBatchSizePercentage); it != rollConfig->end() && it->second.IsInt())
    batchSizePercentage = it->second.AsInt();

  // at() cannot throw here, since rollConfigBlock has already found the key. The whole list is
  // logged, so the text is an array around the one block.
  Logf("onRoll() -> Rolling cluster [{}] with configuration {}", clusterId, toJson(policy->at(kRollConfig)).dump(2));

  // Wrap passes the original message as argument 0 and the cluster id as argument 1, hence the
  // numbered placeholders. It also keeps the error's kind and details, so callers can still test
  // API codes.
  if (auto st = roll(batchSizePercentage); !st)
    return st.error().Wrap("onRoll() -> Roll failed for cluster [{1}], error: {0}", clusterId);
  Logf("onRoll() -> Successfully rolled cluster [{}]", clusterId);
  return {};
}

Status UpdateAndRollCluster(schema::ResourceData const& resourceData, std::string const& clusterId,
                            std::function<Status()> const& update, ClusterRollStep const& roll) {
  // Taken before the update runs, so the decision rests on the values held at the start.
  bool const shouldRoll = ShouldRollCluster(resourceData);
  if (auto st = CheckClusterRollConfig(resourceData, clusterId); !st) return st;
  if (auto st = update(); !st) return st;
  if (!shouldRoll) {
    Logf("onRoll() -> Field [{}] is false, skipping cluster roll", kShouldRoll);
    return {};
  }
  // By now the update has gone through; a failed roll is returned as the call's error, but nothing
  // here undoes the update.
  if (auto st = RollCluster(resourceData, clusterId, roll); !st) {
    Logf("[ERROR] Cluster [{}] roll failed, error: {}", clusterId, st.error().message());
    return st;
  }
  return {};
}

}  // namespace tarvenix::plugin::commons
