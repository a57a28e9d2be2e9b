// An update manifest from the network, before its signature is known: the
// strict UTF-8 and JSON reader, the canonical text the signature covers and
// the resolution for a platform. Reading never crashes or throws anything
// but the updater's own error; the canonical text of what was read reads
// back as the same value (its canonical text is a fixed point); the
// resolution of any object either gives a record or refuses with that error.

#include "core/update/canonical_json.h"
#include "core/update/manifest_json.h"
#include "core/update/update_config.h"
#include "core/update/update_manifest.h"
#include "fuzz_world.h"

#include <cstddef>
#include <cstdint>

using namespace kestrune;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    core::JsonValue value;
    try {
        value = core::parse_manifest_json(core::decode_strict_utf8(bytes));
    } catch (const core::InvalidUpdateError &) {
        return 0;
    }
    const QByteArray canonical = core::canonical_json(value);
    for (const char c : canonical)
        fuzz::must(c >= 0x20 && c < 0x7F, "canonical text is printable ASCII");
    core::JsonValue again;
    try {
        again = core::parse_manifest_json(QString::fromLatin1(canonical));
    } catch (const core::InvalidUpdateError &) {
        fuzz::must(false, "canonical text reads back");
    }
    fuzz::must(core::canonical_json(again) == canonical, "canonical text is a fixed point");
    try {
        const core::UpdateInfo info =
            core::resolve_manifest_for_platform(value, QStringLiteral("1.9.2"), QStringLiteral("windows-x64"));
        fuzz::must(!info.from_verified_manifest, "resolution alone vouches for nothing");
        fuzz::must(info.sha256 == info.sha256.trimmed().toLower(), "checksum is trimmed lower case");
    } catch (const core::InvalidUpdateError &) {
    }
    return 0;
}
