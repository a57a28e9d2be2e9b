/*
 * Checks an ECDSA P-256 signature held inside the manifest it signs. The signature text becomes 64
 * bytes, split into r and s; the key's prefix and the manifest's remaining members are hashed with
 * SHA-256, and the curve equation compares the two. Input that fails a step gives false, and the
 * range checks run before the arithmetic that depends on them.
 */
#include "core/update/update_signature.h"

#include "base/textnum.h"
#include "core/update/canonical_json.h"
#include "core/update/manifest_json.h"
#include "core/update/update_config.h"
#include "core/update/update_p256.h"

#include <QCryptographicHash>

namespace kestrune::core {

namespace {

constexpr qsizetype kSignatureBytes = 64;
constexpr qsizetype kScalarBytes = 32;

mpz_class unsigned_big_endian(const QByteArray &bytes)
{
    mpz_class value;
    mpz_import(value.get_mpz_t(), size_t(bytes.size()), 1, 1, 1, 0, bytes.constData());
    return value;
}

std::optional<mpz_class> key_coordinate(const QByteArray &hex)
{
    if (hex.isEmpty())
        return std::nullopt;
    mpz_class value;
    if (mpz_set_str(value.get_mpz_t(), hex.constData(), 16) != 0)
        return std::nullopt;
    return value;
}

bool in_scalar_range(const mpz_class &value)
{
    return value >= 1 && value < P256_N();
}

bool verify_digest(const mpz_class &e, const mpz_class &r, const mpz_class &s, const P256Point &q)
{
    // With w the inverse of s modulo n, the signature holds when the x coordinate of u1*G + u2*q
    // equals r. The caller must have checked that r and s lie in 1..n-1, since zero has no
    // inverse.
    const mpz_class &n = P256_N();
    const mpz_class w = _p256_inv(s, n);
    const mpz_class u1 = (e * w) % n;
    const mpz_class u2 = (r * w) % n;
    const P256Value sum = _p256_add(_p256_mul(u1, P256_G()), _p256_mul(u2, q));
    // An empty sum fails before its x is read. x is reduced because it is a field element and can
    // exceed n, while r is below n.
    return sum && (sum->x % n) == r;
}

} // namespace

std::optional<QByteArray> decode_manifest_signature(const QString &text)
{
    QString body = textnum::strip(text);
    for (const QChar ch : body) {
        if (ch.unicode() > 0x7F)
            return std::nullopt;
    }
    body.replace(u'+', u'-').replace(u'/', u'_');
    // 64 bytes encode to 86 characters, and 86 % 4 = 2 adds two "="; text already padded to 88
    // gets none.
    body.append(QString((4 - body.size() % 4) % 4, u'='));
    const auto decoded = QByteArray::fromBase64Encoding(
        body.toLatin1(), QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.size() != kSignatureBytes)
        return std::nullopt;
    return decoded.decoded;
}

bool verify_manifest_signature(const JsonValue &manifest, const UpdateSigningKey &key)
{
    try {
        if (!manifest.is_object())
            return false;
        const JsonValue *signature = manifest.find(u"signature");
        if (!signature || !signature->is_string() || textnum::is_blank(signature->text()))
            return false;
        const std::optional<QByteArray> bytes = decode_manifest_signature(signature->text());
        if (!bytes)
            return false;
        const mpz_class r = unsigned_big_endian(bytes->left(kScalarBytes));
        const mpz_class s = unsigned_big_endian(bytes->mid(kScalarBytes));
        if (!in_scalar_range(r) || !in_scalar_range(s))
            return false;
        const std::optional<mpz_class> qx = key_coordinate(key.qx_hex);
        const std::optional<mpz_class> qy = key_coordinate(key.qy_hex);
        if (!qx || !qy || key.prefix.isEmpty())
            return false;

        QCryptographicHash hash(QCryptographicHash::Sha256);
        hash.addData(key.prefix);
        // The signature member is left out because a signature cannot cover itself.
        hash.addData(canonical_json_without(manifest, u"signature"));
        const mpz_class e = unsigned_big_endian(hash.result());
        return verify_digest(e, r, s, P256Point{*qx, *qy});
    } catch (...) {
        // An allocation failure or any other fault is a failed check, never
        // an error for the caller.
        return false;
    }
}

bool verify_manifest_signature(const JsonValue &manifest)
{
    return verify_manifest_signature(manifest, BUILT_IN_UPDATE_KEY());
}

} // namespace kestrune::core
