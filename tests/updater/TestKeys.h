#pragma once

#include <QByteArray>

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <memory>
#include <stdexcept>

// A signing key made at test time (no private key is kept anywhere) and detached signatures
// the way the release tooling writes them: Ed25519 over the file, RSA and EC over its SHA-256.
class TestKey {
public:
    // "ED25519", "RSA" or "EC"
    explicit TestKey(const char *type)
    {
        if (QByteArray(type) == "RSA")
            m_key.reset(EVP_PKEY_Q_keygen(nullptr, nullptr, "RSA", size_t(2048)));
        else if (QByteArray(type) == "EC")
            m_key.reset(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256"));
        else
            m_key.reset(EVP_PKEY_Q_keygen(nullptr, nullptr, type));
        if (!m_key)
            throw std::runtime_error("key generation failed");
        m_ed25519 = QByteArray(type) == "ED25519";
    }

    QByteArray publicPem() const
    {
        std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), &BIO_free);
        PEM_write_bio_PUBKEY(bio.get(), m_key.get());
        char *data = nullptr;
        const long size = BIO_get_mem_data(bio.get(), &data);
        return QByteArray(data, size);
    }

    QByteArray sign(const QByteArray &data) const
    {
        std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
        if (EVP_DigestSignInit(ctx.get(), nullptr, m_ed25519 ? nullptr : EVP_sha256(), nullptr, m_key.get()) != 1)
            throw std::runtime_error("sign init failed");
        const auto *in = reinterpret_cast<const unsigned char *>(data.constData());
        size_t size = 0;
        if (EVP_DigestSign(ctx.get(), nullptr, &size, in, size_t(data.size())) != 1)
            throw std::runtime_error("sign failed");
        QByteArray signature(qsizetype(size), '\0');
        if (EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char *>(signature.data()), &size, in,
                           size_t(data.size()))
            != 1)
            throw std::runtime_error("sign failed");
        signature.resize(qsizetype(size));
        return signature;
    }

private:
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> m_key{nullptr, &EVP_PKEY_free};
    bool m_ed25519 = false;
};
