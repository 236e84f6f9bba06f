// Automatic mutual TLS: the one-off certificate a plugin (or a test host)
// makes for itself at start, and the checks on the host's certificate.
#pragma once

#include <string>
#include <string_view>

#include "common/result.h"

namespace tarvenix::pluginsdk::server {

// A self-signed certificate and its private key, shaped as the host's plugin
// system makes them (subject CN=localhost O=HashiCorp, DNS name localhost, a
// CA usable as its own root for client and server authentication, valid for
// about 30 years), but on ECDSA P-256 with SHA-256 rather than P-521: the
// host accepts any ECDSA curve, and P-256 takes a fraction of the time at
// start-up, which the host waits for.
struct Certificate {
  std::string certPem;
  std::string keyPem;  // PKCS#8, unencrypted; never logged
  std::string certDer;
};

Result<Certificate> GenerateCertificate();

// Makes this process's OpenSSL take its random bytes straight from the kernel
// (getrandom), as the plugin system's own TLS does, instead of from OpenSSL's
// generators, whose set-up would be the costliest step before the handshake
// line. Called first thing at start-up.
void UseKernelRandomness();

// Ok when the text holds at least one PEM certificate and nothing else that
// fails to parse.
Status CheckCertificatesPem(std::string_view pem);

Result<std::string> CertificateDerToPem(std::string_view der);
Result<std::string> CertificatePemToDer(std::string_view pem);

}  // namespace tarvenix::pluginsdk::server
