// Fields that the six load-balancer resources declare alike, over the record
// their wrapper holds. Every callback writes only its own member of the record
// (or its own attribute on read), so the walks' order never matters.
//
//   using F = commons::LumexaFields<lumexa::Target>;
//   fields.Add(F::Text(kAffinity, "host", F::kRequired | F::kSentWhenSet, &Target::Host, &Target::SetHost));
//   fields.Add(F::Tags(kAffinity, &Target::Tags, &Target::SetTags));
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "apiclient/service/lumexa/tag.h"
#include "apiclient/util/stringutil/strings.h"
#include "plugin/commons/common_lumexa.h"
#include "plugin/commons/common_tarvenix_resource.h"
#include "plugin/commons/field_rules.h"

namespace tarvenix::plugin::commons {

// The state function of protocols and TLS versions: the upper-case text, the
// form the service uses; it is also the form sent.
inline std::string UpperCaseStateFunc(schema::Datum const& value) {
  return apiclient::stringutil::ToUpper(value.StringOr());
}

// The schema of a `tags` set: key/value blocks hashed by HashKV.
inline schema::Schema LumexaTagsSchema() {
  return schema::Schema{
      .type = schema::ValueType::kSet,
      .optional = true,
      .elem = schema::Resource{.schema = {{"key", {.type = schema::ValueType::kString, .required = true}},
                                          {"value", {.type = schema::ValueType::kString, .required = true}}}},
      .set = HashKV,
  };
}

template <class R>
struct LumexaFields {
  using W = LumexaWrapper<R>;
  template <class T>
  using Member = std::optional<T> R::*;
  template <class T>
  using Setter = R& (R::*)(std::optional<T>);

  // How a plain attribute is declared and sent.
  enum Options : unsigned {
    kRequired = 1,     // required in the configuration (else optional)
    kSentWhenSet = 2,  // sent only when set (not empty, not 0); else always, "" or 0 included
    kUpperCase = 4,    // kept in the state, sent and read back in upper case
    kNotRead = 8,      // the read leaves the attribute alone
    // Optional and Computed: a removal sends nothing and the service keeps
    // its value, so the state holds what the read brings back and the
    // removal plans nothing.
    kKeptByService = 16,
  };

  // The schema of a plain attribute of this type with these options.
  static schema::Schema Declared(schema::ValueType type, unsigned options, schema::Datum defaultValue = {}) {
    schema::Schema s{.type = type,
                     .optional = !(options & kRequired),
                     .required = (options & kRequired) != 0,
                     .computed = (options & kKeptByService) != 0,
                     .defaultValue = std::move(defaultValue)};
    if (type == schema::ValueType::kList) s.elem = schema::ValueType::kString;
    if (options & kUpperCase) s.stateFunc = UpperCaseStateFunc;
    return s;
  }

  // A text attribute; the read stores the service's text ("" when it has none).
  static GenericField<W> Text(std::string_view affinity, std::string_view name, unsigned options,
                              Member<std::string> member, Setter<std::string> setter,
                              schema::Datum defaultValue = {}) {
    std::string key(name);
    auto write = [key, options, setter](W& w, schema::ResourceData& d, Client const&) -> Status {
      std::optional<std::string> value;
      if (options & kSentWhenSet) {
        value = d.GetStringIfSet(key);
      } else {
        value = d.GetString(key);
      }
      if (!value) return {};
      if (options & kUpperCase) *value = apiclient::stringutil::ToUpper(*value);
      (w.Get().*setter)(std::move(*value));
      return {};
    };
    return NewGenericField<W>({
        .resourceAffinity = affinity,
        .name = name,
        .schema = Declared(schema::ValueType::kString, options, std::move(defaultValue)),
        .onRead = [key, options, member](W& w, schema::ResourceData& d, Client const&) -> Status {
          if (options & kNotRead) return {};
          std::string text = (w.Get().*member).value_or("");
          // The state function's form, whatever case the service answers in.
          if (options & kUpperCase) text = apiclient::stringutil::ToUpper(text);
          return SetOrFail(d, key, text);
        },
        .onCreate = write,
        .onUpdate = write,
    });
  }

