#include "pluginsdk/server/mtls.h"

#include <openssl/bio.h>
#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/obj_mac.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>
#include <openssl/x509v3.h>

#include <memory>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace tarvenix::pluginsdk::server {
namespace {

using ::testing::HasSubstr;

struct X509Free {
  void operator()(X509* x) const { X509_free(x); }
};
using X509Ptr = std::unique_ptr<X509, X509Free>;

X509Ptr parseDer(std::string const& der) {
  auto const* p = reinterpret_cast<unsigned char const*>(der.data());
  return X509Ptr(d2i_X509(nullptr, &p, static_cast<long>(der.size())));
}

// Verifies `leaf` for `purpose` against a store that holds only `root`, with
// the host name check the host's TLS client makes.
int verify(X509* leaf, X509* root, char const* host, int purpose) {
  X509_STORE* store = X509_STORE_new();
  X509_STORE_add_cert(store, root);
  X509_STORE_CTX* ctx = X509_STORE_CTX_new();
  X509_STORE_CTX_init(ctx, store, leaf, nullptr);
  X509_STORE_CTX_set_purpose(ctx, purpose);
  X509_VERIFY_PARAM_set1_host(X509_STORE_CTX_get0_param(ctx), host, 0);
  int ok = X509_verify_cert(ctx);
  int err = X509_STORE_CTX_get_error(ctx);
  X509_STORE_CTX_free(ctx);
  X509_STORE_free(store);
  return ok == 1 ? X509_V_OK : err;
}

class GeneratedCertificate : public ::testing::Test {
 protected:
  void SetUp() override {
    auto made = GenerateCertificate();
    ASSERT_TRUE(made) << made.error().message();
    cert_ = std::move(*made);
    x509_ = parseDer(cert_.certDer);
    ASSERT_TRUE(x509_);
  }
  Certificate cert_;
  X509Ptr x509_;
};

TEST_F(GeneratedCertificate, IsItsOwnRootForLocalhostBothWays) {
  EXPECT_EQ(verify(x509_.get(), x509_.get(), "localhost", X509_PURPOSE_SSL_SERVER), X509_V_OK);
  EXPECT_EQ(verify(x509_.get(), x509_.get(), "localhost", X509_PURPOSE_SSL_CLIENT), X509_V_OK);
  EXPECT_EQ(verify(x509_.get(), x509_.get(), "example.com", X509_PURPOSE_SSL_SERVER),
            X509_V_ERR_HOSTNAME_MISMATCH);
}

TEST_F(GeneratedCertificate, IsNotTrustedByAnotherCertificate) {
  auto other = GenerateCertificate();
  ASSERT_TRUE(other);
  auto otherX509 = parseDer(other->certDer);
  EXPECT_NE(verify(x509_.get(), otherX509.get(), "localhost", X509_PURPOSE_SSL_CLIENT), X509_V_OK);
  EXPECT_NE(other->certDer, cert_.certDer);
}

TEST_F(GeneratedCertificate, CarriesThePluginSystemsNameAndKey) {
  char buf[256];
  X509_NAME_get_text_by_NID(X509_get_subject_name(x509_.get()), NID_commonName, buf, sizeof buf);
  EXPECT_STREQ(buf, "localhost");
  X509_NAME_get_text_by_NID(X509_get_subject_name(x509_.get()), NID_organizationName, buf, sizeof buf);
  EXPECT_STREQ(buf, "HashiCorp");
  EXPECT_EQ(X509_check_ca(x509_.get()), 1);
  EXPECT_EQ(X509_get_signature_nid(x509_.get()), NID_ecdsa_with_SHA256);

  EVP_PKEY* key = X509_get0_pubkey(x509_.get());
  ASSERT_NE(key, nullptr);
  char group[64] = {};
  size_t len = 0;
  ASSERT_EQ(EVP_PKEY_get_group_name(key, group, sizeof group, &len), 1);
  EXPECT_STREQ(group, "prime256v1");

  // Valid now, for decades.
  EXPECT_LT(X509_cmp_current_time(X509_get0_notBefore(x509_.get())), 0);
  time_t in20Years = time(nullptr) + 20L * 365 * 24 * 3600;
  EXPECT_GT(X509_cmp_time(X509_get0_notAfter(x509_.get()), &in20Years), 0);
}

TEST_F(GeneratedCertificate, PemAndDerAgree) {
  EXPECT_THAT(cert_.certPem, HasSubstr("-----BEGIN CERTIFICATE-----"));
  EXPECT_THAT(cert_.keyPem, HasSubstr("-----BEGIN PRIVATE KEY-----"));
  auto der = CertificatePemToDer(cert_.certPem);
  ASSERT_TRUE(der);
  EXPECT_EQ(*der, cert_.certDer);
  auto pem = CertificateDerToPem(cert_.certDer);
  ASSERT_TRUE(pem);
  EXPECT_EQ(*pem, cert_.certPem);
  EXPECT_FALSE(CertificateDerToPem(cert_.certDer.substr(0, 20)));
}

TEST_F(GeneratedCertificate, KeyIsAnUnencryptedPkcs8KeyOfTheCertificate) {
  BIO* bio = BIO_new_mem_buf(cert_.keyPem.data(), static_cast<int>(cert_.keyPem.size()));
  EVP_PKEY* key = PEM_read_bio_PrivateKey(bio, nullptr, nullptr, nullptr);
  BIO_free(bio);
  ASSERT_NE(key, nullptr);
  EXPECT_EQ(EVP_PKEY_get_base_id(key), EVP_PKEY_EC);
  EXPECT_EQ(X509_check_private_key(x509_.get(), key), 1);
  // The same key signs what the certificate's public key verifies.
  unsigned char const message[] = "handshake";
  unsigned char signature[128];
  size_t signatureLen = sizeof signature;
  EVP_MD_CTX* sign = EVP_MD_CTX_new();
  ASSERT_EQ(EVP_DigestSignInit(sign, nullptr, EVP_sha256(), nullptr, key), 1);
  ASSERT_EQ(EVP_DigestSign(sign, signature, &signatureLen, message, sizeof message), 1);
  EVP_MD_CTX* verify = EVP_MD_CTX_new();
  ASSERT_EQ(EVP_DigestVerifyInit(verify, nullptr, EVP_sha256(), nullptr, X509_get0_pubkey(x509_.get())), 1);
  EXPECT_EQ(EVP_DigestVerify(verify, signature, signatureLen, message, sizeof message), 1);
  EVP_MD_CTX_free(verify);
  EVP_MD_CTX_free(sign);
  EVP_PKEY_free(key);
}

TEST(CheckCertificatesPem, AcceptsOnlyWholeCertificates) {
  auto a = GenerateCertificate();
  auto b = GenerateCertificate();
  ASSERT_TRUE(a && b);
  EXPECT_TRUE(CheckCertificatesPem(a->certPem));
  EXPECT_TRUE(CheckCertificatesPem(a->certPem + b->certPem));
  // Entries of other types are passed over, before and after the certificates.
  EXPECT_TRUE(CheckCertificatesPem(a->keyPem + a->certPem));
  EXPECT_TRUE(CheckCertificatesPem(a->certPem + a->keyPem));

  std::string truncated = a->certPem.substr(0, a->certPem.size() / 2) + "\n-----END CERTIFICATE-----\n";
  for (auto const& bad : {std::string(""), std::string("not a certificate"), truncated, a->keyPem,
                          a->certPem + "-----BEGIN CERTIFICATE-----\nAAAA\n-----END CERTIFICATE-----\n"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(CheckCertificatesPem(bad));
  }
}

}  // namespace
}  // namespace tarvenix::pluginsdk::server
