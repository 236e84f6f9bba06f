// The key is made with OpenSSL's EC_KEY interface, which OpenSSL 3 marks as
// deprecated: a key made that way is encoded (public key into the
// certificate, private key into PKCS#8) by the key type's own code, where a
// provider key goes through OpenSSL 3's encoder and decoder lookup, which
// costs more than the key generation and signing together. Start-up waits for
// this, so the faster path is worth the older interface.
#define OPENSSL_SUPPRESS_DEPRECATED

#include "pluginsdk/server/mtls.h"

#include <memory>

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/ec.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

namespace tarvenix::pluginsdk::server {
namespace {

template <auto Free>
struct Deleter {
  template <typename T>
  void operator()(T* p) const { Free(p); }
};
using BioPtr = std::unique_ptr<BIO, Deleter<BIO_free_all>>;
using BnPtr = std::unique_ptr<BIGNUM, Deleter<BN_free>>;
using KeyPtr = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY_free>>;
using EcKeyPtr = std::unique_ptr<EC_KEY, Deleter<EC_KEY_free>>;
using Pkcs8Ptr = std::unique_ptr<PKCS8_PRIV_KEY_INFO, Deleter<PKCS8_PRIV_KEY_INFO_free>>;
using X509Ptr = std::unique_ptr<X509, Deleter<X509_free>>;
using ExtPtr = std::unique_ptr<X509_EXTENSION, Deleter<X509_EXTENSION_free>>;

// About 30 years, as the plugin system's certificates: 262980 hours.
constexpr int kValidDays = 10957;
constexpr long kValidExtraSeconds = 12 * 3600;

std::string opensslError(std::string_view what) {
  unsigned long code = ERR_get_error();
  char buf[256] = {};
  if (code != 0) ERR_error_string_n(code, buf, sizeof buf);
  ERR_clear_error();
  return fmt::format("{}: {}", what, code != 0 ? buf : "unknown OpenSSL error");
}

std::string bioText(BIO* bio) {
  char* data = nullptr;
  long n = BIO_get_mem_data(bio, &data);
  return std::string(data, n > 0 ? static_cast<size_t>(n) : 0);
}

Status addExtension(X509* cert, int nid, char const* value) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
  ExtPtr ext(X509V3_EXT_conf_nid(nullptr, &ctx, nid, value));
  if (!ext || X509_add_ext(cert, ext.get(), -1) != 1) return Error(opensslError("adding a certificate extension"));
  return {};
}

Status setRandomSerial(X509* cert) {
  unsigned char bytes[16];  // [0, 2^128)
  if (RAND_bytes(bytes, sizeof bytes) != 1) return Error(opensslError("generating a serial number"));
  BnPtr bn(BN_bin2bn(bytes, sizeof bytes, nullptr));
  if (!bn || !BN_to_ASN1_INTEGER(bn.get(), X509_get_serialNumber(cert)))
    return Error(opensslError("setting the serial number"));
  return {};
}

// A P-256 key held by the key type's own implementation (see the top).
Result<KeyPtr> generateKey() {
  EcKeyPtr ec(EC_KEY_new_by_curve_name(NID_X9_62_prime256v1));
  if (!ec || EC_KEY_generate_key(ec.get()) != 1) return Error(opensslError("generating the ECDSA key"));
  EC_KEY_set_asn1_flag(ec.get(), OPENSSL_EC_NAMED_CURVE);
  KeyPtr key(EVP_PKEY_new());
  if (!key || EVP_PKEY_assign_EC_KEY(key.get(), ec.get()) != 1) return Error(opensslError("generating the ECDSA key"));
  ec.release();  // owned by the EVP_PKEY now
  return key;
}

// Unencrypted PKCS#8 ("PRIVATE KEY").
Result<std::string> privateKeyPem(EVP_PKEY* key) {
  Pkcs8Ptr info(EVP_PKEY2PKCS8(key));
  unsigned char* der = nullptr;
  int len = info ? i2d_PKCS8_PRIV_KEY_INFO(info.get(), &der) : -1;
  if (len <= 0) return Error(opensslError("encoding the private key"));
  BioPtr bio(BIO_new(BIO_s_mem()));
  bool ok = bio && PEM_write_bio(bio.get(), PEM_STRING_PKCS8INF, "", der, len) > 0;
  OPENSSL_clear_free(der, static_cast<size_t>(len));
  if (!ok) return Error(opensslError("writing the private key"));
  return bioText(bio.get());  // the memory BIO clears its buffer when freed
}

}  // namespace

