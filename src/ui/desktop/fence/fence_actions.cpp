// What a fence's tiles and its add menu ask of it: launching, relinking,
// renaming and removing entries, and adding new ones.
//
// Every question here is a nested loop (a prompt, a picker, a menu) during
// which the canvas may retire this fence. After each one the fence checks
// that it still exists and is still in use before it acts on the answer;
// what it needs of its cached entries is copied before asking.

#include "ui/desktop/fence/fence.h"
#include "ui/desktop/fence/fence_tile.h"

#include "core/engine/engine.h"
#include "base/entry_guard.h"
#include "core/text/i18n.h"
#include "base/netpath.h"
#include "base/textnum.h"
#include "core/web/web_favicon_worker.h"
#include "platform/windows.h"
#include "ui/desktop/pickers.h"
#include "ui/desktop/fence/fence_log.h"
#include "ui/desktop/save_as_arming.h"
#include "ui/dialogs/add/add_web_folder_dialog.h"
#include "ui/dialogs/folder_window/folder_window.h"
#include "ui/dialogs/add/installed_apps_dialog.h"
#include "ui/modal_runner.h"
#include "ui/dialogs/folder_window/relink_prompt.h"
#include "ui/dialogs/index/search_add_dialog.h"
#include "ui/import_trust.h"
#include "ui/prompts.h"
#include "ui/widgets/smooth_menu.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <memory>
#include <tuple>

