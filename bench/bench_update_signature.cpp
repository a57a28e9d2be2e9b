// Cost of proving an update manifest genuine at the size cap: a 1 MiB
// manifest (5 000 change notes with accents and emoji) read from its
// bytes, rebuilt as canonical text and checked against a P-256 signature
// made by a throwaway key; and the parts alone.

#include "core/update/canonical_json.h"
#include "core/update/manifest_json.h"
#include "core/update/update_config.h"
#include "core/update/update_signature.h"
#include "support/net/manifest_signer.h"

#include <benchmark/benchmark.h>

namespace {

using namespace kestrune;

// Keeps the key and the manifest it signed together: bytes verifies only against signer.key() of
// the same object, so a fresh signer would need fill run again.
struct SignedManifest
{
    test::ManifestSigner signer;
    QByteArray bytes;
};

// Builds the unsigned document first, signs the canonical text of its parsed value, then splices
// the signature in as one more member. The signature therefore covers everything but itself, and a
// verifier has to leave that member out to arrive at the same text.
void fill(SignedManifest &m)
{
    QByteArray notes;
    // Stops at the first note that brings the list to within 400 bytes of the cap, which leaves
    // that room for the end of the last note, the other members and the signature.
    for (int i = 0; notes.size() < core::MAX_MANIFEST_BYTES - 400; ++i) {
        if (!notes.isEmpty())
            notes += ", ";
        // The space after \x80 is needed: a hex escape takes every hex digit that follows, so the
        // "fa" of "faster" would otherwise be read as part of it.
        notes += "\"Note " + QByteArray::number(i) + ": caf\xc3\xa9 \xf0\x9f\x98\x80 faster start, size " +
                 QByteArray::number(i * 1.5) + "\"";
    }
    const QByteArray body = R"({"latest": "1.9.3", "min_supported": "1.0.0", "changelog": [)" + notes +
                            R"(], "platforms": {"linux-x64": {"url": "https://u.example/p.zip", "size": 1048576}}})";
    const core::JsonValue value = core::parse_manifest_json(core::decode_strict_utf8(body));
    // body.mid(1) drops the opening brace, because the new prefix brings its own: {"latest": ...
    // becomes {"signature": "...", "latest": ....
    m.bytes = "{\"signature\": \"" + m.signer.signature_text(core::canonical_json(value)).toLatin1() + "\", " +
              body.mid(1);
}

const SignedManifest &one_mebibyte_manifest()
{
    static SignedManifest manifest;
    // The comma expression runs fill once, when the first caller gets here, and yields true. The
    // library may call a benchmark function several times while it settles the iteration count,
    // and those calls reuse the same manifest.
    static const bool filled = (fill(manifest), true);
    Q_UNUSED(filled);
    return manifest;
}

void BM_VerifyManifestFromBytes(benchmark::State &state)
{
    const SignedManifest &manifest = one_mebibyte_manifest();
    const core::UpdateSigningKey key = manifest.signer.key();
    for (auto _ : state) {
        const core::JsonValue value = core::parse_manifest_json(core::decode_strict_utf8(manifest.bytes));
        // Checked on each pass, since a rejected manifest would otherwise be reported as the cost
        // of a successful verification.
        const bool genuine = core::verify_manifest_signature(value, key);
        if (!genuine)
            state.SkipWithError("the manifest did not verify");
        benchmark::DoNotOptimize(genuine);
    }
    state.SetBytesProcessed(state.iterations() * manifest.bytes.size());
    state.counters["bytes"] = double(manifest.bytes.size());
}
BENCHMARK(BM_VerifyManifestFromBytes)->Unit(benchmark::kMillisecond);

// Parses before the loop, so the gap between this time and that of BM_VerifyManifestFromBytes is
// roughly the UTF-8 decoding and the parse.
void BM_VerifyParsedManifest(benchmark::State &state)
{
    const SignedManifest &manifest = one_mebibyte_manifest();
    const core::UpdateSigningKey key = manifest.signer.key();
    const core::JsonValue value = core::parse_manifest_json(core::decode_strict_utf8(manifest.bytes));
    for (auto _ : state)
        benchmark::DoNotOptimize(core::verify_manifest_signature(value, key));
}
BENCHMARK(BM_VerifyParsedManifest)->Unit(benchmark::kMillisecond);

void BM_ParseManifest(benchmark::State &state)
{
    const SignedManifest &manifest = one_mebibyte_manifest();
    for (auto _ : state)
        benchmark::DoNotOptimize(core::parse_manifest_json(core::decode_strict_utf8(manifest.bytes)));
}
BENCHMARK(BM_ParseManifest)->Unit(benchmark::kMillisecond);

// Times the rebuilding of the text with the signature member left out, on a value parsed
// beforehand.
void BM_CanonicalText(benchmark::State &state)
{
    const SignedManifest &manifest = one_mebibyte_manifest();
    const core::JsonValue value = core::parse_manifest_json(core::decode_strict_utf8(manifest.bytes));
    for (auto _ : state)
        benchmark::DoNotOptimize(core::canonical_json_without(value, u"signature"));
}
BENCHMARK(BM_CanonicalText)->Unit(benchmark::kMillisecond);

// The curve work alone: a small manifest, so nearly all of it is the two
// scalar multiplications.
void BM_VerifySmallManifest(benchmark::State &state)
{
    static const test::ManifestSigner signer;
    // Written by hand in canonical form, without spaces. It must match byte for byte what the
    // verifier rebuilds from the value below, or the signature would not fit.
    const QByteArray canonical = R"({"latest":"1.9.3"})";
    const core::JsonValue value = core::parse_manifest_json(
        QStringLiteral(R"({"latest":"1.9.3","signature":"%1"})").arg(signer.signature_text(canonical)));
    const core::UpdateSigningKey key = signer.key();
    for (auto _ : state)
        benchmark::DoNotOptimize(core::verify_manifest_signature(value, key));
}
BENCHMARK(BM_VerifySmallManifest)->Unit(benchmark::kMillisecond);

} // namespace
