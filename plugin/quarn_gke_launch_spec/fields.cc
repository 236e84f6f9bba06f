/*
 * Copies the attributes of a GKE launch spec between the resource data and the `LaunchSpec` record
 * inside the wrapper. The two texts use a shared field maker, and the three key/value sets use one
 * template that is given the member, setter and converters of each set. Headrooms have callbacks
 * of their own because they sit one level deeper, inside `AutoScale`. On create, an attribute that
 * is not set leaves the record alone; on update, a set or headroom attribute that is no longer set
 * is stored as null.
 */
#include "plugin/quarn_gke_launch_spec/fields.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "plugin/commons/field_makers.h"
#include "plugin/commons/field_rules.h"

namespace tarvenix::plugin::quarn_gke_launch_spec {
namespace {

namespace gcp = apiclient::quarn::gcp;
using commons::Client;
using W = commons::LaunchSpecGKEWrapper;
using Spec = gcp::LaunchSpec;

constexpr std::string_view kAffinity = "Quarn_GKE_Launch_Spec";

// Tells the shared text field maker where the record lives: `fill` gives the reference to write
// through, `read` a pointer that is never null here because it is the address of a reference.
commons::RecordPart<W, Spec> const kSpec{
    .fill = [](W& w) -> Spec& { return w.GetLaunchSpec(); },
    .read = [](W const& w) -> Spec const* { return &w.GetLaunchSpec(); },
};

schema::Schema requiredString() { return {.type = schema::ValueType::kString, .required = true}; }

// ---- metadata, labels, taints: key/value sets ----------------------------------------

// A list in the answer, an empty one included, replaces the stored set; an
// answer without one leaves it. An emptied set on update sends null.
template <typename Record>
struct KVSet {
  std::string_view name;
  schema::Schema schema;
  // Reads look at the member directly, so they can tell a missing list from an empty one; writes
  // go through `store`, which also accepts null.
  std::optional<std::vector<Record>> Spec::*member;
  commons::Setter<Spec, std::vector<Record>> store;
  // Expanding can fail and flattening cannot, so only the write callbacks return a conversion
  // error.
  Result<std::vector<Record>> (*expand)(schema::Datum const&);
  schema::List (*flatten)(std::vector<Record> const&);
};

// Builds the three callbacks for one set. They outlive this call, so each captures its own copy of
// the definition and of the key as a string.
template <typename Record>
commons::GenericField<W> kvSetField(KVSet<Record> def) {
  std::string key(def.name);
  auto create = [key, def](W& w, schema::ResourceData& d, Client const&) -> Status {
    auto set = d.GetSetIfSet(key);
    if (!set) return {};
    // Expands the whole set before storing: if one element is refused, the record keeps what it
    // had.
    auto records = def.expand(schema::Datum(*set));
    if (!records) return std::move(records).error();
    (w.GetLaunchSpec().*def.store)(std::move(*records));
    return {};
  };
  return commons::NewGenericField<W>({
      .resourceAffinity = kAffinity,
      .name = def.name,
      .schema = def.schema,
      .onRead = [key, def](W& w, schema::ResourceData& d, Client const&) -> Status {
        auto const& records = w.GetLaunchSpec().*def.member;
        if (!records) return {};
        return commons::SetOrFail(d, key, def.flatten(*records));
      },
      .onCreate = create,
      .onUpdate = [key, def, create](W& w, schema::ResourceData& d, Client const& meta) -> Status {
        if (d.GetSetIfSet(key)) return create(w, d, meta);
        (w.GetLaunchSpec().*def.store)(std::nullopt);
        return {};
      },
  });
}

// One flag drives both settings, so that a set is either required or optional, never both.
// Elements are told apart by HashKV.
schema::Schema kvSchema(bool required) {
  return {.type = schema::ValueType::kSet,
          .optional = !required,
          .required = required,
          .elem = schema::Resource{.schema = {{"key", requiredString()}, {"value", requiredString()}}},
          .set = commons::HashKV};
}

// Taints carry an effect besides key and value, hence a schema and a hash function of their own.
schema::Schema taintsSchema() {
  return {.type = schema::ValueType::kSet,
          .optional = true,
          .elem = schema::Resource{.schema = {{"key", requiredString()},
                                              {"value", requiredString()},
                                              {"effect", requiredString()}}},
          .set = commons::HashTaint};
}

// `KVSet::expand` is a pointer to a function with one argument, so the text that ExpandKeyValues
// also takes is fixed here. The same holds for expandLabels.
Result<std::vector<gcp::Metadata>> expandMetadata(schema::Datum const& set) {
  return commons::ExpandKeyValues<gcp::Metadata>(set, "metadata attributes");
}
Result<std::vector<gcp::Label>> expandLabels(schema::Datum const& set) {
  return commons::ExpandKeyValues<gcp::Label>(set, "label attributes");
}

// ---- autoscale_headrooms ------------------------------------------------------------

schema::Schema headroomsSchema() {
  auto number = [](bool required) {
    return schema::Schema{.type = schema::ValueType::kInt, .optional = !required, .required = required};
  };
  return {.type = schema::ValueType::kSet,
          .optional = true,
          .elem = schema::Resource{.schema = {{"cpu_per_unit", number(false)},
                                              {"gpu_per_unit", number(false)},
                                              {"memory_per_unit", number(false)},
                                              {"num_of_units", number(true)}}}};
}

// A number missing from the answer is stored as 0, the same value expandHeadrooms writes for one
// missing from the configuration, so the two sides agree.
schema::List flattenHeadrooms(std::vector<gcp::AutoScaleHeadroom> const& headrooms) {
  schema::List out;
  out.reserve(headrooms.size());
  for (auto const& h : headrooms) {
    out.emplace_back(schema::Map{
        {"cpu_per_unit", h.CPUPerUnit.value_or(0)},
        {"gpu_per_unit", h.GPUPerUnit.value_or(0)},
        {"num_of_units", h.NumOfUnits.value_or(0)},
        {"memory_per_unit", h.MemoryPerUnit.value_or(0)},
    });
  }
  return out;
}

// Creates the `AutoScale` part on first use and keeps an existing one with its other settings.
// Only the write callbacks call this; a read must not create the part.
gcp::AutoScale& autoScale(W& w) {
  auto& spec = w.GetLaunchSpec();
  if (!spec.AutoScale) spec.AutoScale.emplace();
  return *spec.AutoScale;
}

// A missing `AutoScale` or a missing headroom list leaves the state alone, whereas a list that is
// present but empty replaces the stored headrooms.
Status readHeadrooms(W& w, schema::ResourceData& d, Client const&) {
  auto const& scale = w.GetLaunchSpec().AutoScale;
  if (!scale || !scale->Headrooms) return {};
  return commons::SetOrFail(d, "autoscale_headrooms", flattenHeadrooms(*scale->Headrooms));
}

// When the attribute is not set, autoScale() is not called, so no empty `AutoScale` is added to a
// new launch spec.
Status createHeadrooms(W& w, schema::ResourceData& d, Client const&) {
  if (auto set = d.GetSetIfSet("autoscale_headrooms")) autoScale(w).SetHeadrooms(expandHeadrooms(set->ToList()));
  return {};
}

// Removing every headroom sends "headrooms": null inside `autoScale`.
Status updateHeadrooms(W& w, schema::ResourceData& d, Client const& meta) {
  if (d.GetSetIfSet("autoscale_headrooms")) return createHeadrooms(w, d, meta);
  // The null needs a parent to sit in, so `AutoScale` is created if necessary. Setting `AutoScale`
  // itself to null would clear more than the headrooms.
  autoScale(w).SetHeadrooms(std::nullopt);
  return {};
}

}  // namespace

void Setup(commons::FieldsMap<W>& fields) {
  fields.Add(commons::RequiredTextField<W>(kAffinity, "quarn_id", kSpec, &Spec::QuarnID, &Spec::SetQuarnId,
                                          commons::EmptyText::kLeftOut));
  fields.Add(commons::RequiredTextField<W>(kAffinity, "source_image", kSpec, &Spec::SourceImage,
                                          &Spec::SetSourceImage, commons::EmptyText::kLeftOut));
  // Of the three key/value sets only `metadata` is required; `labels` and `taints` may be left
  // out.
  fields.Add(kvSetField<gcp::Metadata>({.name = "metadata",
                                        .schema = kvSchema(true),
                                        .member = &Spec::Metadata,
                                        .store = &Spec::SetMetadata,
                                        .expand = expandMetadata,
                                        .flatten = commons::FlattenTags<gcp::Metadata>}));
  fields.Add(kvSetField<gcp::Label>({.name = "labels",
                                     .schema = kvSchema(false),
                                     .member = &Spec::Labels,
                                     .store = &Spec::SetLabels,
                                     .expand = expandLabels,
                                     .flatten = commons::FlattenTags<gcp::Label>}));
  fields.Add(kvSetField<gcp::Taint>({.name = "taints",
                                     .schema = taintsSchema(),
                                     .member = &Spec::Taints,
                                     .store = &Spec::SetTaints,
                                     .expand = commons::ExpandTaints<gcp::Taint>,
                                     .flatten = commons::FlattenTaints<gcp::Taint>}));
  // kvSetField cannot serve here: its member pointer must name a list directly in the launch spec,
  // and the headrooms are nested.
  fields.Add(commons::NewGenericField<W>({
      .resourceAffinity = kAffinity,
      .name = "autoscale_headrooms",
      .schema = headroomsSchema(),
      .onRead = readHeadrooms,
      .onCreate = createHeadrooms,
      .onUpdate = updateHeadrooms,
  }));
}

// Items that are not maps are skipped and the rest keep their order. A block with `cpu_per_unit`
// 1000 and `num_of_units` 2 becomes CPU 1000, GPU 0, units 2, memory 0.
std::vector<gcp::AutoScaleHeadroom> expandHeadrooms(schema::List const& headrooms) {
  std::vector<gcp::AutoScaleHeadroom> out;
  for (auto const& item : headrooms) {
    if (!item.IsMap()) continue;
    gcp::AutoScaleHeadroom headroom;
    headroom.SetCPUPerUnit(item["cpu_per_unit"].IntOr());
    headroom.SetGPUPerUnit(item["gpu_per_unit"].IntOr());
    headroom.SetNumOfUnits(item["num_of_units"].IntOr());
    headroom.SetMemoryPerUnit(item["memory_per_unit"].IntOr());
    out.push_back(std::move(headroom));
  }
  return out;
}

}  // namespace tarvenix::plugin::quarn_gke_launch_spec
