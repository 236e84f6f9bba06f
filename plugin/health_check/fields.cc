/*
 * Copies the health check's attributes between the resource data and the wrapper's HealthCheck
 * record. The top-level texts share one field builder, while the proxy port and the `check` block
 * have callbacks of their own. In the block the endpoint and the timeout each have two spellings,
 * so a read also needs the block already held in order to choose which one gets the service's
 * value. expandCheck and flattenCheck must agree on which values go out as null, otherwise such a
 * value would show as a change after each read.
 */
#include "plugin/health_check/fields.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace tarvenix::plugin::health_check {
namespace {

using apiclient::healthcheck::Check;
using commons::Client;
using W = commons::HealthCheckWrapper;

constexpr std::string_view kAffinity = "Health_Check";

// The block's attribute names.
constexpr char kProtocol[] = "protocol";
constexpr char kPort[] = "port";
constexpr char kEndpoint[] = "endpoint";
// Differs from kEndpoint only in the case of one letter, but names a separate attribute; mixing up
// the two compiles without complaint.
constexpr char kEndPoint[] = "end_point";
constexpr char kInterval[] = "interval";
constexpr char kTimeout[] = "timeout";
// The other spelling of kTimeout, used for sending only when `timeout` is not positive.
constexpr char kTimeOut[] = "time_out";
constexpr char kUnhealthy[] = "unhealthy";
constexpr char kHealthy[] = "healthy";

schema::Schema stringAttr(bool required) {
  return {.type = schema::ValueType::kString, .optional = !required, .required = required};
}
schema::Schema intAttr(bool required) {
  return {.type = schema::ValueType::kInt, .optional = !required, .required = required};
}

// Both spellings of the endpoint and of the timeout are optional, and the schema lets them stand
// together; expandCheck decides which one is sent.
schema::Resource checkBlock() {
  return schema::Resource{.schema = {
                              {kProtocol, stringAttr(true)},
                              {kPort, intAttr(true)},
                              {kEndpoint, stringAttr(false)},
                              {kEndPoint, stringAttr(false)},
                              {kInterval, intAttr(true)},
                              {kTimeout, intAttr(false)},
                              {kTimeOut, intAttr(false)},
                              {kUnhealthy, intAttr(true)},
                              {kHealthy, intAttr(true)},
                          }};
}

// A positive count, else none (sent as null).
std::optional<int64_t> positive(int64_t v) {
  if (v > 0) return v;
  return std::nullopt;
}
std::optional<std::string> nonEmpty(std::string v) {
  if (!v.empty()) return v;
  return std::nullopt;
}

// ---- name, resource_id, proxy_address: plain texts --------------------------

using apiclient::healthcheck::HealthCheck;
using TextOf = std::optional<std::string> const& (*)(HealthCheck const&);
using StoreText = void (*)(HealthCheck&, std::string);

// Builds the field of one top-level text. One write step serves create and update, and it stores
// the text without testing whether it is set. The getter and setter are plain function pointers,
// so the lambdas passed for them must capture nothing.
commons::GenericField<W> textField(std::string_view name, bool required, TextOf textOf, StoreText store) {
  // The callbacks run after this call has returned, so they capture an owned copy of the name
  // instead of the view.
  std::string key(name);
  auto write = [key, store](W& w, schema::ResourceData& d, Client const&) -> Status {
    store(w.GetHealthCheck(), d.GetString(key));
    return {};
  };
  return commons::NewGenericField<W>({
      .resourceAffinity = kAffinity,
      .name = name,
      .schema = stringAttr(required),
      .onRead = [key, textOf](W& w, schema::ResourceData& d, Client const&) -> Status {
        // Hands over the optional itself, not an empty text in place of an absent one.
        return commons::SetOrFail(d, key, textOf(w.GetHealthCheck()));
      },
      .onCreate = write,
      .onUpdate = write,
  });
}

// ---- proxy_port ---------------------------------------------------------------

Status setProxyPort(W& w, schema::ResourceData& d, Client const&) {
  // An unset port leaves the record alone on update as well as on create; no null is stored for
  // it.
  if (auto port = d.GetIntIfSet("proxy_port")) w.GetHealthCheck().SetProxyPort(*port);
  return {};
}

commons::GenericField<W> proxyPortField() {
  return commons::NewGenericField<W>({
      .resourceAffinity = kAffinity,
      .name = "proxy_port",
      .schema = intAttr(false),
      .onRead = [](W& w, schema::ResourceData& d, Client const&) -> Status {
        return commons::SetOrFail(d, "proxy_port", w.GetHealthCheck().ProxyPort.value_or(0));
      },
      .onCreate = setProxyPort,
      .onUpdate = setProxyPort,
  });
}

// ---- check ----------------------------------------------------------------------

Status readCheck(W& w, schema::ResourceData& d, Client const&) {
  auto const& check = w.GetHealthCheck().Check;
  // Without a check in the record the held block is replaced by an empty list.
  if (!check) return commons::SetOrFail(d, "check", schema::List{});
  schema::List heldList = d.GetList("check");
  // With no block held the map is empty, and flattenCheck then puts the service's values under
  // `endpoint` and `timeout`.
  schema::Map held = heldList.empty() ? schema::Map{} : heldList.front().MapOr();
  return commons::SetOrFail(d, "check", schema::List{flattenCheck(*check, held)});
}

Status createCheck(W& w, schema::ResourceData& d, Client const&) {
  if (auto check = d.GetListIfSet("check")) w.GetHealthCheck().SetCheck(expandCheck(*check));
  return {};
}

// A removed block is sent as null, so that the service drops its settings.
Status updateCheck(W& w, schema::ResourceData& d, Client const&) {
  if (auto check = d.GetListIfSet("check")) {
    w.GetHealthCheck().SetCheck(expandCheck(*check));
  } else {
    w.GetHealthCheck().SetCheck(std::nullopt);
  }
  return {};
}

// One block at most, which is why the callbacks look only at the front of the list.
commons::GenericField<W> checkField() {
  return commons::NewGenericField<W>({
      .resourceAffinity = kAffinity,
      .name = "check",
      .schema = {.type = schema::ValueType::kList, .optional = true, .elem = checkBlock(), .maxItems = 1},
      .onRead = readCheck,
      .onCreate = createCheck,
      .onUpdate = updateCheck,
  });
}

}  // namespace

