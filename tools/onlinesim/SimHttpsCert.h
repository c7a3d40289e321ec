#pragma once

#include <memory>
#include <string>

typedef struct evp_pkey_st EVP_PKEY;
typedef struct x509_st X509;

// Certificates for the test web server, made in memory at test time: a test
// authority (a self-signed certificate that may sign others) and a server
// certificate it signs for the given host names, each with a P-256 key of its
// own. Valid from an hour ago for a day.
namespace OnlineSim {

struct KeyDeleter {
    void operator()(EVP_PKEY* key) const;
};
struct CertificateDeleter {
    void operator()(X509* certificate) const;
};
using KeyPtr = std::unique_ptr<EVP_PKEY, KeyDeleter>;
using CertificatePtr = std::unique_ptr<X509, CertificateDeleter>;

struct SignedKey {
    KeyPtr key;
    CertificatePtr certificate;
};

// A new authority named `name`; empty pointers when OpenSSL fails.
SignedKey MakeTestAuthority(const std::string& name);
// A server certificate signed by `authority`, its subject's alternative names
// `names` ("IP:127.0.0.1,DNS:localhost").
SignedKey MakeServerCertificate(const SignedKey& authority, const std::string& names);
// Writes the certificate as PEM; false when the file cannot be written.
bool WriteCertificatePem(const X509& certificate, const std::string& path);

}  // namespace OnlineSim
