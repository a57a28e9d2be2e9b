#pragma once

// A parent for desktop icons in tests: a plain widget that provides the
// canvas's icon services itself and records every call to them as one line
// ("name(args)"), with answers the test chooses. It holds a real database
// and engine when the test gives it one, else none (steps that need the
// engine are then skipped by the icon, as without a canvas); the icons'
// stored facts and the dock's drop target go to them as on the canvas,
// unrecorded.

#include "core/storage/database.h"
#include "core/engine/engine.h"
#include "ui/desktop/canvas/items/dock_drop_target.h"
#include "ui/desktop/canvas/items/engine_icon_records.h"
#include "ui/desktop/icon/desktop_icon.h"
#include "ui/desktop/icon/icon_pixmap_cache.h"
#include "ui/desktop/icon/icon_services.h"

#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>

namespace kestrune::test {

class RecordingIconHost : public QWidget, public ui::desktop::IconServices, public ui::desktop::IconServiceProvider
{
public:
    using Icon = ui::desktop::DraggableDesktopIcon;

    // The engine is built from m_db because db has already been moved from at that point. Without
    // a database the engine stays null, and m_records is built with that null pointer.
    explicit RecordingIconHost(std::shared_ptr<core::DatabaseManager> db = nullptr, QWidget *parent = nullptr)
        : QWidget(parent)
        , m_db(std::move(db))
        , m_engine(m_db ? std::make_unique<core::VirtualEngine>(m_db) : nullptr)
        , m_records(m_engine.get(), m_db, [this] { return sync; })
    {
        resize(1600, 900);
    }

    // ---- what the test sets ------------------------------------------------
    QStringList calls;
    // Handed out by reference as the active workspace, and its id goes with each dock drop query,
    // so a change here shows at the next call.
    core::Workspace workspace{};
    ui::KestruneDock *dock_widget = nullptr;
    // Read through the lambda given to m_records each time that runs, so it may be set or changed
    // after construction. The host does not own it.
    core::TargetSyncService *sync = nullptr;
    // When false, icons get a null cache, while cache() still returns the real one to the test.
    bool with_cache = true;
    bool drop_into_folder_answer = false;
    // Returned as it stands, whatever was dragged: with 0 here, copying three icons logs their
    // names, copies nothing and returns 0.
    int copy_answer = 0;
    bool relink_answer = false;
    bool delete_folder_answer = false;
    // Runs inside load_workspace_icons, e.g. to retire the icons.
    std::function<void()> on_reload;

    // Icons nested inside another child widget are not found. The order follows Qt's child list,
    // which raising or lowering an icon changes, so selection order can change with it.
    QList<Icon *> icons() const { return findChildren<Icon *>(Qt::FindDirectChildrenOnly); }
    ui::desktop::IconPixmapCache &cache() { return m_cache; }

    core::VirtualEngine *engine() const { return m_engine.get(); }
    const std::shared_ptr<core::DatabaseManager> &db() const { return m_db; }

    ui::desktop::IconServices &icon_services() override { return *this; }

    // ---- IconActions: what is not recorded -------------------------------------
    const core::Workspace &active_workspace() const override { return workspace; }
    ui::desktop::IconPixmapCache *_icon_pixmap_cache() override { return with_cache ? &m_cache : nullptr; }
    ui::desktop::IconRecords &icon_records() override { return m_records; }

    // ---- IconDrops: the dock, unrecorded ------------------------------------------
    std::optional<qint64> dock_drop_target_at(const QPoint &global) override
    {
        // The dock and the workspace id are read at each call, so a test can swap either between
        // two drops.
        return ui::desktop::point_dock_drop_target(dock_widget, global, workspace.id);
    }
    void clear_dock_drop_target() override { ui::desktop::clear_dock_drop_target(dock_widget); }

    // ---- recorded --------------------------------------------------------------

    QList<Icon *> get_selected_icons() const override
    {
        QList<Icon *> selected;
        for (Icon *icon : icons()) {
            if (icon->_is_selected())
                selected << icon;
        }
        return selected;
    }
    // The selection is the icons' own here: every item has its widget.
    QList<qint64> get_selected_item_ids() const override
    {
        QList<qint64> ids;
        for (const Icon *icon : get_selected_icons()) {
            // An icon without an id is skipped, so this list can be shorter than
            // selected_item_count(): three selected icons, one of them without an id, give two ids
            // and a count of 3.
            if (icon->item().id)
                ids << *icon->item().id;
        }
        return ids;
    }
    qsizetype selected_item_count() const override { return get_selected_icons().size(); }
    // Needs no bookkeeping, since get_selected_icons() reads each icon's own state.
    void _icon_selection_changed(const Icon &) override {}
    Icon *take_icon_for_item(qint64 item_id) override
    {
        for (Icon *icon : icons()) {
            // An item without an id never matches, because an empty optional is unequal to any
            // number.
            if (icon->item().id == item_id)
                return icon;
        }
        // No icon is created for an unknown id; the caller gets null.
        return nullptr;
    }
    void deselect_all_icons(Icon *except_icon) override
    {
        // Logged before any icon changes. A null except_icon is logged as "none" and clears every
        // icon; otherwise the excepted icon keeps the state it had and is not selected here.
        calls << QStringLiteral("deselect_all_icons(%1)").arg(name_of(except_icon));
        for (Icon *icon : icons()) {
            if (icon != except_icon)
                icon->set_selected(false);
        }
    }
    void select_all_icons() override
    {
        calls << QStringLiteral("select_all_icons()");
        for (Icon *icon : icons())
            icon->set_selected(true);
    }
    // Only logged: the selected icons stay in place and stay selected.
    void delete_selected_icons() override { calls << QStringLiteral("delete_selected_icons()"); }
    void _restack_canvas_layers() override { calls << QStringLiteral("_restack_canvas_layers()"); }

