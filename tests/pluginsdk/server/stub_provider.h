// A provider for exercising the gRPC server: it echoes requests into its
// answers and misbehaves on request (by resource type name), so that tests can
// see what crossed the wire.
#pragma once

#include <memory>

#include "pluginsdk/tfprotov5/provider_server.h"

namespace tarvenix::pluginsdk::server::testing {

namespace tfprotov5 = ::tarvenix::pluginsdk::tfprotov5;

// Type names that steer the stub.
inline constexpr char kThrowStd[] = "throw_std";        // throws std::runtime_error(kThrownText)
inline constexpr char kThrowOther[] = "throw_other";    // throws an int
inline constexpr char kRendezvous[] = "rendezvous";     // waits until config.json (a count) calls are in
inline constexpr char kWaitForStop[] = "wait_for_stop"; // apply waits until Stop is called
inline constexpr char kBadUtf8[] = "bad_utf8";          // validate answers with kBadUtf8Text
inline constexpr char kBadUtf8Text[] = "bad \xff\xfe text \xc3";
inline constexpr char kThrownText[] = "the handler blew up: bad \"input\"";
inline constexpr char kWaitingLine[] = "[DEBUG] stub: apply waiting for stop";

// Configure with these Terraform versions fails.
inline constexpr char kConfigureFail[] = "fail";
inline constexpr char kConfigureThrow[] = "throw";

// STUB_PROVIDER_FACTORY=throw or =null makes the factory fail.
inline constexpr char kFactoryEnv[] = "STUB_PROVIDER_FACTORY";

// Every schema feature the protocol carries, at least once.
tfprotov5::GetProviderSchemaResponse StubSchema();

std::shared_ptr<tfprotov5::ProviderServer> MakeStubProvider();

}  // namespace tarvenix::pluginsdk::server::testing
