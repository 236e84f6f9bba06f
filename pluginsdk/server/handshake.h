// The start-up handshake of the host's plugin system: the magic cookie that
// tells a plugin it was launched by Terraform, the negotiation of the protocol
// version, the listener's port range and the one line the plugin prints on
// stdout to tell the host where to connect.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"

namespace tarvenix::pluginsdk::server {

inline constexpr std::string_view kMagicCookieKey = "TF_PLUGIN_MAGIC_COOKIE";
inline constexpr std::string_view kMagicCookieValue =
    "d602bf8f470bc67ca7faa0386276bbdd4330efaf76d1a219cb4d6991ca9872b2";
inline constexpr std::string_view kProtocolVersionsEnv = "PLUGIN_PROTOCOL_VERSIONS";
inline constexpr std::string_view kMinPortEnv = "PLUGIN_MIN_PORT";
inline constexpr std::string_view kMaxPortEnv = "PLUGIN_MAX_PORT";
inline constexpr std::string_view kClientCertEnv = "PLUGIN_CLIENT_CERT";

// The plugin system's own protocol version (first handshake field).
inline constexpr int kCoreProtocolVersion = 1;
// The application protocol versions this server speaks.
inline constexpr int kSupportedProtocolVersions[] = {5};

// Printed on stderr when the binary is started without the cookie.
inline constexpr std::string_view kNotLaunchedByHostMessage =
    "This binary is a plugin. These are not meant to be executed directly.\n"
    "Please execute the program that consumes these plugins, which will\n"
    "load any plugins automatically\n";

struct ProtocolChoice {
  int version = 0;
  // False when the host offered none of the supported versions: the plugin
  // still announces its lowest version and leaves the refusal to the host.
  bool offered = false;
  // Entries of the offer that are not decimal numbers.
  std::vector<std::string> invalidEntries;
};

// Picks the highest supported version that the comma-separated offer lists.
ProtocolChoice NegotiateProtocolVersion(std::string_view offer,
                                        std::span<int const> supported = kSupportedProtocolVersions);

// The ports to try, in order. Both bounds 0 means "any free port".
struct PortRange {
  int min = 0;
  int max = 0;
};

// Reads the bounds from the two variables' values (absent or empty = 0).
Result<PortRange> ParsePortRange(std::optional<std::string_view> minPort,
                                 std::optional<std::string_view> maxPort);

struct HandshakeLine {
  int coreVersion = kCoreProtocolVersion;
  int protocolVersion = 0;
  std::string network;  // "tcp" or "unix"
  std::string address;  // "127.0.0.1:PORT" or a socket path
  std::string protocol = "grpc";
  std::string serverCertDer;  // empty when the connection is plaintext
};

// "CORE|APP|NETWORK|ADDRESS|PROTOCOL|CERT\n", the certificate as unpadded
// standard Base64 of its DER bytes.
std::string FormatHandshakeLine(HandshakeLine const& line);

// The host's reading of that line (whitespace around it trimmed).
Result<HandshakeLine> ParseHandshakeLine(std::string_view text);

// Base64 with the standard alphabet and no '=' padding.
std::string EncodeBase64Raw(std::string_view bytes);
Result<std::string> DecodeBase64Raw(std::string_view text);

}  // namespace tarvenix::pluginsdk::server
