// The parts of a managed-instance record that the field callbacks of
// `tarvenix_managed_instance_aws` write into and read from, and the field
// shapes that several of its attributes share.
//
// Create and update callbacks write into the parts that
// NewManagedInstanceWrapper builds: the `...Of` functions give them, making
// a part that is missing (never replacing one), so the order in which the
// callbacks run cannot matter. Read callbacks get the record the service
// sent, which may lack any part: the `Find...` functions give nullptr then.
//
//   fields.Add(commons::MIText(kAffinity, "region", schema, commons::MIInstancePart(), ...));
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "apiclient/service/managedinstance/providers/aws/aws.h"
#include "plugin/commons/common_managed_instance_aws.h"
#include "plugin/commons/field_makers.h"
#include "plugin/commons/field_rules.h"

namespace tarvenix::plugin::commons {

namespace miaws = apiclient::managedinstance::aws;

// ---- parts to write -------------------------------------------------------------

template <typename T>
T& PartOf(std::optional<T>& part) {
  if (!part) part.emplace();
  return *part;
}

inline miaws::Compute& MIComputeOf(MangedInstanceAWSWrapper& w) { return PartOf(w.GetManagedInstance().Compute); }
inline miaws::LaunchSpecification& MILaunchSpecOf(MangedInstanceAWSWrapper& w) {
  return PartOf(MIComputeOf(w).LaunchSpecification);
}
inline miaws::InstanceTypes& MIInstanceTypesOf(MangedInstanceAWSWrapper& w) {
  return PartOf(MILaunchSpecOf(w).InstanceTypes);
}
inline miaws::Strategy& MIStrategyOf(MangedInstanceAWSWrapper& w) { return PartOf(w.GetManagedInstance().Strategy); }
inline miaws::Persistence& MIPersistenceOf(MangedInstanceAWSWrapper& w) {
  return PartOf(w.GetManagedInstance().Persistence);
}
inline miaws::HealthCheck& MIHealthCheckOf(MangedInstanceAWSWrapper& w) {
  return PartOf(w.GetManagedInstance().HealthCheck);
}
inline miaws::Scheduling& MISchedulingOf(MangedInstanceAWSWrapper& w) {
  return PartOf(w.GetManagedInstance().Scheduling);
}
inline miaws::Integration& MIIntegrationOf(MangedInstanceAWSWrapper& w) {
  return PartOf(w.GetManagedInstance().Integration);
}

// ---- parts as read ----------------------------------------------------------------

template <typename T>
T const* Found(std::optional<T> const& part) {
  return part ? &*part : nullptr;
}

inline miaws::Compute const* MIFindCompute(MangedInstanceAWSWrapper const& w) {
  return Found(w.GetManagedInstance().Compute);
}
inline miaws::LaunchSpecification const* MIFindLaunchSpec(MangedInstanceAWSWrapper const& w) {
  auto const* c = MIFindCompute(w);
  return c ? Found(c->LaunchSpecification) : nullptr;
}
inline miaws::InstanceTypes const* MIFindInstanceTypes(MangedInstanceAWSWrapper const& w) {
  auto const* spec = MIFindLaunchSpec(w);
  return spec ? Found(spec->InstanceTypes) : nullptr;
}

// The part of each group of attributes, for the field shapes below.
using MIW = MangedInstanceAWSWrapper;
inline RecordPart<MIW, miaws::ManagedInstance> MIInstancePart() {
  return {.fill = [](MIW& w) -> miaws::ManagedInstance& { return w.GetManagedInstance(); },
          .read = [](MIW const& w) { return &w.GetManagedInstance(); }};
}
inline RecordPart<MIW, miaws::Compute> MIComputePart() { return {.fill = MIComputeOf, .read = MIFindCompute}; }
inline RecordPart<MIW, miaws::LaunchSpecification> MILaunchSpecPart() {
  return {.fill = MILaunchSpecOf, .read = MIFindLaunchSpec};
}
inline RecordPart<MIW, miaws::InstanceTypes> MIInstanceTypesPart() {
  return {.fill = MIInstanceTypesOf, .read = MIFindInstanceTypes};
}
inline RecordPart<MIW, miaws::Strategy> MIStrategyPart() {
  return {.fill = MIStrategyOf, .read = [](MIW const& w) { return Found(w.GetManagedInstance().Strategy); }};
}
inline RecordPart<MIW, miaws::Persistence> MIPersistencePart() {
  return {.fill = MIPersistenceOf, .read = [](MIW const& w) { return Found(w.GetManagedInstance().Persistence); }};
}
inline RecordPart<MIW, miaws::HealthCheck> MIHealthCheckPart() {
  return {.fill = MIHealthCheckOf, .read = [](MIW const& w) { return Found(w.GetManagedInstance().HealthCheck); }};
}

// ---- field shapes ----------------------------------------------------------------

// The member of the part as the service answered it; `zero` when the answer
// lacks the part or the member.
template <typename R, typename T>
T AnsweredValue(RecordPart<MIW, R> const& part, MIW const& w, std::optional<T> R::*member, T zero = T{}) {
  R const* r = part.read(w);
  return r != nullptr ? (r->*member).value_or(std::move(zero)) : std::move(zero);
}

// What an update sends for a text attribute the configuration no longer sets.
enum class OnRemoval {
  kSendNothing,  // the service keeps its value
  kSendNull,     // the service drops it
};

// A text: the read stores the service's ("" when the answer has none);
// create and update send a non-empty value; an update that empties it sends
// what `removal` says.
template <typename R>
GenericField<MIW> MIText(std::string_view affinity, std::string_view name, pluginsdk::schema::Schema schema,
                         RecordPart<MIW, R> part, std::optional<std::string> R::*member,
                         Setter<R, std::string> setter, OnRemoval removal) {
  std::string key(name);
  auto create = [key, part, setter](MIW& w, schema::ResourceData& d, Client const&) -> Status {
    if (auto v = d.GetStringIfSet(key)) (part.fill(w).*setter)(std::move(*v));
    return {};
  };
  return NewGenericField<MIW>({
      .resourceAffinity = affinity,
      .name = name,
      .schema = std::move(schema),
      .onRead = [key, part, member](MIW& w, schema::ResourceData& d, Client const&) -> Status {
        return SetOrFail(d, key, AnsweredValue(part, w, member));
      },
      .onCreate = create,
      .onUpdate = [key, part, setter, removal, create](MIW& w, schema::ResourceData& d, Client const& meta) -> Status {
        if (d.GetStringIfSet(key) || removal == OnRemoval::kSendNothing) return create(w, d, meta);
        (part.fill(w).*setter)(std::nullopt);
        return {};
      },
  });
}

// A flag: the read stores the service's (false when the answer has none).
// With `onlyWhenConfigured`, create sends it only when the configuration
// holds it (false included) and an update sends the new value (a removed one
// as false); otherwise both always send the value, false when not set.
template <typename R>
GenericField<MIW> MIFlag(std::string_view affinity, std::string_view name, pluginsdk::schema::Schema schema,
                         RecordPart<MIW, R> part, std::optional<bool> R::*member, Setter<R, bool> setter,
                         bool onlyWhenConfigured = false) {
  std::string key(name);
  auto update = [key, part, setter](MIW& w, schema::ResourceData& d, Client const&) -> Status {
    (part.fill(w).*setter)(d.GetBool(key));
    return {};
  };
  onFieldCreate<MIW> create = update;
  if (onlyWhenConfigured) {
    create = [key, part, setter](MIW& w, schema::ResourceData& d, Client const&) -> Status {
      if (auto v = d.GetBoolIfPresent(key)) (part.fill(w).*setter)(*v);
      return {};
    };
  }
  return NewGenericField<MIW>({
      .resourceAffinity = affinity,
      .name = name,
      .schema = std::move(schema),
      .onRead = [key, part, member](MIW& w, schema::ResourceData& d, Client const&) -> Status {
        return SetOrFail(d, key, AnsweredValue(part, w, member));
      },
      .onCreate = create,
      .onUpdate = update,
  });
}

// A period in seconds: the read stores the service's (0 when the answer has
// none); create sends a value above 0; an update sends a value above 0 and
// null for 0 or a removed one. A negative period would never be sent, so it
// is refused at plan time.
template <typename R>
GenericField<MIW> MIPeriod(std::string_view affinity, std::string_view name, RecordPart<MIW, R> part,
                           std::optional<int64_t> R::*member, Setter<R, int64_t> setter) {
  std::string key(name);
  return NewGenericField<MIW>({
      .resourceAffinity = affinity,
      .name = name,
      .schema = NotNegative({.type = pluginsdk::schema::ValueType::kInt, .optional = true}),
      .onRead = [key, part, member](MIW& w, schema::ResourceData& d, Client const&) -> Status {
        return SetOrFail(d, key, AnsweredValue(part, w, member));
      },
      .onCreate = [key, part, setter](MIW& w, schema::ResourceData& d, Client const&) -> Status {
        if (auto v = d.GetInt(key); v > 0) (part.fill(w).*setter)(v);
        return {};
      },
      .onUpdate = [key, part, setter](MIW& w, schema::ResourceData& d, Client const&) -> Status {
        auto v = d.GetInt(key);
        (part.fill(w).*setter)(v > 0 ? std::optional<int64_t>(v) : std::nullopt);
        return {};
      },
  });
}

// A list of texts whose empty elements are dropped: the read stores the
// service's list (empty when the answer has none), unless the stored list
// differs from it only by those empty elements; create and update send the
// non-empty elements of a non-empty list, and nothing when it is emptied. A
// computed schema says that the service keeps its list then
// (ReadServiceKeptTextList).
template <typename R>
GenericField<MIW> MITexts(std::string_view affinity, std::string_view name, pluginsdk::schema::Schema schema,
                          RecordPart<MIW, R> part, std::optional<std::vector<std::string>> R::*member,
                          Setter<R, std::vector<std::string>> setter) {
  std::string key(name);
  auto write = [key, part, setter](MIW& w, schema::ResourceData& d, Client const&) -> Status {
    if (auto list = d.GetListIfSet(key)) (part.fill(w).*setter)(ExpandSubnetIDs(*list));
    return {};
  };
  bool const kept = schema.computed;
  return NewGenericField<MIW>({
      .resourceAffinity = affinity,
      .name = name,
      .schema = std::move(schema),
      .onRead = [key, part, member, kept](MIW& w, schema::ResourceData& d, Client const&) -> Status {
        auto service = AnsweredValue(part, w, member);
        return kept ? ReadServiceKeptTextList(d, key, service) : ReadTextList(d, key, service);
      },
      .onCreate = write,
      .onUpdate = write,
  });
}

}  // namespace tarvenix::plugin::commons
