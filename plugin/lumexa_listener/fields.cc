/*
 * Registers the listener's attributes. The plain ones are built by the shared LumexaFields
 * factories, while the TLS block has its own schema, set hash and callbacks. On create and update
 * the configured block is expanded into a TLSConfig and handed to the record's setter; on read the
 * record's TLSConfig is flattened back into a one-block list. Expansion, flattening and the
 * schema's state function agree on upper-case versions, and the hash ignores their case, so a
 * change to one must be matched in the others.
 */
#include "plugin/lumexa_listener/fields.h"

#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "apiclient/util/stringutil/stringify.h"
#include "apiclient/util/stringutil/strings.h"
#include "plugin/commons/lumexa_fields.h"
#include "pluginsdk/hashcode/hashcode.h"

namespace tarvenix::plugin::lumexa_listener {
namespace {

using apiclient::lumexa::Listener;
using apiclient::lumexa::TLSConfig;
using commons::Client;
using W = commons::LumexaListenerWrapper;
using F = commons::LumexaFields<Listener>;

constexpr std::string_view kAffinity = "Lumexa_Listener";
// Names the field and is also the key the read, create and update callbacks use, so all of them
// address the same attribute.
constexpr char kTLSConfig[] = "tls_config";

std::vector<std::string> texts(schema::Datum const& list) {
  std::vector<std::string> out;
  for (auto const& item : list.ListOr()) out.push_back(item.StringOr());
  return out;
}

// The one block of the set. Versions go out in upper case, the form the
// state keeps; empty entries of the lists keep their places.
TLSConfig expandListenerTLSConfig(schema::List const& blocks) {
  TLSConfig out;
  // The list must hold a block. Callers come here only after GetListIfSet gave a list, and the
  // schema's maxItems of 1 rules out a second block.
  schema::Datum const& block = blocks.front();
  // The type checks leave a member absent when the block has no value of that type, which keeps it
  // distinct from an empty text or false.
  if (auto v = block["max_version"]; v.IsString()) out.MaxVersion = apiclient::stringutil::ToUpper(v.StringOr());
  if (auto v = block["min_version"]; v.IsString()) out.MinVersion = apiclient::stringutil::ToUpper(v.StringOr());
  if (auto v = block["session_tickets_disabled"]; v.IsBool()) out.SessionTicketsDisabled = v.BoolOr();
  if (auto v = block["prefer_server_cipher_suites"]; v.IsBool()) out.PreferServerCipherSuites = v.BoolOr();
  if (auto v = block["certificate_ids"]; v.IsList()) out.CertificateIDs = texts(v);
  if (auto v = block["cipher_suites"]; v.IsList()) out.CipherSuites = texts(v);
  commons::Logf("[DEBUG] TLSConfig configuration: {}", apiclient::stringutil::Stringify(out));
  return out;
}

// The versions in upper case, the state function's form, whatever case the
// service answers in.
schema::Map flattenListenerTLSConfig(TLSConfig const& tls) {
  // Absent members become empty texts, false or empty lists, so the map holds all six keys of the
  // block's schema.
  return schema::Map{
      {"min_version", apiclient::stringutil::ToUpper(tls.MinVersion.value_or(""))},
      {"max_version", apiclient::stringutil::ToUpper(tls.MaxVersion.value_or(""))},
      {"session_tickets_disabled", tls.SessionTicketsDisabled.value_or(false)},
      {"prefer_server_cipher_suites", tls.PreferServerCipherSuites.value_or(false)},
      {"certificate_ids", tls.CertificateIDs.value_or(std::vector<std::string>{})},
      {"cipher_suites", tls.CipherSuites.value_or(std::vector<std::string>{})},
  };
}

// Blocks that differ only in the case of their versions are one block.
int64_t hashBalancerListenerTLSConfig(schema::Datum const& block) {
  // Versions TLS12 and TLS13, tickets flag false, cipher flag true, certificate c1 and suite s1
  // give the text tls12-tls13-false-true-c1-s1-.
  std::string text = fmt::format("{}-{}-{}-{}-", apiclient::stringutil::ToLower(block["min_version"].StringOr()),
                                 apiclient::stringutil::ToLower(block["max_version"].StringOr()),
                                 block["session_tickets_disabled"].BoolOr(),
                                 block["prefer_server_cipher_suites"].BoolOr());
  // Entries are added in list order, so swapping two different certificates changes the hashed
  // text.
  for (auto const& id : block["certificate_ids"].ListOr()) text += id.StringOr() + "-";
  for (auto const& suite : block["cipher_suites"].ListOr()) text += suite.StringOr() + "-";
  return pluginsdk::hashcode::String(text);
}

// All six members are required, so a configured block spells out both versions, both flags and
// both lists.
schema::Resource tlsConfigBlock() {
  schema::Schema const version{.type = schema::ValueType::kString,
                               .required = true,
                               .stateFunc = commons::UpperCaseStateFunc};
  schema::Schema const flag{.type = schema::ValueType::kBool, .required = true};
  schema::Schema const texts{.type = schema::ValueType::kList, .required = true, .elem = schema::ValueType::kString};
  return schema::Resource{.schema = {
                              {"certificate_ids", texts},
                              {"min_version", version},
                              {"max_version", version},
                              {"session_tickets_disabled", flag},
                              {"prefer_server_cipher_suites", flag},
                              {"cipher_suites", texts},
                          }};
}

commons::GenericField<W> tlsConfigField() {
  return commons::NewGenericField<W>({
      .resourceAffinity = kAffinity,
      .name = kTLSConfig,
      .schema = {.type = schema::ValueType::kSet,
                 .optional = true,
                 .elem = tlsConfigBlock(),
                 .maxItems = 1,
                 .set = hashBalancerListenerTLSConfig},
      .onRead = [](W& w, schema::ResourceData& d, Client const&) -> Status {
        auto const& tls = w.Get().TLSConfig;
        // No TLS settings in the record: an empty list clears the block from the state.
        if (!tls) return d.Set(kTLSConfig, schema::List{});
        return d.Set(kTLSConfig, schema::List{flattenListenerTLSConfig(*tls)});
      },
      .onCreate = [](W& w, schema::ResourceData& d, Client const&) -> Status {
        // Without a block the setter is not called and the record's TLSConfig stays as it was;
        // update differs and sets it to null.
        if (auto blocks = d.GetListIfSet(kTLSConfig)) w.Get().SetTLSConfig(expandListenerTLSConfig(*blocks));
        return {};
      },
      // Removed: sent as null, so that the service drops the settings.
      .onUpdate = [](W& w, schema::ResourceData& d, Client const&) -> Status {
        auto blocks = d.GetListIfSet(kTLSConfig);
        // The explicit optional gives both branches one type; a bare TLSConfig and nullopt have
        // none in common.
        w.Get().SetTLSConfig(blocks ? std::optional<TLSConfig>(expandListenerTLSConfig(*blocks)) : std::nullopt);
        return {};
      },
  });
}

}  // namespace

void Setup(commons::FieldsMap<W>& fields) {
  fields.Add(F::Text(kAffinity, "balancer_id", F::kRequired, &Listener::BalancerID, &Listener::SetBalancerId));
  fields.Add(F::Int(kAffinity, "port", F::kRequired | F::kSentWhenSet, &Listener::Port, &Listener::SetPort));
  fields.Add(F::Text(kAffinity, "protocol", F::kRequired | F::kSentWhenSet | F::kUpperCase, &Listener::Protocol,
                     &Listener::SetProtocol));
  fields.Add(tlsConfigField());
  fields.Add(F::Tags(kAffinity, &Listener::Tags, &Listener::SetTags));
}

}  // namespace tarvenix::plugin::lumexa_listener
