/*
 * Builds a two-certificate chain with OpenSSL and stores it as PEM files in a fresh temporary
 * directory. TestCA::Create runs the steps in order: directory, CA key and self-signed
 * certificate, server key and certificate, PEM text, files. The CA comes first because the server
 * certificate takes its issuer name and signature from it. A failing step returns its error at
 * once, and the directory, owned from the start, is then removed with whatever was already
 * written.
 */
#include "tests/testing/fake_api/test_ca.h"

#include <arpa/inet.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <system_error>
#include <tuple>

#include <fmt/format.h>
#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

namespace tarvenix::fake_api {
namespace {

struct KeyFree {
  void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); }
};
struct CertFree {
  void operator()(X509* p) const { X509_free(p); }
};
struct BioFree {
  void operator()(BIO* p) const { BIO_free(p); }
};
using KeyPtr = std::unique_ptr<EVP_PKEY, KeyFree>;
using CertPtr = std::unique_ptr<X509, CertFree>;
using BioPtr = std::unique_ptr<BIO, BioFree>;

// Reports the oldest entry in OpenSSL's per-thread error queue and drops the others, so that a
// later failure cannot pick up a stale message. With an empty queue the text stays "unknown
// error".
Error sslError(std::string_view what) {
  unsigned long code = ERR_get_error();
  char text[256] = "unknown error";
  if (code != 0) ERR_error_string_n(code, text, sizeof text);
  ERR_clear_error();
  return Errorf("test CA: {}: {}", what, text);
}

Result<KeyPtr> newKey() {
  KeyPtr key(EVP_EC_gen("P-256"));
  if (!key) return sslError("generating an EC key");
  return key;
}

bool isIpAddress(std::string const& name) {
  // Sixteen bytes hold an IPv6 address, the larger of the two forms; the parsed bytes themselves
  // are not used.
  unsigned char buf[16];
  return inet_pton(AF_INET, name.c_str(), buf) == 1 || inet_pton(AF_INET6, name.c_str(), buf) == 1;
}

// The value is in OpenSSL's configuration syntax, such as "critical,CA:TRUE". X509_add_ext stores
// a copy, so the extension built here is freed whether or not adding it succeeded.
Status addExtension(X509* cert, X509V3_CTX* ctx, int nid, std::string const& value) {
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, ctx, nid, value.c_str());
  if (ext == nullptr) return sslError(fmt::format("building extension {}", OBJ_nid2sn(nid)));
  int ok = X509_add_ext(cert, ext, -1);
  X509_EXTENSION_free(ext);
  if (ok != 1) return sslError("adding an extension");
  return {};
}

// The pointers are borrowed and must stay valid during makeCert. Set issuer and issuerKey
// together: with issuer alone, the certificate would name that issuer but be signed with the
// subject's own key.
struct CertParams {
  std::string commonName;
  EVP_PKEY* key = nullptr;     // the subject's key
  X509* issuer = nullptr;      // null: self-signed
  EVP_PKEY* issuerKey = nullptr;
  std::vector<std::pair<int, std::string>> extensions;
};

// The order matters: the subject name is set before the issuer name, which a self-signed
// certificate copies from itself, and the public key before the extensions, since "hash" is
// computed from it. Signing comes last because the signature covers all the rest.
Result<CertPtr> makeCert(CertParams const& p) {
  CertPtr cert(X509_new());
  if (!cert) return sslError("allocating a certificate");
  X509* x = cert.get();
  uint64_t serial = 0;
  if (RAND_bytes(reinterpret_cast<unsigned char*>(&serial), sizeof serial) != 1)
    return sslError("drawing a serial number");
  // With 63 bits the encoded serial fits in eight bytes; a set top bit would need a leading zero
  // byte.
  serial >>= 1;  // a positive serial
  // Both times are offsets in seconds from now, -3600 and 604800, so the full span is a week and
  // an hour. The early start tolerates a peer whose clock is slightly behind.
  if (X509_set_version(x, X509_VERSION_3) != 1 ||
      ASN1_INTEGER_set_uint64(X509_get_serialNumber(x), serial) != 1 ||
      X509_gmtime_adj(X509_getm_notBefore(x), -3600) == nullptr ||
      X509_gmtime_adj(X509_getm_notAfter(x), 7L * 24 * 3600) == nullptr ||
      X509_set_pubkey(x, p.key) != 1)
    return sslError("filling a certificate");
  X509_NAME* name = X509_get_subject_name(x);
  auto const* org = reinterpret_cast<unsigned char const*>("Tarvenix test");
  auto const* cn = reinterpret_cast<unsigned char const*>(p.commonName.c_str());
  if (X509_NAME_add_entry_by_txt(name, "O", MBSTRING_UTF8, org, -1, -1, 0) != 1 ||
      X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8, cn, -1, -1, 0) != 1)
    return sslError("naming a certificate");
  X509* issuer = p.issuer != nullptr ? p.issuer : x;
  if (X509_set_issuer_name(x, X509_get_subject_name(issuer)) != 1)
    return sslError("setting the issuer");

  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  // The extension builder reads the two certificates from this context: "hash" needs the subject's
  // public key and "keyid" the issuer's key identifier.
  X509V3_set_ctx(&ctx, issuer, x, nullptr, nullptr, 0);
  for (auto const& [nid, value] : p.extensions) {
    auto added = addExtension(x, &ctx, nid, value);
    if (!added) return added.error();
  }
  EVP_PKEY* signer = p.issuerKey != nullptr ? p.issuerKey : p.key;
  // X509_sign returns the signature's size, with zero for failure, so it is not compared with 1
  // like the calls above.
  if (X509_sign(x, signer, EVP_sha256()) == 0) return sslError("signing a certificate");
  return cert;
}

