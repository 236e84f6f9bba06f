/*
 * Runs field callbacks over GCP groups for the GKE resource, which shares the GCP wrapper. Besides
 * create, read and update it has two steps for importing a cluster: OnImport cuts a group down to
 * the smaller import request, and OnMerge runs the create callbacks over the group proposed by the
 * service, so that configured values win over proposed ones. Neither step changes the registry,
 * but both refuse to run without fields.
 */
#include "plugin/commons/common_vandrell_gke.h"

namespace tarvenix::plugin::commons {

namespace gcp = apiclient::vandrell::gcp;

VandrellGCPWrapper NewVandrellGKEWrapper() {
  VandrellGCPWrapper wrapper = NewVandrellGCPWrapper();
  // Without this reset, an empty scheduling object would travel with each create and update. A
  // callback that writes scheduling through SchedulingOf makes the part again.
  wrapper.GetVandrell().Scheduling.reset();
  return wrapper;
}

Result<gcp::Group> VandrellGKETerraformResource::OnCreate(schema::ResourceData& resourceData,
                                                          Client const& meta) const {
  VandrellGCPWrapper wrapper = NewVandrellGKEWrapper();
  if (auto st = resource_.OnCreate(wrapper, resourceData, meta); !st) return std::move(st).error();
  return std::move(wrapper.GetVandrell());
}

Result<gcp::ImportGKEGroup> VandrellGKETerraformResource::OnImport(gcp::Group const& group, schema::ResourceData&,
                                                                   Client const&) const {
  // The null test has to come first, as the map is reached through the pointer.
  if (!resource_.GetFields() || resource_.GetFields()->GetFieldsMap().empty())
    return Error("resource fields are nil or empty, cannot create");
  gcp::ImportGKEGroup out;
  if (auto const* compute = FindCompute(group); compute && compute->AvailabilityZones)
    out.SetAvailabilityZones(compute->AvailabilityZones);
  // Capacity is set even when the group has none, and so are the instance types below; the request
  // then carries them with no member copied in. Zones, name, percentage and image are set only
  // when present.
  gcp::CapacityGKE capacity;
  if (auto const* c = FindCapacity(group)) {
    capacity.Minimum = c->Minimum;
    capacity.Maximum = c->Maximum;
    capacity.Target = c->Target;
  }
  out.SetCapacity(std::move(capacity));
  if (group.Name) out.SetName(group.Name);
  gcp::InstanceTypesGKE types;
  if (auto const* t = FindInstanceTypes(group)) {
    types.OnDemand = t->OnDemand;
    types.Preemptible = t->Preemptible;
  }
  out.SetInstanceTypes(std::move(types));
  if (auto const* s = FindStrategy(group); s && s->PreemptiblePercentage)
    out.SetPreemptiblePercentage(s->PreemptiblePercentage);
  if (group.NodeImage) out.SetNodeImage(group.NodeImage);
  return out;
}

Result<gcp::Group> VandrellGKETerraformResource::OnMerge(gcp::Group proposal, schema::ResourceData& resourceData,
                                                         Client const& meta) const {
  if (!resource_.GetFields() || resource_.GetFields()->GetFieldsMap().empty())
    return Error("resource fields are nil or empty, cannot create");
  // The proposal is used as it came, with no empty parts added, so create callbacks have to reach
  // its parts through the Of functions, which make a missing one and keep an existing one.
  VandrellGCPWrapper wrapper(std::move(proposal));
  for (auto const& [name, field] : resource_.GetFields()->GetFieldsMap()) {
    // A field without a create callback leaves the proposed value as it is.
    if (!field.OnCreate()) continue;
    Logf("onMerge() -> {} -> {}", field.GetResourceAffinity(), field.GetFieldNameStr());
    // The first failure ends the merge, and the partly merged group is not returned.
    if (auto st = field.OnCreate()(wrapper, resourceData, meta); !st) return std::move(st).error();
  }
  return std::move(wrapper.GetVandrell());
}

Status VandrellGKETerraformResource::OnRead(gcp::Group group, schema::ResourceData& resourceData,
                                            Client const& meta) const {
  VandrellGCPWrapper wrapper(std::move(group));
  return resource_.OnRead(wrapper, resourceData, meta);
}

Result<std::pair<bool, gcp::Group>> VandrellGKETerraformResource::OnUpdate(schema::ResourceData& resourceData,
                                                                           Client const& meta) const {
  VandrellGCPWrapper wrapper = NewVandrellGKEWrapper();
  auto changed = resource_.OnUpdate(wrapper, resourceData, meta);
  if (!changed) return std::move(changed).error();
  return std::pair{*changed, std::move(wrapper.GetVandrell())};
}

VandrellGKETerraformResource NewVandrellGKEResource(FieldsMap<VandrellGCPWrapper> fields) {
  return VandrellGKETerraformResource(GenericResource<VandrellGCPWrapper>(std::string(kVandrellGKEResourceName),
                                                                          NewGenericFields(std::move(fields))));
}

bool SuppressIfImportedFromGKE(std::string const&, std::string const& oldValue, std::string const& newValue,
                               schema::ResourceData const& resourceData) {
  // The rule holds only for a resource with integration_gke set; otherwise each difference is
  // shown. With it, a change to an empty value or to "0" is hidden, as is "true" to "false": "5"
  // to "0" is suppressed, while "3" to "5" and "false" to "true" still show.
  if (!resourceData.GetListIfSet("integration_gke")) return false;
  return newValue.empty() || newValue == "0" || (oldValue == "true" && newValue == "false");
}

}  // namespace tarvenix::plugin::commons
