/*
 * Holds the out-of-line parts of the scaler model: the two list setters that tell an empty list
 * from no list, the instance-group name tables, and the readers. The readers hand single records
 * to jsonutil::UnmarshalText and lists to client::DecodeItems, which takes either text or a
 * response.
 */
#include "apiclient/service/dornetta/dornetta.h"

#include <string>
#include <utility>

#include "apiclient/client/response.h"
#include "apiclient/util/jsonutil/unmarshal.h"

TARVENIX_JSON_INSTANTIATE(tarvenix::apiclient::dornetta::Scaler);

namespace tarvenix::apiclient::dornetta {

Scaling& Scaling::SetUp(std::optional<std::vector<ScalingPolicy>> up) {
  // Taken before the move below: afterwards the moved-from list could look empty even when the
  // caller passed policies.
  bool const empty = up && up->empty();
  jsonutil::Assign(*this, &Scaling::Up, "Up", std::move(up));
  // The entry is the C++ member name "Up", the same text Assign gets, not the JSON key "up".
  if (empty) forceSendFields.emplace_back("Up");
  return *this;
}

Scaling& Scaling::SetDown(std::optional<std::vector<ScalingPolicy>> down) {
  bool const empty = down && down->empty();
  jsonutil::Assign(*this, &Scaling::Down, "Down", std::move(down));
  if (empty) forceSendFields.emplace_back("Down");
  return *this;
}

std::map<int, std::string> const& InstanceGroupTypeName() {
  static std::map<int, std::string> const names = {
      {InstanceGroupTypeMaster, "master"},
      {InstanceGroupTypeCore, "core"},
      {InstanceGroupTypeTask, "task"},
  };
  return names;
}

std::map<std::string, int> const& InstanceGroupTypeValue() {
  static std::map<std::string, int> const values = [] {
    std::map<std::string, int> out;
    // Inverting the other table keeps the two in step: a type added there appears here too.
    for (auto const& [value, name] : InstanceGroupTypeName()) out.emplace(name, value);
    return out;
  }();
  return values;
}

std::string String(InstanceGroupType type) {
  auto const& names = InstanceGroupTypeName();
  // find on the int value turns an unknown type, such as 7, into an empty string.
  auto it = names.find(static_cast<int>(type));
  return it == names.end() ? std::string() : it->second;
}

Result<Scaler> scalerFromJSON(std::string_view in) { return jsonutil::UnmarshalText<Scaler>(in); }

Result<std::vector<Scaler>> scalersFromJSON(std::string_view in) { return client::DecodeItems<Scaler>(in); }

Result<std::vector<Scaler>> scalersFromHttpResponse(client::HTTPResponse const& response) {
  return client::DecodeItems<Scaler>(response);
}

Result<ScalerCluster> scalerClusterFromJSON(std::string_view in) { return jsonutil::UnmarshalText<ScalerCluster>(in); }

Result<std::vector<ScalerCluster>> scalerClustersFromJSON(std::string_view in) {
  return client::DecodeItems<ScalerCluster>(in);
}

Result<std::vector<ScalerCluster>> scalerClustersFromHttpResponse(client::HTTPResponse const& response) {
  return client::DecodeItems<ScalerCluster>(response);
}

}  // namespace tarvenix::apiclient::dornetta
