#include "plugin/vandrell_azure_login/fields.h"

#include "plugin/commons/vandrell_azure_parts.h"

namespace tarvenix::plugin::vandrell_azure_login {
namespace {

namespace azure = apiclient::vandrell::azure;
using W = commons::VandrellAzureWrapper;
using commons::Client;

constexpr char kLogin[] = "login";

// A removed block sends nothing: the service keeps its login.
Status write(W& w, schema::ResourceData& d, Client const&) {
  if (auto blocks = d.GetListIfSet(kLogin)) commons::AzureLaunchSpecOf(w.GetVandrell()).SetLogin(expandAzureGroupLogin(*blocks));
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
      .onRead = [](W& w, schema::ResourceData& d, Client const&) -> Status {
        auto const* spec = commons::FindAzureLaunchSpec(w.GetVandrell());
        schema::List blocks;
        if (spec && spec->Login) {
          blocks.emplace_back(schema::Map{
              {"user_name", spec->Login->UserName.value_or("")},
              {"ssh_public_key", spec->Login->SSHPublicKey.value_or("")},
              {"password", spec->Login->Password.value_or("")},
          });
        }
        return commons::SetOrFail(d, kLogin, blocks);
      },
      .onCreate = write,
      .onUpdate = write,
  }));
}

}  // namespace tarvenix::plugin::vandrell_azure_login
