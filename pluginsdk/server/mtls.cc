// Everything here that runs before the handshake line (the check of the
// host's certificate, the key and the certificate) stays clear of OpenSSL 3's
// provider machinery: its first use builds the library's algorithm tables and
// name maps, which costs the start-up more than the rest of it together. So
// the key is an EC_KEY (an interface OpenSSL 3 marks as deprecated: a key made
// that way is encoded by the key type's own code), the certificate is signed
// by the EC_KEY's own ECDSA over a plain SHA-256 digest, and the random bytes
// come from the kernel. The TLS set-up that follows the handshake line uses
// the provider machinery as usual.
#define OPENSSL_SUPPRESS_DEPRECATED

#include "pluginsdk/server/mtls.h"

#include <sys/random.h>

#include <cerrno>
#include <memory>

#include <openssl/asn1t.h>
#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/ec.h>
#include <openssl/ecdsa.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/sha.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

namespace tarvenix::pluginsdk::server {
namespace {

void freeDer(unsigned char* p) { OPENSSL_free(p); }

template <auto Free>
struct Deleter {
  template <typename T>
  void operator()(T* p) const { Free(p); }
};
using BioPtr = std::unique_ptr<BIO, Deleter<BIO_free_all>>;
using BnPtr = std::unique_ptr<BIGNUM, Deleter<BN_clear_free>>;
using KeyPtr = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY_free>>;
using EcKeyPtr = std::unique_ptr<EC_KEY, Deleter<EC_KEY_free>>;
using EcdsaSigPtr = std::unique_ptr<ECDSA_SIG, Deleter<ECDSA_SIG_free>>;
using OctetsPtr = std::unique_ptr<ASN1_OCTET_STRING, Deleter<ASN1_OCTET_STRING_free>>;
using Pkcs8Ptr = std::unique_ptr<PKCS8_PRIV_KEY_INFO, Deleter<PKCS8_PRIV_KEY_INFO_free>>;
using X509Ptr = std::unique_ptr<X509, Deleter<X509_free>>;
using ExtPtr = std::unique_ptr<X509_EXTENSION, Deleter<X509_EXTENSION_free>>;
using DerPtr = std::unique_ptr<unsigned char, Deleter<freeDer>>;

// ---- the shape of a certificate --------------------------------------------
//
// An X.509 certificate as OpenSSL's own X509 item declares it, but with the
// subject public key kept as its algorithm and bit string: the X509 item also
// loads the key, through the provider machinery, and a key that does not load
// never fails the certificate's parse anyway. Used to check that the host's
// certificates parse.
struct CertPublicKey {
  X509_ALGOR* algorithm;
  ASN1_BIT_STRING* key;
};
struct CertToBeSigned {
  ASN1_INTEGER* version;
  ASN1_INTEGER* serialNumber;
  X509_ALGOR* signature;
  X509_NAME* issuer;
  X509_VAL* validity;
  X509_NAME* subject;
  CertPublicKey* key;
  ASN1_BIT_STRING* issuerUID;
  ASN1_BIT_STRING* subjectUID;
  STACK_OF(X509_EXTENSION)* extensions;
};
struct CertShape {
  CertToBeSigned* toBeSigned;
  X509_ALGOR* signatureAlgorithm;
  ASN1_BIT_STRING* signature;
};

ASN1_SEQUENCE(CertPublicKey) = {
    ASN1_SIMPLE(CertPublicKey, algorithm, X509_ALGOR),
    ASN1_SIMPLE(CertPublicKey, key, ASN1_BIT_STRING),
} ASN1_SEQUENCE_END(CertPublicKey)

ASN1_SEQUENCE(CertToBeSigned) = {
    ASN1_EXP_OPT(CertToBeSigned, version, ASN1_INTEGER, 0),
    ASN1_SIMPLE(CertToBeSigned, serialNumber, ASN1_INTEGER),
    ASN1_SIMPLE(CertToBeSigned, signature, X509_ALGOR),
    ASN1_SIMPLE(CertToBeSigned, issuer, X509_NAME),
    ASN1_SIMPLE(CertToBeSigned, validity, X509_VAL),
    ASN1_SIMPLE(CertToBeSigned, subject, X509_NAME),
    ASN1_SIMPLE(CertToBeSigned, key, CertPublicKey),
    ASN1_IMP_OPT(CertToBeSigned, issuerUID, ASN1_BIT_STRING, 1),
    ASN1_IMP_OPT(CertToBeSigned, subjectUID, ASN1_BIT_STRING, 2),
    ASN1_EXP_SEQUENCE_OF_OPT(CertToBeSigned, extensions, X509_EXTENSION, 3),
} ASN1_SEQUENCE_END(CertToBeSigned)

ASN1_SEQUENCE(CertShape) = {
    ASN1_SIMPLE(CertShape, toBeSigned, CertToBeSigned),
    ASN1_SIMPLE(CertShape, signatureAlgorithm, X509_ALGOR),
    ASN1_SIMPLE(CertShape, signature, ASN1_BIT_STRING),
} ASN1_SEQUENCE_END(CertShape)

// Whether the bytes start with one whole certificate (what follows it is
// ignored, as PEM_read_bio_X509 ignores it).
bool parsesAsCertificate(unsigned char const* der, long len) {
  ASN1_VALUE* cert = ASN1_item_d2i(nullptr, &der, len, ASN1_ITEM_rptr(CertShape));
  ASN1_item_free(cert, ASN1_ITEM_rptr(CertShape));
  return cert != nullptr;
}

// ---- the kernel's random bytes ---------------------------------------------

int kernelRandomBytes(unsigned char* buf, int num) {
  size_t left = num > 0 ? static_cast<size_t>(num) : 0;
  while (left > 0) {
    ssize_t n = ::getrandom(buf, left, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      return 0;
    }
    buf += n;
    left -= static_cast<size_t>(n);
  }
  return 1;
}
int kernelRandomSeed(void const*, int) { return 1; }  // the kernel's pool needs no seeding
int kernelRandomAdd(void const*, int, double) { return 1; }
int kernelRandomStatus() { return 1; }

RAND_METHOD const kKernelRandom = {
    .seed = kernelRandomSeed,
    .bytes = kernelRandomBytes,
    .cleanup = nullptr,
    .add = kernelRandomAdd,
    .pseudorand = kernelRandomBytes,
    .status = kernelRandomStatus,
};

// ---- the certificate --------------------------------------------------------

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

Result<std::string> pemText(char const* name, unsigned char const* der, long len) {
  BioPtr bio(BIO_new(BIO_s_mem()));
  if (!bio || PEM_write_bio(bio.get(), name, "", der, len) <= 0) return Error(opensslError("writing PEM text"));
  return bioText(bio.get());  // the memory BIO clears its buffer when freed
}

// DER: a tag, the length of `content`, then `content`.
void appendDer(std::string& out, unsigned char tag, std::string_view content) {
  out += static_cast<char>(tag);
  if (content.size() < 0x80) {
    out += static_cast<char>(content.size());
  } else {
    unsigned char bytes[sizeof(size_t)];
    int n = 0;
    for (size_t v = content.size(); v != 0; v >>= 8) bytes[n++] = static_cast<unsigned char>(v & 0xff);
    out += static_cast<char>(0x80 | n);
    while (n > 0) out += static_cast<char>(bytes[--n]);
  }
  out += content;
}

std::string_view bytesOf(unsigned char const* p, int len) {
  return {reinterpret_cast<char const*>(p), static_cast<size_t>(len > 0 ? len : 0)};
}

Status addExtension(X509* cert, int nid, char const* value) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
  ExtPtr ext(X509V3_EXT_conf_nid(nullptr, &ctx, nid, value));
  if (!ext || X509_add_ext(cert, ext.get(), -1) != 1) return Error(opensslError("adding a certificate extension"));
  return {};
}

// The SHA-1 of the public key's bits (RFC 5280's first method, as the plugin
// system computes it).
Status addSubjectKeyId(X509* cert) {
  ASN1_BIT_STRING const* point = X509_get0_pubkey_bitstr(cert);
  if (point == nullptr) return Error(opensslError("adding the subject key identifier"));
  unsigned char id[SHA_DIGEST_LENGTH];
  SHA_CTX sha;
  SHA1_Init(&sha);
  SHA1_Update(&sha, ASN1_STRING_get0_data(point), static_cast<size_t>(ASN1_STRING_length(point)));
  SHA1_Final(id, &sha);
  OctetsPtr octets(ASN1_OCTET_STRING_new());
  if (!octets || ASN1_OCTET_STRING_set(octets.get(), id, sizeof id) != 1 ||
      X509_add1_ext_i2d(cert, NID_subject_key_identifier, octets.get(), 0, X509V3_ADD_DEFAULT) != 1)
    return Error(opensslError("adding the subject key identifier"));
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

// The certificate's DER: its to-be-signed part signed with ECDSA over
// SHA-256. The nonce comes from ECDSA_sign_setup, which draws it at random:
// the signature itself would derive it through a SHA-512 of the provider
// machinery.
Result<std::string> signedDer(X509* cert, EC_KEY* key) {
  auto* algorithm = const_cast<X509_ALGOR*>(X509_get0_tbs_sigalg(cert));  // X509_sign would set it
  if (X509_ALGOR_set0(algorithm, OBJ_nid2obj(NID_ecdsa_with_SHA256), V_ASN1_UNDEF, nullptr) != 1)
    return Error(opensslError("setting the signature algorithm"));
  unsigned char* tbs = nullptr;
  int tbsLen = i2d_re_X509_tbs(cert, &tbs);
  DerPtr tbsHeld(tbs);
  unsigned char* alg = nullptr;
  int algLen = i2d_X509_ALGOR(algorithm, &alg);
  DerPtr algHeld(alg);
  if (tbsLen <= 0 || algLen <= 0) return Error(opensslError("encoding the certificate"));

  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256_CTX sha;
  SHA256_Init(&sha);
  SHA256_Update(&sha, tbs, static_cast<size_t>(tbsLen));
  SHA256_Final(digest, &sha);
  BIGNUM* kinv = nullptr;
  BIGNUM* r = nullptr;
  if (ECDSA_sign_setup(key, nullptr, &kinv, &r) != 1) return Error(opensslError("signing the certificate"));
  BnPtr kinvHeld(kinv), rHeld(r);
  EcdsaSigPtr sig(ECDSA_do_sign_ex(digest, sizeof digest, kinv, r, key));
  unsigned char* sigDer = nullptr;
  int sigLen = sig ? i2d_ECDSA_SIG(sig.get(), &sigDer) : -1;
  DerPtr sigHeld(sigDer);
  if (sigLen <= 0) return Error(opensslError("signing the certificate"));

  std::string bits(1, '\0');  // no unused bits
  bits += bytesOf(sigDer, sigLen);
  std::string body(bytesOf(tbs, tbsLen));
  body += bytesOf(alg, algLen);
  appendDer(body, V_ASN1_BIT_STRING, bits);
  std::string der;
  appendDer(der, V_ASN1_SEQUENCE | V_ASN1_CONSTRUCTED, body);
  return der;
}

// Unencrypted PKCS#8 ("PRIVATE KEY").
Result<std::string> privateKeyPem(EVP_PKEY* key) {
  Pkcs8Ptr info(EVP_PKEY2PKCS8(key));
  unsigned char* der = nullptr;
  int len = info ? i2d_PKCS8_PRIV_KEY_INFO(info.get(), &der) : -1;
  if (len <= 0) return Error(opensslError("encoding the private key"));
  auto pem = pemText(PEM_STRING_PKCS8INF, der, len);
  OPENSSL_clear_free(der, static_cast<size_t>(len));
  return pem;
}

}  // namespace

void UseKernelRandomness() { RAND_set_rand_method(&kKernelRandom); }

Result<Certificate> GenerateCertificate() {
  EcKeyPtr ec(EC_KEY_new_by_curve_name(NID_X9_62_prime256v1));
  if (!ec || EC_KEY_generate_key(ec.get()) != 1) return Error(opensslError("generating the ECDSA key"));
  EC_KEY_set_asn1_flag(ec.get(), OPENSSL_EC_NAMED_CURVE);
  KeyPtr key(EVP_PKEY_new());
  if (!key || EVP_PKEY_set1_EC_KEY(key.get(), ec.get()) != 1) return Error(opensslError("generating the ECDSA key"));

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
       }) {
    if (auto s = addExtension(cert.get(), nid, value); !s) return s.error();
  }
  if (auto s = addSubjectKeyId(cert.get()); !s) return s.error();

  auto der = signedDer(cert.get(), ec.get());
  if (!der) return der.error();
  auto certPem = pemText(PEM_STRING_X509, reinterpret_cast<unsigned char const*>(der->data()),
                         static_cast<long>(der->size()));
  if (!certPem) return certPem.error();
  auto keyPem = privateKeyPem(key.get());
  if (!keyPem) return keyPem.error();
  return Certificate{.certPem = std::move(*certPem), .keyPem = std::move(*keyPem), .certDer = std::move(*der)};
}

