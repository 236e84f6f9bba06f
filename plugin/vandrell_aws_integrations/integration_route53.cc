// integration_route53: Route 53 record sets kept pointing at the group's
// instances. Not read back.
#include "plugin/vandrell_aws_integrations/fields.h"
#include "plugin/vandrell_aws_integrations/integration_field.h"

namespace tarvenix::plugin::vandrell_aws_integrations {
namespace {

using schema::ValueType;

// Built from the inside out, record set, then domain, then the outer block, because each inner
// resource is moved into the elem of the one around it.
schema::Resource route53Block() {
  schema::Resource recordSet{.schema = {
                                 {"name", RequiredAttr(ValueType::kString)},
                                 {"use_public_ip", OptionalAttr(ValueType::kBool)},
                                 {"use_public_dns", OptionalAttr(ValueType::kBool)},
                             }};
  schema::Resource domain{
      .schema = {
          {"hosted_zone_id", RequiredAttr(ValueType::kString)},
          {"tarvenix_acct_id", OptionalAttr(ValueType::kString)},
          {"record_set_type", OptionalAttr(ValueType::kString)},
          {"record_sets", {.type = ValueType::kSet, .required = true, .elem = std::move(recordSet)}},
      }};
  return schema::Resource{
      .schema = {{"domains", {.type = ValueType::kSet, .required = true, .elem = std::move(domain)}}}};
}

// False flags are not sent: the key is then absent.
std::vector<aws::RecordSet> expandAWSGroupRoute53IntegrationDomainsRecordSets(schema::Datum const& set) {
  std::vector<aws::RecordSet> recordSets;
  for (auto const& item : set.ListOr()) {
    // An element that is no map is skipped without an error, so the result can be shorter than the
    // set.
    if (!item.IsMap()) continue;
    auto const& member = item.AsMap();
    aws::RecordSet recordSet;
    if (auto v = TextPart(member, "name")) recordSet.SetName(std::move(*v));
    // An absent flag and a false one both fold to false and leave the member unset. A record set
    // with use_public_ip true and use_public_dns false goes out with its name and the public IP
    // flag only.
    if (BoolPart(member, "use_public_ip").value_or(false)) recordSet.SetUsePublicIP(true);
    if (BoolPart(member, "use_public_dns").value_or(false)) recordSet.SetUsePublicDNS(true);
    recordSets.push_back(std::move(recordSet));
  }
  return recordSets;
}

// Expands the middle level and hands each domain's record sets to the function above. It returns a
// plain vector, as nothing at this level or below reports an error.
std::vector<aws::Domain> expandAWSGroupRoute53IntegrationDomains(schema::Datum const& set) {
  std::vector<aws::Domain> domains;
  for (auto const& item : set.ListOr()) {
    if (!item.IsMap()) continue;
    auto const& member = item.AsMap();
    aws::Domain domain;
    if (auto v = NonEmptyText(member, "hosted_zone_id")) domain.SetHostedZoneID(std::move(*v));
    if (auto v = NonEmptyText(member, "tarvenix_acct_id")) domain.SetTarvenixAccountID(std::move(*v));
    if (auto v = NonEmptyText(member, "record_set_type")) domain.SetRecordSetType(std::move(*v));
    // The test is for the key, not for content: a present but empty set still stores an empty
    // list, while an absent key leaves the member unset. The domains key below follows the same
    // rule.
    if (auto it = member.find("record_sets"); it != member.end()) {
      domain.SetRecordSets(expandAWSGroupRoute53IntegrationDomainsRecordSets(it->second));
    }
    domains.push_back(std::move(domain));
  }
  return domains;
}

// The Result type is what the expand callbacks of this plugin return; no path here yields an
// error.
Result<aws::Route53Integration> expandAWSGroupRoute53Integration(schema::List const& value) {
  aws::Route53Integration route53;
  schema::Map const block = FirstBlock(value);
  if (auto it = block.find("domains"); it != block.end()) {
    route53.SetDomains(expandAWSGroupRoute53IntegrationDomains(it->second));
  }
  return route53;
}

}  // namespace

void SetupRoute53(commons::FieldsMap<W>& fields) {
  // The lambda drops the update flag, so the full list of domains is built the same way at create
  // and at update.
  fields.Add(NewIntegrationField<aws::Route53Integration>({
      .name = "integration_route53",
      .block = route53Block(),
      .expand = [](schema::List const& value, bool) { return expandAWSGroupRoute53Integration(value); },
      .store = &aws::Integration::SetRoute53,
  }));
}

}  // namespace tarvenix::plugin::vandrell_aws_integrations
