/*
 * Translates between the two block-device sets of the resource and the single mapping list in the
 * group's launch spec. One factory builds both fields from a name, a schema and a flatten
 * function, and reading picks the mappings of one kind out of the shared list. Creating replaces
 * the list with one made from both attributes, so the order of the callbacks does not matter.
 * Updating prepends one kind at a time instead, and relies on two flags in the wrapper so that a
 * second call in the same update adds nothing.
 */
#include "plugin/vandrell_aws_block_devices/fields.h"

#include <optional>
#include <string>
#include <utility>

#include <fmt/format.h>

#include "plugin/commons/vandrell_aws_parts.h"
#include "pluginsdk/hashcode/hashcode.h"

namespace tarvenix::plugin::vandrell_aws_block_devices {
namespace {

namespace aws = apiclient::vandrell::aws;
using commons::Client;
using W = commons::VandrellWrapper;
using Mappings = std::vector<aws::BlockDeviceMapping>;

constexpr std::string_view kAffinity = "Vandrell_AWS_Block_Device";

constexpr char kDeviceName[] = "device_name";
constexpr char kDeleteOnTermination[] = "delete_on_termination";
constexpr char kEncrypted[] = "encrypted";
constexpr char kKmsKeyID[] = "kms_key_id";
constexpr char kIOPS[] = "iops";
constexpr char kSnapshotID[] = "snapshot_id";
constexpr char kVolumeSize[] = "volume_size";
constexpr char kVolumeType[] = "volume_type";
constexpr char kVirtualName[] = "virtual_name";

// Optional is derived as the opposite of required, so a field is exactly one of the two.
schema::Schema text(bool required = false, bool computed = false) {
  return {.type = schema::ValueType::kString, .optional = !required, .required = required, .computed = computed};
}

schema::Resource ebsBlock() {
  return schema::Resource{
      .schema = {
          {kDeviceName, text(true)},
          {kDeleteOnTermination, {.type = schema::ValueType::kBool, .optional = true, .computed = true}},
          {kEncrypted, {.type = schema::ValueType::kBool, .optional = true, .computed = true}},
          {kKmsKeyID, text()},
          {kIOPS, {.type = schema::ValueType::kInt, .optional = true}},
          {kSnapshotID, text()},
          {kVolumeSize, {.type = schema::ValueType::kInt, .optional = true}},
          {kVolumeType, text(false, true)},
      }};
}

schema::Resource ephemeralBlock() {
  return schema::Resource{.schema = {
                              {kDeviceName, text(true)},
                              {kVirtualName, text(true)},
                          }};
}

// A non-empty text of a member.
std::optional<std::string> memberText(schema::Datum const& member, std::string_view key) {
  // An empty text counts as not set, so the expand functions leave that part of the mapping unset
  // instead of writing "".
  auto const& v = member[key];
  if (v.IsString() && !v.AsString().empty()) return v.AsString();
  return std::nullopt;
}

// A count of a member greater than 0.
std::optional<int64_t> memberCount(schema::Datum const& member, std::string_view key) {
  auto const& v = member[key];
  // Zero and negative numbers count as not set: a size of 100 is passed on, a size of 0 is left
  // out.
  if (v.IsInt() && v.AsInt() > 0) return v.AsInt();
  return std::nullopt;
}

// The EBS part alone decides the kind. A virtual name is not looked at, so a mapping that has both
// counts as EBS.
bool hasEBS(aws::BlockDeviceMapping const& m) { return m.EBS.has_value(); }

// The group's current mappings of one kind, in list order.
Mappings currentOfKind(aws::Group const& group, bool ebs) {
  Mappings out;
  auto const* spec = commons::FindLaunchSpec(group);
  // A group without a launch spec or without a list gives an empty result, so callers need no
  // check of their own.
  if (!spec || !spec->BlockDeviceMappings) return out;
  for (auto const& m : *spec->BlockDeviceMappings) {
    if (hasEBS(m) == ebs) out.push_back(m);
  }
  return out;
}

void append(Mappings& to, Mappings from) {
  to.insert(to.end(), std::make_move_iterator(from.begin()), std::make_move_iterator(from.end()));
}

// Both attributes' devices, ephemeral first, replacing whatever the list
// holds: the same list whichever of the two callbacks writes it.
Status createBlockDevices(std::string_view own, W& w, schema::ResourceData const& d) {
  // When neither attribute is set, neither callback gets past this point and the group's existing
  // list stays as it is.
  if (!d.GetListIfSet(own)) return {};
  Mappings list;
  if (auto ephemeral = d.GetListIfSet(kEphemeralBlockDevice))
    append(list, expandAWSGroupEphemeralBlockDevices(*ephemeral));
  if (auto ebs = d.GetListIfSet(kEBSBlockDevice)) append(list, expandAWSGroupEBSBlockDevices(*ebs));
  // This must replace and not append: with both attributes set the function runs twice, and
  // appending would list each device twice.
  commons::LaunchSpecOf(w.GetVandrell()).SetBlockDeviceMappings(std::move(list));
  return {};
}

commons::GenericField<W> blockDeviceField(std::string_view name, schema::Schema attr,
                                          schema::List (*flatten)(Mappings const&)) {
  // An owned copy that the callbacks capture by value, so they do not depend on the caller's view
  // staying valid.
  std::string key(name);
  return commons::NewGenericField<W>({
      .resourceAffinity = kAffinity,
      .name = name,
      .schema = std::move(attr),
      .onRead = [key, flatten](W& w, schema::ResourceData& d, Client const&) -> Status {
        auto const* spec = commons::FindLaunchSpec(w.GetVandrell());
        schema::List members;
        // Without a list the members stay empty and are still written to the state, so devices
        // from an earlier read do not linger there.
        if (spec && spec->BlockDeviceMappings) members = flatten(*spec->BlockDeviceMappings);
        return commons::SetOrFail(d, key, members);
      },
      .onCreate = [key](W& w, schema::ResourceData& d, Client const&) { return createBlockDevices(key, w, d); },
      .onUpdate = [](W& w, schema::ResourceData& d, Client const&) { return onUpdateBlockDevice(w, d); },
  });
}

}  // namespace

int64_t hashAWSGroupEBSBlockDevice(schema::Datum const& member) {
  // `delete_on_termination` and `encrypted` are Optional+Computed: the
  // service fills them in, so they take no part in a device's identity.
  return pluginsdk::hashcode::String(fmt::format("{}-{}-{}-{}-", member[kDeviceName].StringOr(),
                                                 member[kSnapshotID].StringOr(), member[kVolumeSize].IntOr(),
                                                 member[kIOPS].IntOr()));
}

Mappings expandAWSGroupEBSBlockDevices(schema::List const& members) {
  Mappings out;
  out.reserve(members.size());
  for (auto const& member : members) {
    aws::BlockDeviceMapping mapping;
    aws::EBS ebs;
    if (auto v = memberText(member, kDeviceName)) mapping.SetDeviceName(std::move(*v));
    if (auto const& v = member[kDeleteOnTermination]; v.IsBool()) ebs.SetDeleteOnTermination(v.AsBool());
    // Passed on only when true, so a configured false looks the same as no value. The line above
    // differs: it passes on an explicit false as well.
    if (auto const& v = member[kEncrypted]; v.IsBool() && v.AsBool()) ebs.SetEncrypted(true);
    if (auto v = memberText(member, kKmsKeyID)) ebs.SetKmsKeyId(std::move(*v));
    if (auto v = memberText(member, kSnapshotID)) ebs.SetSnapshotId(std::move(*v));
    if (auto v = memberText(member, kVolumeType)) ebs.SetVolumeType(std::move(*v));
    if (auto v = memberCount(member, kVolumeSize)) ebs.SetVolumeSize(*v);
    if (auto v = memberCount(member, kIOPS)) ebs.SetIOPS(*v);
    // Set even when no EBS field was filled in, because the presence of this part is what marks
    // the mapping as an EBS volume.
    mapping.SetEBS(std::move(ebs));
    out.push_back(std::move(mapping));
  }
  return out;
}

// The EBS part is deliberately left unset here, since hasEBS would otherwise sort the mapping with
// the volumes.
Mappings expandAWSGroupEphemeralBlockDevices(schema::List const& members) {
  Mappings out;
  out.reserve(members.size());
  for (auto const& member : members) {
    aws::BlockDeviceMapping mapping;
    if (auto v = memberText(member, kDeviceName)) mapping.SetDeviceName(std::move(*v));
    if (auto v = memberText(member, kVirtualName)) mapping.SetVirtualName(std::move(*v));
    out.push_back(std::move(mapping));
  }
  return out;
}

// Absent values become "", false or 0. If such a member is expanded again, the empty texts and
// zeros drop out, but delete_on_termination comes back as an explicit false.
schema::List flattenAWSGroupEBSBlockDevices(Mappings const& mappings) {
  schema::List out;
  for (auto const& m : mappings) {
    if (!hasEBS(m)) continue;
    auto const& ebs = *m.EBS;
    out.emplace_back(schema::Map{
        {kDeviceName, m.DeviceName.value_or("")},
        {kKmsKeyID, ebs.KmsKeyId.value_or("")},
        {kSnapshotID, ebs.SnapshotID.value_or("")},
        {kVolumeType, ebs.VolumeType.value_or("")},
        {kDeleteOnTermination, ebs.DeleteOnTermination.value_or(false)},
        {kEncrypted, ebs.Encrypted.value_or(false)},
        {kIOPS, ebs.IOPS.value_or(0)},
        {kVolumeSize, ebs.VolumeSize.value_or(0)},
    });
  }
  return out;
}

schema::List flattenAWSGroupEphemeralBlockDevices(Mappings const& mappings) {
  schema::List out;
  for (auto const& m : mappings) {
    // The exact complement of the EBS filter, so each mapping shows up in one of the two
    // attributes and not in both.
    if (hasEBS(m)) continue;
    out.emplace_back(schema::Map{
        {kDeviceName, m.DeviceName.value_or("")},
        {kVirtualName, m.VirtualName.value_or("")},
    });
  }
  return out;
}

Mappings extractBlockDevices(std::string_view kind, aws::Group const& group, schema::ResourceData const& d) {
  // Any name other than the EBS one is handled as ephemeral, with no error for an unknown kind.
  bool const ebs = kind == kEBSBlockDevice;
  Mappings out;
  if (auto members = d.GetListIfSet(kind)) {
    out = ebs ? expandAWSGroupEBSBlockDevices(*members) : expandAWSGroupEphemeralBlockDevices(*members);
  }
  append(out, currentOfKind(group, ebs));
  return out;
}

Status onUpdateBlockDevice(W& w, schema::ResourceData const& d) {
  auto& group = w.GetVandrell();
  // Puts the kind's devices in front of the list; true when it had none.
  auto rebuild = [&](std::string_view kind, bool& done) {
    // This has to run before the list is changed below, because it also reads the group's current
    // mappings.
    Mappings devices = extractBlockDevices(kind, group, d);
    bool const empty = devices.empty();
    if (!empty) {
      auto& spec = commons::LaunchSpecOf(group);
      // What the list already holds goes behind the new devices. Starting with no list, EBS device
      // A gives [A], and the ephemeral pass with device B then gives [B, A]. Swapping the two
      // passes would turn the order round.
      append(devices, spec.BlockDeviceMappings.value_or(Mappings{}));
      spec.SetBlockDeviceMappings(std::move(devices));
    }
    // Writes through the reference into the wrapper, even when no device was found, so the other
    // attribute's callback skips this kind.
    done = true;
    return empty;
  };
  // Must be read before the passes below, since they set both flags. Read afterwards it would be
  // false every time and the list would never be set to null.
  bool const bothPending = !w.StatusEbsBlockDeviceUpdated && !w.StatusEphemeralBlockDeviceUpdated;
  bool ebsEmpty = false;
  bool ephemeralEmpty = false;
  if (!w.StatusEbsBlockDeviceUpdated) ebsEmpty = rebuild(kEBSBlockDevice, w.StatusEbsBlockDeviceUpdated);
  if (!w.StatusEphemeralBlockDeviceUpdated) {
    ephemeralEmpty = rebuild(kEphemeralBlockDevice, w.StatusEphemeralBlockDeviceUpdated);
  }
  // If just one kind is empty, the list already holds the devices of the other and must not be
  // cleared. A second callback in the same update finds bothPending false and leaves the list
  // alone.
  if (bothPending && ebsEmpty && ephemeralEmpty) commons::LaunchSpecOf(group).SetBlockDeviceMappings(std::nullopt);
  return {};
}

void Setup(commons::FieldsMap<W>& fields) {
  // The EBS set brings its own hash function, while the ephemeral set below names none.
  fields.Add(blockDeviceField(
      kEBSBlockDevice,
      {.type = schema::ValueType::kSet, .optional = true, .elem = ebsBlock(), .set = hashAWSGroupEBSBlockDevice},
      flattenAWSGroupEBSBlockDevices));
  fields.Add(blockDeviceField(kEphemeralBlockDevice,
                              {.type = schema::ValueType::kSet, .optional = true, .elem = ephemeralBlock()},
                              flattenAWSGroupEphemeralBlockDevices));
}

}  // namespace tarvenix::plugin::vandrell_aws_block_devices