void Setup(commons::FieldsMap<W>& fields) {
  // The `auto const&` return gives the getter the exact type that TextOf asks for; with plain
  // `auto` it would return a copy and no longer convert to the pointer.
  fields.Add(textField(
      "name", false, [](HealthCheck const& hc) -> auto const& { return hc.Name; },
      [](HealthCheck& hc, std::string v) { hc.SetName(std::move(v)); }));
  fields.Add(textField(
      "resource_id", true, [](HealthCheck const& hc) -> auto const& { return hc.ResourceID; },
      [](HealthCheck& hc, std::string v) { hc.SetResourceId(std::move(v)); }));
  fields.Add(textField(
      "proxy_address", true, [](HealthCheck const& hc) -> auto const& { return hc.ProxyAddr; },
      [](HealthCheck& hc, std::string v) { hc.SetProxyAddr(std::move(v)); }));
  fields.Add(proxyPortField());
  fields.Add(checkField());
}

Check expandCheck(schema::List const& check) {
  Check out;
  // Emptiness is tested first, since front() needs an element.
  if (check.empty() || check.front().IsNil()) return out;
  schema::Datum const& block = check.front();

  // An empty protocol goes out as null like the other members, so that a
  // cleared value clears the service's one too.
  out.SetProtocol(nonEmpty(block[kProtocol].StringOr()));
  // Each setter is called even when there is no value, so that the member goes out as null: a port
  // of 0 or -1 clears the service's port.
  out.SetPort(positive(block[kPort].IntOr()));
  auto endpoint = nonEmpty(block[kEndpoint].StringOr());
  // Looked at only when `endpoint` is empty: "/a" there and "/b" in `end_point` sends "/a".
  if (!endpoint) endpoint = nonEmpty(block[kEndPoint].StringOr());
  out.SetEndpoint(endpoint);
  out.SetInterval(positive(block[kInterval].IntOr()));
  auto timeout = positive(block[kTimeout].IntOr());
  // The fallback depends on the sign, not on presence: `timeout` -1 with `time_out` 5 sends 5,
  // while 3 with 5 sends 3.
  if (!timeout) timeout = positive(block[kTimeOut].IntOr());
  out.SetTimeout(timeout);
  out.SetUnhealthy(positive(block[kUnhealthy].IntOr()));
  out.SetHealthy(positive(block[kHealthy].IntOr()));
  return out;
}