Status CheckCertificatesPem(std::string_view pem) {
  BioPtr bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
  if (!bio) return Error(opensslError("reading the client certificate"));
  // As PEM_read_bio_X509 reads, entry after entry: entries of other types
  // are skipped, a certificate entry must hold one whole certificate. The
  // loop stops before reading past the last entry, which would leave an
  // error behind (and the first error of a thread loads all of OpenSSL's
  // error texts).
  auto anotherEntry = [&] {
    char* rest = nullptr;
    long n = BIO_get_mem_data(bio.get(), &rest);
    return n > 0 && std::string_view(rest, static_cast<size_t>(n)).find("-----BEGIN ") != std::string_view::npos;
  };
  int count = 0;
  while (anotherEntry()) {
    unsigned char* der = nullptr;
    long len = 0;
    char* name = nullptr;
    if (PEM_bytes_read_bio(&der, &len, &name, PEM_STRING_X509, bio.get(), nullptr, nullptr) != 1) {
      // Past the last certificate, only entries of other types were left.
      unsigned long last = ERR_peek_last_error();
      bool cleanEnd = ERR_GET_LIB(last) == ERR_LIB_PEM && ERR_GET_REASON(last) == PEM_R_NO_START_LINE;
      ERR_clear_error();
      if (!cleanEnd) return Errorf(ErrorKind::kValidation, "client certificate holds a malformed PEM entry");
      break;
    }
    DerPtr held(der);
    OPENSSL_free(name);
    if (!parsesAsCertificate(der, len)) {
      ERR_clear_error();
      if (count == 0) return Errorf(ErrorKind::kValidation, "client certificate holds no PEM certificate");
      return Errorf(ErrorKind::kValidation, "client certificate holds a malformed PEM entry");
    }
    ++count;
  }
  if (count == 0) return Errorf(ErrorKind::kValidation, "client certificate holds no PEM certificate");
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
