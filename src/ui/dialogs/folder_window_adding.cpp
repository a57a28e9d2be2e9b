// Adding entries to the folder window's folder: pickers, the installed
// applications, the add-website and search dialogs, and drops.

#include "ui/dialogs/folder_window.h"

#include "base/entry_guard.h"
#include "core/engine.h"
#include "ui/dialogs/add_web_folder_dialog.h"
#include "ui/dialogs/installed_apps_dialog.h"
#include "ui/dialogs/search_add_dialog.h"
#include "ui/prompts.h"

#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QMimeData>
#include <QPointer>
#include <QUrl>

namespace kestrune::ui::dialogs {

namespace {

Q_LOGGING_CATEGORY(lcFolderAdding, "kestrune.ui.dialogs.folder_window")

// The path made absolute and canonical, links followed as far as the path
// exists; the part beyond the last existing folder is kept as written.
QString lenient_resolved(const QString &path)
{
    // Walks up from the full path until a part exists, collecting what it cuts off in the tail. If
    // /home/u exists but /home/u/gone does not, /home/u/gone/a.txt leaves the tail "gone/a.txt",
    // which is joined to the canonical form of /home/u.
    QString absolute = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    QString tail;
    while (!absolute.isEmpty()) {
        const QString canonical = QFileInfo(absolute).canonicalFilePath();
        // canonicalFilePath() is empty for a path that does not exist, which is what keeps the
        // walk going.
        if (!canonical.isEmpty())
            return tail.isEmpty() ? canonical : QDir::cleanPath(canonical + QLatin1Char('/') + tail);
        const qsizetype cut = absolute.lastIndexOf(QLatin1Char('/'));
        // A slash at index 0 means only the root is left above, and no slash at all means nothing
        // is; either way the loop ends and the cleaned absolute path is returned.
        if (cut <= 0)
            break;
        const QString last = absolute.mid(cut + 1);
        tail = tail.isEmpty() ? last : last + QLatin1Char('/') + tail;
        absolute = absolute.left(cut);
    }
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

bool is_web_text(const QMimeData *mime)
{
    return mime->hasText() && _is_web_url(mime->text().trimmed());
}

} // namespace

// Gives the add dialogs what the folder already holds, from the records cached in memory.
// Everything is lower-cased, so a lookup must lower-case its own key to match.
std::pair<QSet<QString>, QSet<QString>> VirtualFolderWindow::_collect_existing_targets_and_names() const
{
    QSet<QString> targets;
    QSet<QString> names;
    for (const core::FileRecord &record : m_cached_files) {
        const QString &target = record.original_path;
        if (!target.isEmpty()) {
            // A file target goes in twice, resolved and as written, so it can be matched through a
            // link or by its stored text. A web address is no path: resolving it would treat it as
            // a relative file name.
            if (!_is_web_url(target))
                targets.insert(lenient_resolved(target).toLower());
            targets.insert(target.toLower().trimmed());
        }
        if (!record.filename.isEmpty())
            names.insert(record.filename.toLower().trimmed());
    }
    return {targets, names};
}

bool VirtualFolderWindow::_link_file_to_folder(const QString &file_path_str, const std::optional<QString> &display_name,
                                               bool reload_ui)
{
    // Whether a path can be linked is the engine's decision; on refusal nothing is reloaded or
    // signalled. Callers that link several paths pass false for the reload and do it once at the
    // end.
    if (!m_engine->link_path_to_virtual_folder(m_folder_id, file_path_str, display_name))
        return false;
    if (reload_ui) {
        load_folder_items();
        Q_EMIT folder_updated();
    }
    return true;
}

void VirtualFolderWindow::_add_file_dialog()
{
    const QPointer<VirtualFolderWindow> self(this);
    // "*.*" would hide every name without a dot on this system.
    const QStringList paths =
        prompts().open_files(this, QStringLiteral("Select File(s) or Shortcuts to Add to Virtual Folder"),
                             QDir::homePath(), all_files_filter(),
                             /*keep_links=*/true);
    // The picker runs its own event loop, in which this window may be destroyed; no member may be
    // touched before this check.
    if (!self)
        return;
    bool linked = false;
    // The link call stands left of the ||, so it runs for every path even after one has succeeded.
    for (const QString &path : paths)
        linked = _link_file_to_folder(path, std::nullopt, false) || linked;
    if (!linked)
        return;
    load_folder_items();
    Q_EMIT folder_updated();
}

void VirtualFolderWindow::_add_folder_dialog()
{
    const QPointer<VirtualFolderWindow> self(this);
    const QString folder =
        prompts().existing_folder(this, QStringLiteral("Select Folder to Add to Virtual Folder"), QDir::homePath());
    if (!self || folder.isEmpty())
        return;
    _link_file_to_folder(folder);
}

void VirtualFolderWindow::_add_app_dialog()
{
    // The sets are a snapshot taken before the dialog opens; entries linked while it is open do
    // not appear in them.
    const auto [targets, names] = _collect_existing_targets_and_names();
    const QPointer<InstalledAppsDialog> picker = new InstalledAppsDialog(this, targets, names);
    connect(picker, &InstalledAppsDialog::apps_selected, this,
            core::guard_entry(lcFolderAdding(), "apps selected",
                              [this](const QList<AppPick> &apps) { _on_apps_selected(apps); }));
    picker->exec();
    // The dialog is a child of this window and goes with it, so after exec() only the guarded
    // local pointer is used, no member.
    if (picker)
        picker->deleteLater();
}

void VirtualFolderWindow::_on_apps_selected(const QList<std::pair<QString, QString>> &apps)
{
    bool linked = false;
    // Links under the application's own name rather than one taken from the path. As in the file
    // picker, the call comes before the || so that no pick is skipped.
    for (const auto &[name, target] : apps)
        linked = m_engine->link_path_to_virtual_folder(m_folder_id, target, name).has_value() || linked;
    if (!linked)
        return;
    load_folder_items();
    Q_EMIT folder_updated();
}

void VirtualFolderWindow::_add_website_dialog()
{
    const QPointer<AddWebFolderDialog> dialog = new AddWebFolderDialog(this);
    const QPointer<VirtualFolderWindow> self(this);
    const int result = dialog->exec();
    // Either object may be gone once exec() returns. If only the dialog is, there is no input left
    // to read.
    if (!self || !dialog)
        return;
    // The fields are read before the dialog is scheduled for deletion, which happens for a
    // cancelled dialog too.
    const auto [name, address] = dialog->get_data();
    dialog->deleteLater();
    if (result != QDialog::Accepted || address.isEmpty())
        return;
    if (!m_engine->link_url_to_virtual_folder(m_folder_id, address, name)) {
        // The address is whatever was typed: shown as plain text.
        prompts().warning(this, QStringLiteral("Invalid Web Link"),
                          plain_prompt_text(QStringLiteral("Could not add unsafe or invalid URL:\n") + address));
        return;
    }
    // Reached only once the link has been made, so a refused address never causes a favicon fetch.
    m_fetch_favicon(address);
    load_folder_items();
    Q_EMIT folder_updated();
}

void VirtualFolderWindow::_search_add_dialog()
{
    const auto [targets, names] = _collect_existing_targets_and_names();
    const QPointer<SearchAndAddDialog> dialog = new SearchAndAddDialog(m_db, this, targets, names);
    connect(dialog, &SearchAndAddDialog::items_added, this,
            core::guard_entry(lcFolderAdding(), "search results", [this](const QList<SearchResult> &items) {
                _on_search_items_added(items);
            }));
    dialog->exec();
    if (dialog)
        dialog->deleteLater();
}

void VirtualFolderWindow::_on_search_items_added(const QList<std::tuple<QString, QString, QString>> &items_list)
{
    bool linked = false;
    // Only the path is passed on; the result's name and kind are not used, and no display name is
    // given to the link.
    for (const auto &[name, path, kind] : items_list)
        linked = _link_file_to_folder(path, std::nullopt, false) || linked;
    if (!linked)
        return;
    load_folder_items();
    Q_EMIT folder_updated();
}

void VirtualFolderWindow::dragEnterEvent(QDragEnterEvent *event)
{
    // Any URL is let in here, whatever its scheme; handle_drop sorts out which ones can be linked.
    const QMimeData *mime = event->mimeData();
    if (mime && (mime->hasUrls() || is_web_text(mime)))
        event->acceptProposedAction();
    else
        event->ignore();
}

void VirtualFolderWindow::dropEvent(QDropEvent *event)
{
    // Qt does not support exceptions leaving an event handler, so the work runs inside the guard.
    core::guarded(lcFolderAdding(), "drop", [&] { handle_drop(event); });
}

void VirtualFolderWindow::handle_drop(QDropEvent *event)
{
    const QMimeData *mime = event->mimeData();
    if (!mime)
        return;
    const bool carries = mime->hasUrls() || is_web_text(mime);
    int count = 0;
    if (mime->hasUrls()) {
        for (const QUrl &url : mime->urls()) {
            if (url.isLocalFile()) {
                if (m_engine->link_path_to_virtual_folder(m_folder_id, url.toLocalFile()))
                    ++count;
                continue;
            }
            const QString scheme = url.scheme().toLower();
            // URLs that are neither local files nor http(s) are passed over without a message, and
            // the rest of the drop goes on.
            if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
                continue;
            const QString text = url.toString();
            if (m_engine->link_url_to_virtual_folder(m_folder_id, text)) {
                m_fetch_favicon(text);
                ++count;
            }
        }
    }
    // Text is tried only when no URL was linked. A drag often carries the same address as URL and
    // as text, and taking both would link it twice.
    if (count == 0 && mime->hasText()) {
        const QString text = mime->text().trimmed();
        if (_is_web_url(text) && m_engine->link_url_to_virtual_folder(m_folder_id, text)) {
            m_fetch_favicon(text);
            ++count;
        }
    }
    // One reload and one signal for the whole drop, however many entries it added.
    if (count > 0) {
        load_folder_items();
        Q_EMIT folder_updated();
    }
    // A drop of a kind the window takes is accepted even if nothing was linked: two files the
    // engine refuses leave the count at 0, but the event is still accepted.
    if (count > 0 || carries)
        event->acceptProposedAction();
}

} // namespace kestrune::ui::dialogs
