/*
 * Registers the balancer's fields, which copy values between the resource data and the record
 * inside the wrapper. The name, scheme, aliases and tags use shared builders that are given a
 * record member and its setter. Only the connection timeouts are converted here, as a set of at
 * most one block. A missing block stores nothing on create and null on update.
 */
#include "plugin/lumexa_balancer/fields.h"

#include <string_view>

#include "apiclient/util/stringutil/stringify.h"
#include "plugin/commons/lumexa_fields.h"

namespace tarvenix::plugin::lumexa_balancer {
namespace {

using apiclient::lumexa::LoadBalancer;
using apiclient::lumexa::Timeouts;
using commons::Client;
using W = commons::LumexaBalancerWrapper;
using F = commons::LumexaFields<LoadBalancer>;

constexpr std::string_view kAffinity = "Lumexa_Balancer";
constexpr char kTimeouts[] = "connection_timeouts";

// The one block of the set: both timeouts, an unset one as 0.
Timeouts expandBalancerTimeouts(schema::List const& blocks) {
  Timeouts out;
  // The list must not be empty, as front() is called without a test; both callers rely on
  // GetListIfSet giving a list only when a block is there.
  schema::Datum const& block = blocks.front();
  out.Idle = block["idle"].IntOr();
  out.Draining = block["draining"].IntOr();
  commons::Logf("[DEBUG] Timeouts configuration: {}", apiclient::stringutil::Stringify(out));
  return out;
}

Status flattenBalancerTimeouts(W& w, schema::ResourceData& d, Client const&) {
  auto const& timeouts = w.Get().Timeouts;
  // Timeouts absent from the record empty the attribute. If just one member is absent it reads
  // back as 0, the number expandBalancerTimeouts stores for an unset one.
  if (!timeouts) return d.Set(kTimeouts, schema::List{});
  return d.Set(kTimeouts, schema::List{schema::Map{{"idle", timeouts->Idle.value_or(0)},
                                                   {"draining", timeouts->Draining.value_or(0)}}});
}

commons::GenericField<W> timeoutsField() {
  // Shared by both attributes. Neither is required, so a block may give one alone: `idle` 60 by
  // itself is stored as Idle 60 and Draining 0.
  schema::Schema const seconds{.type = schema::ValueType::kInt, .optional = true};
  return commons::NewGenericField<W>({
      .resourceAffinity = kAffinity,
      .name = kTimeouts,
      .schema = {.type = schema::ValueType::kSet,
                 .optional = true,
                 .elem = schema::Resource{.schema = {{"idle", seconds}, {"draining", seconds}}},
                 .maxItems = 1},
      .onRead = flattenBalancerTimeouts,
      .onCreate = [](W& w, schema::ResourceData& d, Client const&) -> Status {
        if (auto blocks = d.GetListIfSet(kTimeouts)) w.Get().SetTimeouts(expandBalancerTimeouts(*blocks));
        return {};
      },
      // Removed: sent as null, so that the service drops them.
      .onUpdate = [](W& w, schema::ResourceData& d, Client const&) -> Status {
        auto blocks = d.GetListIfSet(kTimeouts);
        // The explicit optional gives both arms of the conditional a common type; a bare Timeouts
        // beside std::nullopt would not compile.
        w.Get().SetTimeouts(blocks ? std::optional<Timeouts>(expandBalancerTimeouts(*blocks)) : std::nullopt);
        return {};
      },
  });
}

}  // namespace

void Setup(commons::FieldsMap<W>& fields) {
  fields.Add(F::Text(kAffinity, "name", F::kRequired, &LoadBalancer::Name, &LoadBalancer::SetName));
  // Removed, the scheme and the aliases are not sent: the service keeps them.
  fields.Add(F::Text(kAffinity, "scheme", F::kSentWhenSet | F::kKeptByService, &LoadBalancer::Scheme,
                     &LoadBalancer::SetScheme));
  fields.Add(F::TextList(kAffinity, "dns_cname_aliases", F::kKeptByService, &LoadBalancer::DNSCNAMEAliases,
                         &LoadBalancer::SetDNSCNAMEAliases));
  fields.Add(timeoutsField());
  fields.Add(F::Tags(kAffinity, &LoadBalancer::Tags, &LoadBalancer::SetTags));
}

}  // namespace tarvenix::plugin::lumexa_balancer
