/*
 * Registers the top-level attributes of the resource and joins each schema to the callbacks that
 * carry its value. Read callbacks copy from the service record into the resource data and allow
 * for parts that the record lacks; create and update callbacks go the other way, mostly writing
 * only what is set. The expand functions at the end turn configured lists and blocks into record
 * types for the create callbacks. Of the values sent to the service, name, description and
 * instance_weights can change in place; the others are fixed at creation.
 */
#include "plugin/dornetta_aws/fields.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "common/result.h"
#include "plugin/commons/field_rules.h"

namespace tarvenix::plugin::dornetta_aws {
namespace {

namespace dornetta = apiclient::dornetta;
using commons::Client;
using W = commons::DornettaAWSWrapper;

constexpr std::string_view kAffinity = "Dornetta_AWS";
// Passed where a field has nothing to do in a step; output_cluster_id uses it for all three.
constexpr auto none = commons::NoDornettaStep;
auto immutable(std::string_view name) { return commons::ImmutableDornettaStep(name); }

schema::Schema optionalString() { return {.type = schema::ValueType::kString, .optional = true}; }

// An attribute fixed at creation that the service never reports back.
commons::GenericField<W> neverReadBack(std::string_view name, schema::Schema schema, commons::onFieldCreate<W> create) {
  // Takes a create callback only: there is no reported value to read, and no change to send after
  // creation.
  return commons::FixedUnreportedField(kAffinity, name, std::move(schema), std::move(create));
}

schema::Schema s3FileSchema() {
  schema::Resource block{.schema = {
                             {"bucket", {.type = schema::ValueType::kString, .required = true}},
                             {"key", {.type = schema::ValueType::kString, .required = true}},
                         }};
  // The service holds one file: a second block is refused, not dropped.
  return {.type = schema::ValueType::kSet, .optional = true, .elem = block, .maxItems = 1};
}

// ---- name, description, region -----------------------------------------------------

Status readName(W& w, schema::ResourceData& d, Client const&) {
  // A record without a name stores "", so the old value does not linger.
  return commons::SetOrFail(d, "name", w.GetDornettaAWS().Name.value_or(""));
}
Status writeName(W& w, schema::ResourceData& d, Client const&) {
  // Written without a test for being set, since the schema requires the name. The same function
  // serves create and update.
  w.GetDornettaAWS().SetName(d.GetString("name"));
  return {};
}

Status readDescription(W& w, schema::ResourceData& d, Client const&) {
  // A missing description reads as "", the same text that writeDescription sends for an unset one,
  // so the two agree.
  return commons::SetOrFail(d, "description", w.GetDornettaAWS().Description.value_or(""));
}
// An unset description goes out as "".
Status writeDescription(W& w, schema::ResourceData& d, Client const&) {
  w.GetDornettaAWS().SetDescription(d.GetString("description"));
  return {};
}

Status readRegion(W& w, schema::ResourceData& d, Client const&) {
  return commons::SetOrFail(d, "region", w.GetDornettaAWS().Region.value_or(""));
}
Status createRegion(W& w, schema::ResourceData& d, Client const&) {
  // An unset region is not written to the record at all, unlike the description, which is sent
  // even when empty.
  if (auto region = d.GetStringIfSet("region")) w.GetDornettaAWS().SetRegion(std::move(*region));
  return {};
}

// ---- cluster id ------------------------------------------------------------------

// The cloned cluster's id, else the wrapped one's. A scaler of a new cluster
// carries neither: the stored value stays, since the attribute forces a new
// scaler and clearing it would plan a replacement on every apply.
Status readClusterID(W& w, schema::ResourceData& d, Client const&) {
  auto const& strategy = w.GetDornettaAWS().Strategy;
  if (!strategy) return {};
  if (strategy->Cloning && strategy->Cloning->OriginClusterID)
    return commons::SetOrFail(d, "cluster_id", *strategy->Cloning->OriginClusterID);
  if (strategy->Wrapping && strategy->Wrapping->SourceClusterID)
    return commons::SetOrFail(d, "cluster_id", *strategy->Wrapping->SourceClusterID);
  return {};
}

// The `strategy` attribute decides where the id goes: with "clone", an id "j-1" becomes the origin
// id under Cloning, with "wrap" the source id under Wrapping. These are the two places
// readClusterID looks in. Any other strategy writes no id. The two tests exclude each other, so
// the id is moved from once at most.
Status createClusterID(W& w, schema::ResourceData& d, Client const&) {
  auto id = d.GetStringIfSet("cluster_id");
  if (!id) return {};
  std::string const strategy = d.GetString("strategy");
  auto& record = commons::StrategyOf(w.GetDornettaAWS());
  if (strategy == "clone") commons::PartOf(record.Cloning).SetOriginClusterId(std::move(*id));
  if (strategy == "wrap") commons::PartOf(record.Wrapping).SetSourceClusterId(std::move(*id));
  return {};
}

// The read handler fills `output_cluster_id` while this is on. The stored
// value is written back, so that an import (which stores none) gets false.
Status readExposeClusterID(W&, schema::ResourceData& d, Client const&) {
  // The test is on presence, not on the flag's value, so a stored false returns here just as a
  // stored true does.
  if (d.GetBoolIfPresent("expose_cluster_id")) return {};
  return commons::SetOrFail(d, "expose_cluster_id", false);
}

// ---- zones, tags, files --------------------------------------------------------------

Status createAvailabilityZones(W& w, schema::ResourceData& d, Client const&) {
  // The entries are split into name and subnet on the way out. Since the field is never read back,
  // the attribute keeps the configured texts and no reverse conversion is needed.
  if (auto zones = d.GetListIfSet("availability_zones"))
    commons::ComputeOf(w.GetDornettaAWS()).SetAvailabilityZones(expandDornettaAWSAvailabilityZones(*zones));
  return {};
}

// A record without a tag list leaves the stored tags alone.
Status readTags(W& w, schema::ResourceData& d, Client const&) {
  auto const& compute = w.GetDornettaAWS().Compute;
  // Only a missing list returns here. A list that is present but empty is still written to the
  // attribute.
  if (!compute || !compute->Tags) return {};
  return commons::SetOrFail(d, "tags", commons::FlattenTags(*compute->Tags));
}

Status createTags(W& w, schema::ResourceData& d, Client const&) {
  auto set = d.GetListIfSet("tags");
  if (!set) return {};
  // The conversion can fail, and its error ends the step before the tags of the record are
  // touched.
  auto tags = commons::ExpandTags<dornetta::Tag>(std::move(*set));
  if (!tags) return std::move(tags).error();
  commons::ComputeOf(w.GetDornettaAWS()).SetTags(std::move(*tags));
  return {};
}

// One file attribute over the Compute member that holds it (a record whose
// only member is the file).
template <typename R>
void addFileField(commons::FieldsMap<W>& fields, std::string_view name, std::optional<R> dornetta::Compute::*member) {
  // The callbacks run after this function has returned, so they capture their own copy of the name
  // instead of a view. The member pointer is captured by value and picks the record that the
  // callbacks work on.
  std::string const key(name);
  fields.Add(commons::NewGenericField<W>(
      kAffinity, name, s3FileSchema(),
      [key, member](W& w, schema::ResourceData& d, Client const&) -> Status {
        auto const& compute = w.GetDornettaAWS().Compute;
        // Any of three levels may be missing: the compute part, the member and the file in it. In
        // each case the stored block stays as it is.
        if (!compute || !(*compute.*member) || !(*compute.*member)->File) return {};
        auto const& file = *(*compute.*member)->File;
        // The file is wrapped in a list of one block, the shape that s3FileSchema declares. A
        // missing bucket or key is stored as "".
        return commons::SetOrFail(
            d, key, schema::List{schema::Map{{"bucket", file.Bucket.value_or("")}, {"key", file.Key.value_or("")}}});
      },
      [key, member](W& w, schema::ResourceData& d, Client const&) -> Status {
        auto blocks = d.GetListIfSet(key);
        if (!blocks) return {};
        R record;
        // The record is filled first and then assigned as a whole, so it replaces whatever the
        // member held. A block with bucket "b" and key "k" ends up as a record whose File has just
        // those two texts.
        record.SetFile(expandS3File(*blocks));
        commons::ComputeOf(w.GetDornettaAWS()).*member = std::move(record);
        return {};
      },
      immutable(name)));
}

// ---- compute settings -----------------------------------------------------------------

// A text member of Compute: read back, sent when set, fixed at creation.
void addComputeText(commons::FieldsMap<W>& fields, std::string_view name,
                    std::optional<std::string> dornetta::Compute::*member) {
  // An owned copy for the callbacks, which outlive this call.
  std::string const key(name);
  fields.Add(commons::NewGenericField<W>(
      kAffinity, name, optionalString(),
      [key, member](W& w, schema::ResourceData& d, Client const&) -> Status {
        auto const& compute = w.GetDornettaAWS().Compute;
        // A missing compute part or member stores "" here, whereas the file fields leave the
        // stored value alone.
        return commons::SetOrFail(d, key, compute ? (*compute.*member).value_or("") : std::string());
      },
      [key, member](W& w, schema::ResourceData& d, Client const&) -> Status {
        if (auto v = d.GetStringIfSet(key)) commons::ComputeOf(w.GetDornettaAWS()).*member = std::move(*v);
        return {};
      },
      immutable(name)));
}

// A list of texts sent when set, never read back, fixed at creation.
void addComputeTextList(commons::FieldsMap<W>& fields, std::string_view name,
                        std::optional<std::vector<std::string>> dornetta::Compute::*member) {
  std::string const key(name);
  fields.Add(neverReadBack(
      name, {.type = schema::ValueType::kList, .optional = true, .elem = schema::ValueType::kString},
      [key, member](W& w, schema::ResourceData& d, Client const&) -> Status {
        // Empty entries are dropped before sending: ["sg-1", ""] goes out as ["sg-1"].
        if (auto list = d.GetListIfSet(key)) commons::ComputeOf(w.GetDornettaAWS()).*member = expandGenericList(*list);
        return {};
      }));
}

Status readEBSRootVolumeSize(W& w, schema::ResourceData& d, Client const&) {
  auto const& compute = w.GetDornettaAWS().Compute;
  // A record without a compute part or without a size is stored as 0.
  return commons::SetOrFail(d, "ebs_root_volume_size", compute ? compute->EBSRootVolumeSize.value_or(0) : 0);
}
Status createEBSRootVolumeSize(W& w, schema::ResourceData& d, Client const&) {
  if (auto size = d.GetIntIfSet("ebs_root_volume_size")) commons::ComputeOf(w.GetDornettaAWS()).SetEBSRootVolumeSize(*size);
  return {};
}

// A set, so the order of the application blocks carries no meaning. The args inside a block are a
// list, because their order does.
schema::Schema applicationsSchema() {
  schema::Resource block{.schema = {
                             {"args", {.type = schema::ValueType::kList, .optional = true, .elem = schema::ValueType::kString}},
                             {"name", {.type = schema::ValueType::kString, .required = true}},
                             {"version", {.type = schema::ValueType::kString, .optional = true}},
                         }};
  return {.type = schema::ValueType::kSet, .optional = true, .elem = block};
}

Status createApplications(W& w, schema::ResourceData& d, Client const&) {
  if (auto set = d.GetListIfSet("applications"))
    commons::ComputeOf(w.GetDornettaAWS()).SetApplications(expandApplications(*set));
  return {};
}

schema::Schema instanceWeightsSchema() {
  schema::Resource block{.schema = {
                             {"instance_type", {.type = schema::ValueType::kString, .required = true}},
                             {"weighted_capacity", {.type = schema::ValueType::kInt, .required = true}},
                         }};
  return {.type = schema::ValueType::kSet, .optional = true, .elem = block};
}

// Also called by updateInstanceWeights when weights are configured, so a create and an update
// build the same list.
Status createInstanceWeights(W& w, schema::ResourceData& d, Client const&) {
  if (auto set = d.GetListIfSet("instance_weights"))
    commons::ComputeOf(w.GetDornettaAWS()).SetInstanceWeights(expandInstanceWeights(*set));
  return {};
}

// Emptied weights go out as an empty list, so that the service drops its
// weights too.
Status updateInstanceWeights(W& w, schema::ResourceData& d, Client const& meta) {
  // With weights configured, the update sends the complete new list, not the difference from the
  // old one.
  if (d.GetListIfSet("instance_weights")) return createInstanceWeights(w, d, meta);
  auto& compute = commons::ComputeOf(w.GetDornettaAWS());
  compute.SetInstanceWeights(std::vector<dornetta::InstanceWeight>{});
  // Marks the member for sending although it is empty. The entry is the record's member name, not
  // the attribute name "instance_weights".
  compute.forceSendFields.emplace_back("InstanceWeights");
  return {};
}

}  // namespace

// Each NewGenericField call here gives the affinity, name and schema, then the read, create and
// update steps in that order. The step functions share one signature, so the compiler does not
// catch two that are swapped.
void Setup(commons::FieldsMap<W>& fields) {
  fields.Add(commons::NewGenericField<W>(kAffinity, "name", {.type = schema::ValueType::kString, .required = true},
                                         readName, writeName, writeName));
  fields.Add(commons::NewGenericField<W>(kAffinity, "description", optionalString(), readDescription,
                                         writeDescription, writeDescription));
  fields.Add(commons::NewGenericField<W>(kAffinity, "region", optionalString(), readRegion, createRegion,
                                         immutable("region")));
  // forceNew makes a changed id plan a new resource, so the update step has no change of its own
  // to send.
  fields.Add(commons::NewGenericField<W>(kAffinity, "cluster_id",
                                         {.type = schema::ValueType::kString, .optional = true, .forceNew = true},
                                         readClusterID, createClusterID, immutable("cluster_id")));
  // Only the read step does anything: the switch is local to the plugin and is not written into
  // the service record.
  fields.Add(commons::NewGenericField<W>(
      kAffinity, "expose_cluster_id", {.type = schema::ValueType::kBool, .optional = true, .defaultValue = false},
      readExposeClusterID, none, none));
  // Computed, so a configuration does not set it, and none of its own steps fill it.
  fields.Add(commons::NewGenericField<W>(kAffinity, "output_cluster_id",
                                         {.type = schema::ValueType::kString, .computed = true}, none, none, none));
  fields.Add(neverReadBack("availability_zones",
                           {.type = schema::ValueType::kList, .optional = true, .elem = schema::ValueType::kString},
                           createAvailabilityZones));
  schema::Resource tag{.schema = {
                           {"key", {.type = schema::ValueType::kString, .required = true}},
                           {"value", {.type = schema::ValueType::kString, .required = true}},
                       }};
  // HashKV computes the hash under which the set files each tag block.
  fields.Add(commons::NewGenericField<W>(
      kAffinity, "tags", {.type = schema::ValueType::kSet, .optional = true, .elem = tag, .set = commons::HashKV},
      readTags, createTags, immutable("tags")));
  // The member pointer's type selects the record type of addFileField, so one function serves
  // three different records.
  addFileField(fields, "configurations_file", &dornetta::Compute::Configurations);
  addFileField(fields, "bootstrap_actions_file", &dornetta::Compute::BootstrapActions);
  addFileField(fields, "steps_file", &dornetta::Compute::Steps);

  fields.Add(commons::NewGenericField<W>(kAffinity, "ebs_root_volume_size",
                                         {.type = schema::ValueType::kInt, .optional = true}, readEBSRootVolumeSize,
                                         createEBSRootVolumeSize, immutable("ebs_root_volume_size")));
  addComputeText(fields, "managed_primary_security_group", &dornetta::Compute::ManagedPrimarySecurityGroup);
  addComputeText(fields, "managed_replica_security_group", &dornetta::Compute::ManagedReplicaSecurityGroup);
  addComputeText(fields, "service_access_security_group", &dornetta::Compute::ServiceAccessSecurityGroup);
  addComputeText(fields, "custom_ami_id", &dornetta::Compute::CustomAMIID);
  addComputeText(fields, "repo_upgrade_on_boot", &dornetta::Compute::RepoUpgradeOnBoot);
  addComputeText(fields, "ec2_key_name", &dornetta::Compute::EC2KeyName);
  addComputeTextList(fields, "additional_primary_security_groups", &dornetta::Compute::AdditionalPrimarySecurityGroups);
  addComputeTextList(fields, "additional_replica_security_groups", &dornetta::Compute::AdditionalReplicaSecurityGroups);
  fields.Add(neverReadBack("applications", applicationsSchema(), createApplications));
  // The read step is empty, so the stored weights are not refreshed from the record. This is the
  // one compute setting here with a real update step.
  fields.Add(commons::NewGenericField<W>(kAffinity, "instance_weights", instanceWeightsSchema(), none,
                                         createInstanceWeights, updateInstanceWeights));
}

// Splits each text at its colons. "us-west-2a:subnet-1" gives a name and a subnet, "us-west-2a" a
// name only, and ":subnet-1" has an empty first part and gives a subnet only. A subnet is taken
// only from a text with exactly two parts.
std::vector<dornetta::AvailabilityZone> expandDornettaAWSAvailabilityZones(schema::List const& zones) {
  std::vector<dornetta::AvailabilityZone> out;
  for (auto const& item : zones) {
    // Entries that are not texts are skipped, so the result can be shorter than the input.
    if (!item.IsString()) continue;
    std::vector<std::string> parts;
    std::string_view rest = item.AsString();
    for (;;) {
      auto colon = rest.find(':');
      // Without a colon, substr takes the whole rest. The loop therefore adds at least one part
      // even for an empty text, which is what makes parts[0] valid below.
      parts.emplace_back(rest.substr(0, colon));
      if (colon == std::string_view::npos) break;
      // Steps past the colon. After a trailing one the rest is empty and still becomes a part:
      // "us-west-2a:" splits into "us-west-2a" and "".
      rest.remove_prefix(colon + 1);
    }
    dornetta::AvailabilityZone zone;
    if (!parts[0].empty()) zone.SetName(parts[0]);
    if (parts.size() == 2 && !parts[1].empty()) zone.SetSubnetId(parts[1]);
    out.push_back(std::move(zone));
  }
  return out;
}

dornetta::S3File expandS3File(schema::List const& blocks) {
  dornetta::S3File out;
  for (auto const& block : blocks) {
    if (!block.IsMap()) continue;
    // Key and bucket are copied separately, so a later block replaces only the texts it holds. The
    // schema allows one block; an empty list gives a file with neither member set.
    if (auto const& key = block["key"]; key.IsString()) out.SetKey(key.AsString());
    if (auto const& bucket = block["bucket"]; bucket.IsString()) out.SetBucket(bucket.AsString());
  }
  return out;
}

std::vector<std::string> expandGenericList(schema::List const& list) {
  std::vector<std::string> out;
  for (auto const& item : list)
    if (item.IsString() && !item.AsString().empty()) out.push_back(item.AsString());
  return out;
}

std::vector<dornetta::Application> expandApplications(schema::List const& blocks) {
  std::vector<dornetta::Application> out;
  for (auto const& block : blocks) {
    if (!block.IsMap()) continue;
    dornetta::Application app;
    // An empty name or version leaves the member unset instead of storing "".
    if (auto name = block["name"].StringOr(); !name.empty()) app.SetName(std::move(name));
    if (auto version = block["version"].StringOr(); !version.empty()) app.SetVersion(std::move(version));
    // Tested by presence, not by content: a block with an empty args list sets an empty list,
    // while one without the attribute leaves the member unset.
    if (block.AsMap().count("args") != 0) app.SetArgs(expandGenericList(block["args"].ListOr()));
    out.push_back(std::move(app));
  }
  return out;
}

std::vector<dornetta::InstanceWeight> expandInstanceWeights(schema::List const& blocks) {
  std::vector<dornetta::InstanceWeight> out;
  for (auto const& block : blocks) {
    if (!block.IsMap()) continue;
    dornetta::InstanceWeight weight;
    if (auto type = block["instance_type"].StringOr(); !type.empty()) weight.SetInstanceType(std::move(type));
    // The test is on the type, so a capacity of 0 is set as well. An empty instance type, by
    // contrast, is left out.
    if (auto const& capacity = block["weighted_capacity"]; capacity.IsInt()) weight.SetWeightedCapacity(capacity.AsInt());
    out.push_back(std::move(weight));
  }
  return out;
}

}  // namespace tarvenix::plugin::dornetta_aws
