/*
 * Covers the first contact between a plugin and its host: choosing a protocol version, reading a
 * port range, and writing or parsing the one-line handshake. FormatHandshakeLine and
 * ParseHandshakeLine mirror each other, with the certificate carried as unpadded base64 in the
 * last field. Bad ports, lines and base64 come back as Result errors, whereas version negotiation
 * always yields a choice and lists the entries it could not read. The functions share no mutable
 * state and can be called in any order.
 */
#include "pluginsdk/server/handshake.h"

#include <algorithm>
#include <charconv>
#include <limits>

#include <fmt/format.h>

namespace tarvenix::pluginsdk::server {
namespace {

// A character's position is its 6-bit value, so the encoder indexes this string and the decoder
// searches it.
constexpr std::string_view kBase64Alphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The whole text must be a decimal number: "5" gives 5, while "5 ", "" and values beyond int64
// give nullopt.
std::optional<int64_t> parseInt(std::string_view text) {
  int64_t value = 0;
  char const* begin = text.data();
  char const* end = text.data() + text.size();
  if (begin != end && *begin == '+') ++begin;  // as Go's strconv accepts
  auto [ptr, ec] = std::from_chars(begin, end, value);
  if (ec != std::errc() || ptr != end || begin == end) return std::nullopt;
  return value;
}

Result<int> parsePort(std::string_view name, std::optional<std::string_view> value) {
  // Unset and empty both count as port 0.
  if (!value || value->empty()) return 0;
  auto port = parseInt(*value);
  // Only ensures that the value fits an int; 70000 passes here and is refused later by
  // ParsePortRange.
  if (!port || *port < std::numeric_limits<int32_t>::min() || *port > std::numeric_limits<int32_t>::max())
    return Errorf(ErrorKind::kValidation, "Couldn't get value from {}: invalid number {:?}", name,
                  std::string(*value));
  return static_cast<int>(*port);
}

std::string_view trim(std::string_view s) {
  auto const ws = std::string_view(" \t\r\n\v\f");
  auto first = s.find_first_not_of(ws);
  // Text of nothing but whitespace ends here, so find_last_not_of below always finds a character.
  if (first == std::string_view::npos) return {};
  auto last = s.find_last_not_of(ws);
  return s.substr(first, last - first + 1);
}

}  // namespace

// Picks the highest supported version that was offered. With supported 5 and 6, the offer "4,5"
// gives 5 with offered true, and "7" falls back to 5 with offered false.
ProtocolChoice NegotiateProtocolVersion(std::string_view offer, std::span<int const> supported) {
  ProtocolChoice choice;
  // Kept at 64 bits so that an oversized entry such as 4294967301 cannot wrap around and match
  // version 5.
  std::vector<int64_t> offered;
  while (!offer.empty()) {
    auto comma = offer.find(',');
    auto entry = offer.substr(0, comma);
    if (auto v = parseInt(entry)) {
      offered.push_back(*v);
    } else {
      choice.invalidEntries.emplace_back(entry);
    }
    if (comma == std::string_view::npos) break;
    offer.remove_prefix(comma + 1);
    if (offer.empty()) choice.invalidEntries.emplace_back();  // a trailing comma leaves an empty entry
  }

  std::vector<int> versions(supported.begin(), supported.end());
  // Sorting through reverse iterators gives descending order, so the first match is the highest.
  std::sort(versions.rbegin(), versions.rend());
  for (int version : versions) {
    choice.version = version;  // ends on the lowest when nothing matches
    if (std::find(offered.begin(), offered.end(), version) != offered.end()) {
      choice.offered = true;
      return choice;
    }
  }
  return choice;
}

Result<PortRange> ParsePortRange(std::optional<std::string_view> minPort,
                                 std::optional<std::string_view> maxPort) {
  auto min = parsePort(kMinPortEnv, minPort);
  if (!min) return min.error();
  auto max = parsePort(kMaxPortEnv, maxPort);
  if (!max) return max.error();
  // An unset maximum counts as 0, so a minimum of 10000 on its own is refused here.
  if (*min > *max)
    return Errorf(ErrorKind::kValidation, "{} value of {} is greater than {} value of {}", kMinPortEnv, *min,
                  kMaxPortEnv, *max);
  // With min <= max established, testing the two outer ends covers both ports.
  if (*min < 0 || *max > 65535)
    return Errorf(ErrorKind::kValidation, "port range {}-{} is outside 0-65535", *min, *max);
  return PortRange{*min, *max};
}

std::string FormatHandshakeLine(HandshakeLine const& line) {
  // Fields are not escaped, so a bar inside one would shift those after it. Without a certificate
  // the line still ends in a bar: "1|5|unix|sock|grpc|".
  return fmt::format("{}|{}|{}|{}|{}|{}\n", line.coreVersion, line.protocolVersion, line.network, line.address,
                     line.protocol, EncodeBase64Raw(line.serverCertDer));
}

Result<HandshakeLine> ParseHandshakeLine(std::string_view text) {
  text = trim(text);
  std::vector<std::string_view> parts;
  // At most five cuts, so the remainder, further bars included, becomes the last part.
  while (parts.size() < 5) {
    auto bar = text.find('|');
    if (bar == std::string_view::npos) break;
    parts.push_back(text.substr(0, bar));
    text.remove_prefix(bar + 1);
  }
  parts.push_back(text);
  if (parts.size() < 4) return Errorf(ErrorKind::kDecode, "Unrecognized remote plugin message: {}", text);

  HandshakeLine line;
  auto core = parseInt(parts[0]);
  if (!core) return Errorf(ErrorKind::kDecode, "Error parsing core protocol version: {:?}", std::string(parts[0]));
  line.coreVersion = static_cast<int>(*core);
  auto app = parseInt(parts[1]);
  if (!app) return Errorf(ErrorKind::kDecode, "Error parsing protocol version: {:?}", std::string(parts[1]));
  line.protocolVersion = static_cast<int>(*app);
  line.network = std::string(parts[2]);
  line.address = std::string(parts[3]);
  // Four-field lines lack a protocol, and go-plugin's default of netrpc applies.
  line.protocol = parts.size() > 4 ? std::string(parts[4]) : "netrpc";
  if (parts.size() > 5 && !parts[5].empty()) {
    auto der = DecodeBase64Raw(parts[5]);
    if (!der) return Errorf(ErrorKind::kDecode, "error parsing server cert: {}", der.error());
    line.serverCertDer = std::move(*der);
  }
  return line;
}

std::string EncodeBase64Raw(std::string_view bytes) {
  std::string out;
  // Rounds 4n/3 up: 1, 2 and 3 bytes need 2, 3 and 4 characters.
  out.reserve((bytes.size() * 4 + 2) / 3);
  size_t i = 0;
  auto byteAt = [&](size_t k) { return static_cast<uint32_t>(static_cast<unsigned char>(bytes[k])); };
  for (; i + 3 <= bytes.size(); i += 3) {
    uint32_t n = byteAt(i) << 16 | byteAt(i + 1) << 8 | byteAt(i + 2);
    out += kBase64Alphabet[n >> 18 & 63];
    out += kBase64Alphabet[n >> 12 & 63];
    out += kBase64Alphabet[n >> 6 & 63];
    out += kBase64Alphabet[n & 63];
  }
  size_t rest = bytes.size() - i;
  // One left-over byte takes two characters, with zero bits filling the second: "M" becomes "TQ".
  if (rest == 1) {
    uint32_t n = byteAt(i) << 16;
    out += kBase64Alphabet[n >> 18 & 63];
    out += kBase64Alphabet[n >> 12 & 63];
  } else if (rest == 2) {
    uint32_t n = byteAt(i) << 16 | byteAt(i + 1) << 8;
    out += kBase64Alphabet[n >> 18 & 63];
    out += kBase64Alphabet[n >> 12 & 63];
    out += kBase64Alphabet[n >> 6 & 63];
  }
  return out;
}

Result<std::string> DecodeBase64Raw(std::string_view text) {
  // One left-over character holds 6 bits, too few for a byte.
  if (text.size() % 4 == 1) return Errorf(ErrorKind::kDecode, "illegal base64 data: length {}", text.size());
  std::string out;
  out.reserve(text.size() * 3 / 4);
  uint32_t acc = 0;
  int bits = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    // Padding is refused too, since "=" is not in the alphabet.
    auto pos = kBase64Alphabet.find(text[i]);
    if (pos == std::string_view::npos)
      return Errorf(ErrorKind::kDecode, "illegal base64 data at input byte {}", i);
    // Old bits may run off the top, as only the lowest ones are still needed. "TQ" gives 19, then
    // 19 * 64 + 16 = 1232; shifted by 4 that is 77, "M", and the four bits left are zero.
    acc = acc << 6 | static_cast<uint32_t>(pos);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out += static_cast<char>(acc >> bits & 0xff);
    }
  }
  // Unused low bits of the last character must be zero, as in Go's strict decoder.
  if (bits > 0 && (acc & ((1u << bits) - 1)) != 0)
    return Errorf(ErrorKind::kDecode, "illegal base64 data at input byte {}", text.size() - 1);
  return out;
}

}  // namespace tarvenix::pluginsdk::server
