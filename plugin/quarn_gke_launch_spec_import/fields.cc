#include "plugin/quarn_gke_launch_spec_import/fields.h"

#include <string>
#include <string_view>

namespace tarvenix::plugin::quarn_gke_launch_spec_import {
namespace {

using commons::Client;
using W = commons::GKELaunchSpecImportWrapper;

constexpr std::string_view kAffinity = "Quarn_GKE_Launch_Spec_Import";

schema::Schema forceNewString() { return {.type = schema::ValueType::kString, .required = true, .forceNew = true}; }

Status immutable(std::string const& name) { return commons::FieldImmutable(name); }

}  // namespace

void Setup(commons::FieldsMap<W>& fields) {
  // The launch spec names its cluster: a state that holds none (after an
  // import by id) takes it from there.
  fields.Add(commons::NewGenericField<W>({
      .resourceAffinity = kAffinity,
      .name = "quarn_id",
      .schema = forceNewString(),
      .onRead = [](W& w, schema::ResourceData& d, Client const&) -> Status {
        if (!d.GetString("quarn_id").empty()) return {};
        return commons::SetOrFail(d, "quarn_id", w.GetLaunchSpec().QuarnID.value_or(""));
      },
      // The create handler sends both values; the callbacks only take their turn.
      .onCreate = commons::NothingToDo<W>,
      .onUpdate = [](W&, schema::ResourceData&, Client const&) { return immutable("quarn_id"); },
  }));
  // No record carries the node pool: it stays as configured (or as the
  // import id named it).
  fields.Add(commons::NewGenericField<W>({
      .resourceAffinity = kAffinity,
      .name = "node_pool_name",
      .schema = forceNewString(),
      .onRead = commons::NothingToDo<W>,
      .onCreate = commons::NothingToDo<W>,
      .onUpdate = [](W&, schema::ResourceData&, Client const&) { return immutable("node_pool_name"); },
  }));
}

}  // namespace tarvenix::plugin::quarn_gke_launch_spec_import
