#pragma once

// The canonical text of a manifest value: the exact bytes the update
// server signs. No white space, members sorted by code point at every
// depth, everything outside printable ASCII escaped as \uXXXX (a character
// beyond the basic plane as its surrogate pair), integers as written,
// other numbers as their shortest round-trip text.

#include <QByteArray>
#include <QStringView>

namespace kestrune::core {

class JsonValue;

QByteArray canonical_json(const JsonValue &value);

// The same, leaving out the top-level member `skipped_member` of an
// object (members of that name deeper down stay).
QByteArray canonical_json_without(const JsonValue &value, QStringView skipped_member);

} // namespace kestrune::core