Result<std::string> certPem(X509* cert) {
  BioPtr bio(BIO_new(BIO_s_mem()));
  if (!bio || PEM_write_bio_X509(bio.get(), cert) != 1) return sslError("writing a certificate");
  char* data = nullptr;
  // The pointer leads into the BIO's own buffer, which has no terminating zero and is freed on
  // return, hence the copy by length.
  long size = BIO_get_mem_data(bio.get(), &data);
  return std::string(data, static_cast<size_t>(size));
}

// No cipher is passed, so the PEM text holds the key unencrypted and can be loaded without a
// passphrase.
Result<std::string> keyPem(EVP_PKEY* key) {
  BioPtr bio(BIO_new(BIO_s_mem()));
  if (!bio || PEM_write_bio_PrivateKey(bio.get(), key, nullptr, nullptr, 0, nullptr, nullptr) != 1)
    return sslError("writing a private key");
  char* data = nullptr;
  long size = BIO_get_mem_data(bio.get(), &data);
  return std::string(data, static_cast<size_t>(size));
}

Status writeFile(std::filesystem::path const& path, std::string const& content, mode_t mode) {
  // The "x" makes fopen fail when the file already exists instead of overwriting it.
  std::unique_ptr<FILE, int (*)(FILE*)> file(fopen(path.c_str(), "wbx"), &fclose);
  if (!file) return Errorf("test CA: cannot create {}: {}", path.string(), std::strerror(errno));
  // The mode is set on the open file before any content goes in, so the key's text never sits in a
  // file with wider permissions, and the umask has no say in the final mode.
  if (fchmod(fileno(file.get()), mode) != 0 ||
      fwrite(content.data(), 1, content.size(), file.get()) != content.size())
    return Errorf("test CA: cannot write {}: {}", path.string(), std::strerror(errno));
  return {};
}

}  // namespace

Result<TempDir> TempDir::Create(std::string_view prefix) {
  std::error_code ec;
  auto base = std::filesystem::temp_directory_path(ec);
  if (ec) base = "/tmp";
  std::string templ = (base / fmt::format("{}XXXXXX", prefix)).string();
  // mkdtemp overwrites the six X characters in place, so templ holds the real directory name
  // afterwards.
  if (mkdtemp(templ.data()) == nullptr)
    return Errorf("cannot make a temporary directory {}: {}", templ, std::strerror(errno));
  return TempDir(std::filesystem::path(templ));
}

// The source path is emptied explicitly, because the destructor takes an empty path to mean that
// there is nothing to remove. Two objects with the same path would delete the directory too early.
TempDir::TempDir(TempDir&& other) noexcept : path_(std::exchange(other.path_, {})) {}

TempDir& TempDir::operator=(TempDir&& other) noexcept {
  if (this != &other) {
    // The directory held so far moves into old, whose destructor removes it at the end of this
    // block.
    TempDir old(std::move(*this));
    path_ = std::exchange(other.path_, {});
  }
  return *this;
}

TempDir::~TempDir() {
  if (path_.empty()) return;
  std::error_code ec;
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::filesystem::remove_all(path_, ec);
}

Result<TestCA> TestCA::Create(std::vector<std::string> serverNames) {
  // The first name becomes the common name below, so the list must have one.
  if (serverNames.empty()) return Errorf("test CA: no server names");
  auto dir = TempDir::Create("tarvenix-test-ca-");
  if (!dir) return dir.error();
  TestCA ca(std::move(*dir));

  auto caKey = newKey();
  if (!caKey) return caKey.error();
  auto caCert = makeCert({
      .commonName = "Tarvenix Test CA",
      .key = caKey->get(),
      .extensions = {{NID_basic_constraints, "critical,CA:TRUE"},
                     {NID_key_usage, "critical,keyCertSign,cRLSign"},
                     {NID_subject_key_identifier, "hash"}},
  });
  if (!caCert) return caCert.error();

  std::string altNames;
  for (auto const& name : serverNames) {
    if (!altNames.empty()) altNames += ",";
    altNames += (isIpAddress(name) ? "IP:" : "DNS:") + name;
  }
  auto serverKey = newKey();
  if (!serverKey) return serverKey.error();
  auto serverCert = makeCert({
      .commonName = serverNames.front(),
      .key = serverKey->get(),
      .issuer = caCert->get(),
      .issuerKey = caKey->get(),
      .extensions = {{NID_basic_constraints, "critical,CA:FALSE"},
                     {NID_key_usage, "critical,digitalSignature"},
                     {NID_ext_key_usage, "serverAuth"},
                     {NID_subject_key_identifier, "hash"},
                     {NID_authority_key_identifier, "keyid"},
                     {NID_subject_alt_name, altNames}},
  });
  if (!serverCert) return serverCert.error();

  auto caPem = certPem(caCert->get());
  if (!caPem) return caPem.error();
  auto serverPem = certPem(serverCert->get());
  if (!serverPem) return serverPem.error();
  auto serverKeyPem = keyPem(serverKey->get());
  if (!serverKeyPem) return serverKeyPem.error();

  auto const& root = ca.Dir();
  ca.caCertFile_ = (root / "ca.pem").string();
  ca.serverCertFile_ = (root / "server.pem").string();
  ca.serverKeyFile_ = (root / "server-key.pem").string();
  ca.caCertPem_ = *caPem;
  for (auto const& [path, content, mode] :
       {std::tuple{ca.caCertFile_, *caPem, mode_t{0644}},
        std::tuple{ca.serverCertFile_, *serverPem, mode_t{0644}},
        std::tuple{ca.serverKeyFile_, *serverKeyPem, mode_t{0600}}}) {
    auto written = writeFile(path, content, mode);
    if (!written) return written.error();
  }
  return ca;
}

}  // namespace tarvenix::fake_api
