#include "apiclient/credentials/credentials.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "apiclient/featureflag/featureflag.h"
#include "apiclient/log/quote.h"
#include "apiclient/util/jsonutil/reader.h"
#include "apiclient/util/stringutil/strings.h"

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

// Keys written before the first section header belong to this section.
constexpr std::string_view kIniDefaultSection = "DEFAULT";
constexpr std::string_view kIniBlank = " \t\v\f\r";

std::string_view trimBlanks(std::string_view s) {
  auto const b = s.find_first_not_of(kIniBlank);
  if (b == std::string_view::npos) return {};
  auto const e = s.find_last_not_of(kIniBlank);
  return s.substr(b, e - b + 1);
}

// A value as written: a quoted value is what stands between its opening quote
// and the last quote of the same kind; an unquoted value ends at a "#" or ";"
// that follows a blank (an inline comment), so that such characters inside a
// token are kept.
std::string iniValue(std::string_view raw) {
  if (!raw.empty() && (raw.front() == '"' || raw.front() == '\'' || raw.front() == '`')) {
    auto const close = raw.rfind(raw.front());
    if (close > 0) return std::string(raw.substr(1, close - 1));
  }
  for (size_t i = 1; i < raw.size(); ++i) {
    if ((raw[i] == '#' || raw[i] == ';') && (raw[i - 1] == ' ' || raw[i - 1] == '\t')) {
      raw = trimBlanks(raw.substr(0, i));
      break;
    }
  }
  return std::string(raw);
}

// Section headers ("[name]") and key-value lines ("key = value" or
// "key: value"); lines may be indented and of any length; blank lines and
// lines starting with "#" or ";" are comments. A later key of the same name
// wins. Errors name the line, never its text, which may hold a token.
Result<IniFile> parseIni(std::string_view text) {
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  IniFile file;
  std::string section(kIniDefaultSection);
  size_t lineNo = 0;
  while (!text.empty() || lineNo == 0) {
    ++lineNo;
    auto const eol = text.find('\n');
    auto line = trimBlanks(text.substr(0, eol));
    text = eol == std::string_view::npos ? std::string_view() : text.substr(eol + 1);
    if (line.empty() || line.front() == '#' || line.front() == ';') continue;
    if (line.front() == '[') {
      auto const close = line.rfind(']');
      if (close == std::string_view::npos) return Errorf("unclosed section header on line {}", lineNo);
      section = std::string(line.substr(1, close - 1));
      file[section];
      continue;
    }
    auto const delimiter = line.find_first_of("=:");
    if (delimiter == std::string_view::npos) return Errorf("unable to parse line {}", lineNo);
    auto const key = trimBlanks(line.substr(0, delimiter));
    if (key.empty()) return Errorf("empty key on line {}", lineNo);
    file[section][std::string(key)] = iniValue(trimBlanks(line.substr(delimiter + 1)));
  }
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

// Reads one member into `out`: an exact key wins over one that differs only in
// letter case; null leaves the member empty.
Status readMember(nlohmann::json const& object, std::string_view key, std::string& out) {
  nlohmann::json const* found = nullptr;
  if (auto it = object.find(std::string(key)); it != object.end()) {
    found = &*it;
  } else {
    for (auto it2 = object.begin(); it2 != object.end(); ++it2) {
      if (stringutil::EqualFold(it2.key(), key)) {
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
  // The first JSON value of the text; what follows it is not read.
  auto read = jsonutil::ReadJSON(text, true);
  if (read.failure) return Error("invalid JSON");
  auto const& j = read.value;
  Value v;
  if (j.is_null()) return v;  // null reads as an object without members
  if (!j.is_object()) return Errorf("cannot read JSON {} as credentials", j.type_name());
  if (auto s = readMember(j, "token", v.Token); !s) return s.error();
  if (auto s = readMember(j, "account", v.Account); !s) return s.error();
  return v;
}

// A credentials file is small; anything larger is not one.
constexpr off_t kMaxFileBytes = off_t{1} << 20;

std::string_view notRegular(mode_t mode) {
  if (S_ISDIR(mode)) return "is a directory";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "is a device, not a regular file";
  if (S_ISFIFO(mode)) return "is a named pipe, not a regular file";
  if (S_ISSOCK(mode)) return "is a socket, not a regular file";
  return "is not a regular file";
}

// Reads a regular file of at most kMaxFileBytes. Opening does not wait (a
// named pipe without a writer would block it), and what is not a regular
// file is refused before a byte of it is read.
Result<std::string> readFile(std::string const& path) {
  int const fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return Errorf("open {}: {}", path, std::strerror(errno));
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat st {};
  if (::fstat(fd, &st) != 0) return Errorf("stat {}: {}", path, std::strerror(errno));
  if (!S_ISREG(st.st_mode)) return Errorf("read {}: {}", path, notRegular(st.st_mode));
  auto const tooLarge = [&] { return Errorf("read {}: larger than {} MiB", path, kMaxFileBytes >> 20); };
  if (st.st_size > kMaxFileBytes) return tooLarge();
  std::string text(static_cast<size_t>(st.st_size) + 1, '\0');
  size_t used = 0;
  for (;;) {
    if (used == text.size()) {
      if (text.size() > static_cast<size_t>(kMaxFileBytes)) return tooLarge();  // it grew
      text.resize(std::min(text.size() * 2, static_cast<size_t>(kMaxFileBytes) + 1));
    }
    ssize_t const n = ::read(fd, text.data() + used, text.size() - used);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return Errorf("read {}: {}", path, std::strerror(errno));
    if (n == 0) break;
    used += static_cast<size_t>(n);
  }
  if (used > static_cast<size_t>(kMaxFileBytes)) return tooLarge();
  text.resize(used);
  return text;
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
  auto cached = [this]() -> std::optional<Value> {
    std::lock_guard lock(mu_);
    if (!creds_.Token.empty() && !forceRefresh_) return creds_;
    return std::nullopt;
  };
  if (auto value = cached()) return *value;
  // One retrieval at a time, so that concurrent callers wait for it and then
  // read the cache; the cache's own lock is not held while a source is read.
  std::lock_guard retrieval(retrievalMu_);
  if (auto value = cached()) return *value;
  unsigned long refreshes = 0;
  {
    std::lock_guard lock(mu_);
    refreshes = refreshes_;
  }
  if (!provider_) return ErrNoValidProvidersFoundInChain();
  auto retrieved = provider_->Retrieve();
  if (!retrieved) return retrieved.error();
  if (retrieved->Token.empty()) return ErrNoValidTokenFound();
  std::lock_guard lock(mu_);
  creds_ = std::move(*retrieved);
  // A Refresh while the source was read asks for another reading.
  if (refreshes_ == refreshes) forceRefresh_ = false;
  return creds_;
}

void Credentials::Refresh() {
  std::lock_guard lock(mu_);
  forceRefresh_ = true;
  ++refreshes_;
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
