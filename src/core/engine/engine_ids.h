#pragma once

// How the engine reads ids that arrive loosely typed: from settings text
// and from reorder requests that may hold numbers, text or junk.

#include <QString>
#include <QVariant>

#include <optional>

namespace kestrune::core {

// Optional white space, an optional sign and ASCII digits; nothing for
// anything else or a number beyond 64 bits.
std::optional<qint64> parse_ascii_id(const QString &text);

// One entry of a reorder request as an id: integers as they are, a
// fractional number cut toward zero, text by parse_ascii_id. Booleans and
// everything else are no ids and give nothing.
std::optional<qint64> reorder_entry_as_id(const QVariant &entry);

} // namespace kestrune::core
