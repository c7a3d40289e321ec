/*
 * Makes a short-lived certificate authority and a server certificate signed by it, and writes a
 * certificate out as PEM. Both start in NewCertificate, which sets the key, serial number, dates
 * and name; each maker then adds issuer and extensions and signs last, because the signature
 * covers everything before it. A failed step in a maker gives an empty SignedKey, so callers test
 * the certificate.
 */
#include "tools/onlinesim/SimHttpsCert.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <atomic>

namespace OnlineSim {

void KeyDeleter::operator()(EVP_PKEY* key) const {
    EVP_PKEY_free(key);
}

void CertificateDeleter::operator()(X509* certificate) const {
    X509_free(certificate);
}

namespace {

// Shared by all certificates of the process, so authority and server get different serial numbers
// even when made on several threads.
std::atomic<long> g_serial{1};

// Adds one extension in openssl's configuration syntax ("critical,CA:TRUE").
bool AddExtension(X509* certificate, X509* issuer, int nid, const char* value) {
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    // Values such as "hash" and "keyid:always" are worked out from the subject and issuer given
    // here; for a self-signed certificate both are the same.
    X509V3_set_ctx(&context, issuer, certificate, nullptr, nullptr, 0);
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
    if (!extension)
        return false;
    // X509_add_ext stores a copy, so the extension is freed whether or not it was added.
    const bool added = X509_add_ext(certificate, extension, -1) == 1;
    X509_EXTENSION_free(extension);
    return added;
}

// A certificate of a new key named `name`, without extensions and unsigned.
SignedKey NewCertificate(const std::string& name) {
    SignedKey made;
    made.key.reset(EVP_EC_gen("P-256"));
    made.certificate.reset(X509_new());
    X509* certificate = made.certificate.get();
    // Version numbers count from zero: 2 means X.509 v3, which extensions require. Validity runs
    // from an hour ago to a day ahead, so a clock slightly behind still accepts it.
    if (!made.key || !certificate || !X509_set_version(certificate, 2) ||
        !ASN1_INTEGER_set(X509_get_serialNumber(certificate), g_serial++) ||
        !X509_gmtime_adj(X509_getm_notBefore(certificate), -3600) ||
        !X509_gmtime_adj(X509_getm_notAfter(certificate), 86400) || !X509_set_pubkey(certificate, made.key.get()) ||
        !X509_NAME_add_entry_by_txt(X509_get_subject_name(certificate), "CN", MBSTRING_ASC,
                                    reinterpret_cast<const unsigned char*>(name.c_str()), -1, -1, 0))
        return {};
    return made;
}

}  // namespace

SignedKey MakeTestAuthority(const std::string& name) {
    SignedKey authority = NewCertificate(name);
    X509* certificate = authority.certificate.get();
    // Its own subject as issuer and its own key for signing make this certificate self-signed.
    if (!certificate || !X509_set_issuer_name(certificate, X509_get_subject_name(certificate)) ||
        !AddExtension(certificate, certificate, NID_basic_constraints, "critical,CA:TRUE") ||
        !AddExtension(certificate, certificate, NID_key_usage, "critical,keyCertSign,cRLSign") ||
        !AddExtension(certificate, certificate, NID_subject_key_identifier, "hash") ||
        !X509_sign(certificate, authority.key.get(), EVP_sha256()))
        return {};
    return authority;
}

SignedKey MakeServerCertificate(const SignedKey& authority, const std::string& names) {
    if (!authority.certificate || !authority.key)
        return {};
    SignedKey server = NewCertificate("onlinesim");
    X509* certificate = server.certificate.get();
    X509* issuer = authority.certificate.get();
    if (!certificate || !X509_set_issuer_name(certificate, X509_get_subject_name(issuer)) ||
        !AddExtension(certificate, issuer, NID_basic_constraints, "critical,CA:FALSE") ||
        !AddExtension(certificate, issuer, NID_key_usage, "critical,digitalSignature") ||
        !AddExtension(certificate, issuer, NID_ext_key_usage, "serverAuth") ||
        !AddExtension(certificate, issuer, NID_subject_alt_name, names.c_str()) ||
        !AddExtension(certificate, issuer, NID_subject_key_identifier, "hash") ||
        !AddExtension(certificate, issuer, NID_authority_key_identifier, "keyid:always") ||
        !X509_sign(certificate, authority.key.get(), EVP_sha256()))
        return {};
    return server;
}

bool WriteCertificatePem(const X509& certificate, const std::string& path) {
    // Replaces an existing file. Only the certificate is written, not the key.
    BIO* file = BIO_new_file(path.c_str(), "w");
    if (!file)
        return false;
    const bool written = PEM_write_bio_X509(file, &certificate) == 1;
    BIO_free(file);
    return written;
}

}  // namespace OnlineSim
