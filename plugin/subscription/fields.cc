#include "plugin/subscription/fields.h"

#include <optional>
#include <string_view>
#include <utility>

#include <nlohmann/json.hpp>

namespace tarvenix::plugin::subscription {
namespace {

using apiclient::subscription::EventFormat;
using apiclient::subscription::Subscription;
using commons::Client;
using W = Subscription;

constexpr std::string_view kAffinity = "Subscription";

using TextOf = std::optional<std::string> const& (*)(Subscription const&);
using StoreText = void (*)(Subscription&, std::string);

schema::Schema requiredText() { return {.type = schema::ValueType::kString, .required = true}; }

commons::GenericField<W> textField(std::string_view name, schema::Schema attr, TextOf textOf, StoreText store) {
  std::string key(name);
  auto write = [key, store](W& s, schema::ResourceData& d, Client const&) -> Status {
    if (auto v = d.Get(key); v.IsString()) store(s, v.AsString());
    return {};
  };
  return commons::NewGenericField<W>({
      .resourceAffinity = kAffinity,
      .name = name,
      .schema = std::move(attr),
      .onRead = [key, textOf](W& s, schema::ResourceData& d, Client const&) -> Status {
        return commons::SetOrFail(d, key, textOf(s));
      },
      .onCreate = write,
      .onUpdate = write,
  });
}

nlohmann::json toJson(schema::Datum const& v) {
  switch (v.kind()) {
    case schema::Datum::Kind::kBool:
      return v.AsBool();
    case schema::Datum::Kind::kInt:
      return v.AsInt();
    case schema::Datum::Kind::kFloat:
      return v.AsFloat();
    case schema::Datum::Kind::kString:
      return v.AsString();
    case schema::Datum::Kind::kList:
    case schema::Datum::Kind::kSet: {
      nlohmann::json out = nlohmann::json::array();
      for (auto const& e : v.ListOr()) out.push_back(toJson(e));
      return out;
    }
    case schema::Datum::Kind::kMap: {
      nlohmann::json out = nlohmann::json::object();
      for (auto const& [k, e] : v.AsMap()) out[k] = toJson(e);
      return out;
    }
    case schema::Datum::Kind::kNil:
      break;
  }
  return nullptr;
}

schema::Datum toDatum(nlohmann::json const& j) {
  if (j.is_boolean()) return j.get<bool>();
  if (j.is_number_unsigned()) return static_cast<int64_t>(j.get<uint64_t>());
  if (j.is_number_integer()) return j.get<int64_t>();
  if (j.is_number_float()) return j.get<double>();
  if (j.is_string()) return j.get<std::string>();
  if (j.is_array()) {
    schema::List out;
    for (auto const& e : j) out.push_back(toDatum(e));
    return out;
  }
  if (j.is_object()) {
    schema::Map out;
    for (auto const& [k, e] : j.items()) out[k] = toDatum(e);
    return out;
  }
  return {};
}

Status readFormat(W& s, schema::ResourceData& d, Client const&) {
  if (!s.Format) return commons::SetOrFail(d, "format", schema::Datum());
  return commons::SetOrFail(d, "format", flattenFormat(*s.Format));
}

Status createFormat(W& s, schema::ResourceData& d, Client const&) {
  if (auto v = d.Get("format"); v.IsMap()) s.SetFormat(expandFormat(v.AsMap()));
  return {};
}

// An emptied format is sent as null: an empty object would be left out of
// the request, and the service would keep the format it has.
Status updateFormat(W& s, schema::ResourceData& d, Client const&) {
  auto v = d.Get("format");
  if (!v.IsMap()) return {};
  if (v.AsMap().empty()) {
    s.SetFormat(std::nullopt);
  } else {
    s.SetFormat(expandFormat(v.AsMap()));
  }
  return {};
}

}  // namespace

void Setup(commons::FieldsMap<W>& fields) {
  fields.Add(textField(
      "resource_id", requiredText(), [](Subscription const& s) -> auto const& { return s.ResourceID; },
      [](Subscription& s, std::string v) { s.SetResourceId(std::move(v)); }));

  schema::Schema eventType = requiredText();
  eventType.stateFunc = [](schema::Datum const& v) { return upperEventType(v.StringOr()); };
  fields.Add(textField(
      "event_type", std::move(eventType), [](Subscription const& s) -> auto const& { return s.EventType; },
      [](Subscription& s, std::string v) { s.SetEventType(upperEventType(std::move(v))); }));

  fields.Add(textField(
      "protocol", requiredText(), [](Subscription const& s) -> auto const& { return s.Protocol; },
      [](Subscription& s, std::string v) { s.SetProtocol(std::move(v)); }));
  fields.Add(textField(
      "endpoint", requiredText(), [](Subscription const& s) -> auto const& { return s.Endpoint; },
      [](Subscription& s, std::string v) { s.SetEndpoint(std::move(v)); }));

  fields.Add(commons::NewGenericField<W>({
      .resourceAffinity = kAffinity,
      .name = "format",
      .schema = {.type = schema::ValueType::kMap, .optional = true},
      .onRead = readFormat,
      .onCreate = createFormat,
      .onUpdate = updateFormat,
  }));
}

std::string upperEventType(std::string eventType) {
  for (char& c : eventType)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return eventType;
}

EventFormat expandFormat(schema::Map const& format) {
  EventFormat out;
  for (auto const& [key, v] : format) out[key] = toJson(v);
  return out;
}

schema::Map flattenFormat(EventFormat const& format) {
  schema::Map out;
  for (auto const& [key, v] : format) out[key] = toDatum(v);
  return out;
}

}  // namespace tarvenix::plugin::subscription
