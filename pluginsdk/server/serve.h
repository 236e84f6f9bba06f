// The plugin's entry: serves a provider over plugin protocol 5 the way the
// host's plugin system expects, until the host ends the process.
#pragma once

#include <functional>
#include <memory>

#include "pluginsdk/tfprotov5/provider_server.h"

namespace tarvenix::pluginsdk::server {

// Makes the provider. Called once, on the first call from the host (not at
// start-up, which the host waits for); a throw or a null result turns every
// call into an error diagnostic.
using ProviderFactory = std::function<std::shared_ptr<tfprotov5::ProviderServer>()>;

// Checks the magic cookie, negotiates the protocol, listens on 127.0.0.1,
// prints the handshake line, then starts the gRPC server behind the listener
// (mutual TLS when the host sent its certificate) and serves until the host
// calls the controller's Shutdown.
// Returns the process exit status: 0 after Shutdown, 1 when the binary was not
// started by the host or the server could not start.
int Serve(ProviderFactory factory);

}  // namespace tarvenix::pluginsdk::server
