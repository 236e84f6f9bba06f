/*
 * Turns the nested blocks of `integration_route53` and `load_balancers` into the typed objects of
 * the instance's integration part. The expand functions follow the nesting of the schemas built in
 * Setup, so an attribute added to a schema needs a matching line in its expand function or it is
 * silently not sent. Create writes only what is configured; update hands over to create while the
 * attribute is set and otherwise writes a null. Since the reads do nothing, a change made at the
 * service does not show up in the state through these fields.
 */
#include "plugin/commons/managed_instance_aws_integrations/fields.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "plugin/commons/managed_instance_aws_parts.h"

namespace tarvenix::plugin::managed_instance_aws_integrations {
namespace {

namespace aws = apiclient::managedinstance::aws;
using commons::Client;
using W = commons::MangedInstanceAWSWrapper;

constexpr std::string_view kAffinity = "Managed_Instance_AWS_Integrations";
// `load_balancers` is logged under the resource's own label.
constexpr std::string_view kInstanceAffinity = "Managed_Instance_AWS";

// Derives both flags from one argument, so exactly one of optional and required is true.
schema::Schema text(bool isRequired = false) {
  return {.type = schema::ValueType::kString, .optional = !isRequired, .required = isRequired};
}
schema::Schema flag() { return {.type = schema::ValueType::kBool, .optional = true}; }
// Used for lists and sets alike. The attributes are moved into the element schema, so a caller's
// map is spent after the call.
schema::Schema blocks(schema::ValueType type, schema::SchemaMap attributes, bool isRequired, int maxItems = 0) {
  return {.type = type,
          .optional = !isRequired,
          .required = isRequired,
          .elem = schema::Resource{.schema = std::move(attributes)},
          .maxItems = maxItems};
}

// A value that is not a string, or is "", yields nothing. Callers then skip the setter, which
// keeps the member unset instead of sending an empty text.
std::optional<std::string> nonEmpty(schema::Datum const& block, std::string_view key) {
  auto const& v = block[key];
  if (!v.IsString() || v.AsString().empty()) return std::nullopt;
  return v.AsString();
}

// ---- integration_route53 ----------------------------------------------------------

// Record sets: the name always (an empty one too), the flags only when true.
std::vector<aws::RecordSet> expandAWSManagedInstanceRoute53IntegrationDomainsRecordSets(schema::Datum const& set) {
  std::vector<aws::RecordSet> out;
  for (auto const& item : set.ListOr()) {
    if (!item.IsMap()) continue;
    aws::RecordSet recordSet;
    // Tests only for the type, not for emptiness, unlike nonEmpty. A block with name "",
    // use_public_ip true and use_public_dns false becomes a record set with the name "" and
    // UsePublicIP true, while UsePublicDNS stays unset.
    if (item["name"].IsString()) recordSet.SetName(item["name"].AsString());
    if (item["use_public_ip"].BoolOr()) recordSet.SetUsePublicIP(true);
    if (item["use_public_dns"].BoolOr()) recordSet.SetUsePublicDNS(true);
    out.push_back(std::move(recordSet));
  }
  return out;
}

std::vector<aws::Domain> expandAWSManagedInstanceRoute53IntegrationDomains(schema::Datum const& set) {
  std::vector<aws::Domain> out;
  for (auto const& item : set.ListOr()) {
    if (!item.IsMap()) continue;
    aws::Domain domain;
    if (auto v = nonEmpty(item, "hosted_zone_id")) domain.SetHostedZoneId(std::move(*v));
    if (auto v = nonEmpty(item, "tarvenix_acct_id")) domain.SetTarvenixAccountId(std::move(*v));
    if (auto v = nonEmpty(item, "record_set_type")) domain.SetRecordSetType(std::move(*v));
    // Asks whether the key is there, not whether it holds anything: an empty `record_sets` still
    // sets an empty list on the domain, while a missing key leaves the member unset.
    if (item.AsMap().contains("record_sets"))
      domain.SetRecordSets(expandAWSManagedInstanceRoute53IntegrationDomainsRecordSets(item["record_sets"]));
    out.push_back(std::move(domain));
  }
  return out;
}

aws::Route53Integration expandAWSManagedInstanceRoute53Integration(schema::List const& list) {
  aws::Route53Integration route53;
  // Only the first block counts, in line with the limit of one in Setup. The emptiness test must
  // come first, because front() on an empty list is undefined. Without a usable block the result
  // is an integration with no domains set.
  if (!list.empty() && list.front().IsMap() && list.front().AsMap().contains("domains"))
    route53.SetDomains(expandAWSManagedInstanceRoute53IntegrationDomains(list.front()["domains"]));
  return route53;
}

Status createRoute53(W& w, schema::ResourceData& d, Client const&) {
  if (auto list = d.GetListIfSet("integration_route53"))
    commons::MIIntegrationOf(w).SetRoute53(expandAWSManagedInstanceRoute53Integration(*list));
  return {};
}

Status updateRoute53(W& w, schema::ResourceData& d, Client const& meta) {
  if (d.GetListIfSet("integration_route53")) return createRoute53(w, d, meta);
  // Here the whole Route 53 member becomes null, whereas updateLoadBalancers keeps the config
  // object and puts the null inside it.
  commons::MIIntegrationOf(w).SetRoute53(std::nullopt);
  return {};
}

// ---- load_balancers ----------------------------------------------------------------

aws::LoadBalancersConfig expandLoadBalancers(schema::Datum const& set) {
  // The returned config has its list set in every case, even when no element was a map and the
  // list is empty. createLoadBalancers relies on this when it dereferences LoadBalancers without a
  // check.
  std::vector<aws::LoadBalancer> balancers;
  for (auto const& item : set.ListOr()) {
    if (!item.IsMap()) continue;
    aws::LoadBalancer lb;
    if (auto v = nonEmpty(item, "name")) lb.SetName(std::move(*v));
    if (auto v = nonEmpty(item, "arn")) lb.SetArn(std::move(*v));
    if (auto v = nonEmpty(item, "balancer_id")) lb.SetBalancerId(std::move(*v));
    if (auto v = nonEmpty(item, "target_set_id")) lb.SetTargetSetId(std::move(*v));
    if (auto v = nonEmpty(item, "type")) lb.SetType(std::move(*v));
    // A flag is sent only when true, so a configured false and a flag left out give the same
    // request.
    if (item["az_awareness"].BoolOr()) lb.SetZoneAwareness(true);
    if (item["auto_weight"].BoolOr()) lb.SetAutoWeight(true);
    balancers.push_back(std::move(lb));
  }
  aws::LoadBalancersConfig config;
  config.SetLoadBalancers(std::move(balancers));
  return config;
}

Status createLoadBalancers(W& w, schema::ResourceData& d, Client const&) {
  auto set = d.GetListIfSet("load_balancers");
  if (!set) return {};
  auto config = expandLoadBalancers(*set);
  // Elements that are not maps were dropped above, so a set with entries can still expand to
  // nothing; the integration part is then left untouched.
  if (!config.LoadBalancers->empty()) commons::MIIntegrationOf(w).SetLoadBalancersConfig(std::move(config));
  return {};
}

// Removing every balancer detaches them at the service: the list goes out as
// null.
Status updateLoadBalancers(W& w, schema::ResourceData& d, Client const& meta) {
  if (d.GetListIfSet("load_balancers")) return createLoadBalancers(w, d, meta);
  aws::LoadBalancersConfig config;
  config.SetLoadBalancers(std::nullopt);
  commons::MIIntegrationOf(w).SetLoadBalancersConfig(std::move(config));
  return {};
}

// Neither attribute is read back: the state keeps what was configured.
Status readNothing(W&, schema::ResourceData&, Client const&) { return {}; }

}  // namespace

void Setup(commons::FieldsMap<W>& fields) {
  // The schemas are built from the inside out, because each map is moved into the block that
  // contains it: record sets into domains, domains into `integration_route53`. A map must not be
  // used again after its move.
  schema::SchemaMap recordSet{{"use_public_ip", flag()}, {"use_public_dns", flag()}, {"name", text(true)}};
  schema::SchemaMap domain{{"hosted_zone_id", text(true)},
                           {"tarvenix_acct_id", text()},
                           {"record_set_type", text()},
                           {"record_sets", blocks(schema::ValueType::kSet, std::move(recordSet), true)}};
  schema::SchemaMap route53{{"domains", blocks(schema::ValueType::kSet, std::move(domain), true)}};
  fields.Add(commons::NewGenericField<W>(kAffinity, "integration_route53",
                                         blocks(schema::ValueType::kList, std::move(route53), false, 1), readNothing,
                                         createRoute53, updateRoute53));

  schema::SchemaMap balancer{{"name", text()},         {"arn", text()},          {"balancer_id", text()},
                             {"target_set_id", text()}, {"az_awareness", flag()}, {"auto_weight", flag()},
                             {"type", text(true)}};
  fields.Add(commons::NewGenericField<W>(kInstanceAffinity, "load_balancers",
                                         blocks(schema::ValueType::kSet, std::move(balancer), false), readNothing,
                                         createLoadBalancers, updateLoadBalancers));
}

}  // namespace tarvenix::plugin::managed_instance_aws_integrations
