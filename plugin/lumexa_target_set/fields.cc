#include "plugin/lumexa_target_set/fields.h"

#include <string>
#include <string_view>

#include <fmt/format.h>

#include "apiclient/util/stringutil/stringify.h"
#include "apiclient/util/stringutil/strings.h"
#include "plugin/commons/lumexa_fields.h"
#include "pluginsdk/hashcode/hashcode.h"

namespace tarvenix::plugin::lumexa_target_set {
namespace {

using apiclient::lumexa::TargetSet;
using apiclient::lumexa::TargetSetHealthCheck;
using commons::Client;
using W = commons::LumexaTargetSetWrapper;
using F = commons::LumexaFields<TargetSet>;

constexpr std::string_view kAffinity = "Lumexa_Target_Set";
constexpr char kHealthCheck[] = "health_check";

// The one block of the set; members the block does not carry stay absent.
// The protocol goes out in upper case, the form the state keeps.
TargetSetHealthCheck expandTargetSetHealthCheck(schema::List const& blocks) {
  TargetSetHealthCheck out;
  schema::Datum const& block = blocks.front();
  if (auto v = block["path"]; v.IsString()) out.Path = v.StringOr();
  if (auto v = block["interval"]; v.IsInt()) out.Interval = v.IntOr();
  if (auto v = block["timeout"]; v.IsInt()) out.Timeout = v.IntOr();
  if (auto v = block["port"]; v.IsInt()) out.Port = v.IntOr();
  if (auto v = block["protocol"]; v.IsString()) out.Protocol = apiclient::stringutil::ToUpper(v.StringOr());
  if (auto v = block["healthy_threshold"]; v.IsInt()) out.HealthyThresholdCount = v.IntOr();
  if (auto v = block["unhealthy_threshold"]; v.IsInt()) out.UnhealthyThresholdCount = v.IntOr();
  commons::Logf("[DEBUG] TargetSet configuration: {}", apiclient::stringutil::Stringify(out));
  return out;
}

// The protocol in upper case, the state function's form, whatever case the
// service answers in.
schema::Map flattenTargetSetHealthCheck(TargetSetHealthCheck const& check) {
  return schema::Map{
      {"path", check.Path.value_or("")},
      {"protocol", apiclient::stringutil::ToUpper(check.Protocol.value_or(""))},
      {"port", check.Port.value_or(0)},
      {"interval", check.Interval.value_or(0)},
      {"timeout", check.Timeout.value_or(0)},
      {"healthy_threshold", check.HealthyThresholdCount.value_or(0)},
      {"unhealthy_threshold", check.UnhealthyThresholdCount.value_or(0)},
  };
}

// The protocol's case does not count, nor the port, which the service fills
// when the configuration leaves it out: a port it filled would otherwise make
// the stored block another block than the configured one on every plan.
int64_t hashBalancerTargetSetHealthCheck(schema::Datum const& block) {
  return pluginsdk::hashcode::String(
      fmt::format("{}-{}-{}-{}-{}-{}-", apiclient::stringutil::ToLower(block["protocol"].StringOr()),
                  block["path"].StringOr(), block["interval"].IntOr(), block["timeout"].IntOr(),
                  block["healthy_threshold"].IntOr(), block["unhealthy_threshold"].IntOr()));
}

schema::Resource healthCheckBlock() {
  schema::Schema const count{.type = schema::ValueType::kInt, .required = true};
  return schema::Resource{.schema = {
                              {"protocol",
                               {.type = schema::ValueType::kString,
                                .required = true,
                                .stateFunc = commons::UpperCaseStateFunc}},
                              {"path", {.type = schema::ValueType::kString, .required = true}},
                              {"port", {.type = schema::ValueType::kInt, .optional = true, .computed = true}},
                              {"interval", count},
                              {"timeout", count},
                              {"healthy_threshold", count},
                              {"unhealthy_threshold", count},
                          }};
}

commons::GenericField<W> healthCheckField() {
  return commons::NewGenericField<W>({
      .resourceAffinity = kAffinity,
      .name = kHealthCheck,
      .schema = {.type = schema::ValueType::kSet,
                 .required = true,
                 .elem = healthCheckBlock(),
                 .maxItems = 1,
                 .set = hashBalancerTargetSetHealthCheck},
      .onRead = [](W& w, schema::ResourceData& d, Client const&) -> Status {
        auto const& check = w.Get().HealthCheck;
        if (!check) return d.Set(kHealthCheck, schema::List{});
        return d.Set(kHealthCheck, schema::List{flattenTargetSetHealthCheck(*check)});
      },
      .onCreate = [](W& w, schema::ResourceData& d, Client const&) -> Status {
        if (auto blocks = d.GetListIfSet(kHealthCheck)) w.Get().SetHealthCheck(expandTargetSetHealthCheck(*blocks));
        return {};
      },
      .onUpdate = [](W& w, schema::ResourceData& d, Client const&) -> Status {
        auto blocks = d.GetListIfSet(kHealthCheck);
        w.Get().SetHealthCheck(blocks ? std::optional<TargetSetHealthCheck>(expandTargetSetHealthCheck(*blocks))
                                      : std::nullopt);
        return {};
      },
  });
}

}  // namespace

void Setup(commons::FieldsMap<W>& fields) {
  fields.Add(F::Text(kAffinity, "balancer_id", F::kRequired, &TargetSet::BalancerID, &TargetSet::SetBalancerId));
  fields.Add(
      F::Text(kAffinity, "deployment_id", F::kRequired, &TargetSet::DeploymentID, &TargetSet::SetDeploymentId));
  // Removed, the port and the name are not sent: the service keeps them.
  fields.Add(F::Int(kAffinity, "port", F::kSentWhenSet | F::kKeptByService, &TargetSet::Port, &TargetSet::SetPort));
  fields.Add(F::Text(kAffinity, "protocol", F::kRequired | F::kSentWhenSet | F::kUpperCase, &TargetSet::Protocol,
                     &TargetSet::SetProtocol));
  fields.Add(
      F::Text(kAffinity, "name", F::kSentWhenSet | F::kKeptByService, &TargetSet::Name, &TargetSet::SetName));
  // A weight of 0 takes the set out of rotation: it is sent, on create as on update.
  fields.Add(F::Int(kAffinity, "weight", F::kRequired, &TargetSet::Weight, &TargetSet::SetWeight));
  fields.Add(healthCheckField());
  fields.Add(F::Tags(kAffinity, &TargetSet::Tags, &TargetSet::SetTags));
}

}  // namespace tarvenix::plugin::lumexa_target_set
