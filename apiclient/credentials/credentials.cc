#include "apiclient/credentials/credentials.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>

#include <ini.h>
#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "apiclient/featureflag/featureflag.h"
#include "apiclient/log/quote.h"

namespace tarvenix::apiclient::credentials {
namespace {

Error makeError(std::string text) { return Error(std::move(text), ErrorKind::kCredentials); }

std::string getenvString(std::string_view name) {
  char const* v = std::getenv(std::string(name).c_str());
  return v ? std::string(v) : std::string();
}

// The chain's collected failures, one per line in chain order.
Error errorList(std::vector<Error> const& errors) {
  std::string text;
  for (size_t i = 0; i < errors.size(); ++i) {
    if (i > 0) text += '\n';
    text += errors[i].message();
  }
  return makeError(std::move(text));
}

// ---- INI form --------------------------------------------------------------

using Section = std::map<std::string, std::string>;
using IniFile = std::map<std::string, Section>;

// The longest line the INI reader takes whole (its buffer holds 200 bytes with
// the line feed and the terminating zero).
constexpr size_t kMaxIniLine = 198;

std::string unquote(std::string value) {
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
    return value.substr(1, value.size() - 2);
  return value;
}

int iniHandler(void* user, char const* section, char const* name, char const* value) {
  auto& file = *static_cast<IniFile*>(user);
  if (name == nullptr) {  // a section header without keys yet
    file[section];
    return 1;
  }
  file[section][name] = unquote(value ? value : "");
  return 1;
}

// The section named by a "[name]" header line, if the line is one.
std::optional<std::string> sectionHeader(std::string_view line) {
  auto const start = line.find_first_not_of(" \t\r\v\f");
  if (start == std::string_view::npos || line[start] != '[') return std::nullopt;
  auto const end = line.find(']', start + 1);
  if (end == std::string_view::npos) return std::nullopt;
  return std::string(line.substr(start + 1, end - start - 1));
}

Result<IniFile> parseIni(std::string const& text) {
  IniFile file;
  // A line longer than the reader's buffer would be split into two lines and
  // its value cut short; refuse it with a clear message instead. The reader
  // reports only sections that hold keys, so headers are collected here too.
  size_t lineNo = 1, lineStart = 0;
  for (size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || text[i] == '\n') {
      if (i - lineStart > kMaxIniLine)
        return Errorf("line {} is longer than {} characters", lineNo, kMaxIniLine);
      auto line = std::string_view(text).substr(lineStart, i - lineStart);
      if (lineNo == 1 && line.starts_with("\xEF\xBB\xBF")) line.remove_prefix(3);
      if (auto name = sectionHeader(line)) file[*name];
      lineStart = i + 1;
      ++lineNo;
    }
  }
  int const rc = ini_parse_string(text.c_str(), iniHandler, &file);
  if (rc != 0) return Errorf("unable to parse line {}", rc);
  return file;
}

Result<Value> getCredentialsFromINIProfile(IniFile const& file, std::string const& profile) {
  auto it = file.find(profile);
  if (it == file.end()) return Errorf("section {} does not exist", log::Quote(profile));
  Value v;
  if (auto t = it->second.find("token"); t != it->second.end()) v.Token = t->second;
  if (auto a = it->second.find("account"); a != it->second.end()) v.Account = a->second;
  return v;
}

Result<Value> loadCredentialsINI(std::string const& text, std::string const& profile) {
  auto file = parseIni(text);
  if (!file) return file.error();
  auto value = getCredentialsFromINIProfile(*file, profile);
  if (!value) return value.error();
  if (profile != kDefaultProfile && (value->Token.empty() || value->Account.empty())) {
    if (auto fallback = getCredentialsFromINIProfile(*file, std::string(kDefaultProfile))) value->Merge(*fallback);
  }
  return value;
}

// ---- JSON form -------------------------------------------------------------

bool equalFold(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  }
  return true;
}

// Reads one member into `out`: an exact key wins over one that differs only in
// letter case; null leaves the member empty.
Status readMember(nlohmann::json const& object, std::string_view key, std::string& out) {
  nlohmann::json const* found = nullptr;
  if (auto it = object.find(std::string(key)); it != object.end()) {
    found = &*it;
  } else {
    for (auto it2 = object.begin(); it2 != object.end(); ++it2) {
      if (equalFold(it2.key(), key)) {
        found = &*it2;
        break;
      }
    }
  }
  if (found == nullptr || found->is_null()) return {};
  if (!found->is_string()) return Errorf("cannot read {} of type {} as text", key, found->type_name());
  out = found->get<std::string>();
  return {};
}

Result<Value> loadCredentialsJSON(std::string const& text) {
  auto const j = nlohmann::json::parse(text, nullptr, false);
  if (j.is_discarded()) return Error("invalid JSON");
  if (!j.is_object()) return Errorf("cannot read JSON {} as credentials", j.type_name());
  Value v;
  if (auto s = readMember(j, "token", v.Token); !s) return s.error();
  if (auto s = readMember(j, "account", v.Account); !s) return s.error();
  return v;
}

