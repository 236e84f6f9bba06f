// The test plugin: the stub provider behind the real gRPC server.
#include "pluginsdk/server/serve.h"
#include "tests/pluginsdk/server/stub_provider.h"

int main() { return tarvenix::pluginsdk::server::Serve(tarvenix::pluginsdk::server::testing::MakeStubProvider); }
