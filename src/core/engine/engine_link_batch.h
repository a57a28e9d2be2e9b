#pragma once

// Linking many dropped targets into a virtual folder in two steps: what
// grows with the targets (resolving each, reading its state, fingerprinting
// it) is read first, on any thread and without writing; then every link is
// written in one write block. One target at a time goes through
// VirtualEngine::link_path_to_virtual_folder, which decides alike.

#include "core/engine/engine.h"

#include <QList>
#include <QString>

#include <optional>

namespace kestrune::core {

// One target as it will be stored, with its tracking data captured.
struct PreparedLink
{
    QString original_path{};
    QString filename{};
    QString extension{};
    qint64 size_bytes = 0;
    double mtime = 0.0;
    double ctime = 0.0;
    QString explicit_display_name{};
    QString item_uuid{};
    TrackingMetadata tracking{};
    // For a web address, the address as it was dropped (its icon is
    // fetched once it is linked); empty for anything else.
    QString web_address{};
};

// What linking `path` (a local path, a web address, a Store or shell
// target, a web-shortcut file) would store; nothing for what the engine
// refuses. Reads the disk and the database, never writes to the database;
// safe on any thread.
std::optional<PreparedLink> prepare_path_link(const VirtualEngine &engine, const QString &path);
// The same for an http or https address; reads nothing.
std::optional<PreparedLink> prepare_web_link(const QString &address);

// Writes the links into the folder in one write block, in order; for each,
// the entry's id. Nothing at all when the folder does not exist; a database
// error rolls every link back and reaches the caller.
QList<qint64> write_prepared_links(const VirtualEngine &engine, qint64 virtual_folder_id,
                                   const QList<PreparedLink> &links);

} // namespace kestrune::core
