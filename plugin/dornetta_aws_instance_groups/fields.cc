/*
 * Builds the attributes of an instance group from a Group descriptor and converts block devices
 * and instance types between configuration and API records. A field maker returns a field whose
 * create and update steps copy configured values into the scaler record, and whose read step,
 * where there is one, copies the record back into state. The steps are closures that run after the
 * maker has returned, so they capture the key and the Group by value. Fields of one group write to
 * the same group record, and the sizes and unit share its capacity while EBS optimisation and
 * block devices share its EBS configuration.
 */
#include "plugin/dornetta_aws_instance_groups/fields.h"

#include <string>
#include <utility>

#include "plugin/commons/field_rules.h"
#include "plugin/dornetta_aws_instance_groups/group_fields.h"

namespace tarvenix::plugin::dornetta_aws_instance_groups {
namespace {

namespace dornetta = apiclient::dornetta;
using commons::Client;

// The blocks form a set, so their order carries no meaning. The element names here must match the
// keys that the expand and flatten functions below use.
schema::Schema blockDeviceSchema() {
  schema::Resource block{.schema = {
                             {"volumes_per_instance", {.type = schema::ValueType::kInt, .optional = true}},
                             {"volume_type", {.type = schema::ValueType::kString, .required = true}},
                             {"size_in_gb", {.type = schema::ValueType::kInt, .required = true}},
                             // 0 sends none; below it is refused (never sent).
                             {"iops", commons::NotNegative({.type = schema::ValueType::kInt, .optional = true})},
                         }};
  return {.type = schema::ValueType::kSet, .optional = true, .elem = block};
}

// An attribute fixed at creation and never read back holds nothing after an
// import by id: the configuration's value is then no change.
commons::hasFieldChange changeTest(std::string_view name, ReadBack read) {
  // A field that is read back needs no custom test and gets a null one. Only kNothing leaves the
  // state empty after an import.
  if (read != ReadBack::kNothing) return nullptr;
  return commons::ChangedUnlessNeverStored(name);
}

}  // namespace

void Setup(commons::FieldsMap<W>& fields) {
  SetupCoreGroup(fields);
  SetupMasterGroup(fields);
  SetupTaskGroup(fields);
}

// The member pointer picks which capacity number the field handles, so one maker serves the
// minimum, maximum and target sizes.
commons::GenericField<W> SizeField(Group const& group, std::string_view name,
                                   std::optional<int64_t> dornetta::InstanceGroupCapacity::*member, ReadBack read) {
  // An owned copy of the name: the lambdas outlive this call, and a view could dangle by the time
  // they run.
  std::string const key(name);
  auto write = [key, group, member](W& w, schema::ResourceData& d, Client const&) -> Status {
    // Zero passes the test and is sent: 2 sets the member to 2, 0 sets it to 0, and -1 leaves it
    // untouched.
    if (int64_t v = d.GetInt(key); v >= 0) commons::CapacityOf(group.forCreate(w.GetDornettaAWS())).*member = v;
    return {};
  };
  commons::onFieldRead<W> readStep = commons::NoDornettaStep;
  if (read != ReadBack::kNothing) {
    readStep = [key, group, member](W& w, schema::ResourceData& d, Client const&) -> Status {
      auto const* g = group.read(w.GetDornettaAWS());
      int64_t v = 0;
      // A missing group, a missing capacity and a missing number all end as 0, so the state gets a
      // number in each case.
      if (g && g->Capacity) v = ((*g->Capacity).*member).value_or(0);
      return commons::SetOrFail(d, key, v);
    };
  }
  // A negative size would never be sent: refused when the configuration is
  // checked, rather than planned again after every apply.
  return commons::NewGenericField<W>(
      group.affinity, name,
      commons::NotNegative({.type = schema::ValueType::kInt, .optional = true}),
      readStep, write, write);
}

commons::GenericField<W> LifecycleField(Group const& group, std::string_view name, ReadBack read) {
  std::string const key(name);
  commons::onFieldRead<W> readStep = commons::NoDornettaStep;
  if (read != ReadBack::kNothing) {
    readStep = [key, group, read](W& w, schema::ResourceData& d, Client const&) -> Status {
      auto const* g = group.read(w.GetDornettaAWS());
      bool const has = g && g->LifeCycle;
      // This is where the two reading modes part. For a record without a lifecycle, kWhenPresent
      // leaves the state as it is, while kAlways goes on and overwrites it with an empty text.
      if (!has && read == ReadBack::kWhenPresent) return {};
      return commons::SetOrFail(d, key, has ? *g->LifeCycle : std::string());
    };
  }
  return commons::NewGenericField<W>({
      .resourceAffinity = group.affinity,
      .name = name,
      .schema = {.type = schema::ValueType::kString, .optional = true},
      .onRead = readStep,
      .onCreate = [key, group](W& w, schema::ResourceData& d, Client const&) -> Status {
        // The group is reached only inside the condition, so an unset lifecycle does not touch the
        // group record at all.
        if (auto v = d.GetStringIfSet(key)) group.forCreate(w.GetDornettaAWS()).SetLifeCycle(std::move(*v));
        return {};
      },
      .onUpdate = commons::ImmutableDornettaStep(name),
      .hasChangeCustom = changeTest(name, read),
  });
}

commons::GenericField<W> UnitField(Group const& group, std::string_view name) {
  std::string const key(name);
  return commons::NewGenericField<W>(
      group.affinity, name,
      {.type = schema::ValueType::kString, .optional = true, .forceNew = true, .defaultValue = "instance"},
      [key, group](W& w, schema::ResourceData& d, Client const&) -> Status {
        // A unit already in state wins over the record. The attribute forces replacement, so a
        // differing value written here could plan a new scaler.
        if (auto held = d.GetStringIfPresent(key); held && !held->empty()) return {};
        auto const* g = group.read(w.GetDornettaAWS());
        // The fallback equals the schema default. An imported group without a unit therefore
        // matches a configuration that omits the attribute, and no replacement is planned.
        return commons::SetOrFail(d, key,
                                  g && g->Capacity && g->Capacity->Unit ? *g->Capacity->Unit : std::string("instance"));
      },
      [key, group](W& w, schema::ResourceData& d, Client const&) -> Status {
        // The unit goes into the same capacity record as the sizes, and only this member is set,
        // so the order in which the fields run does not matter.
        if (auto v = d.GetString(key); !v.empty()) commons::CapacityOf(group.forCreate(w.GetDornettaAWS())).SetUnit(v);
        return {};
      },
      commons::ImmutableDornettaStep(name));
}

commons::GenericField<W> InstanceTypesField(Group const& group, std::string_view name, ReadBack read) {
  std::string const key(name);
  commons::onFieldRead<W> readStep = commons::NoDornettaStep;
  if (read != ReadBack::kNothing) {
    // A record without instance types stores an empty list, which clears what the state held
    // before.
    readStep = [key, group](W& w, schema::ResourceData& d, Client const&) -> Status {
      auto const* g = group.read(w.GetDornettaAWS());
      return commons::SetOrFail(d, key,
                                g && g->InstanceTypes ? *g->InstanceTypes : std::vector<std::string>{});
    };
  }
  return commons::NewGenericField<W>({
      .resourceAffinity = group.affinity,
      .name = name,
      .schema = {.type = schema::ValueType::kList, .optional = true, .elem = schema::ValueType::kString},
      .onRead = readStep,
      .onCreate = [key, group](W& w, schema::ResourceData& d, Client const&) -> Status {
        // An unset list sends nothing. This step is the only one that sends the types, since the
        // update step is the immutable one.
        if (auto list = d.GetListIfSet(key))
          group.forCreate(w.GetDornettaAWS()).SetInstanceTypes(expandInstanceTypesList(*list));
        return {};
      },
      .onUpdate = commons::ImmutableDornettaStep(name),
      .hasChangeCustom = changeTest(name, read),
  });
}

commons::GenericField<W> EBSOptimizedField(Group const& group, std::string_view name, bool defaultFalse,
                                           bool fillOnImport) {
  std::string const key(name);
  schema::Schema s{.type = schema::ValueType::kBool, .optional = true};
  // Without this default an omitted attribute stays distinct from a configured false, a difference
  // the presence tests below rely on.
  if (defaultFalse) s.defaultValue = false;
  commons::onFieldRead<W> readStep = commons::NoDornettaStep;
  if (fillOnImport) {
    readStep = [key, group](W& w, schema::ResourceData& d, Client const&) -> Status {
      // Only a state without a value is filled. A held false counts as present, because the
      // optional is tested and not the flag in it, so later reads leave it alone.
      if (d.GetBoolIfPresent(key)) return {};
      auto const* g = group.read(w.GetDornettaAWS());
      bool v = false;
      if (g && g->EBSConfiguration) v = g->EBSConfiguration->Optimized.value_or(false);
      return commons::SetOrFail(d, key, v);
    };
  }
  return commons::NewGenericField<W>(
      group.affinity, name, std::move(s), readStep,
      [key, group](W& w, schema::ResourceData& d, Client const&) -> Status {
        // The condition asks whether a value is present, not whether it is true: a configured
        // false enters the branch and is sent as false.
        if (auto v = d.GetBoolIfPresent(key))
          commons::EBSConfigurationOf(group.forCreate(w.GetDornettaAWS())).SetOptimized(*v);
        return {};
      },
      [key, group](W& w, schema::ResourceData& d, Client const&) -> Status {
        // Goes through forUpdate, unlike the create step, so what a group adds only at creation,
        // such as the master's target of 1, stays out of updates.
        if (auto v = d.GetBoolIfPresent(key))
          commons::EBSConfigurationOf(group.forUpdate(w.GetDornettaAWS())).SetOptimized(*v);
        return {};
      });
}

// The two flags are independent: changeable selects the update step, readBack the read step. With
// readBack false the state keeps the configured blocks.
commons::GenericField<W> BlockDeviceField(Group const& group, std::string_view name, bool changeable, bool readBack) {
  std::string const key(name);
  commons::onFieldRead<W> readStep = commons::NoDornettaStep;
  if (readBack) {
    readStep = [key, group](W& w, schema::ResourceData& d, Client const&) -> Status {
      auto const* g = group.read(w.GetDornettaAWS());
      // If any link down to the device list is missing, an empty set is stored, so devices that
      // are gone from the record also leave the state.
      if (!g || !g->EBSConfiguration || !g->EBSConfiguration->BlockDeviceConfigs)
        return commons::SetOrFail(d, key, schema::List{});
      return commons::SetOrFail(d, key, flattenDornettaEBSBlockDevices(*g->EBSConfiguration->BlockDeviceConfigs));
    };
  }
  auto create = [key, group](W& w, schema::ResourceData& d, Client const&) -> Status {
    // Replaces the whole device list with the configured one; there is no merging by device.
    if (auto set = d.GetListIfSet(key))
      commons::EBSConfigurationOf(group.forCreate(w.GetDornettaAWS()))
          .SetBlockDeviceConfigs(expandScalerAWSBlockDevices(*set));
    return {};
  };
  commons::onFieldUpdate<W> update = commons::ImmutableDornettaStep(name);
  if (changeable) {
    // Reuses the create step for a set that still has blocks, and so reaches the group through
    // forCreate. That suits the core and task groups, whose two makers are the same function. A
    // group whose forCreate adds something, as the master's does, would send that addition with
    // each such update.
    update = [key, group, create](W& w, schema::ResourceData& d, Client const& meta) -> Status {
      if (d.GetListIfSet(key)) return create(w, d, meta);
      auto& ebs = commons::EBSConfigurationOf(group.forUpdate(w.GetDornettaAWS()));
      // Assigning an empty vector and naming the field below belong together: the name marks the
      // list for sending although it holds nothing.
      ebs.SetBlockDeviceConfigs(std::vector<dornetta::BlockDeviceConfig>{});
      ebs.forceSendFields.emplace_back("BlockDeviceConfigs");
      return {};
    };
  }
  return commons::NewGenericField<W>(group.affinity, name, blockDeviceSchema(), readStep, create, update);
}

std::vector<dornetta::BlockDeviceConfig> expandScalerAWSBlockDevices(schema::List const& blocks) {
  std::vector<dornetta::BlockDeviceConfig> out;
  out.reserve(blocks.size());
  for (auto const& block : blocks) {
    // An element that is not a map is skipped, so the result can be shorter than the input.
    if (!block.IsMap()) continue;
    dornetta::BlockDeviceConfig device;
    dornetta::VolumeSpecification spec;
    // Each value is taken only if it has the expected type; otherwise its member stays unset. A
    // volumes_per_instance of 0 is still set, unlike an iops of 0.
    if (auto const& v = block["volumes_per_instance"]; v.IsInt()) device.SetVolumesPerInstance(v.AsInt());
    if (auto const& v = block["volume_type"]; v.IsString()) spec.SetVolumeType(v.AsString());
    if (auto const& v = block["size_in_gb"]; v.IsInt()) spec.SetSizeInGB(v.AsInt());
    // With iops 100 the member is set to 100. With 0, which is also what the flatten function
    // stores for a device without IOPS, it stays unset.
    if (auto const& v = block["iops"]; v.IsInt() && v.AsInt() > 0) spec.SetIOPS(v.AsInt());
    device.SetVolumeSpecification(std::move(spec));
    out.push_back(std::move(device));
  }
  return out;
}

std::vector<std::string> expandInstanceTypesList(schema::List const& list) {
  std::vector<std::string> out;
  for (auto const& item : list)
    if (item.IsString()) out.push_back(item.AsString());
  return out;
}

// The reverse of the expand function. A device with 1 volume per instance, 32 GB and no IOPS
// becomes a block with volumes_per_instance 1, size_in_gb 32 and iops 0, which expands to a device
// without IOPS again.
schema::List flattenDornettaEBSBlockDevices(std::vector<dornetta::BlockDeviceConfig> const& devices) {
  schema::List out;
  out.reserve(devices.size());
  for (auto const& device : devices) {
    schema::Map block{{"volumes_per_instance", device.VolumesPerInstance.value_or(0)}};
    // A device without a volume specification yields a block that holds volumes_per_instance
    // alone.
    if (auto const& spec = device.VolumeSpecification) {
      block["size_in_gb"] = spec->SizeInGB.value_or(0);
      block["volume_type"] = spec->VolumeType.value_or("");
      block["iops"] = spec->IOPS.value_or(0);
    }
    out.push_back(std::move(block));
  }
  return out;
}

}  // namespace tarvenix::plugin::dornetta_aws_instance_groups