    void highlight_fence_drop_target(const QPoint &pos, const QList<Icon *> &dragged_icons) override
    {
        // Icons A and B dragged at 10,20 give "highlight_fence_drop_target(10,20;A,B)".
        calls << QStringLiteral("highlight_fence_drop_target(%1,%2;%3)")
                     .arg(pos.x())
                     .arg(pos.y())
                     .arg(names_of(dragged_icons));
    }
    void clear_fence_drop_highlights() override { calls << QStringLiteral("clear_fence_drop_highlights()"); }
    int copy_icons_to_workspace(const QList<Icon *> &dragged, qint64 target_workspace_id) override
    {
        calls << QStringLiteral("copy_icons_to_workspace(%1;%2)").arg(names_of(dragged)).arg(target_workspace_id);
        return copy_answer;
    }
    bool try_drop_icons_into_virtual_folder(const QList<Icon *> &dragged, Icon *primary_icon) override
    {
        calls << QStringLiteral("try_drop_icons_into_virtual_folder(%1;%2)").arg(names_of(dragged), name_of(primary_icon));
        return drop_into_folder_answer;
    }
    void adjust_icon_if_overlapping(Icon *moved_icon) override
    {
        calls << QStringLiteral("adjust_icon_if_overlapping(%1)").arg(name_of(moved_icon));
    }
    void _record_move_undo(const QList<std::tuple<qint64, int, int>> &moved_entries) override
    {
        // Entries are id@x,y parted by spaces: items 4 and 5 give "_record_move_undo(4@10,20
        // 5@30,40)", and an empty list leaves the brackets empty.
        QStringList moves;
        for (const auto &[id, x, y] : moved_entries)
            moves << QStringLiteral("%1@%2,%3").arg(id).arg(x).arg(y);
        calls << QStringLiteral("_record_move_undo(%1)").arg(moves.join(QLatin1Char(' ')));
    }

    void load_workspace_icons(bool sync_watcher) override
    {
        calls << QStringLiteral("load_workspace_icons(%1)").arg(sync_watcher ? "true" : "false");
        // Runs after the line is logged, so whatever the hook causes to be recorded follows the
        // reload. Nothing here touches an icon afterwards, so the hook may delete them.
        if (on_reload)
            on_reload();
    }
    void watch_source_folder_for_save_as(const QString &folder, qint64 workspace_id, const QString &original_filename,
                                         std::optional<qint64> virtual_folder_id) override
    {
        // For example "watch_source_folder_for_save_as(/src;2;a.txt;none)" when no virtual folder
        // is given.
        calls << QStringLiteral("watch_source_folder_for_save_as(%1;%2;%3;%4)")
                     .arg(folder)
                     .arg(workspace_id)
                     .arg(original_filename,
                          virtual_folder_id ? QString::number(*virtual_folder_id) : QStringLiteral("none"));
    }
    void handle_uninstalled_app_click(const core::DesktopItem &item) override
    {
        calls << QStringLiteral("handle_uninstalled_app_click(%1)").arg(item.name);
    }
    bool locate_and_relink_path(const QString &old_path, const ui::desktop::RelinkOptions &options) override
    {
        // The folder hint has three states, and "none" (not given) differs from "false". The
        // strings go into one arg call, so a percent sign and digit in a path or name are not
        // taken for a placeholder.
        calls << QStringLiteral("locate_and_relink_path(%1;folder=%2;app=%3;dna=%4;name=%5;id=%6)")
                     .arg(old_path,
                          options.is_folder_hint ? (*options.is_folder_hint ? "true" : "false") : "none",
                          options.is_app_hint ? "true" : "false",
                          options.expected_dna.value_or(QStringLiteral("none")), options.item_name,
                          options.fallback_item_id ? QString::number(*options.fallback_item_id)
                                                   : QStringLiteral("none"));
        return relink_answer;
    }
    bool delete_virtual_folder_with_confirm(qint64 folder_id, const QString &folder_name) override
    {
        calls << QStringLiteral("delete_virtual_folder_with_confirm(%1;%2)").arg(folder_id).arg(folder_name);
        return delete_folder_answer;
    }
    void _record_rename_undo(std::optional<qint64> item_id, const QString &old_name, const QString &new_name,
                             std::optional<qint64> vf_id) override
    {
        // An absent id is written as "none": item 7 renamed from A to B gives
        // "_record_rename_undo(7;A;B;none)".
        calls << QStringLiteral("_record_rename_undo(%1;%2;%3;%4)")
                     .arg(item_id ? QString::number(*item_id) : QStringLiteral("none"), old_name, new_name,
                          vf_id ? QString::number(*vf_id) : QStringLiteral("none"));
    }

    static QString name_of(const Icon *icon) { return icon ? icon->item().name : QStringLiteral("none"); }
    static QString names_of(const QList<Icon *> &list)
    {
        QStringList names;
        for (const Icon *icon : list)
            names << name_of(icon);
        return names.join(QLatin1Char(','));
    }

private:
    // Must stay declared before m_engine, and m_engine before m_records: members are initialised
    // in declaration order and each is built from the one before. Destruction runs in reverse, so
    // m_records goes before the engine it was given by raw pointer.
    std::shared_ptr<core::DatabaseManager> m_db;
    std::unique_ptr<core::VirtualEngine> m_engine;
    ui::desktop::EngineIconRecords m_records;
    ui::desktop::IconPixmapCache m_cache;
};

} // namespace kestrune::test
