/*
 * Copies the attributes of a subscription between the resource data and the record. The four
 * required texts share one field maker, which gets a getter and a setter for each. `format` has
 * its own callbacks because it is a free JSON object, and its update needs the previous value to
 * name the keys that were removed. The event type is put in upper case both in the state and in
 * the record, so the two forms agree.
 */
#include "plugin/subscription/fields.h"

#include <optional>
#include <string_view>
#include <utility>

#include <nlohmann/json.hpp>

#include "plugin/commons/datum_json.h"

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

// Create and update share one write step, which stores any text, an empty one included, and skips
// a value that is not a text. The getter and setter are plain function pointers, so the lambdas
// passed in Setup cannot capture anything.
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

// A record without a format clears the stored one instead of leaving it.
Status readFormat(W& s, schema::ResourceData& d, Client const&) {
  if (!s.Format) return commons::SetOrFail(d, "format", schema::Datum());
  return commons::SetOrFail(d, "format", flattenFormat(*s.Format));
}

// Nothing is held yet on create, so no removed keys have to be named.
Status createFormat(W& s, schema::ResourceData& d, Client const&) {
  if (auto v = d.Get("format"); v.IsMap()) s.SetFormat(expandFormat(v.AsMap()));
  return {};
}

// An emptied format is sent as null: an empty object would be left out of
// the request, and the service would keep the format it has. A removed key
// is sent as null within the format, since the service merges the object it
// is sent into the one it holds.
Status updateFormat(W& s, schema::ResourceData& d, Client const&) {
  auto [before, v] = d.GetChange("format");
  if (!v.IsMap()) return {};
  if (v.AsMap().empty()) {
    s.SetFormat(std::nullopt);
    return {};
  }
  EventFormat format = expandFormat(v.AsMap());
  // try_emplace adds a null only where the new format lacks the key and never overwrites a new
  // value: from `{a: 1, b: 2}` to `{a: 3}` the request holds `{a: 3, b: null}`.
  if (before.IsMap())
    for (auto const& [key, old] : before.AsMap()) format.try_emplace(key, nullptr);
  s.SetFormat(std::move(format));
  return {};
}

}  // namespace

void Setup(commons::FieldsMap<W>& fields) {
  fields.Add(textField(
      "resource_id", requiredText(), [](Subscription const& s) -> auto const& { return s.ResourceID; },
      [](Subscription& s, std::string v) { s.SetResourceId(std::move(v)); }));

  schema::Schema eventType = requiredText();
  // Normalizes what the state keeps, so that an event type written in lower case does not differ
  // from the stored one.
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

// Changes only the letters a to z, independent of the locale; digits, underscores and other bytes
// stay, so `scale_up2` becomes `SCALE_UP2`.
std::string upperEventType(std::string eventType) {
  for (char& c : eventType)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return eventType;
}

EventFormat expandFormat(schema::Map const& format) {
  EventFormat out;
  for (auto const& [key, v] : format) out[key] = commons::DatumToJSON(v);
  return out;
}

schema::Map flattenFormat(EventFormat const& format) {
  schema::Map out;
  for (auto const& [key, v] : format) out[key] = commons::JSONToDatum(v);
  return out;
}

}  // namespace tarvenix::plugin::subscription
