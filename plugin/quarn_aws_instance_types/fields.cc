/*
 * Builds two list fields from one factory, which is told the member to read and the setter to call
 * on the instance-types record. Create sends a list only when it is set, while update also sends
 * null once it is gone. A read gives an empty list when any level of the answer is missing.
 */
#include "plugin/quarn_aws_instance_types/fields.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "plugin/commons/field_rules.h"

namespace tarvenix::plugin::quarn_aws_instance_types {
namespace {

namespace aws = apiclient::quarn::aws;
using commons::Client;
using W = commons::AWSClusterWrapper;

constexpr std::string_view kAffinity = "Quarn_AWS_Instance_Types";

using TypesOf = std::optional<std::vector<std::string>> aws::InstanceTypes::*;
using SetTypes = aws::InstanceTypes& (aws::InstanceTypes::*)(std::optional<std::vector<std::string>>);

// The list's non-empty texts; a list of empty texts only is set in the host's
// sense but sends nothing (an empty list is left out).
commons::GenericField<W> typeListField(std::string_view name, TypesOf member, SetTypes set) {
  std::string key(name);
  return commons::NewGenericField<W>({
      .resourceAffinity = kAffinity,
      .name = name,
      .schema = {.type = schema::ValueType::kList, .optional = true, .elem = schema::ValueType::kString},
      .onRead = [key, member](W& w, schema::ResourceData& d, Client const&) -> Status {
        auto const& compute = w.GetCluster().Compute;
        std::vector<std::string> types;
        // Compute part, instance types and the list itself are checked in that order, as each may
        // be absent. The empty list then replaces what the state held.
        if (compute && compute->InstanceTypes && ((*compute->InstanceTypes).*member))
          types = *((*compute->InstanceTypes).*member);
        return commons::ReadTextList(d, key, types);
      },
      .onCreate = [key, set](W& w, schema::ResourceData& d, Client const&) -> Status {
        // Despite its name, ExpandSubnetIDs serves here as the general converter for a list of
        // texts.
        if (auto list = d.GetListIfSet(key)) (w.InstanceTypesRecord().*set)(commons::ExpandSubnetIDs(*list));
        return {};
      },
      // An emptied or removed list goes out as null.
      .onUpdate = [key, set](W& w, schema::ResourceData& d, Client const&) -> Status {
        if (auto list = d.GetListIfSet(key)) {
          (w.InstanceTypesRecord().*set)(commons::ExpandSubnetIDs(*list));
        } else {
          (w.InstanceTypesRecord().*set)(std::nullopt);
        }
        return {};
      },
  });
}

}  // namespace

void Setup(commons::FieldsMap<W>& fields) {
  // Name, member and setter must belong together. Both setters have the same type, so a mixed-up
  // pair would still compile and write one list into the other.
  fields.Add(typeListField("whitelist", &aws::InstanceTypes::Whitelist, &aws::InstanceTypes::SetWhitelist));
  fields.Add(typeListField("blacklist", &aws::InstanceTypes::Blacklist, &aws::InstanceTypes::SetBlacklist));
}

}  // namespace tarvenix::plugin::quarn_aws_instance_types