Result<Certificate> GenerateCertificate() {
  auto generated = generateKey();
  if (!generated) return generated.error();
  KeyPtr key = std::move(*generated);

  X509Ptr cert(X509_new());
  if (!cert || X509_set_version(cert.get(), X509_VERSION_3) != 1) return Error(opensslError("creating a certificate"));
  if (auto s = setRandomSerial(cert.get()); !s) return s.error();
  if (!X509_gmtime_adj(X509_getm_notBefore(cert.get()), -30) ||
      !X509_time_adj_ex(X509_getm_notAfter(cert.get()), kValidDays, kValidExtraSeconds, nullptr))
    return Error(opensslError("setting the validity period"));

  X509_NAME* name = X509_get_subject_name(cert.get());
  auto addName = [&](char const* field, char const* value) {
    return X509_NAME_add_entry_by_txt(name, field, MBSTRING_ASC, reinterpret_cast<unsigned char const*>(value), -1,
                                      -1, 0) == 1;
  };
  if (!addName("O", "HashiCorp") || !addName("CN", "localhost") || X509_set_issuer_name(cert.get(), name) != 1)
    return Error(opensslError("setting the subject"));
  if (X509_set_pubkey(cert.get(), key.get()) != 1) return Error(opensslError("setting the public key"));

  for (auto [nid, value] : {
           std::pair{NID_basic_constraints, "critical,CA:TRUE"},
           std::pair{NID_key_usage, "critical,digitalSignature,keyEncipherment,keyAgreement,keyCertSign"},
           std::pair{NID_ext_key_usage, "clientAuth,serverAuth"},
           std::pair{NID_subject_alt_name, "DNS:localhost"},
           std::pair{NID_subject_key_identifier, "hash"},
       }) {
    if (auto s = addExtension(cert.get(), nid, value); !s) return s.error();
  }
  if (X509_sign(cert.get(), key.get(), EVP_sha256()) == 0) return Error(opensslError("signing the certificate"));

  Certificate out;
  BioPtr certBio(BIO_new(BIO_s_mem()));
  if (!certBio || PEM_write_bio_X509(certBio.get(), cert.get()) != 1)
    return Error(opensslError("writing the certificate"));
  out.certPem = bioText(certBio.get());
  auto keyPem = privateKeyPem(key.get());
  if (!keyPem) return keyPem.error();
  out.keyPem = std::move(*keyPem);

  int len = i2d_X509(cert.get(), nullptr);
  if (len <= 0) return Error(opensslError("encoding the certificate"));
  out.certDer.resize(static_cast<size_t>(len));
  auto* p = reinterpret_cast<unsigned char*>(out.certDer.data());
  i2d_X509(cert.get(), &p);
  return out;
}

Status CheckCertificatesPem(std::string_view pem) {
  BioPtr bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
  if (!bio) return Error(opensslError("reading the client certificate"));
  int count = 0;
  while (X509Ptr cert{PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr)}) ++count;
  // The loop ends on end of input (PEM_R_NO_START_LINE) or on a broken entry.
  unsigned long last = ERR_peek_last_error();
  bool cleanEnd = ERR_GET_LIB(last) == ERR_LIB_PEM && ERR_GET_REASON(last) == PEM_R_NO_START_LINE;
  ERR_clear_error();
  if (count == 0) return Errorf(ErrorKind::kValidation, "client certificate holds no PEM certificate");
  if (!cleanEnd) return Errorf(ErrorKind::kValidation, "client certificate holds a malformed PEM entry");
  return {};
}

Result<std::string> CertificateDerToPem(std::string_view der) {
  auto const* p = reinterpret_cast<unsigned char const*>(der.data());
  X509Ptr cert(d2i_X509(nullptr, &p, static_cast<long>(der.size())));
  if (!cert || p != reinterpret_cast<unsigned char const*>(der.data() + der.size()))
    return Error(opensslError("reading a DER certificate"), ErrorKind::kDecode);
  BioPtr bio(BIO_new(BIO_s_mem()));
  if (!bio || PEM_write_bio_X509(bio.get(), cert.get()) != 1) return Error(opensslError("writing a PEM certificate"));
  return bioText(bio.get());
}

Result<std::string> CertificatePemToDer(std::string_view pem) {
  BioPtr bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
  X509Ptr cert(bio ? PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr) : nullptr);
  if (!cert) return Error(opensslError("reading a PEM certificate"), ErrorKind::kDecode);
  int len = i2d_X509(cert.get(), nullptr);
  std::string der(static_cast<size_t>(len > 0 ? len : 0), '\0');
  auto* p = reinterpret_cast<unsigned char*>(der.data());
  i2d_X509(cert.get(), &p);
  return der;
}

}  // namespace tarvenix::pluginsdk::server
