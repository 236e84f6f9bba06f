#include "plugin/vandrell_azure_login/fields.h"

#include "plugin/commons/vandrell_azure_parts.h"

namespace tarvenix::plugin::vandrell_azure_login {
namespace {

namespace azure = apiclient::vandrell::azure;
using W = commons::VandrellAzureWrapper;
using commons::Client;

constexpr char kLogin[] = "login";

constexpr char kPassword[] = "login.0.password";

// A removed block sends nothing: the service keeps its login.
Status create(W& w, schema::ResourceData& d, Client const&) {
  if (auto blocks = d.GetListIfSet(kLogin)) commons::AzureLaunchSpecOf(w.GetVandrell()).SetLogin(expandAzureGroupLogin(*blocks));
  return {};
}

// As create; a password removed from a block that stays is sent as null, so
// that the service drops it rather than keep it (and the next read bring it
// back as a change).
Status update(W& w, schema::ResourceData& d, Client const& meta) {
  if (auto st = create(w, d, meta); !st) return st;
  auto& spec = commons::AzureLaunchSpecOf(w.GetVandrell());
  auto const [before, after] = d.GetChange(kPassword);
  if (spec.Login && !spec.Login->Password && !before.StringOr().empty() && after.StringOr().empty())
    spec.Login->SetPassword(std::nullopt);
  return {};
}

}  // namespace

azure::Login expandAzureGroupLogin(schema::List const& blocks) {
  azure::Login login;
  if (auto const* block = commons::AzureFirstBlock(blocks)) {
    if (auto v = commons::AzureBlockText(*block, "user_name")) login.SetUserName(*v);
    if (auto v = commons::AzureBlockText(*block, "ssh_public_key")) login.SetSSHPublicKey(*v);
    if (auto v = commons::AzureBlockText(*block, "password")) login.SetPassword(*v);
  }
  return login;
}

void Setup(commons::FieldsMap<W>& fields) {
  fields.Add(commons::NewGenericField<W>({
      .resourceAffinity = kAffinity,
      .name = kLogin,
      // Computed as well: removing the block sends nothing and the read brings
      // the service's login back, so the removal plans no change.
      .schema = {.type = schema::ValueType::kList,
                 .optional = true,
                 .computed = true,
                 .elem = schema::Resource{.schema =
                                              {
                                                  {"user_name", {.type = schema::ValueType::kString, .required = true}},
                                                  {"password",
                                                   {.type = schema::ValueType::kString, .optional = true, .sensitive = true}},
                                                  {"ssh_public_key",
                                                   {.type = schema::ValueType::kString, .optional = true}},
                                              }},
                 .maxItems = 1},
      // An answer without a password (the service need not show it) keeps
      // the one the state holds: it still is the group's.
      .onRead = [](W& w, schema::ResourceData& d, Client const&) -> Status {
        auto const* spec = commons::FindAzureLaunchSpec(w.GetVandrell());
        schema::List blocks;
        if (spec && spec->Login) {
          blocks.emplace_back(schema::Map{
              {"user_name", spec->Login->UserName.value_or("")},
              {"ssh_public_key", spec->Login->SSHPublicKey.value_or("")},
              {"password", spec->Login->Password ? *spec->Login->Password : d.GetString(kPassword)},
          });
        }
        return commons::SetOrFail(d, kLogin, blocks);
      },
      .onCreate = create,
      .onUpdate = update,
  }));
}

}  // namespace tarvenix::plugin::vandrell_azure_login
