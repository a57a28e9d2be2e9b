#pragma once

// Whether a parsed update manifest is genuine: its `signature` member is
// an ECDSA P-256 signature (URL-safe base64 of r and s, 32 bytes each,
// big-endian) over the signing prefix followed by the canonical text of
// every other top-level member.

#include <QByteArray>
#include <QString>

#include <optional>
#include <utility>

namespace kestrune::core {

class JsonValue;
struct UpdateSigningKey;

// True only when the signature verifies against `key`; false for anything
// else, and it never throws.
bool verify_manifest_signature(const JsonValue &manifest, const UpdateSigningKey &key);

// The built-in key.
bool verify_manifest_signature(const JsonValue &manifest);

// The 64 bytes of a signature text: trimmed, filled up with "=", decoded
// as URL-safe base64 ("+" and "/" accepted too). Nothing for text that
// does not decode or has another length.
std::optional<QByteArray> decode_manifest_signature(const QString &text);

} // namespace kestrune::core
