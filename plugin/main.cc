// The plugin's entry: the host starts this binary and talks to it over its
// plugin protocol until it ends the process.
#include <cstdio>

#include <fmt/format.h>

#include "apiclient/featureflag/featureflag.h"
#include "plugin/commons/log.h"
#include "plugin/provider/provider.h"
#include "plugin/version/version.h"
#include "pluginsdk/schema/grpc_provider.h"
#include "pluginsdk/server/serve.h"

int main() {
  using namespace tarvenix;
  plugin::commons::StartUp();
  if (auto st = plugin::version::Init(); !st) {
    fmt::print(stderr, "[ERROR] {}\n", st.error());
    return 1;
  }
  // The feature flags of TARVENIX_FEATURE_FLAGS apply from the start.
  (void)apiclient::featureflag::MergeCredentialsChain();

  // The provider definition is built on the host's first call, not before the
  // handshake.
  return pluginsdk::server::Serve([] { return pluginsdk::schema::NewGRPCProviderServer(plugin::provider::Provider()); });
}
