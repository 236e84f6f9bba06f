// Fields that several resources declare alike, each over the part of its
// wrapper's record that holds the attribute:
//
//   commons::RecordPart<W, aws::ECSLaunchSpecification> const spec{
//       .fill = [](W& w) -> auto& { return commons::LaunchSpecificationOf(w.GetECSCluster()); },
//       .read = [](W const& w) { return commons::ReadLaunchSpecification(w.GetECSCluster()); },
//   };
//   fields.Add(commons::UserDataField<W>(kAffinity, spec, &Spec::UserData, &Spec::SetUserData));
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "plugin/commons/common_tarvenix_resource.h"
#include "plugin/commons/field_rules.h"

namespace tarvenix::plugin::commons {

// The record a field's callbacks work on: `fill` gives it for a create or an
// update (made when absent), `read` as the service answered it (null when the
// answer lacks it).
template <typename W, typename R>
struct RecordPart {
  std::function<R&(W&)> fill;
  std::function<R const*(W const&)> read;
};

template <typename R, typename T>
using Setter = R& (R::*)(std::optional<T>);

// What a required text's create and update do with an empty text.
enum class EmptyText {
  kSent,     // sent as ""
  kLeftOut,  // the key is left out of the request
};

// A required text: create and update send the configured text (an empty one
// as `empty` says); the read stores the service's ("" when the answer has
// none).
template <typename W, typename R>
GenericField<W> RequiredTextField(std::string_view affinity, std::string_view name, RecordPart<W, R> part,
                                  std::optional<std::string> R::*member, Setter<R, std::string> setter,
                                  EmptyText empty = EmptyText::kSent) {
  std::string key(name);
  auto write = [key, part, setter, empty](W& w, schema::ResourceData& d, Client const&) -> Status {
    std::string text = d.GetString(key);
    if (text.empty() && empty == EmptyText::kLeftOut) return {};
    (part.fill(w).*setter)(std::move(text));
    return {};
  };
  return NewGenericField<W>({
      .resourceAffinity = affinity,
      .name = name,
      .schema = {.type = pluginsdk::schema::ValueType::kString, .required = true},
      .onRead = [key, part, member](W& w, schema::ResourceData& d, Client const&) -> Status {
        R const* r = part.read(w);
        return SetOrFail(d, key, r != nullptr ? (r->*member).value_or("") : std::string());
      },
      .onCreate = write,
      .onUpdate = write,
  });
}

// A user data or script attribute under `name`: kept and sent as Base64; a
// plan from empty to the digest of empty input, or back, shows no difference.
// The read stores the service's value by the user-data rule; create sends a
// non-empty value; update sends an emptied one as null.
template <typename W, typename R>
GenericField<W> ScriptField(std::string_view affinity, std::string_view name, RecordPart<W, R> part,
                            std::optional<std::string> R::*member, Setter<R, std::string> setter) {
  std::string key(name);
  return NewGenericField<W>({
      .resourceAffinity = affinity,
      .name = name,
      .schema = ScriptSchema(),
      .onRead = [key, part, member](W& w, schema::ResourceData& d, Client const&) -> Status {
        R const* r = part.read(w);
        return SetOrFail(d, key, ReadBackUserData(d, key, r != nullptr ? (r->*member).value_or("") : ""));
      },
      .onCreate = [key, part, setter](W& w, schema::ResourceData& d, Client const&) -> Status {
        if (auto v = d.GetStringIfSet(key)) (part.fill(w).*setter)(Base64Encode(*v));
        return {};
      },
      .onUpdate = [key, part, setter](W& w, schema::ResourceData& d, Client const&) -> Status {
        auto v = d.GetStringIfSet(key);
        (part.fill(w).*setter)(v ? std::optional<std::string>(Base64Encode(*v)) : std::nullopt);
        return {};
      },
  });
}

// `user_data`, by the rule above.
template <typename W, typename R>
GenericField<W> UserDataField(std::string_view affinity, RecordPart<W, R> part, std::optional<std::string> R::*member,
                              Setter<R, std::string> setter) {
  return ScriptField(affinity, "user_data", std::move(part), member, setter);
}

// `iam_instance_profile`: an instance-profile ARN goes out as the profile's
// ARN, any other text as its name; the read stores the ARN, else the name.
// Create sends a non-empty value; update sends an emptied one as null.
template <typename W, typename R, typename Profile>
GenericField<W> InstanceProfileField(std::string_view affinity, RecordPart<W, R> part,
                                     std::optional<Profile> R::*member, Setter<R, Profile> setter) {
  static constexpr char kName[] = "iam_instance_profile";
  return NewGenericField<W>({
      .resourceAffinity = affinity,
      .name = kName,
      .schema = {.type = pluginsdk::schema::ValueType::kString, .optional = true},
      .onRead = [part, member](W& w, schema::ResourceData& d, Client const&) -> Status {
        R const* r = part.read(w);
        return SetOrFail(d, kName, r != nullptr ? FlattenInstanceProfile(r->*member) : std::string());
      },
      .onCreate = [part, setter](W& w, schema::ResourceData& d, Client const&) -> Status {
        if (auto v = d.GetStringIfSet(kName)) (part.fill(w).*setter)(ExpandInstanceProfile<Profile>(*v));
        return {};
      },
      .onUpdate = [part, setter](W& w, schema::ResourceData& d, Client const&) -> Status {
        auto v = d.GetStringIfSet(kName);
        (part.fill(w).*setter)(v ? std::optional<Profile>(ExpandInstanceProfile<Profile>(*v)) : std::nullopt);
        return {};
      },
  });
}

// A list of texts under `name` (with its schema): the read stores the
// service's list (empty when the answer has none); create sends the list (an
// empty one is left out of the request); update sends an emptied list as null.
template <typename W, typename R>
GenericField<W> StringListField(std::string_view affinity, std::string_view name, pluginsdk::schema::Schema schema,
                                RecordPart<W, R> part, std::optional<std::vector<std::string>> R::*member,
                                Setter<R, std::vector<std::string>> setter) {
  std::string key(name);
  auto strings = [key](schema::ResourceData const& d) {
    std::vector<std::string> out;
    for (auto const& item : d.GetList(key)) out.push_back(item.StringOr());
    return out;
  };
  return NewGenericField<W>({
      .resourceAffinity = affinity,
      .name = name,
      .schema = std::move(schema),
      .onRead = [key, part, member](W& w, schema::ResourceData& d, Client const&) -> Status {
        R const* r = part.read(w);
        return SetOrFail(d, key, r != nullptr ? (r->*member).value_or(std::vector<std::string>{}) : std::vector<std::string>{});
      },
      .onCreate = [part, setter, strings](W& w, schema::ResourceData& d, Client const&) -> Status {
        (part.fill(w).*setter)(strings(d));
        return {};
      },
      .onUpdate = [part, setter, strings](W& w, schema::ResourceData& d, Client const&) -> Status {
        auto list = strings(d);
        (part.fill(w).*setter)(list.empty() ? std::nullopt : std::optional(std::move(list)));
        return {};
      },
  });
}

}  // namespace tarvenix::plugin::commons