schema::Map flattenCheck(Check const& check, schema::Map const& held) {
  // A key missing from `held` counts as an empty text or 0, so an empty map needs no special case
  // below.
  auto heldText = [&](char const* key) {
    auto it = held.find(key);
    return it == held.end() ? std::string() : it->second.StringOr();
  };
  auto heldInt = [&](char const* key) {
    auto it = held.find(key);
    return it == held.end() ? int64_t{0} : it->second.IntOr();
  };

  // A count the service does not hold keeps a held value that is not
  // positive: that value goes out as null too, so writing 0 over it would
  // show a change that the next update cannot make.
  auto count = [&](char const* key, std::optional<int64_t> const& service) -> int64_t {
    if (service) return *service;
    // A held -1 stays -1 and a held 0 stays 0, but a held 10 becomes 0, so the loss of a value
    // that was sent does show as a change.
    return std::min<int64_t>(heldInt(key), 0);
  };

  schema::Map out;
  out[kProtocol] = check.Protocol.value_or("");
  out[kPort] = count(kPort, check.Port);
  out[kInterval] = count(kInterval, check.Interval);
  out[kUnhealthy] = count(kUnhealthy, check.Unhealthy);
  out[kHealthy] = count(kHealthy, check.Healthy);

  std::string endpoint = check.Endpoint.value_or("");
  // Mirrors the choice in expandCheck: `end_point` was the one sent only if `endpoint` was empty.
  // A held `end_point` of "/b" alone therefore receives the service's text, and `endpoint` stays
  // empty.
  if (heldText(kEndpoint).empty() && !heldText(kEndPoint).empty()) {
    out[kEndpoint] = std::string();
    out[kEndPoint] = endpoint;
  } else {
    out[kEndpoint] = endpoint;
    // When `endpoint` is set this text was not sent, so it is copied back as held and shows no
    // change.
    out[kEndPoint] = heldText(kEndPoint);
  }

  int64_t timeout = check.Timeout.value_or(0);
  // Held values of -1 and 0 come back as -1 and 0 when the service has no timeout, because both
  // were sent as null.
  if (!check.Timeout && heldInt(kTimeout) <= 0 && heldInt(kTimeOut) <= 0) {
    // Neither spelling sends a timeout, and the service holds none.
    out[kTimeout] = heldInt(kTimeout);
    out[kTimeOut] = heldInt(kTimeOut);
  } else if (heldInt(kTimeout) <= 0 && heldInt(kTimeOut) > 0) {
    // The service's timeout came from `time_out`; `timeout` keeps the held
    // value that was not sent, as the counts do.
    out[kTimeout] = heldInt(kTimeout);
    // If the service holds no timeout this is 0, so a held `time_out` of 5 shows as changed.
    out[kTimeOut] = timeout;
  } else {
    // Reached with a positive held `timeout`, or when neither spelling is positive but the service
    // does hold a value.
    out[kTimeout] = timeout;
    out[kTimeOut] = heldInt(kTimeOut);
  }
  return out;
}

}  // namespace tarvenix::plugin::health_check
