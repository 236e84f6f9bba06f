// A throw-away certificate authority for tests: a CA and one server
// certificate signed by it, written as PEM files into a private temporary
// directory that disappears with the object.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "common/result.h"

namespace tarvenix::fake_api {

// Owns a directory made with mkdtemp and removes it, with its contents, on
// destruction. Move-only.
class TempDir {
 public:
  static Result<TempDir> Create(std::string_view prefix);
  TempDir(TempDir&& other) noexcept;
  TempDir& operator=(TempDir&& other) noexcept;
  TempDir(TempDir const&) = delete;
  TempDir& operator=(TempDir const&) = delete;
  ~TempDir();

  std::filesystem::path const& Path() const { return path_; }

 private:
  explicit TempDir(std::filesystem::path path) : path_(std::move(path)) {}
  std::filesystem::path path_;
};

class TestCA {
 public:
  // The names the server certificate is valid for by default: the service's
  // host, plus loopback names for direct connections.
  static std::vector<std::string> DefaultServerNames() {
    return {"api.tarvenix.io", "localhost", "127.0.0.1"};
  }

  // Generates an ECDSA P-256 CA and a server certificate whose subject
  // alternative names are serverNames (an entry that parses as an IPv4 or IPv6
  // address becomes an IP entry, any other a DNS entry; the first entry is also
  // the subject's common name). Both are valid from an hour ago for a week.
  static Result<TestCA> Create(std::vector<std::string> serverNames = DefaultServerNames());

  TestCA(TestCA&&) noexcept = default;
  TestCA& operator=(TestCA&&) noexcept = default;

  // PEM files inside Dir(). The CA's private key is never written.
  std::string const& CaCertFile() const { return caCertFile_; }
  std::string const& ServerCertFile() const { return serverCertFile_; }
  std::string const& ServerKeyFile() const { return serverKeyFile_; }
  std::string const& CaCertPem() const { return caCertPem_; }
  std::filesystem::path const& Dir() const { return dir_.Path(); }

 private:
  explicit TestCA(TempDir dir) : dir_(std::move(dir)) {}

  TempDir dir_;
  std::string caCertFile_;
  std::string serverCertFile_;
  std::string serverKeyFile_;
  std::string caCertPem_;
};

}  // namespace tarvenix::fake_api
