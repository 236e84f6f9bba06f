/*
 * Registers the product and the instance types of a managed instance, with callbacks written here
 * for the first two attributes and a shared helper for the third. The callbacks write through
 * MIComputeOf and MIInstanceTypesOf, and read through MIFindCompute and MIFindInstanceTypes, whose
 * results may be null and are checked. The product is written on create only. The type list is
 * written by create and update alike, which part ways only when the list is unset.
 */
#include "plugin/commons/managed_instance_aws_compute_instance_type/fields.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "plugin/commons/managed_instance_aws_parts.h"

namespace tarvenix::plugin::managed_instance_aws_compute_instance_type {
namespace {

namespace aws = apiclient::managedinstance::aws;
using commons::Client;
using W = commons::MangedInstanceAWSWrapper;

constexpr std::string_view kAffinity = "Managed_Instance_AWS_Compute_Instance_Type";

// ---- product: fixed once the instance exists ------------------------------------

Status createProduct(W& w, schema::ResourceData& d, Client const&) {
  commons::MIComputeOf(w).SetProduct(d.GetString("product"));
  return {};
}

// Any change fails the whole update before anything is sent.
Status updateProduct(W&, schema::ResourceData&, Client const&) { return commons::FieldImmutable("product"); }

Status readProduct(W& w, schema::ResourceData& d, Client const&) {
  auto const* compute = commons::MIFindCompute(w);
  // A missing compute part and a missing product both end up as "" in the state.
  return commons::SetOrFail(d, "product", compute ? compute->Product.value_or("") : "");
}

// ---- instance_types: every element, empty ones kept -------------------------------

std::vector<std::string> texts(schema::List const& list) {
  // Gives one output entry per input entry, in order, so {"a", "", "b"} stays three long.
  std::vector<std::string> out;
  out.reserve(list.size());
  for (auto const& item : list) out.push_back(item.StringOr());
  return out;
}

Status createInstanceTypes(W& w, schema::ResourceData& d, Client const&) {
  if (auto list = d.GetListIfSet("instance_types")) commons::MIInstanceTypesOf(w).SetInstanceTypes(texts(*list));
  return {};
}

// Create skips an unset list, but an update has to replace what an earlier create may have sent,
// so it passes null instead.
Status updateInstanceTypes(W& w, schema::ResourceData& d, Client const& meta) {
  if (d.GetListIfSet("instance_types")) return createInstanceTypes(w, d, meta);
  commons::MIInstanceTypesOf(w).SetInstanceTypes(std::nullopt);
  return {};
}

Status readInstanceTypes(W& w, schema::ResourceData& d, Client const&) {
  auto const* types = commons::MIFindInstanceTypes(w);
  return commons::SetOrFail(d, "instance_types",
                            types ? types->Types.value_or(std::vector<std::string>{}) : std::vector<std::string>{});
}

}  // namespace

void Setup(commons::FieldsMap<W>& fields) {
  // The callbacks go in the order read, create, update. They share one signature, so swapping two
  // of them would still compile.
  fields.Add(commons::NewGenericField<W>(kAffinity, "product", {.type = schema::ValueType::kString, .required = true},
                                         readProduct, createProduct, updateProduct));
  fields.Add(commons::NewGenericField<W>(
      kAffinity, "instance_types",
      {.type = schema::ValueType::kList, .required = true, .elem = schema::ValueType::kString}, readInstanceTypes,
      createInstanceTypes, updateInstanceTypes));
  // Removing the preference sends null, so that the service drops it.
  fields.Add(commons::MIText(kAffinity, "preferred_type", {.type = schema::ValueType::kString, .optional = true},
                             commons::MIInstanceTypesPart(), &aws::InstanceTypes::PreferredType,
                             &aws::InstanceTypes::SetPreferredType, commons::OnRemoval::kSendNull));
}

}  // namespace tarvenix::plugin::managed_instance_aws_compute_instance_type
