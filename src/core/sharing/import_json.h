#pragma once

// The JSON reader of workspace files and backups from elsewhere. It reads
// a file a chunk at a time and builds the document while it parses, and it
// ends the parse at the first container nested past the limit, at a stop
// request or at a read error: a hostile file costs what its first levels
// cost, not what its size would.

#include <QByteArray>
#include <QString>

#include <nlohmann/json.hpp>

#include <atomic>

namespace kestrune::core {

struct LimitedParse
{
    nlohmann::ordered_json document{};
    // The parser's own error text; empty when the document was read whole.
    QString error{};
    bool too_deep = false;
    // A read failed, or a stop request came while the file was read.
    bool unreadable = false;
    // More than the import cap was read (the file grew after it was measured).
    bool too_large = false;
    // The text begins with a UTF-8 byte-order mark; nothing was parsed.
    bool byte_order_mark = false;
};

LimitedParse parse_limited(const QByteArray &bytes, const std::atomic_bool *stop);
// Reads the open descriptor from where it stands, up to the cap plus one byte.
LimitedParse parse_limited(int fd, const std::atomic_bool *stop);

} // namespace kestrune::core
