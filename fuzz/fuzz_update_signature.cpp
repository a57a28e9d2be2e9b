// A manifest signature text from the network. Decoding never crashes and
// gives 64 bytes or nothing; what decodes encodes back to the same bytes;
// verifying a manifest that carries the text (with the input's remaining
// bytes as a member, so the canonical text varies too) never throws and
// never holds against the built-in key, whose private half nobody has.

#include "core/update/manifest_json.h"
#include "core/update/update_signature.h"
#include "fuzz_world.h"

#include <cstddef>
#include <cstdint>

using namespace kestrune;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const qsizetype cut = bytes.indexOf('\n');
    const QString text = QString::fromUtf8(cut < 0 ? bytes : bytes.left(cut));
    const QString other = cut < 0 ? QString() : QString::fromUtf8(bytes.mid(cut + 1));

    const std::optional<QByteArray> decoded = core::decode_manifest_signature(text);
    if (decoded) {
        fuzz::must(decoded->size() == 64, "a signature is 64 bytes");
        const QString encoded = QString::fromLatin1(decoded->toBase64(QByteArray::Base64UrlEncoding));
        fuzz::must(core::decode_manifest_signature(encoded) == decoded, "decoding round-trips");
    }
    const core::JsonValue manifest = core::JsonValue::object(
        {{QStringLiteral("signature"), core::JsonValue::string(text)}, {QStringLiteral("x"), core::JsonValue::string(other)}});
    fuzz::must(!core::verify_manifest_signature(manifest), "no forged signature holds");
    return 0;
}
