/*
 * Checks downloaded program files against a PEM public key with OpenSSL. readKey parses the key
 * and accepts only Ed25519, RSA and EC. verifyWithKey runs a one-shot DigestVerify with the digest
 * that fits the key type. Both public functions clear the thread's OpenSSL error queue before
 * returning. The deleter structs let unique_ptr free each OpenSSL object on every return path.
 */
#include "updater/UpdateSignature.h"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <memory>

namespace UpdateSignature {

namespace {
struct BioFree {
    void operator()(BIO *b) const { BIO_free(b); }
};
struct KeyFree {
    void operator()(EVP_PKEY *k) const { EVP_PKEY_free(k); }
};
struct ContextFree {
    void operator()(EVP_MD_CTX *c) const { EVP_MD_CTX_free(c); }
};

// An empty key returns null without calling into OpenSSL at all.
std::unique_ptr<EVP_PKEY, KeyFree> readKey(const QByteArray &publicKeyPem)
{
    if (publicKeyPem.isEmpty())
        return nullptr;
    // The memory BIO reads directly from the array's buffer, so the array must stay alive while
    // bio is used.
    std::unique_ptr<BIO, BioFree> bio(BIO_new_mem_buf(publicKeyPem.constData(), int(publicKeyPem.size())));
    if (!bio)
        return nullptr;
    std::unique_ptr<EVP_PKEY, KeyFree> key(PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr));
    if (!key)
        return nullptr;
    // Any other key type, such as DSA, is refused as if it could not be read.
    switch (EVP_PKEY_get_base_id(key.get())) {
    case EVP_PKEY_ED25519:
    case EVP_PKEY_RSA:
    case EVP_PKEY_EC:
        return key;
    default:
        return nullptr;
    }
}

bool verifyWithKey(const QByteArray &publicKeyPem, const QByteArray &data, const QByteArray &signature)
{
    // An empty signature is refused before the key is even parsed.
    if (signature.isEmpty())
        return false;
    const std::unique_ptr<EVP_PKEY, KeyFree> key = readKey(publicKeyPem);
    if (!key)
        return false;
    // Ed25519 signs the message itself; RSA and EC its SHA-256 digest.
    const EVP_MD *digest = EVP_PKEY_get_base_id(key.get()) == EVP_PKEY_ED25519 ? nullptr : EVP_sha256();
    std::unique_ptr<EVP_MD_CTX, ContextFree> context(EVP_MD_CTX_new());
    if (!context || EVP_DigestVerifyInit(context.get(), nullptr, digest, nullptr, key.get()) != 1)
        return false;
    // The result is compared with 1 because EVP_DigestVerify returns 0 for a bad signature and a
    // negative value for other errors.
    return EVP_DigestVerify(context.get(), reinterpret_cast<const unsigned char *>(signature.constData()),
                            size_t(signature.size()), reinterpret_cast<const unsigned char *>(data.constData()),
                            size_t(data.size()))
        == 1;
}

} // namespace

bool isUsableKey(const QByteArray &publicKeyPem)
{
    const bool usable = readKey(publicKeyPem) != nullptr;
    // Parsing a bad key leaves entries on the error queue, so it is cleared here as well.
    ERR_clear_error();
    return usable;
}

bool verify(const QByteArray &publicKeyPem, const QByteArray &data, const QByteArray &signature)
{
    const bool valid = verifyWithKey(publicKeyPem, data, signature);
    ERR_clear_error(); // a refused key or signature leaves its reasons on the thread's queue
    return valid;
}

} // namespace UpdateSignature
