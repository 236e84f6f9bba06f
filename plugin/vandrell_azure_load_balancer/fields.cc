/*
 * Sends the group's `load_balancers` set to the service as a list in the group's load balancers
 * configuration. Setup registers the one field, with create and update callbacks but no read, and
 * both turn the blocks into records through expandAzureGroupLoadBalancers. An update replaces the
 * list as a whole, so a balancer dropped from the set is simply missing from the list sent.
 */
#include "plugin/vandrell_azure_load_balancer/fields.h"

#include <utility>

#include "plugin/commons/vandrell_azure_parts.h"

namespace tarvenix::plugin::vandrell_azure_load_balancer {
namespace {

namespace azure = apiclient::vandrell::azure;
using W = commons::VandrellAzureWrapper;
using commons::Client;

constexpr char kLoadBalancers[] = "load_balancers";

Status create(W& w, schema::ResourceData& d, Client const&) {
  // With the attribute unset the load balancers configuration is not even asked for, so a create
  // without balancers adds nothing to the group.
  if (auto blocks = d.GetListIfSet(kLoadBalancers))
    commons::AzureLoadBalancersConfigOf(w.GetVandrell()).SetLoadBalancers(expandAzureGroupLoadBalancers(*blocks));
  return {};
}

}  // namespace

std::vector<azure::LoadBalancer> expandAzureGroupLoadBalancers(schema::List const& blocks) {
  std::vector<azure::LoadBalancer> out;
  for (auto const& item : blocks) {
    // An element that is no map becomes an empty block and still yields a balancer, with its
    // fields unset.
    schema::Map const block = item.MapOr();
    azure::LoadBalancer balancer;
    if (auto v = commons::AzureBlockText(block, "type")) balancer.SetType(*v);
    if (auto v = commons::AzureBlockText(block, "balancer_id")) balancer.SetBalancerId(*v);
    if (auto v = commons::AzureBlockText(block, "target_set_id")) balancer.SetTargetSetId(*v);
    // IsBool tests the type, not the truth: `auto_weight = false` is set as false, while a value
    // of another type leaves the field unset.
    if (auto const& v = commons::AzureBlockValue(block, "auto_weight"); v.IsBool()) balancer.SetAutoWeight(v.AsBool());
    out.push_back(std::move(balancer));
  }
  return out;
}

void Setup(commons::FieldsMap<W>& fields) {
  fields.Add(commons::NewGenericField<W>({
      .resourceAffinity = kAffinity,
      .name = kLoadBalancers,
      .schema = {.type = schema::ValueType::kSet,
                 .optional = true,
                 .elem = schema::Resource{.schema =
                                              {
                                                  {"type", {.type = schema::ValueType::kString, .required = true}},
                                                  {"balancer_id", {.type = schema::ValueType::kString, .optional = true}},
                                                  {"target_set_id",
                                                   {.type = schema::ValueType::kString, .optional = true}},
                                                  {"auto_weight", {.type = schema::ValueType::kBool, .optional = true}},
                                              }}},
      .onCreate = create,
      // Removed: the list is sent as null.
      .onUpdate = [](W& w, schema::ResourceData& d, Client const& meta) -> Status {
        // Without this branch a removed set would fall through to create, which does nothing for
        // it, and the service would keep its old balancers.
        if (!d.GetListIfSet(kLoadBalancers)) {
          commons::AzureLoadBalancersConfigOf(w.GetVandrell()).SetLoadBalancers(std::nullopt);
          return {};
        }
        return create(w, d, meta);
      },
  }));
}

}  // namespace tarvenix::plugin::vandrell_azure_load_balancer