namespace kestrune::ui::desktop {

namespace {

const QString kAddMenuSheet = QStringLiteral(
    "QMenu { background-color: #1A1C28; color: #F3F4F6; border: 1px solid #374151;"
    " border-radius: 8px; padding: 5px; font-size: 13px; }"
    " QMenu::item { padding: 7px 18px; border-radius: 4px; }"
    " QMenu::item:selected { background-color: #2563EB; }");

// What one entry of the folder tells the questions about it; copied, since
// the cached entries may be replaced while a question is open.
struct EntryFacts
{
    std::optional<qint64> file_id;
    QString name;
    std::optional<QString> dna;
};

// The first entry whose target is exactly `target`, as the tile reported it.
std::optional<EntryFacts> entry_with_target(const QList<core::FileRecord> &entries, const QString &target)
{
    for (const core::FileRecord &entry : entries) {
        if (entry.original_path == target)
            return EntryFacts{entry.id, entry.filename, entry.dna};
    }
    return std::nullopt;
}

bool is_web_link(const core::FileRecord &entry)
{
    return dialogs::_is_web_url(entry.original_path)
           || entry.extension.compare(QLatin1String("url"), Qt::CaseInsensitive) == 0;
}

// The target made absolute with symbolic links followed as far as the path
// exists; the part below the deepest existing folder is kept as written.
QString resolved_form(const QString &target)
{
    const QFileInfo info(target);
    const QString canonical = info.canonicalFilePath();
    if (!canonical.isEmpty())
        return canonical;
    QString tail = info.fileName();
    QFileInfo up(info.absolutePath());
    while (!up.exists() && up.absoluteFilePath() != up.absolutePath()) {
        tail = up.fileName() + QLatin1Char('/') + tail;
        up = QFileInfo(up.absolutePath());
    }
    const QString base = up.canonicalFilePath();
    if (base.isEmpty())
        return QDir::cleanPath(info.absoluteFilePath());
    return QDir::cleanPath(base + QLatin1Char('/') + tail);
}

} // namespace

// ---- what the tiles ask for ------------------------------------------------------

void DesktopFenceWidget::_remove_item(qint64 file_id)
{
    if (!_is_alive() || !m_engine)
        return;
    // Only the link goes; the target on disk stays where it is.
    if (!m_engine->remove_file_from_virtual_folder(m_folder_id, file_id))
        return;
    reload_items();
    Q_EMIT items_changed(m_folder_id);
}

void DesktopFenceWidget::_rename_item(qint64 file_id, const QString &current_name)
{
    if (!_is_alive() || !m_engine)
        return;
    const auto found = std::find_if(m_cached_files.cbegin(), m_cached_files.cend(),
                                    [file_id](const core::FileRecord &entry) { return entry.id == file_id; });
    // Only a web link has a name of its own; a file is named by its path.
    if (found == m_cached_files.cend() || !is_web_link(*found))
        return;

    const QPointer<DesktopFenceWidget> self(this);
    const std::optional<QString> typed =
        prompts().text(this, core::t(QStringLiteral("canvas.rename_website_shortcut"),
                                     QStringLiteral("Rename Website Shortcut")),
                       core::t(QStringLiteral("canvas.enter_new_name"), QStringLiteral("Enter new name:")),
                       current_name);
    if (!self || !_is_alive() || !typed)
        return;
    const QString name = textnum::strip(*typed);
    if (name.isEmpty())
        return;
    if (!m_engine->rename_virtual_folder_item(file_id, name))
        return;
    reload_items();
    Q_EMIT items_changed(m_folder_id);
}

void DesktopFenceWidget::_relink_item(const QString &old_path, const QString &extension)
{
    if (!_is_alive() || !m_engine)
        return;
    // The picker would look for the old place's folder: on another machine
    // that look alone may hang.
    if (core::is_network_path(old_path)) {
        qCWarning(lcFence) << "Relink of a target on another machine refused";
        return;
    }
    const std::optional<EntryFacts> entry = entry_with_target(m_cached_files, old_path);
    const bool folder_hint = extension.compare(QLatin1String("folder"), Qt::CaseInsensitive) == 0;

    const QPointer<DesktopFenceWidget> self(this);
    const std::optional<QString> picked = dialogs::prompt_relink_missing_target(
        this, old_path, folder_hint, entry ? entry->dna : std::nullopt, entry ? entry->name : QString());
    if (!self || !picked || picked->isEmpty())
        return;
    _retarget_entry(old_path, *picked);
}

void DesktopFenceWidget::_retarget_entry(const QString &old_path, const QString &new_path)
{
    // The picker refuses other machines itself; a relink is never allowed
    // to make one a target, whoever picked it.
    if (!_is_alive() || !m_engine || core::is_network_path(new_path))
        return;
    m_engine->retarget_path(old_path, new_path);
    m_engine->resolve_file_change_events_for_path(old_path);
    // An imported target the user has not agreed to run stays unagreed
    // under its new path.
    if (m_db)
        move_untrusted_marks(*m_db, old_path, new_path);
    reload_items();
    Q_EMIT items_changed(m_folder_id);
}

void DesktopFenceWidget::_launch_item(const QString &path)
{
    if (!_is_alive())
        return;
    const std::optional<EntryFacts> entry = entry_with_target(m_cached_files, path);
    const qint64 fid = entry ? entry->file_id.value_or(0) : 0;

    // The callbacks run inside the launcher's nested loops, during which
    // the canvas may retire this fence: each checks it first.
    const QPointer<DesktopFenceWidget> self(this);
    dialogs::LaunchItemOptions options;
    options.on_relink = [self, path](const QString &new_path) {
        if (self)
            self->_retarget_entry(path, new_path);
    };
    if (entry && entry->file_id) {
        options.on_remove = [self, fid] {
            if (self)
                self->_remove_item(fid);
        };
    }
    options.expected_dna = entry ? entry->dna : std::nullopt;
    options.item_name = entry ? entry->name : QString();
    options.on_launched = [self](const QString &opened) {
        if (self && self->_is_alive())
            self->watch_for_save_as(opened);
    };
    options.still_current = [self] { return self && self->_is_alive(); };
    dialogs::launch_virtual_folder_item(this, m_win, m_db, path, options);
}

void DesktopFenceWidget::watch_for_save_as(const QString &opened_path)
{
    // The canvas watches the document's folder for a while, so a copy the
    // user saves beside it can be offered for this folder.
    arm_virtual_folder_save_as_watch(this, m_engine, m_folder_id, opened_path);
}

std::pair<QSet<QString>, QSet<QString>> DesktopFenceWidget::_collect_existing_targets_and_names() const
{
    // Both forms of a target: an entry stored under a link's path is also
    // found by where the link leads.
    QSet<QString> targets;
    QSet<QString> names;
    for (const core::FileRecord &entry : m_cached_files) {
        const QString &target = entry.original_path;
        if (!target.isEmpty()) {
            // Never resolved: looking at a place on another machine may
            // already reach out to it.
            if (!dialogs::_is_web_url(target) && !core::is_network_path(target))
                targets.insert(resolved_form(target).toLower());
            targets.insert(textnum::strip(target.toLower()));
        }
        if (!entry.filename.isEmpty())
            names.insert(textnum::strip(entry.filename.toLower()));
    }
    return {targets, names};
}

void DesktopFenceWidget::_clear_reorder_hover()
{
    if (FenceItemTile *tile = m_reorder_hovered_tile.data())
        tile->set_reorder_hovered(false);
    m_reorder_hovered_tile.clear();
}

// ---- the add menu ------------------------------------------------------------------

void DesktopFenceWidget::_show_add_menu()
{
    if (!_is_alive())
        return;
    build_header_actions();
    using Flow = void (DesktopFenceWidget::*)();
    const QList<std::pair<QString, Flow>> entries{
        {QStringLiteral("📄 Add File(s)..."), &DesktopFenceWidget::_add_files},
        {QStringLiteral("📁 Add Folder..."), &DesktopFenceWidget::_add_folder},
        {QStringLiteral("🚀 Add App / Shortcut..."), &DesktopFenceWidget::_add_apps},
        {QStringLiteral("🌐 Add Website..."), &DesktopFenceWidget::_add_website},
        {QStringLiteral("🔍 Search PC..."), &DesktopFenceWidget::_add_search},
    };
    auto *menu = new SmoothMenu(this);
    menu->setStyleSheet(kAddMenuSheet);
    // The chosen flow runs once the menu is closed and the fence is known
    // to be alive, never inside the menu's own loop: a flow may retire the
    // fence, and with it the menu.
    auto chosen = std::make_shared<Flow>(nullptr);
    for (const auto &[text, flow] : entries) {
        QAction *action = menu->addAction(text);
        connect(action, &QAction::triggered, menu, [chosen, flow = flow] { *chosen = flow; });
    }

    // While the menu and the chosen flow's picker are open the header
    // actions stay shown, though the pointer leaves the fence for them.
    // Every way out, an error of the flow included, lets the header go;
    // with the pointer elsewhere the actions hide a moment later.
    struct HeaderRelease
    {
        QPointer<DesktopFenceWidget> fence;
        ~HeaderRelease()
        {
            if (!fence)
                return;
            fence->m_header_popup_open = false;
            if (fence->_is_alive() && !fence->underMouse() && fence->m_hover_hide_timer)
                fence->m_hover_hide_timer->start(HOVER_HIDE_MS);
        }
    };
    m_header_popup_open = true;
    const HeaderRelease release{this};
    const QPointer<DesktopFenceWidget> self(this);
    const QPointer<SmoothMenu> shown(menu);
    menu->exec(m_btn_add->mapToGlobal(QPoint(0, m_btn_add->height() + 4)));
    // Gone with its menu: nothing of it may be touched.
    if (!self)
        return;
    if (shown)
        shown->deleteLater();
    if (*chosen && _is_alive())
        (this->**chosen)();
}

// ---- the add flows ------------------------------------------------------------------

void DesktopFenceWidget::_add_files()
{
    if (!_is_alive())
        return;
    const QPointer<DesktopFenceWidget> self(this);
    const QStringList picked =
        prompts().open_files(this, QStringLiteral("Select File(s) or Shortcuts to Add to Fence"),
                             QDir::homePath(), all_files_filter(), /*keep_links=*/true);
    if (self && _is_alive())
        _link_paths(picked);
}

void DesktopFenceWidget::_add_folder()
{
    if (!_is_alive())
        return;
    const QPointer<DesktopFenceWidget> self(this);
    const QString picked =
        prompts().existing_folder(this, QStringLiteral("Select Folder to Add to Fence"), QDir::homePath());
    if (self && _is_alive() && !picked.isEmpty())
        _link_paths({picked});
}

void DesktopFenceWidget::_add_apps()
{
    if (!_is_alive())
        return;
    const auto [targets, names] = _collect_existing_targets_and_names();
    auto *dialog = new dialogs::InstalledAppsDialog(this, targets, names);
    // Every add action of the picker is linked at once; the picker stays
    // open for more.
    connect(dialog, &dialogs::InstalledAppsDialog::apps_selected, this,
            core::guard_entry(lcFence(), "fence apps picked",
                              [this](const QList<dialogs::AppPick> &apps) { _on_apps_selected(apps); }));
    run_picker(dialog);
}

void DesktopFenceWidget::_on_apps_selected(const QList<std::pair<QString, QString>> &apps)
{
    QList<std::pair<QString, QString>> named;
    for (const auto &[name, target] : apps)
        named.append({target, name});
    link_named_targets(named);
}

void DesktopFenceWidget::_add_search()
{
    if (!_is_alive())
        return;
    // The targets as stored: the dialog makes their keys, resolved forms
    // too, on its worker, and opens at once however many there are.
    QSet<QString> targets;
    QSet<QString> names;
    for (const core::FileRecord &entry : m_cached_files) {
        if (!entry.original_path.isEmpty())
            targets.insert(entry.original_path);
        if (!entry.filename.isEmpty())
            names.insert(entry.filename);
    }
    auto *dialog = new dialogs::SearchAndAddDialog(m_db, this, targets, names);
    connect(dialog, &dialogs::SearchAndAddDialog::items_added, this,
            core::guard_entry(lcFence(), "fence search picked", [this](const QList<dialogs::SearchResult> &items) {
                _on_search_items_added(items);
            }));
    run_picker(dialog);
}

void DesktopFenceWidget::_on_search_items_added(const QList<std::tuple<QString, QString, QString>> &items_list)
{
    // Each entry is named as the engine names a linked path, not as the
    // search listed it.
    QStringList found;
    for (const auto &[name, path, kind] : items_list)
        found << path;
    _link_paths(found);
}

void DesktopFenceWidget::_add_website()
{
    if (!_is_alive() || !m_engine)
        return;
    const QPointer<DesktopFenceWidget> self(this);
    // On the heap as the fence's child: should the fence go while the
    // dialog runs, the dialog goes with it, and is deleted once only.
    const QPointer<dialogs::AddWebFolderDialog> dialog(new dialogs::AddWebFolderDialog(this));
    const int result = dialogs::run_modal(*dialog);
    if (!dialog)
        return;
    const auto [name, address] = dialog->get_data();
    delete dialog.data();
    if (!self || !_is_alive() || result != QDialog::Accepted || address.isEmpty())
        return;
    if (!m_engine->link_url_to_virtual_folder(m_folder_id, address, name))
        return;
    core::async_fetch_favicon(address);
    reload_items();
    Q_EMIT items_changed(m_folder_id);
}

void DesktopFenceWidget::_link_paths(const QStringList &paths)
{
    QList<std::pair<QString, QString>> unnamed;
    for (const QString &path : paths)
        unnamed.append({path, QString()});
    link_named_targets(unnamed);
}

void DesktopFenceWidget::link_named_targets(const QList<std::pair<QString, QString>> &targets)
{
    if (!_is_alive() || !m_engine)
        return;
    int linked = 0;
    for (const auto &[target, name] : targets) {
        if (textnum::is_blank(target))
            continue;
        // Refused before the engine reads anything of it.
        if (core::is_network_path(target)) {
            qCWarning(lcFence) << "Target on another machine left out of the fence";
            continue;
        }
        const std::optional<QString> display = name.isEmpty() ? std::nullopt : std::optional<QString>(name);
        if (m_engine->link_path_to_virtual_folder(m_folder_id, target, display))
            ++linked;
    }
    if (linked == 0)
        return;
    reload_items();
    Q_EMIT items_changed(m_folder_id);
}

std::optional<std::pair<qint64, qint64>> DesktopFenceWidget::_parse_tile_mime(const QMimeData *md) const
{
    return parse_fence_tile_mime(md);
}

} // namespace kestrune::ui::desktop
