// Adding entries to the folder window's folder: pickers, the installed
// applications, the add-website and search dialogs, and drops.

#include "ui/dialogs/folder_window/folder_window.h"

#include "base/entry_guard.h"
#include "core/engine/engine.h"
#include "core/storage/database.h"
#include "ui/desktop/drops/drop_preparer.h"
#include "ui/dialogs/folder_window/folder_entry_checks.h"
#include "ui/dialogs/folder_window/unfinished_drops.h"
#include "ui/dialogs/add/add_web_folder_dialog.h"
#include "ui/dialogs/add/installed_apps_dialog.h"
#include "ui/dialogs/index/search_add_dialog.h"
#include "ui/prompts.h"

#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QMimeData>
#include <QPointer>
#include <QUrl>

#include <mutex>
#include <utility>

namespace kestrune::ui::dialogs {

namespace {

Q_LOGGING_CATEGORY(lcFolderAdding, "kestrune.ui.dialogs.folder_window")

// The path made absolute and canonical, links followed as far as the path
// exists; the part beyond the last existing folder is kept as written.
QString lenient_resolved(const QString &path)
{
    QString absolute = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    QString tail;
    while (!absolute.isEmpty()) {
        const QString canonical = QFileInfo(absolute).canonicalFilePath();
        if (!canonical.isEmpty())
            return tail.isEmpty() ? canonical : QDir::cleanPath(canonical + QLatin1Char('/') + tail);
        const qsizetype cut = absolute.lastIndexOf(QLatin1Char('/'));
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

// What a drop onto the window brings, in the drag's order: local files and
// http or https addresses (`web` tells which), and the address its text
// holds, if any.
struct DroppedTargets
{
    QStringList targets;
    QList<bool> web;
    QString text_address;
};

} // namespace

// The drops whose links are written and whose answers the window has not
// taken in, oldest first, each with the web addresses whose icons are to
// be fetched. The worker notes a drop the moment its write returns, before
// it can be stopped again, so a window that closes before the answer
// still announces it.
struct WrittenDrops
{
    void note(const QStringList &fetch)
    {
        const std::lock_guard lock(m_mutex);
        m_fetches.append(fetch);
    }

    // The oldest, whose answer the window took in.
    void answered()
    {
        const std::lock_guard lock(m_mutex);
        if (!m_fetches.isEmpty())
            m_fetches.removeFirst();
    }

    QList<QStringList> take_unanswered()
    {
        const std::lock_guard lock(m_mutex);
        return std::exchange(m_fetches, {});
    }

private:
    std::mutex m_mutex;
    QList<QStringList> m_fetches;
};

// What a drop linked: how many targets, and the web addresses whose icons
// are to be fetched.
struct DropOutcome
{
    int linked = 0;
    QStringList fetch;
    // The folder's entries read after the links, when any were made: the
    // views fill from them with no read of their own.
    std::optional<ReadEntries> entries;
};

namespace {

using DropStep = VirtualFolderWindow::DropStep;

// What a drop on the worker reads of its window, and what it tells it.
struct DropWatch
{
    // A close waits for the drop; the window goes without its close.
    std::shared_ptr<const std::atomic_bool> closing;
    std::shared_ptr<const std::atomic_bool> going;
    // Set once the drop needs nothing more: its links are written, or none
    // of it could be linked.
    std::shared_ptr<std::atomic_bool> settled;
};

// Off the GUI thread, with an engine of its own: the dropped files and
// addresses in one write block, in the drag's order; the text's address
// only when none of them could be linked, so an address dragged both as a
// URL and as text is linked once. A close of the window does not stop it:
// only the worker's going does, and a stop before the write leaves the
// folder as it was; from the write on, the drop is noted in `written`.
DropOutcome link_dropped(const std::shared_ptr<core::DatabaseManager> &db, qint64 folder_id,
                         const DroppedTargets &dropped, const std::atomic<quint64> &loads,
                         const std::function<bool()> &stop, const DropWatch &watch,
                         const VirtualFolderWindow::DropGate &gate, WrittenDrops &written)
{
    const std::function<bool()> closing_or_stop = [&] {
        return watch.closing->load() || watch.going->load() || stop();
    };
    const auto at_step = [&](DropStep step) {
        if (gate)
            gate(step, closing_or_stop);
    };
    at_step(DropStep::Begin);
    const core::VirtualEngine engine(db);
    DropOutcome outcome;
    // The engine asks between targets whether to stop: each ask is a
    // target's turn.
    const auto stop_between_targets = [&] {
        at_step(DropStep::Target);
        return stop();
    };
    const QList<std::optional<qint64>> ids =
        engine.link_paths_to_virtual_folder(folder_id, dropped.targets, stop_between_targets);
    for (qsizetype at = 0; at < ids.size(); ++at) {
        if (!ids.at(at))
            continue;
        ++outcome.linked;
        if (dropped.web.value(at))
            outcome.fetch << dropped.targets.at(at);
    }
    if (outcome.linked == 0 && !dropped.text_address.isEmpty() && !stop()
        && engine.link_url_to_virtual_folder(folder_id, dropped.text_address)) {
        outcome.linked = 1;
        outcome.fetch << dropped.text_address;
    }
    if (outcome.linked == 0) {
        // Stopped before its write, it is left undone; else nothing of it
        // could be linked.
        watch.settled->store(!stop());
        return outcome;
    }
    written.note(outcome.fetch);
    watch.settled->store(true);
    at_step(DropStep::Written);
    if (!stop() && !watch.going->load())
        outcome.entries = read_entries(db, folder_id, loads);
    at_step(DropStep::Answered);
    return outcome;
}

} // namespace

std::pair<QSet<QString>, QSet<QString>> VirtualFolderWindow::_collect_existing_targets_and_names() const
{
    QSet<QString> targets;
    QSet<QString> names;
    for (const core::FileRecord &record : m_cached_files) {
        const QString &target = record.original_path;
        if (!target.isEmpty()) {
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
    if (!self)
        return;
    bool linked = false;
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
    const auto [targets, names] = _collect_existing_targets_and_names();
    const QPointer<InstalledAppsDialog> picker = new InstalledAppsDialog(this, targets, names);
    connect(picker, &InstalledAppsDialog::apps_selected, this,
            core::guard_entry(lcFolderAdding(), "apps selected",
                              [this](const QList<AppPick> &apps) { _on_apps_selected(apps); }));
    picker->exec();
    if (picker)
        picker->deleteLater();
}

void VirtualFolderWindow::_on_apps_selected(const QList<std::pair<QString, QString>> &apps)
{
    bool linked = false;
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
    if (!self || !dialog)
        return;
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
    m_fetch_favicon(address);
    load_folder_items();
    Q_EMIT folder_updated();
}

void VirtualFolderWindow::_search_add_dialog()
{
    // The targets as stored: the dialog makes their keys, resolved forms
    // too, on its worker, and opens at once however many there are.
    QSet<QString> targets;
    QSet<QString> names;
    for (const core::FileRecord &record : m_cached_files) {
        if (!record.original_path.isEmpty())
            targets.insert(record.original_path);
        if (!record.filename.isEmpty())
            names.insert(record.filename);
    }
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
    for (const auto &[name, path, kind] : items_list)
        linked = _link_file_to_folder(path, std::nullopt, false) || linked;
    if (!linked)
        return;
    load_folder_items();
    Q_EMIT folder_updated();
}

void VirtualFolderWindow::dragEnterEvent(QDragEnterEvent *event)
{
    const QMimeData *mime = event->mimeData();
    // A window closing after its drops takes no new one.
    if (mime && !closing_after_drops() && (mime->hasUrls() || is_web_text(mime)))
        event->acceptProposedAction();
    else
        event->ignore();
}

void VirtualFolderWindow::dropEvent(QDropEvent *event)
{
    core::guarded(lcFolderAdding(), "drop", [&] { handle_drop(event); });
}

qsizetype VirtualFolderWindow::pending_drops() const
{
    return m_drop_worker ? m_drop_worker->pending() : 0;
}

void VirtualFolderWindow::handle_drop(QDropEvent *event)
{
    const QMimeData *mime = event->mimeData();
    if (!mime || closing_after_drops())
        return;
    DroppedTargets dropped;
    if (mime->hasUrls()) {
        for (const QUrl &url : mime->urls()) {
            if (url.isLocalFile()) {
                dropped.targets << url.toLocalFile();
                dropped.web << false;
                continue;
            }
            const QString scheme = url.scheme().toLower();
            if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
                continue;
            dropped.targets << url.toString();
            dropped.web << true;
        }
    }
    if (mime->hasText()) {
        const QString text = mime->text().trimmed();
        if (_is_web_url(text))
            dropped.text_address = text;
    }
    if (!dropped.targets.isEmpty() || !dropped.text_address.isEmpty()) {
        if (!m_written_drops)
            m_written_drops = std::make_shared<WrittenDrops>();
        // Linked on the window's drop worker in one write block, however
        // many files the drop brings; the views follow when it answers. A
        // close asked meanwhile waits for it.
        const DropWatch watch{m_closing, m_going, std::make_shared<std::atomic_bool>(false)};
        const quint64 id = worker()->submit<DropOutcome>(
            [db = m_db, folder = m_folder_id, dropped, loads = m_loads, gate = m_drop_gate,
             written = m_written_drops, watch](const desktop::DropPreparer::StopAsked &stop) {
                return link_dropped(db, folder, dropped, *loads, stop, watch, gate, *written);
            },
            [this](const DropOutcome &outcome) {
                core::guarded(lcFolderAdding(), "drop", [&] { _after_drop(outcome); });
            });
        m_open_drops.insert(id, watch.settled);
    }
    if (mime->hasUrls() || !dropped.text_address.isEmpty())
        event->acceptProposedAction();
}

desktop::DropPreparer *VirtualFolderWindow::worker()
{
    if (!m_drop_worker) {
        m_drop_worker = new desktop::DropPreparer(this);
        connect(m_drop_worker, &desktop::DropPreparer::carried_out, this,
                core::guard_entry(lcFolderAdding(), "drop carried out",
                                  [this](quint64 id) { _on_drop_carried_out(id); }));
    }
    return m_drop_worker;
}

void VirtualFolderWindow::done(int result)
{
    if (m_open_drops.isEmpty() && !m_close_result) {
        QDialog::done(result);
        return;
    }
    // A drop the window took is linked whenever the close comes: the close
    // waits for the worker, which goes on with the drops it holds, and the
    // event loop runs meanwhile. The latest close asked gives the result.
    const bool first = !m_close_result;
    m_close_result = result;
    m_closing->store(true);
    if (first)
        show_closing_busy();
}

void VirtualFolderWindow::show_closing_busy()
{
    setAcceptDrops(false);
    setCursor(Qt::BusyCursor);
    // Nothing else is started while the drops are written; the window
    // stays up and says why.
    for (QWidget *child : findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
        child->setEnabled(false);
    m_status_label->setEnabled(true);
    _update_selection_ui();
}

void VirtualFolderWindow::_on_drop_carried_out(quint64 id)
{
    m_open_drops.remove(id);
    if (!m_close_result || !m_open_drops.isEmpty())
        return;
    // Out of the worker's own signal first: the close takes the worker down.
    QMetaObject::invokeMethod(
        this,
        core::guard_entry(lcFolderAdding(), "closing after drops",
                          [this] {
                              if (m_close_result && m_open_drops.isEmpty() && !m_finished)
                                  QDialog::done(*m_close_result);
                          }),
        Qt::QueuedConnection);
}

void VirtualFolderWindow::_after_drop(const DropOutcome &outcome)
{
    for (const QString &address : outcome.fetch)
        m_fetch_favicon(address);
    if (outcome.linked == 0)
        return;
    m_written_drops->answered();
    // The worker's read is the latest moment unless the window loaded since
    // it began, or its read failed: then it reads again.
    if (outcome.entries && !outcome.entries->failure && outcome.entries->loads_seen == m_loads->load())
        show_entries(*outcome.entries);
    else
        load_folder_items();
    Q_EMIT folder_updated();
}

void VirtualFolderWindow::end_drops()
{
    // Going, the worker stops the drop it has not written yet, and the ones
    // queued behind it; one it is writing it finishes first.
    delete std::exchange(m_drop_worker, nullptr);
    if (!m_written_drops)
        return;
    const QList<QStringList> unanswered = m_written_drops->take_unanswered();
    if (unanswered.isEmpty())
        return;
    for (const QStringList &fetch : unanswered) {
        for (const QString &address : fetch)
            m_fetch_favicon(address);
    }
    // Once for them all, from the window as it closes: the canvas follows
    // whether or not the window is kept afterwards.
    Q_EMIT folder_updated();
}

void VirtualFolderWindow::finish_drops_at_going()
{
    if (m_open_drops.isEmpty() || !m_drop_worker)
        return;
    // Nothing is announced from here: whoever listened may be going too,
    // and the next load reads the links from the database. The drops hear
    // that the window goes only when they may go on: with no time to wait,
    // they are stopped where they stand.
    if (m_drops_at_going_wait.count() > 0)
        m_going->store(true);
    // Noted first: a quit that ends the process during the wait (the
    // restart's watchdog) leaves the note, and the next start tells of it.
    const bool noted_now = note_unfinished_drops(m_db->db_path(), m_folder_name);
    m_drop_worker->finish_reads(m_open_drops.keys(), m_drops_at_going_wait);
    delete std::exchange(m_drop_worker, nullptr);
    qsizetype unfinished = 0;
    for (const std::shared_ptr<std::atomic_bool> &settled : std::as_const(m_open_drops)) {
        if (!settled->load())
            ++unfinished;
    }
    m_open_drops.clear();
    if (unfinished == 0) {
        if (noted_now)
            forget_unfinished_drops(m_db->db_path(), m_folder_name);
        return;
    }
    qCWarning(lcFolderAdding).noquote()
        << QStringLiteral("%1 drop(s) not linked to folder %2: the window went before they were in")
               .arg(unfinished)
               .arg(m_folder_id);
}

} // namespace kestrune::ui::dialogs
