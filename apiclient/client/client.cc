/*
 * Turns an API request and a configuration into an HTTP request, sends it through the configured
 * HTTP client and, when a logger is set, logs a masked dump of both sides. Do drives the rest: it
 * has BuildHTTPRequest assemble the message, dumps it before giving it away, sends it, then notes
 * the outcome of a write. Between calls a client holds just its shared const configuration, which
 * both factory functions supply.
 */
#include "apiclient/client/client.h"

#include <fmt/format.h>

#include "apiclient/log/redact.h"
#include "common/writes.h"

namespace tarvenix::apiclient::client {
namespace {

constexpr std::string_view kRequestDumpFormat =
    "TARVENIX: Request \"{} {}\" details:\n"
    "---[ REQUEST ]---------------------------------------\n"
    "{}\n"
    "-----------------------------------------------------";

constexpr std::string_view kResponseDumpFormat =
    "TARVENIX: Response \"{} {}\" details:\n"
    "---[ RESPONSE ]----------------------------------------\n"
    "{}\n"
    "-------------------------------------------------------";

void writeHeaderLine(std::string& out, std::string_view name, std::string_view value) {
  out.append(name);
  out += ": ";
  out.append(value);
  out += "\r\n";
}

void logf(log::Logger const& logger, std::string_view format, std::string const& method, std::string const& url,
          std::string const& dump) {
  // make_format_args only refers to its arguments, so they must be named variables that live until
  // Printf returns.
  logger.Printf(format, fmt::make_format_args(method, url, dump));
}

}  // namespace

Result<HTTPRequest> BuildHTTPRequest(Context const& ctx, Request const& request, apiclient::Config const& config) {
  // Credentials come first: with neither credentials nor a base URL configured, the caller sees
  // the credentials error.
  if (!config.Credentials) return Error("tarvenix: no credentials configured", ErrorKind::kCredentials);
  auto creds = config.Credentials->Get();
  if (!creds) return std::move(creds).error();

  if (!config.BaseURL) return Error("no base URL configured", ErrorKind::kValidation);
  if (!config.BaseURL->ok()) return *config.BaseURL->ParseError;

  HTTPRequest out;
  out.Method = request.method();
  out.Header = request.header();
  // An empty token adds no header, so an Authorization value from the request itself then stays.
  if (!creds->Token.empty()) out.Header.Set("Authorization", "Bearer " + creds->Token);

  // A copy, as the request is const; a non-empty account from the credentials replaces an
  // accountId the caller put in.
  Params params = request.Params;
  if (!creds->Account.empty()) params["accountId"] = {creds->Account};

  // A ready body wins over Obj, which is then not encoded; with neither, Body stays unset.
  if (request.body()) {
    out.Body = request.body();
  } else if (request.Obj) {
    auto body = EncodeBody(request.Obj);
    if (!body) return std::move(body).error();
    out.Body = std::move(*body);
  }

  // Scheme and host from the base URL (its own path is not used).
  out.URL.Scheme = config.BaseURL->URL.Scheme;
  out.URL.Host = config.BaseURL->URL.Host;
  out.URL.Path = request.path();
  out.URL.RawQuery = EncodeQuery(params);

  // Set after the request's headers were copied, so that the configuration's values win.
  out.Header.Set("Content-Type", config.ContentType);
  out.Header.Set("Accept", config.ContentType);
  out.Header.Set("User-Agent", config.UserAgent);
  out.Context = ctx;
  return out;
}

std::string DumpRequest(HTTPRequest const& request) {
  std::string out = fmt::format("{} {} HTTP/1.1\r\n", request.Method, request.URL.RequestURI());
  writeHeaderLine(out, "Host", request.URL.Host);
  if (auto ua = request.Header.Get("User-Agent"); !ua.empty()) writeHeaderLine(out, "User-Agent", ua);
  bool const methodWantsBody = request.Method == kMethodPost || request.Method == kMethodPut ||
                               request.Method == kMethodPatch;
  // A POST without a body shows "Content-Length: 0", a GET without one shows no such line.
  if (request.Body || methodWantsBody)
    writeHeaderLine(out, "Content-Length", std::to_string(request.Body ? request.Body->size() : 0));
  for (auto const& [name, values] : request.Header.map()) {
    if (name == "Host" || name == "User-Agent" || name == "Content-Length" || name == "Transfer-Encoding") continue;
    for (auto const& value : values)
      writeHeaderLine(out, name, name == "Authorization" ? log::MaskAuthorization(value) : value);
  }
  if (!request.Header.Has("Accept-Encoding") && request.Method != kMethodHead)
    writeHeaderLine(out, "Accept-Encoding", "gzip");
  out += "\r\n";
  // Content-Length above counts the real body, so the masked text here may differ from it in
  // length.
  if (request.Body) out += log::RedactJSONText(*request.Body);
  return out;
}

std::string DumpResponse(HTTPResponse const& response) {
  std::string out = fmt::format("{} {}\r\n", response.Proto, response.Status);
  // Counted from the body held here, as the curl transport drops the header's own length after
  // decompressing.
  writeHeaderLine(out, "Content-Length", std::to_string(response.Body.size()));
  for (auto const& [name, values] : response.Header.map()) {
    if (name == "Content-Length" || name == "Transfer-Encoding") continue;
    for (auto const& value : values)
      writeHeaderLine(out, name, name == "Authorization" ? log::MaskAuthorization(value) : value);
  }
  out += "\r\n";
  out += log::RedactJSONText(response.Body);
  return out;
}

Result<HTTPResponse> Client::Do(Context const& ctx, Request const& request) const {
  if (!config_) return Error("no configuration", ErrorKind::kValidation);
  auto built = BuildHTTPRequest(ctx, request, *config_);
  if (!built) return std::move(built).error();
  if (!config_->HTTPClient) return Error("no HTTP client configured", ErrorKind::kTransport);

  auto const* logger = config_->Logger.get();
  // Copied because built is moved from below, while the write check after the send still reads the
  // method: a POST answered 201 notes true, a 404 or a transport error false.
  std::string const method = built->Method;
  std::string const url = built->URL.String();
  if (logger != nullptr) logf(*logger, kRequestDumpFormat, method, url, DumpRequest(*built));

  auto response = config_->HTTPClient->Do(std::move(*built));
  // A write the service accepted is on the service, whatever fails after it.
  if (method != kMethodGet && method != kMethodHead)
    NoteWrite(response && response->StatusCode >= 200 && response->StatusCode < 300);
  if (logger != nullptr && response)
    logf(*logger, kResponseDumpFormat, response->RequestMethod, response->RequestURL.String(),
         DumpResponse(*response));
  return response;
}

Client New(std::shared_ptr<apiclient::Config const> config) {
  if (!config) config = DefaultConfig();
  return Client(std::move(config));
}

Client NewMerged(std::shared_ptr<apiclient::Config const> base,
                 std::span<std::shared_ptr<apiclient::Config const> const> configs) {
  auto config = std::make_shared<apiclient::Config>();
  // Merging into a fresh object leaves base and configs as they were for their other holders.
  config->Merge({std::move(base)});
  config->Merge(configs);
  return Client(std::move(config));
}

}  // namespace tarvenix::apiclient::client
