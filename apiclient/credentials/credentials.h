// API token and account id: an ordered chain of sources and a cache over it.
//
// The configuration holds one Credentials object by reference; every request
// asks it for the current value. The first successful Get fills the cache and
// later calls return it without consulting the sources, until Refresh.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"

namespace tarvenix::apiclient::credentials {

inline constexpr std::string_view kEnvToken = "TARVENIX_TOKEN";
inline constexpr std::string_view kEnvAccount = "TARVENIX_ACCOUNT";
inline constexpr std::string_view kEnvCredentialsFile = "TARVENIX_CREDENTIALS_FILE";
inline constexpr std::string_view kEnvCredentialsProfile = "TARVENIX_CREDENTIALS_PROFILE";

inline constexpr std::string_view kEnvProviderName = "EnvCredentialsProvider";
inline constexpr std::string_view kFileProviderName = "FileCredentialsProvider";
inline constexpr std::string_view kStaticProviderName = "StaticCredentialsProvider";

inline constexpr std::string_view kDefaultProfile = "default";

// The package's error values. Each is built once; the same value comes back
// every time, so callers may compare with ==.
Error const& ErrNoValidTokenFound();             // "tarvenix: no valid token found"
Error const& ErrNoValidProvidersFoundInChain();  // "tarvenix: no valid credentials providers in chain"
Error const& ErrEnvCredentialsNotFound();  // "tarvenix: TARVENIX_TOKEN and TARVENIX_ACCOUNT not found in environment"
Error const& ErrFileCredentialsLoadFailed();  // "tarvenix: failed to load credentials file"
Error const& ErrFileCredentialsNotFound();    // "tarvenix: credentials file or profile is empty"
Error const& ErrStaticCredentialsEmpty();     // "tarvenix: static credentials are empty"

struct Value {
  std::string Token;
  std::string Account;
  // The source that produced the value; never read from a file.
  std::string ProviderName;

  bool IsEmpty() const { return Token.empty() && Account.empty(); }
  bool IsComplete() const { return !Token.empty() && !Account.empty(); }
  // Fills an empty Token or Account from `other`; ProviderName is left alone.
  void Merge(Value const& other);

  friend bool operator==(Value const&, Value const&) = default;
};

class Provider {
 public:
  virtual ~Provider() = default;
  virtual Result<Value> Retrieve() = 0;
  virtual std::string String() const = 0;
};

// Fixed values, as given by the provider configuration. It is a Value itself,
// so Token, Account, IsEmpty and Merge are reached directly.
class StaticProvider final : public Provider, public Value {
 public:
  StaticProvider() = default;
  explicit StaticProvider(Value value) : Value(std::move(value)) {}
  Result<Value> Retrieve() override;
  std::string String() const override { return std::string(kStaticProviderName); }
};

// TARVENIX_TOKEN and TARVENIX_ACCOUNT.
class EnvProvider final : public Provider {
 public:
  Result<Value> Retrieve() override;
  std::string String() const override { return std::string(kEnvProviderName); }
};

// The credentials file: INI with one section per profile, or one JSON object.
// Profile and file name are resolved at the first retrieval and kept.
// INI: "[profile]" headers and "key = value" (or "key: value") lines, which may
// be indented and of any length; "#" and ";" start comment lines, and an inline
// comment after a blank; a value may be quoted. JSON: the first value of the
// file, an object whose member names match in any letter case (null reads as
// an object without members). Only a regular file of at most 1 MiB is read;
// a directory, a device, a named pipe or a larger file is refused with the
// reason: "read /dev/zero: is a device, not a regular file".
class FileProvider final : public Provider {
 public:
  FileProvider() = default;
  FileProvider(std::string profile, std::string filename)
      : Profile(std::move(profile)), Filename(std::move(filename)) {}
  Result<Value> Retrieve() override;
  std::string String() const override { return std::string(kFileProviderName); }
  bool Retrieved() const { return retrieved_; }

  // Empty until resolved: then the given profile, TARVENIX_CREDENTIALS_PROFILE or "default".
  std::string Profile;
  // Empty until resolved: then the given path, TARVENIX_CREDENTIALS_FILE or DefaultFilename().
  std::string Filename;

 private:
  bool retrieved_ = false;
};

// Consults its providers in order; how answers combine depends on the feature
// flag MergeCredentialsChain.
class ChainProvider final : public Provider {
 public:
  ChainProvider() = default;
  explicit ChainProvider(std::vector<std::shared_ptr<Provider>> providers)
      : Providers(std::move(providers)) {}
  Result<Value> Retrieve() override;
  // The names of the providers in order, joined by one blank.
  std::string String() const override;

  std::vector<std::shared_ptr<Provider>> Providers;
};

// The cache that every request consults. Thread-safe: one retrieval runs at
// a time and concurrent callers wait for it, then read the cache; the cache's
// lock is held only to read or store it, never while a source is read, so
// Refresh does not wait for a slow one.
class Credentials {
 public:
  explicit Credentials(std::shared_ptr<Provider> provider) : provider_(std::move(provider)) {}
  Credentials(Credentials const&) = delete;
  Credentials& operator=(Credentials const&) = delete;

  Result<Value> Get();
  // Makes the next Get consult the provider again.
  void Refresh();

 private:
  std::shared_ptr<Provider> provider_;
  std::mutex retrievalMu_;  // held across the provider's retrieval
  std::mutex mu_;           // guards what follows
  bool forceRefresh_ = true;
  unsigned long refreshes_ = 0;
  Value creds_;
};

std::shared_ptr<Credentials> NewCredentials(std::shared_ptr<Provider> provider);
std::shared_ptr<Credentials> NewChainCredentials(std::vector<std::shared_ptr<Provider>> providers);

// $HOME/.tarvenix/credentials, or .tarvenix/credentials under the working
// directory when HOME is empty.
std::string DefaultFilename();

}  // namespace tarvenix::apiclient::credentials