  // An integer attribute; the read stores the service's number (0 when it has
  // none). With kSentWhenSet create and update send only a value other than
  // 0; else they send the value, 0 included.
  static GenericField<W> Int(std::string_view affinity, std::string_view name, unsigned options,
                             Member<int64_t> member, Setter<int64_t> setter, schema::Datum defaultValue = {}) {
    std::string key(name);
    auto write = [key, options, setter](W& w, schema::ResourceData& d, Client const&) -> Status {
      std::optional<int64_t> value;
      if (options & kSentWhenSet) {
        value = d.GetIntIfSet(key);
      } else {
        value = d.GetInt(key);
      }
      if (value) (w.Get().*setter)(*value);
      return {};
    };
    return NewGenericField<W>({
        .resourceAffinity = affinity,
        .name = name,
        .schema = Declared(schema::ValueType::kInt, options, std::move(defaultValue)),
        .onRead = [key, member](W& w, schema::ResourceData& d, Client const&) -> Status {
          return SetOrFail(d, key, (w.Get().*member).value_or(0));
        },
        .onCreate = write,
        .onUpdate = write,
    });
  }

  // A list of ids or names: empty entries are dropped; the list is sent when
  // it holds any entry. The read stores the service's list (empty when it has
  // none) unless the stored one holds the same entries and empty ones.
  static GenericField<W> TextList(std::string_view affinity, std::string_view name, unsigned options,
                                  Member<std::vector<std::string>> member, Setter<std::vector<std::string>> setter) {
    std::string key(name);
    auto write = [key, setter](W& w, schema::ResourceData& d, Client const&) -> Status {
      if (auto list = d.GetListIfSet(key)) (w.Get().*setter)(ExpandSubnetIDs(schema::Datum(*list)));
      return {};
    };
    return NewGenericField<W>({
        .resourceAffinity = affinity,
        .name = name,
        .schema = Declared(schema::ValueType::kList, options),
        .onRead = [key, options, member](W& w, schema::ResourceData& d, Client const&) -> Status {
          auto service = (w.Get().*member).value_or(std::vector<std::string>{});
          if (options & kKeptByService) return ReadServiceKeptTextList(d, key, service);
          return ReadTextList(d, key, service);
        },
        .onCreate = write,
        .onUpdate = write,
    });
  }

  // `tags`: key/value blocks. Create sends them when there are any; an update
  // that removed every block sends null. The read stores the service's tags.
  static GenericField<W> Tags(std::string_view affinity, Member<std::vector<apiclient::lumexa::Tag>> member,
                              Setter<std::vector<apiclient::lumexa::Tag>> setter) {
    using Tag = apiclient::lumexa::Tag;
    static constexpr char kName[] = "tags";
    return NewGenericField<W>({
        .resourceAffinity = affinity,
        .name = kName,
        .schema = LumexaTagsSchema(),
        .onRead = [member](W& w, schema::ResourceData& d, Client const&) -> Status {
          return SetOrFail(d, kName, FlattenTags((w.Get().*member).value_or(std::vector<Tag>{})));
        },
        .onCreate = [setter](W& w, schema::ResourceData& d, Client const&) -> Status {
          auto set = d.GetListIfSet(kName);
          if (!set) return {};
          auto tags = ExpandTags<Tag>(schema::Datum(*set));
          if (!tags) return std::move(tags).error();
          (w.Get().*setter)(std::move(*tags));
          return {};
        },
        .onUpdate = [setter](W& w, schema::ResourceData& d, Client const&) -> Status {
          auto set = d.GetListIfSet(kName);
          if (!set) {
            (w.Get().*setter)(std::nullopt);
            return {};
          }
          auto tags = ExpandTags<Tag>(schema::Datum(*set));
          if (!tags) return std::move(tags).error();
          (w.Get().*setter)(std::move(*tags));
          return {};
        },
    });
  }
};

}  // namespace tarvenix::plugin::commons
