#include "plugin/quarn_aws_launch_spec/fields.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "plugin/commons/block_device_mappings.h"
#include "plugin/commons/field_rules.h"
#include "pluginsdk/validation/validation.h"

namespace tarvenix::plugin::quarn_aws_launch_spec {
namespace {

namespace aws = apiclient::quarn::aws;
using aws::LaunchSpec;
using commons::Client;
using W = commons::LaunchSpecWrapper;

constexpr std::string_view kAffinity = "Quarn_AWS_Launch_Spec";
// `tags` and `resource_limits` are logged under the launch configuration's label.
constexpr std::string_view kLaunchConfigurationAffinity = "Quarn_AWS_Launch_Configuration";

using ReadFn = commons::onFieldRead<W>;
using WriteFn = commons::onFieldUpdate<W>;

schema::Schema optional(schema::ValueType type) { return {.type = type, .optional = true}; }
schema::Schema required(schema::ValueType type) { return {.type = type, .required = true}; }

// A set of blocks; `oneBlock`: at most one, which the plan refuses to exceed
// rather than one of them being dropped.
schema::Schema blockSet(schema::SchemaMap attributes, schema::SetFunc hash = {}, bool oneBlock = false) {
  return {.type = schema::ValueType::kSet,
          .optional = true,
          .elem = schema::Resource{.schema = std::move(attributes)},
          .maxItems = oneBlock ? 1 : 0,
          .set = std::move(hash)};
}

schema::Schema blockList(schema::SchemaMap attributes, bool oneBlock, bool isRequired = false) {
  return {.type = schema::ValueType::kList,
          .optional = !isRequired,
          .required = isRequired,
          .elem = schema::Resource{.schema = std::move(attributes)},
          .maxItems = oneBlock ? 1 : 0};
}

// The first block of a set or list value; none when it has none.
std::optional<schema::Map> firstBlock(schema::Datum const& value) {
  auto blocks = value.ListOr();
  if (blocks.empty() || !blocks.front().IsMap()) return std::nullopt;
  return blocks.front().AsMap();
}

std::optional<std::string> nonEmptyText(schema::Map const& block, char const* key) {
  auto it = block.find(key);
  if (it == block.end() || !it->second.IsString() || it->second.AsString().empty()) return std::nullopt;
  return it->second.AsString();
}

int64_t intOf(schema::Map const& block, char const* key) {
  auto it = block.find(key);
  return it == block.end() ? 0 : it->second.IntOr();
}

// ---- quarn_id, image_id, name ------------------------------------------------------

using StoreText = void (*)(LaunchSpec&, std::string);

// `always`: the value is sent even when empty; otherwise only when set, and an
// emptied value sends nothing (the service keeps its own).
commons::GenericField<W> textField(std::string_view name, bool always, std::optional<std::string> LaunchSpec::*member,
                                   StoreText store) {
  std::string key(name);
  auto write = [key, always, store](W& w, schema::ResourceData& d, Client const&) -> Status {
    if (always) {
      store(w.GetLaunchSpec(), d.GetString(key));
    } else if (auto text = d.GetStringIfSet(key)) {
      store(w.GetLaunchSpec(), std::move(*text));
    }
    return {};
  };
  return commons::NewGenericField<W>(
      kAffinity, name, always ? required(schema::ValueType::kString) : commons::ServiceKeptText(),
      [key, member](W& w, schema::ResourceData& d, Client const&) -> Status {
        return commons::SetOrFail(d, key, (w.GetLaunchSpec().*member).value_or(""));
      },
      write, write);
}

// ---- user_data, iam_instance_profile: an emptied value goes out as null -------------

Status writeUserData(W& w, schema::ResourceData& d, Client const&) {
  auto text = d.GetStringIfSet("user_data");
  w.GetLaunchSpec().SetUserData(text ? std::optional(commons::Base64Encode(*text)) : std::nullopt);
  return {};
}

Status createUserData(W& w, schema::ResourceData& d, Client const& meta) {
  if (!d.GetStringIfSet("user_data")) return {};
  return writeUserData(w, d, meta);
}

Status readUserData(W& w, schema::ResourceData& d, Client const&) {
  return commons::SetOrFail(d, "user_data",
                            commons::ReadBackUserData(d, "user_data", w.GetLaunchSpec().UserData.value_or("")));
}

Status writeInstanceProfile(W& w, schema::ResourceData& d, Client const&) {
  auto profile = d.GetStringIfSet("iam_instance_profile");
  w.GetLaunchSpec().SetIAMInstanceProfile(
      profile ? std::optional(commons::ExpandInstanceProfile<aws::IAMInstanceProfile>(*profile)) : std::nullopt);
  return {};
}

Status createInstanceProfile(W& w, schema::ResourceData& d, Client const& meta) {
  if (!d.GetStringIfSet("iam_instance_profile")) return {};
  return writeInstanceProfile(w, d, meta);
}

Status readInstanceProfile(W& w, schema::ResourceData& d, Client const&) {
  return commons::SetOrFail(d, "iam_instance_profile",
                            commons::FlattenInstanceProfile(w.GetLaunchSpec().IAMInstanceProfile));
}

// ---- labels, tags, taints -----------------------------------------------------------

Result<std::vector<aws::Taint>> expandTaints(schema::Datum const& set) {
  return commons::ExpandTaints<aws::Taint>(set);
}

schema::List flattenTaints(std::vector<aws::Taint> const& taints) { return commons::FlattenTaints(taints); }

// A key/value list field: created when set (an expander's error fails the
// walk), null on update when every block is gone, replaced on read only when
// the answer carries the list (an empty one included).
template <typename Item>
struct KVList {
  std::string_view affinity;
  std::string_view name;
  schema::Schema schema;
  std::optional<std::vector<Item>> LaunchSpec::*member;
  LaunchSpec& (LaunchSpec::*set)(std::optional<std::vector<Item>>);
  Result<std::vector<Item>> (*expand)(schema::Datum const&);
  schema::List (*flatten)(std::vector<Item> const&);
};

template <typename Item>
commons::GenericField<W> kvListField(KVList<Item> def) {
  std::string key(def.name);
  auto create = [key, def](W& w, schema::ResourceData& d, Client const&) -> Status {
    auto set = d.GetListIfSet(key);
    if (!set) return {};
    auto items = def.expand(*set);
    if (!items) return std::move(items).error();
    (w.GetLaunchSpec().*def.set)(std::move(*items));
    return {};
  };
  return commons::NewGenericField<W>(
      def.affinity, def.name, def.schema,
      [key, def](W& w, schema::ResourceData& d, Client const&) -> Status {
        auto const& items = w.GetLaunchSpec().*def.member;
        if (!items) return {};
        return commons::SetOrFail(d, key, def.flatten(*items));
      },
      create,
      [key, def, create](W& w, schema::ResourceData& d, Client const& meta) -> Status {
        if (d.GetListIfSet(key)) return create(w, d, meta);
        (w.GetLaunchSpec().*def.set)(std::nullopt);
        return {};
      });
}

schema::SchemaMap keyValue() {
  return {{"key", required(schema::ValueType::kString)}, {"value", required(schema::ValueType::kString)}};
}

// ---- elastic_ip_pool ------------------------------------------------------------------

std::optional<aws::TagSelector> expandTagSelector(schema::Datum const& list) {
  auto block = firstBlock(list);
  if (!block) return std::nullopt;
  aws::TagSelector selector;
  if (auto key = nonEmptyText(*block, "tag_key")) selector.SetTagKey(std::move(*key));
  if (auto value = nonEmptyText(*block, "tag_value")) selector.SetTagValue(std::move(*value));
  return selector;
}

// A pool without a tag selector sends "tagSelector": null.
aws::ElasticIPPool expandElasticIpPool(schema::Datum const& set) {
  aws::ElasticIPPool pool;
  auto block = firstBlock(set);
  if (!block) return pool;
  auto selector = block->find("tag_selector");
  pool.SetTagSelector(expandTagSelector(selector == block->end() ? schema::Datum() : selector->second));
  return pool;
}

schema::List flattenElasticIpPool(std::optional<aws::ElasticIPPool> const& pool) {
  if (!pool || !pool->TagSelector) return {};
  return schema::List{schema::Map{
      {"tag_selector", schema::List{schema::Map{
                           {"tag_key", pool->TagSelector->Key.value_or("")},
                           {"tag_value", pool->TagSelector->Value.value_or("")},
                       }}},
  }};
}

schema::Schema elasticIpPoolSchema() {
  return blockSet({{"tag_selector", blockList({{"tag_key", required(schema::ValueType::kString)},
                                               {"tag_value", optional(schema::ValueType::kString)}},
                                              /*oneBlock=*/true)}},
                  {}, /*oneBlock=*/true);
}

// ---- resource_limits, strategy: one block each -------------------------------------------

// A maximum that is not positive goes out as null.
std::optional<aws::ResourceLimits> expandResourceLimits(schema::Datum const& set) {
  auto block = firstBlock(set);
  if (!block) return std::nullopt;
  aws::ResourceLimits limits;
  int64_t max = intOf(*block, "max_instance_count");
  limits.SetMaxInstanceCount(max > 0 ? std::optional<int64_t>(max) : std::nullopt);
  return limits;
}

// -1 (also the default of a block that leaves it out) goes out as null.
std::optional<aws::LaunchSpecStrategy> expandStrategy(schema::Datum const& set) {
  auto block = firstBlock(set);
  if (!block) return std::nullopt;
  aws::LaunchSpecStrategy strategy;
  int64_t percentage = intOf(*block, "spot_percentage");
  strategy.SetSpotPercentage(percentage > -1 ? std::optional<int64_t>(percentage) : std::nullopt);
  return strategy;
}

// A record field filled from one block: created when set, null on update
// when the block is gone. The read is the field's own.
template <typename Record>
commons::GenericField<W> oneBlockField(std::string_view affinity, std::string_view name, schema::Schema attribute,
                                       ReadFn read, LaunchSpec& (LaunchSpec::*set)(std::optional<Record>),
                                       std::optional<Record> (*expand)(schema::Datum const&)) {
  std::string key(name);
  auto create = [key, set, expand](W& w, schema::ResourceData& d, Client const&) -> Status {
    if (auto value = d.GetListIfSet(key)) {
      if (auto record = expand(*value)) (w.GetLaunchSpec().*set)(std::move(*record));
    }
    return {};
  };
  return commons::NewGenericField<W>(affinity, name, std::move(attribute), std::move(read), create,
                                     [key, set, create](W& w, schema::ResourceData& d, Client const& meta) -> Status {
                                       if (d.GetListIfSet(key)) return create(w, d, meta);
                                       (w.GetLaunchSpec().*set)(std::nullopt);
                                       return {};
                                     });
}

Status readElasticIpPool(W& w, schema::ResourceData& d, Client const&) {
  schema::List blocks = flattenElasticIpPool(w.GetLaunchSpec().ElasticIPPool);
  if (blocks.empty()) return {};
  return commons::SetOrFail(d, "elastic_ip_pool", blocks);
}

Status readBlockDeviceMappings(W& w, schema::ResourceData& d, Client const&) {
  auto const& mappings = w.GetLaunchSpec().BlockDeviceMappings;
  if (!mappings || mappings->empty()) return {};
  return commons::SetOrFail(d, "block_device_mappings", flattenBlockDeviceMappings(*mappings));
}

Status readResourceLimits(W& w, schema::ResourceData& d, Client const&) {
  auto const& limits = w.GetLaunchSpec().ResourceLimits;
  if (!limits || !limits->MaxInstanceCount) return {};
  return commons::SetOrFail(d, "resource_limits",
                            schema::List{schema::Map{{"max_instance_count", *limits->MaxInstanceCount}}});
}

Status readStrategy(W& w, schema::ResourceData& d, Client const&) {
  auto const& strategy = w.GetLaunchSpec().Strategy;
  if (!strategy || !strategy->SpotPercentage) return {};
  return commons::SetOrFail(d, "strategy", schema::List{schema::Map{{"spot_percentage", *strategy->SpotPercentage}}});
}

std::optional<aws::ElasticIPPool> expandElasticIpPoolIfAny(schema::Datum const& set) {
  return expandElasticIpPool(set);
}

std::optional<std::vector<aws::BlockDeviceMapping>> expandBlockDeviceMappingsIfAny(schema::Datum const& list) {
  return expandBlockDeviceMappings(list.ListOr());
}

// ---- security_groups ------------------------------------------------------------------

Status createSecurityGroups(W& w, schema::ResourceData& d, Client const&) {
  w.GetLaunchSpec().SetSecurityGroupIDs(schema::ToStrings(d.Get("security_groups")));
  return {};
}

// Emptied, the list goes out as null: the service keeps its groups when the
// key is left out.
Status updateSecurityGroups(W& w, schema::ResourceData& d, Client const&) {
  auto groups = schema::ToStrings(d.Get("security_groups"));
  w.GetLaunchSpec().SetSecurityGroupIDs(groups.empty() ? std::nullopt : std::optional(std::move(groups)));
  return {};
}

// ---- autoscale_headrooms ------------------------------------------------------------------

// Every figure is sent; one left out of the block as 0.
std::vector<aws::AutoScaleHeadroom> expandHeadrooms(schema::Datum const& set) {
  std::vector<aws::AutoScaleHeadroom> out;
  for (auto const& item : set.ListOr()) {
    if (!item.IsMap()) continue;
    schema::Map const& block = item.AsMap();
    aws::AutoScaleHeadroom headroom;
    headroom.SetCPUPerUnit(intOf(block, "cpu_per_unit"));
    headroom.SetGPUPerUnit(intOf(block, "gpu_per_unit"));
    headroom.SetNumOfUnits(intOf(block, "num_of_units"));
    headroom.SetMemoryPerUnit(intOf(block, "memory_per_unit"));
    out.push_back(std::move(headroom));
  }
  return out;
}

schema::List flattenHeadrooms(std::vector<aws::AutoScaleHeadroom> const& headrooms) {
  schema::List out;
  for (auto const& headroom : headrooms) {
    out.emplace_back(schema::Map{
        {"cpu_per_unit", headroom.CPUPerUnit.value_or(0)},
        {"gpu_per_unit", headroom.GPUPerUnit.value_or(0)},
        {"num_of_units", headroom.NumOfUnits.value_or(0)},
        {"memory_per_unit", headroom.MemoryPerUnit.value_or(0)},
    });
  }
  return out;
}

Status createHeadrooms(W& w, schema::ResourceData& d, Client const&) {
  if (auto set = d.GetListIfSet("autoscale_headrooms")) w.AutoScaleRecord().SetHeadrooms(expandHeadrooms(*set));
  return {};
}

// Every headroom removed goes out as null inside "autoScale".
Status updateHeadrooms(W& w, schema::ResourceData& d, Client const& meta) {
  if (d.GetListIfSet("autoscale_headrooms")) return createHeadrooms(w, d, meta);
  w.AutoScaleRecord().SetHeadrooms(std::nullopt);
  return {};
}

Status readHeadrooms(W& w, schema::ResourceData& d, Client const&) {
  auto const& autoScale = w.GetLaunchSpec().AutoScale;
  if (!autoScale || !autoScale->Headrooms) return {};
  return commons::SetOrFail(d, "autoscale_headrooms", flattenHeadrooms(*autoScale->Headrooms));
}

// ---- subnet_ids, instance_types: the non-empty texts --------------------------------------

using SetTexts = LaunchSpec& (LaunchSpec::*)(std::optional<std::vector<std::string>>);

commons::GenericField<W> textListField(std::string_view name, schema::Schema attribute,
                                       std::optional<std::vector<std::string>> LaunchSpec::*member, SetTexts set) {
  std::string key(name);
  auto create = [key, set](W& w, schema::ResourceData& d, Client const&) -> Status {
    if (auto list = d.GetListIfSet(key)) (w.GetLaunchSpec().*set)(commons::ExpandSubnetIDs(*list));
    return {};
  };
  return commons::NewGenericField<W>(
      kAffinity, name, std::move(attribute),
      [key, member](W& w, schema::ResourceData& d, Client const&) -> Status {
        return commons::ReadTextList(d, key, (w.GetLaunchSpec().*member).value_or(std::vector<std::string>{}));
      },
      create,
      [key, set, create](W& w, schema::ResourceData& d, Client const& meta) -> Status {
        if (d.GetListIfSet(key)) return create(w, d, meta);
        (w.GetLaunchSpec().*set)(std::nullopt);
        return {};
      });
}

// ---- root_volume_size ---------------------------------------------------------------------

Status createRootVolumeSize(W& w, schema::ResourceData& d, Client const&) {
  if (int64_t size = d.GetInt("root_volume_size"); size > 0) w.GetLaunchSpec().SetRootVolumeSize(size);
  return {};
}

Status updateRootVolumeSize(W& w, schema::ResourceData& d, Client const&) {
  int64_t size = d.GetInt("root_volume_size");
  w.GetLaunchSpec().SetRootVolumeSize(size > 0 ? std::optional<int64_t>(size) : std::nullopt);
  return {};
}

}  // namespace

int64_t hashTaint(schema::Datum const& taint) { return commons::HashTaint(taint); }

std::vector<aws::BlockDeviceMapping> expandBlockDeviceMappings(schema::List const& mappings) {
  return commons::ExpandBlockDeviceMappings<aws::BlockDeviceMapping>(mappings);
}

schema::List flattenBlockDeviceMappings(std::vector<aws::BlockDeviceMapping> const& mappings) {
  return commons::FlattenBlockDeviceMappings(mappings);
}

void Setup(commons::FieldsMap<W>& fields) {
  fields.Add(textField("quarn_id", /*always=*/true, &LaunchSpec::QuarnID,
                       [](LaunchSpec& ls, std::string v) { ls.SetQuarnId(std::move(v)); }));
  fields.Add(textField("image_id", /*always=*/false, &LaunchSpec::ImageID,
                       [](LaunchSpec& ls, std::string v) { ls.SetImageId(std::move(v)); }));
  fields.Add(textField("name", /*always=*/false, &LaunchSpec::Name,
                       [](LaunchSpec& ls, std::string v) { ls.SetName(std::move(v)); }));
  fields.Add(commons::NewGenericField<W>(kAffinity, "user_data",
                                         {.type = schema::ValueType::kString,
                                          .optional = true,
                                          .stateFunc = commons::Base64StateFunc,
                                          .diffSuppressFunc = commons::SuppressEmptyDigestDiff},
                                         readUserData, createUserData, writeUserData));
  fields.Add(kvListField<aws::Label>({
      .affinity = kAffinity,
      .name = "labels",
      .schema = blockSet(keyValue(), commons::HashKV),
      .member = &LaunchSpec::Labels,
      .set = &LaunchSpec::SetLabels,
      .expand = [](schema::Datum const& set) { return commons::ExpandTags<aws::Label>(set, "label attributes"); },
      .flatten = [](std::vector<aws::Label> const& labels) { return commons::FlattenTags(labels); },
  }));
  fields.Add(kvListField<aws::Tag>({
      .affinity = kLaunchConfigurationAffinity,
      .name = "tags",
      .schema = blockSet(keyValue(), commons::HashKV),
      .member = &LaunchSpec::Tags,
      .set = &LaunchSpec::SetTags,
      .expand = [](schema::Datum const& set) { return commons::ExpandTags<aws::Tag>(set); },
      .flatten = [](std::vector<aws::Tag> const& tags) { return commons::FlattenTags(tags); },
  }));
  fields.Add(oneBlockField<aws::ElasticIPPool>(kAffinity, "elastic_ip_pool", elasticIpPoolSchema(), readElasticIpPool,
                                               &LaunchSpec::SetElasticIPPool, expandElasticIpPoolIfAny));
  fields.Add(oneBlockField<std::vector<aws::BlockDeviceMapping>>(
      kAffinity, "block_device_mappings", commons::BlockDeviceMappingsSchema(), readBlockDeviceMappings,
      &LaunchSpec::SetBlockDeviceMappings, expandBlockDeviceMappingsIfAny));
  fields.Add(oneBlockField<aws::ResourceLimits>(
      kLaunchConfigurationAffinity, "resource_limits",
      blockSet({{"max_instance_count", optional(schema::ValueType::kInt)}}, {}, /*oneBlock=*/true), readResourceLimits,
      &LaunchSpec::SetResourceLimits, expandResourceLimits));
  fields.Add(commons::NewGenericField<W>(
      kAffinity, "security_groups",
      {.type = schema::ValueType::kList, .optional = true, .elem = schema::ValueType::kString},
      [](W& w, schema::ResourceData& d, Client const&) -> Status {
        return commons::SetOrFail(d, "security_groups",
                                  w.GetLaunchSpec().SecurityGroupIDs.value_or(std::vector<std::string>{}));
      },
      createSecurityGroups, updateSecurityGroups));
  fields.Add(kvListField<aws::Taint>({
      .affinity = kAffinity,
      .name = "taints",
      .schema = blockSet({{"key", required(schema::ValueType::kString)},
                          {"value", required(schema::ValueType::kString)},
                          {"effect", required(schema::ValueType::kString)}},
                         hashTaint),
      .member = &LaunchSpec::Taints,
      .set = &LaunchSpec::SetTaints,
      .expand = expandTaints,
      .flatten = flattenTaints,
  }));
  fields.Add(commons::NewGenericField<W>(kAffinity, "iam_instance_profile", optional(schema::ValueType::kString),
                                         readInstanceProfile, createInstanceProfile, writeInstanceProfile));
  fields.Add(commons::NewGenericField<W>(kAffinity, "autoscale_headrooms",
                                         blockSet({{"cpu_per_unit", optional(schema::ValueType::kInt)},
                                                   {"gpu_per_unit", optional(schema::ValueType::kInt)},
                                                   {"memory_per_unit", optional(schema::ValueType::kInt)},
                                                   {"num_of_units", required(schema::ValueType::kInt)}}),
                                         readHeadrooms, createHeadrooms, updateHeadrooms));
  fields.Add(textListField("subnet_ids",
                           {.type = schema::ValueType::kList, .optional = true, .elem = schema::ValueType::kString},
                           &LaunchSpec::SubnetIDs, &LaunchSpec::SetSubnetIDs));
  fields.Add(textListField(
      "instance_types",
      {.type = schema::ValueType::kList, .optional = true, .elem = schema::ValueType::kString, .minItems = 1},
      &LaunchSpec::InstanceTypes, &LaunchSpec::SetInstanceTypes));
  fields.Add(commons::NewGenericField<W>(
      kAffinity, "root_volume_size", optional(schema::ValueType::kInt),
      [](W& w, schema::ResourceData& d, Client const&) -> Status {
        return commons::SetOrFail(d, "root_volume_size", w.GetLaunchSpec().RootVolumeSize.value_or(0));
      },
      createRootVolumeSize, updateRootVolumeSize));
  fields.Add(
      oneBlockField<aws::LaunchSpecStrategy>(kAffinity, "strategy",
                                             blockSet({{"spot_percentage",
                                                        {.type = schema::ValueType::kInt,
                                                         .optional = true,
                                                         .defaultValue = -1,
                                                         .validateFunc = pluginsdk::validation::IntAtLeast(-1)}}},
                                                      {}, /*oneBlock=*/true),
                                             readStrategy, &LaunchSpec::SetStrategy, expandStrategy));
}

}  // namespace tarvenix::plugin::quarn_aws_launch_spec
