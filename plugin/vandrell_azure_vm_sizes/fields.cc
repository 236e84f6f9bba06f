#include "plugin/vandrell_azure_vm_sizes/fields.h"

#include <optional>
#include <string>
#include <vector>

#include "plugin/commons/field_rules.h"
#include "plugin/commons/vandrell_azure_parts.h"

namespace tarvenix::plugin::vandrell_azure_vm_sizes {
namespace {

namespace azure = apiclient::vandrell::azure;
using W = commons::VandrellAzureWrapper;
using commons::Client;
using Sizes = std::optional<std::vector<std::string>>;

// Each list goes out only when its own attribute is set; the read leaves the
// state alone when the answer has no such list, and keeps the stored list
// when the service's differs from it only by empty entries.
commons::GenericField<W> sizes(char const* name, Sizes azure::VMSizes::*member,
                               azure::VMSizes& (azure::VMSizes::*setter)(Sizes)) {
  auto write = [name, setter](W& w, schema::ResourceData& d, Client const&) -> Status {
    auto list = d.GetListIfSet(name);
    if (!list) return {};
    std::vector<std::string> texts;
    texts.reserve(list->size());
    for (auto const& item : *list) texts.push_back(item.StringOr());
    (commons::AzureVMSizesOf(w.GetVandrell()).*setter)(std::move(texts));
    return {};
  };
  return commons::NewGenericField<W>({
      .resourceAffinity = kAffinity,
      .name = name,
      .schema = {.type = schema::ValueType::kList, .required = true, .elem = schema::ValueType::kString},
      .onRead = [name, member](W& w, schema::ResourceData& d, Client const&) -> Status {
        auto const& compute = w.GetVandrell().Compute;
        if (!compute || !compute->VMSizes || !((*compute->VMSizes).*member)) return {};
        return commons::ReadTextList(d, name, *((*compute->VMSizes).*member));
      },
      .onCreate = write,
      .onUpdate = write,
  });
}

}  // namespace

void Setup(commons::FieldsMap<W>& fields) {
  fields.Add(sizes("od_sizes", &azure::VMSizes::OnDemand, &azure::VMSizes::SetOnDemand));
  fields.Add(sizes("low_priority_sizes", &azure::VMSizes::LowPriority, &azure::VMSizes::SetLowPriority));
}

}  // namespace tarvenix::plugin::vandrell_azure_vm_sizes
