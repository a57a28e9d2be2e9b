#pragma once

// The update server's side of a manifest signature, for tests: a throwaway
// P-256 key made by OpenSSL when the signer is built, and ECDSA over
// SHA-256 of the prefix and the text it is handed. OpenSSL is the oracle
// here only; the program's own verifier never links it. The private key
// lives in this process and dies with it.

#include "core/update/update_config.h"

#include <QByteArray>
#include <QString>

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/ec.h>
#include <openssl/evp.h>

#include <stdexcept>

namespace kestrune::test {

class ManifestSigner
{
public:
    explicit ManifestSigner(QByteArray prefix = QByteArrayLiteral("kestrune-test-01"))
        : m_prefix(std::move(prefix)), m_key(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256"))
    {
        if (!m_key)
            throw std::runtime_error("OpenSSL made no P-256 key");
    }
    ~ManifestSigner() { EVP_PKEY_free(m_key); }
    ManifestSigner(const ManifestSigner &) = delete;
    ManifestSigner &operator=(const ManifestSigner &) = delete;

    core::UpdateSigningKey key() const
    {
        return {coordinate_hex(OSSL_PKEY_PARAM_EC_PUB_X), coordinate_hex(OSSL_PKEY_PARAM_EC_PUB_Y), m_prefix};
    }

    // r || s, 32 bytes each, over SHA-256(prefix + signed_text).
    QByteArray sign(const QByteArray &signed_text) const
    {
        const QByteArray message = m_prefix + signed_text;
        EVP_MD_CTX *context = EVP_MD_CTX_new();
        size_t length = 0;
        QByteArray der;
        const auto *data = reinterpret_cast<const unsigned char *>(message.constData());
        if (EVP_DigestSignInit(context, nullptr, EVP_sha256(), nullptr, m_key) == 1 &&
            EVP_DigestSign(context, nullptr, &length, data, size_t(message.size())) == 1) {
            der.resize(qsizetype(length));
            if (EVP_DigestSign(context, reinterpret_cast<unsigned char *>(der.data()), &length, data,
                               size_t(message.size())) == 1)
                der.resize(qsizetype(length));
            else
                der.clear();
        }
        EVP_MD_CTX_free(context);
        return raw_signature(der);
    }

    // Unpadded URL-safe base64, as the server writes it.
    QString signature_text(const QByteArray &signed_text) const
    {
        return QString::fromLatin1(
            sign(signed_text).toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
    }

private:
    QByteArray coordinate_hex(const char *name) const
    {
        BIGNUM *value = nullptr;
        if (EVP_PKEY_get_bn_param(m_key, name, &value) != 1)
            throw std::runtime_error("OpenSSL gave no public coordinate");
        char *hex = BN_bn2hex(value);
        const QByteArray text(hex);
        OPENSSL_free(hex);
        BN_free(value);
        return text;
    }

    static QByteArray raw_signature(const QByteArray &der)
    {
        const auto *cursor = reinterpret_cast<const unsigned char *>(der.constData());
        ECDSA_SIG *parsed = d2i_ECDSA_SIG(nullptr, &cursor, long(der.size()));
        if (!parsed)
            throw std::runtime_error("OpenSSL signed nothing");
        QByteArray raw(64, '\0');
        auto *out = reinterpret_cast<unsigned char *>(raw.data());
        BN_bn2binpad(ECDSA_SIG_get0_r(parsed), out, 32);
        BN_bn2binpad(ECDSA_SIG_get0_s(parsed), out + 32, 32);
        ECDSA_SIG_free(parsed);
        return raw;
    }

    QByteArray m_prefix;
    EVP_PKEY *m_key;
};

} // namespace kestrune::test