Result<std::string> readFile(std::string const& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return Errorf("open {}: {}", path, std::strerror(errno));
  std::ostringstream buf;
  buf << in.rdbuf();
  if (in.bad()) return Errorf("read {}: {}", path, std::strerror(errno));
  return buf.str();
}

}  // namespace

// ---- error values ----------------------------------------------------------

Error const& ErrNoValidTokenFound() {
  static Error const e = makeError("tarvenix: no valid token found");
  return e;
}
Error const& ErrNoValidProvidersFoundInChain() {
  static Error const e = makeError("tarvenix: no valid credentials providers in chain");
  return e;
}
Error const& ErrEnvCredentialsNotFound() {
  static Error const e =
      makeError(fmt::format("tarvenix: {} and {} not found in environment", kEnvToken, kEnvAccount));
  return e;
}
Error const& ErrFileCredentialsLoadFailed() {
  static Error const e = makeError("tarvenix: failed to load credentials file");
  return e;
}
Error const& ErrFileCredentialsNotFound() {
  static Error const e = makeError("tarvenix: credentials file or profile is empty");
  return e;
}
Error const& ErrStaticCredentialsEmpty() {
  static Error const e = makeError("tarvenix: static credentials are empty");
  return e;
}

// ---- Value -----------------------------------------------------------------

void Value::Merge(Value const& other) {
  if (Token.empty()) Token = other.Token;
  if (Account.empty()) Account = other.Account;
}

// ---- providers -------------------------------------------------------------

Result<Value> StaticProvider::Retrieve() {
  if (IsEmpty()) return ErrStaticCredentialsEmpty();
  return static_cast<Value const&>(*this);
}

Result<Value> EnvProvider::Retrieve() {
  Value v{.Token = getenvString(kEnvToken),
          .Account = getenvString(kEnvAccount),
          .ProviderName = std::string(kEnvProviderName)};
  if (v.IsEmpty()) return ErrEnvCredentialsNotFound();
  return v;
}

Result<Value> FileProvider::Retrieve() {
  retrieved_ = false;
  if (Profile.empty()) {
    Profile = getenvString(kEnvCredentialsProfile);
    if (Profile.empty()) Profile = std::string(kDefaultProfile);
  }
  if (Filename.empty()) {
    Filename = getenvString(kEnvCredentialsFile);
    if (Filename.empty()) Filename = DefaultFilename();
  }

  Result<Value> value = Error();
  auto text = readFile(Filename);
  if (!text) {
    value = text.error();
  } else {
    value = loadCredentialsINI(*text, Profile);
    if (!value) {
      // The INI reading's error is the one reported; the JSON reader's is not.
      if (auto fromJSON = loadCredentialsJSON(*text)) value = std::move(*fromJSON);
    }
  }
  if (!value)
    return makeError(fmt::format("{}: {}", ErrFileCredentialsLoadFailed().message(), value.error().message()));
  if (value->IsEmpty()) return ErrFileCredentialsNotFound();
  value->ProviderName = std::string(kFileProviderName);
  retrieved_ = true;
  return value;
}

std::string ChainProvider::String() const {
  std::string names;
  for (auto const& p : Providers) {
    if (!names.empty()) names += ' ';
    names += p ? p->String() : std::string();
  }
  return names;
}

Result<Value> ChainProvider::Retrieve() {
  Value acc;
  std::vector<Error> errors;
  for (auto const& provider : Providers) {
    if (!provider) continue;
    auto answer = provider->Retrieve();
    if (!answer) {
      errors.push_back(std::move(answer).error());
      continue;
    }
    if (!featureflag::MergeCredentialsChain().Enabled()) {
      acc = std::move(*answer);
      break;
    }
    acc.Merge(*answer);
    if (acc.IsComplete()) {
      acc.ProviderName.clear();
      return acc;
    }
  }
  if (!acc.Token.empty()) return acc;
  if (!errors.empty()) return errorList(errors);
  return ErrNoValidProvidersFoundInChain();
}

// ---- cache -----------------------------------------------------------------

Result<Value> Credentials::Get() {
  std::lock_guard lock(mu_);
  if (!creds_.Token.empty() && !forceRefresh_) return creds_;
  if (!provider_) return ErrNoValidProvidersFoundInChain();
  auto retrieved = provider_->Retrieve();
  if (!retrieved) return retrieved.error();
  if (retrieved->Token.empty()) return ErrNoValidTokenFound();
  creds_ = std::move(*retrieved);
  forceRefresh_ = false;
  return creds_;
}

void Credentials::Refresh() {
  std::lock_guard lock(mu_);
  forceRefresh_ = true;
}

std::shared_ptr<Credentials> NewCredentials(std::shared_ptr<Provider> provider) {
  return std::make_shared<Credentials>(std::move(provider));
}

std::shared_ptr<Credentials> NewChainCredentials(std::vector<std::shared_ptr<Provider>> providers) {
  return NewCredentials(std::make_shared<ChainProvider>(std::move(providers)));
}

std::string DefaultFilename() {
  auto const home = getenvString("HOME");
  std::filesystem::path const path = std::filesystem::path(home) / ".tarvenix" / "credentials";
  return path.lexically_normal().string();
}

}  // namespace tarvenix::apiclient::credentials
