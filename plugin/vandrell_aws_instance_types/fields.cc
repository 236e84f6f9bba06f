/*
 * Maps the on-demand type, the two ordered spot lists and the set of weights onto the
 * instance-types part of the group. Each field has its own callbacks and writes its own member, so
 * they do not depend on each other's order. The fields differ mainly in what an update does once a
 * value is gone: the on-demand type and the spot list send nothing, while the preferred list and
 * the weights send null. Weights are also checked during conversion, and an incomplete block makes
 * the callback fail.
 */
#include "plugin/vandrell_aws_instance_types/fields.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "plugin/commons/vandrell_aws_parts.h"

namespace tarvenix::plugin::vandrell_aws_instance_types {
namespace {

namespace aws = apiclient::vandrell::aws;
using commons::Client;
using W = commons::VandrellWrapper;
using TypeList = std::optional<std::vector<std::string>> aws::InstanceTypes::*;
using SetTypeList = aws::InstanceTypes& (aws::InstanceTypes::*)(std::optional<std::vector<std::string>>);

constexpr std::string_view kAffinity = "Vandrell_AWS_Instance_Type";

constexpr char kOnDemand[] = "instance_types_ondemand";
constexpr char kSpot[] = "instance_types_spot";
constexpr char kPreferredSpot[] = "instance_types_preferred_spot";
constexpr char kWeights[] = "instance_types_weights";
constexpr char kInstanceType[] = "instance_type";
constexpr char kWeight[] = "weight";

schema::Schema textList(bool required) {
  return {.type = schema::ValueType::kList,
          .optional = !required,
          .required = required,
          .elem = schema::Schema{.type = schema::ValueType::kString}};
}

Status writeOnDemand(W& w, schema::ResourceData& d, Client const&) {
  // Serves both create and update. An unset value leaves the group's on-demand type untouched.
  if (auto v = d.GetStringIfSet(kOnDemand)) commons::InstanceTypesOf(w.GetVandrell()).SetOnDemand(std::move(*v));
  return {};
}

Status readOnDemand(W& w, schema::ResourceData& d, Client const&) {
  auto const* types = commons::FindInstanceTypes(w.GetVandrell());
  // A missing part or value is stored as an empty text, so the state does not keep an old type.
  return commons::SetOrFail(d, kOnDemand, types ? types->OnDemand.value_or("") : "");
}

// A list of types in the configured order. `clearedToNull`: an update that
// empties the list sends null; otherwise it sends nothing.
commons::GenericField<W> typeListField(std::string_view name, bool required, TypeList member, SetTypeList store,
                                       bool clearedToNull) {
  std::string key(name);
  auto create = [key, store](W& w, schema::ResourceData& d, Client const&) -> Status {
    // The setter arrives as a member pointer, so this one body fills either Spot or PreferredSpot.
    if (auto v = d.GetListIfSet(key)) (commons::InstanceTypesOf(w.GetVandrell()).*store)(schema::ToStrings(*v));
    return {};
  };
  return commons::NewGenericField<W>({
      .resourceAffinity = kAffinity,
      .name = name,
      .schema = textList(required),
      .onRead = [key, member](W& w, schema::ResourceData& d, Client const&) -> Status {
        auto const* types = commons::FindInstanceTypes(w.GetVandrell());
        std::vector<std::string> list;
        // Both checks are needed: the whole part can be absent, and the list inside it can be
        // unset. Either way an empty list goes to the state.
        if (types && types->*member) list = *(types->*member);
        return commons::SetOrFail(d, key, list);
      },
      .onCreate = create,
      .onUpdate = [key, store, create, clearedToNull](W& w, schema::ResourceData& d, Client const& meta) -> Status {
        // An unset list also goes to create when null is not wanted; create then finds no value
        // and writes nothing.
        if (d.GetListIfSet(key) || !clearedToNull) return create(w, d, meta);
        (commons::InstanceTypesOf(w.GetVandrell()).*store)(std::nullopt);
        return {};
      },
  });
}

Status writeWeights(W& w, schema::List const& blocks) {
  auto weights = expandAWSGroupInstanceTypeWeights(blocks);
  // Returns before the group is touched, so a failed conversion leaves its weights as they were.
  if (!weights) return std::move(weights).error();
  commons::InstanceTypesOf(w.GetVandrell()).SetWeights(std::move(*weights));
  return {};
}

// An empty set gives an empty list, which is left out of the request.
Status createWeights(W& w, schema::ResourceData& d, Client const&) {
  // Tests whether the key is present, not whether it has elements, so an empty set still reaches
  // writeWeights.
  auto [v, present] = d.GetOkExists(kWeights);
  if (!present) return {};
  return writeWeights(w, v.ListOr());
}

Status updateWeights(W& w, schema::ResourceData& d, Client const&) {
  if (auto v = d.GetListIfSet(kWeights)) return writeWeights(w, *v);
  // Create leaves an absent set alone, but here the member is explicitly set to null, so that
  // removing the blocks shows up in the request.
  commons::InstanceTypesOf(w.GetVandrell()).SetWeights(std::nullopt);
  return {};
}

// The weights are not read back.
Status readWeights(W&, schema::ResourceData&, Client const&) { return {}; }

schema::Resource weightBlock() {
  return schema::Resource{.schema = {
                              {kInstanceType, {.type = schema::ValueType::kString, .required = true}},
                              {kWeight, {.type = schema::ValueType::kInt, .required = true}},
                          }};
}

}  // namespace

// The first incomplete block ends the conversion with an error, and the weights gathered before it
// are dropped. With three blocks of which the second lacks its weight, the caller gets the error
// and no list.
Result<std::vector<aws::InstanceTypeWeight>> expandAWSGroupInstanceTypeWeights(schema::List const& weights) {
  std::vector<aws::InstanceTypeWeight> out;
  out.reserve(weights.size());
  for (auto const& item : weights) {
    // An element that is not a map is passed over silently, unlike a map that lacks one of its
    // keys.
    if (!item.IsMap()) continue;
    auto const& block = item.AsMap();
    auto type = block.find(kInstanceType);
    if (type == block.end()) return Error("[ERROR] Invalid instance type weight: instance_type missing");
    auto weight = block.find(kWeight);
    if (weight == block.end()) return Error("[ERROR] Invalid instance type weight: weight missing");
    aws::InstanceTypeWeight one;
    one.SetInstanceType(type->second.StringOr());
    // Only the presence of the key was checked, not its range, so a weight of 0 is passed on as it
    // stands.
    one.SetWeight(weight->second.IntOr());
    out.push_back(std::move(one));
  }
  return out;
}

void Setup(commons::FieldsMap<W>& fields) {
  fields.Add(commons::NewGenericField<W>({
      .resourceAffinity = kAffinity,
      .name = kOnDemand,
      .schema = {.type = schema::ValueType::kString, .required = true},
      .onRead = readOnDemand,
      .onCreate = writeOnDemand,
      .onUpdate = writeOnDemand,
  }));
  // The member pointer and the setter must belong to the same list. Both lists have the same
  // types, so a mix-up would compile and the field would read one list and write the other.
  fields.Add(typeListField(kSpot, true, &aws::InstanceTypes::Spot, &aws::InstanceTypes::SetSpot, false));
  fields.Add(typeListField(kPreferredSpot, false, &aws::InstanceTypes::PreferredSpot,
                           &aws::InstanceTypes::SetPreferredSpot, true));
  fields.Add(commons::NewGenericField<W>({
      .resourceAffinity = kAffinity,
      .name = kWeights,
      .schema = {.type = schema::ValueType::kSet, .optional = true, .elem = weightBlock()},
      .onRead = readWeights,
      .onCreate = createWeights,
      .onUpdate = updateWeights,
  }));
}

}  // namespace tarvenix::plugin::vandrell_aws_instance_types
