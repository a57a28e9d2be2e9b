#pragma once

// The part of a drop of files that grows with the user's files: reading the
// workspace's targets, resolving and classifying every dropped path, and
// fingerprinting each new one against the missing items the user might
// want to relink. Done once per drop on the drop preparer's worker
// (drop_preparer.h), free of widgets and of the canvas, so the GUI thread
// only places the items, asks the relink questions and writes.

#include "ui/desktop/drops/drop_plan.h"

#include <QHash>
#include <QList>
#include <QPoint>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace kestrune::core {
class DatabaseManager;
struct MissingTrackedItem;
class VirtualEngine;
} // namespace kestrune::core

namespace kestrune::ui::desktop {

// A missing item a dropped file looks like, at or above the offer threshold.
struct RelinkMatch
{
    QString missing_target;
    QString missing_name;
    int score = 0;
};

// What the worker learnt of one dropped path.
struct PreparedPath
{
    // The stored form; nothing for a path left out (another machine, a loop
    // of links, a NUL character).
    std::optional<QString> stored;
    QString item_type;
    // The label of its item, read here as a launcher's entry is a file to
    // read.
    QString name;
    // Best first; of equal scores the engine's first item first.
    QList<RelinkMatch> matches;
};

struct PreparedDrop
{
    qint64 workspace_id = 0;
    KnownTargets known;
    // Keyed by the path as dropped: the same path twice is one entry.
    QHash<QString, PreparedPath> paths;
    // Whether any missing item could be relinked when the drop was read.
    bool offer_relink = false;
};

// One drop of files and addresses onto the desktop, as the canvas took it.
struct DesktopDropJob
{
    qint64 workspace_id = 0;
    DropSources sources;
    QPoint drop;
};

// The missing items that `candidate`'s fingerprint matches at or above the
// offer threshold, best first; a damaged stored fingerprint is passed over.
QList<RelinkMatch> relink_matches(const QList<core::MissingTrackedItem> &missing, const QString &candidate);

// Reads what the drop of `paths` onto `workspace_id` needs to know. Safe on
// any thread. With `offer_relink` false no missing item is read and nothing
// fingerprinted. Stops early (leaving later paths out) when `stop` says so.
PreparedDrop prepare_desktop_drop(const core::VirtualEngine &engine, qint64 workspace_id, const QStringList &paths,
                                  bool offer_relink, const std::function<bool()> &stop = {});

} // namespace kestrune::ui::desktop
