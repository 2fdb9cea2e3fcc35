/*
 * Checks that a PEM private key and a PEM certificate belong together, by parsing both with
 * OpenSSL and comparing their public keys. Each OpenSSL object is held by a unique_ptr with its
 * own free function, so every early return releases it.
 */
#include "KeyPair.h"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <memory>

namespace servicesim {

bool keyMatchesCertificate(const QByteArray &certificatePem, const QByteArray &keyPem, QString *error)
{
    auto refuse = [error](const char *why) {
        if (error)
            *error = QString::fromLatin1(why);
        return false;
    };
    // The BIO reads the array in place without copying, so the caller's PEM data must outlive it.
    std::unique_ptr<BIO, decltype(&BIO_free)> certBio(BIO_new_mem_buf(certificatePem.constData(), int(certificatePem.size())), BIO_free);
    std::unique_ptr<BIO, decltype(&BIO_free)> keyBio(BIO_new_mem_buf(keyPem.constData(), int(keyPem.size())), BIO_free);
    if (!certBio || !keyBio)
        return refuse("out of memory");
    // Only the first certificate is read; in a chain, the server's own must come first.
    std::unique_ptr<X509, decltype(&X509_free)> cert(PEM_read_bio_X509(certBio.get(), nullptr, nullptr, nullptr), X509_free);
    if (!cert)
        return refuse("the certificate is not PEM");
    // No passphrase callback: an encrypted key is refused rather than prompted for.
    static pem_password_cb *const noPassphrase = [](char *, int, int, void *) { return 0; };
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(PEM_read_bio_PrivateKey(keyBio.get(), nullptr, noPassphrase, nullptr),
                                                            EVP_PKEY_free);
    if (!key)
        return refuse("the key is not an unencrypted PEM private key");
    if (X509_check_private_key(cert.get(), key.get()) != 1)
        return refuse("the key does not belong to the certificate");
    return true;
}

} // namespace servicesim
