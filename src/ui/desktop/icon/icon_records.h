#pragma once

// The stored facts an icon reads and changes about its own item, each as
// one narrow call: its place, its name, its target and the target's
// history, the consent to launch an imported target. The icon never holds
// the engine, the database or the target watcher; whatever keeps them
// answers here. A canvas without a database keeps no items: every change
// is then a no-op and every question has its empty answer.

#include <QString>
#include <QtGlobal>

#include <optional>

class QWidget;

namespace kestrune::core {
class DatabaseManager;
struct QuickResolveQuery;
} // namespace kestrune::core

namespace kestrune::ui::desktop {

class IconRecords
{
public:
    virtual ~IconRecords() = default;

    // Whether items are kept at all; the renames are not offered otherwise.
    virtual bool keeps_items() const = 0;
    // Whether they are kept in that database (the Save-As watch of a folder
    // window looks for the canvas of its own database).
    virtual bool keeps_items_in(const kestrune::core::DatabaseManager *db) const = 0;
    // False when nothing keeps items; a write that fails throws.
    virtual bool store_position(qint64 item_id, int x, int y) = 0;
    virtual void rename_item(qint64 item_id, const QString &name,
                             const std::optional<QString> &target = std::nullopt) = 0;
    // False when the folder store refuses the name (two sibling folders of
    // one name) or keeps nothing; every other storage error throws.
    virtual bool rename_virtual_folder(qint64 folder_id, const QString &name) = 0;
    // Points every item of `old_path` (and of the paths under it) at `new_path`.
    virtual void retarget(const QString &old_path, const QString &new_path) = 0;
    // How many desktop items show the target, on any workspace.
    virtual qint64 count_placements(const QString &target) const = 0;
    virtual bool native_menu_enabled() const = 0;
    // Whether the target may be launched; an untrusted imported target is
    // asked about with `asker` as the parent of the question.
    virtual bool confirm_launch(QWidget *asker, const QString &target) = 0;
    virtual void refresh_fingerprint(const QString &target) = 0;
    // The target's history entries are settled: the user dealt with it.
    virtual void resolve_changes(const QString &target) = 0;
    // Where the target watcher finds a missing target now; none without one.
    virtual std::optional<QString> find_moved_target(const QString &target,
                                                     const core::QuickResolveQuery &query) = 0;
    // The items, their history and their launch consent follow a target
    // found elsewhere, and the watcher knows the change was ours.
    virtual void follow_moved_target(const QString &target, const QString &found) = 0;
    // The watcher is told the next change at `path` is ours.
    virtual void mark_self_change(const QString &path) = 0;

protected:
    IconRecords() = default;
    IconRecords(const IconRecords &) = default;
    IconRecords &operator=(const IconRecords &) = default;
};

} // namespace kestrune::ui::desktop
