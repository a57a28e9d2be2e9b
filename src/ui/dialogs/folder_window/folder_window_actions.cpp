// What the folder window does with its entries: selection, opening and
// relinking, the table menu, the fence toggle, renaming and removing.

#include "ui/dialogs/folder_window/folder_window.h"

#include "base/entry_guard.h"
#include "core/storage/database.h"
#include "core/engine/engine.h"
#include "core/text/i18n.h"
#include "platform/windows.h"
#include "ui/desktop/save_as_arming.h"
#include "ui/dialogs/folder_window/folder_format.h"
#include "ui/dialogs/folder_window/folder_item_card.h"
#include "ui/dialogs/folder_window/relink_prompt.h"
#include "ui/icons/icons.h"
#include "ui/language_direction.h"
#include "ui/prompts.h"
#include "ui/widgets/smooth_menu.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>

#include <algorithm>

namespace kestrune::ui::dialogs {

namespace {

// The last component has an extension when its last dot is neither its
// first nor its last character: "report.pdf" has one, "Projects",
// ".config" and "notes." have none.
bool last_component_has_extension(const QString &path)
{
    // Both separators count, so "C:\a.b\Projects" is cut at its last backslash and the dot in
    // "a.b" is not looked at. With no separator the cut is -1 and the whole text is the last
    // component; a path ending in a separator leaves an empty one, which has no extension.
    const qsizetype cut = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    const QString last = path.mid(cut + 1);
    const qsizetype dot = last.lastIndexOf(QLatin1Char('.'));
    return dot > 0 && dot < last.size() - 1;
}

// Two kinds pass: a web address as the target, and an entry whose extension is "url" in any case,
// even when its target is a path on disk. _rename_item lets only these through.
bool is_web_entry(const core::FileRecord &record)
{
    return _is_web_url(record.original_path) || record.extension.toLower() == QLatin1String("url");
}

} // namespace

// ---- selection ---------------------------------------------------------------

void VirtualFolderWindow::_on_card_clicked(VirtualFolderItemCard *card, QMouseEvent *event)
{
    const int index = entry_index_of(card);
    if (index < 0)
        return;
    const Qt::KeyboardModifiers modifiers = event ? event->modifiers() : Qt::NoModifier;
    // Ctrl flips this entry and leaves the others; any other click, with or without a mouse event,
    // makes it the whole selection.
    if (modifiers.testFlag(Qt::ControlModifier)) {
        select_entry(index, !m_entry_selected.at(std::size_t(index)));
    } else {
        // The icon page's selection is held three times: a flag per entry, each card's own state
        // and the set of selected cards. All three are cleared before the one entry is set, or
        // they would disagree.
        std::fill(m_entry_selected.begin(), m_entry_selected.end(), false);
        for (VirtualFolderItemCard *each : std::as_const(m_cards))
            each->set_selected(false);
        m_selected_cards.clear();
        select_entry(index, true);
    }
    _update_selection_ui();
}

void VirtualFolderWindow::_on_table_selection_changed(QTableWidget *)
{
    // Nothing is copied from the table: get_selected_file_ids reads its selection model afresh
    // each time.
    _update_selection_ui();
}

void VirtualFolderWindow::_select_all()
{
    std::fill(m_entry_selected.begin(), m_entry_selected.end(), true);
    m_selected_cards = QSet<VirtualFolderItemCard *>(m_cards.cbegin(), m_cards.cend());
    for (VirtualFolderItemCard *card : std::as_const(m_cards))
        card->set_selected(true);
    // Every view's selection. A table the icon page left unfilled is
    // selected whole when it is filled: two thousand rows are not filled
    // for a click that does not show them.
    for (const TablePage page : {TablePage::List, TablePage::Details}) {
        if (m_unfilled_tables.contains(page))
            m_select_all_on_fill.insert(page);
        else
            table_of(page)->selectAll();
    }
    _update_selection_ui();
}

void VirtualFolderWindow::_clear_selection()
{
    // A select-all still waiting for a table to fill must be dropped too. Left in place, it would
    // make get_selected_file_ids answer with every entry for that page.
    m_select_all_on_fill.clear();
    std::fill(m_entry_selected.begin(), m_entry_selected.end(), false);
    m_selected_cards.clear();
    for (VirtualFolderItemCard *card : std::as_const(m_cards))
        card->set_selected(false);
    for (QTableWidget *table : {m_list_table, m_details_table}) {
        if (table)
            table->clearSelection();
    }
    _update_selection_ui();
}

QList<qint64> VirtualFolderWindow::get_selected_file_ids() const
{
    QList<qint64> ids;
    // Only the page on show answers, so the count on the button and the ids removed match what the
    // user sees. Flag i belongs to entry i of m_cached_files, so the two lists must stay the same
    // length and in the same order.
    if (m_current_view_mode == QLatin1String("ICONS")) {
        for (std::size_t idx = 0; idx < m_entry_selected.size(); ++idx) {
            if (m_entry_selected[idx])
                ids.append(m_cached_files.at(qsizetype(idx)).id.value_or(0));
        }
        return ids;
    }
    // Any mode other than ICONS and LIST is read as the details page.
    const TablePage page = m_current_view_mode == QLatin1String("LIST") ? TablePage::List : TablePage::Details;
    const QTableWidget *table = page == TablePage::List ? m_list_table : m_details_table;
    // The shown page's table is made when the page shows; none made, none
    // selected.
    if (!table)
        return ids;
    // While it fills, Select All stands for every entry, and a row still
    // to be filled holds no entry of this load.
    if (m_select_all_on_fill.contains(page)) {
        for (const core::FileRecord &record : m_cached_files)
            ids.append(record.id.value_or(0));
        return ids;
    }
    for (const QModelIndex &index : table->selectionModel()->selectedRows()) {
        // A selected row that is not filled yet, or whose first cell yields no entry data, is left
        // out, so the result can be shorter than the table's own selection.
        if (!row_filled(page, index.row()))
            continue;
        if (const auto data = read_entry_row_data(table->item(index.row(), 0)))
            ids.append(data->first);
    }
    return ids;
}

void VirtualFolderWindow::_update_selection_ui()
{
    const qsizetype n = get_selected_file_ids().size();
    m_btn_remove_selected->setEnabled(n > 0);
    m_btn_remove_selected->setText(shown_in_own_direction(
        n > 0 ? QStringLiteral("\U0001F5D1\uFE0F Remove Selected (%1)").arg(n)
              : QStringLiteral("\U0001F5D1\uFE0F Remove Selected"),
        m_btn_remove_selected));
    // While the window waits for its drops to close, this message takes the place of the count,
    // whichever caller asked for the update.
    if (closing_after_drops()) {
        m_status_label->setText(QStringLiteral("Adding the dropped items\u2026 The window closes once they are in."));
        return;
    }
    // Nothing read yet is not an empty folder.
    m_status_label->setText(m_read_failure && m_loads->load() == 0
                                ? QStringLiteral("The items could not be read.")
                                : format_status_line(m_cached_files.size(), n));
}

// ---- opening and relinking ---------------------------------------------------

const core::FileRecord *VirtualFolderWindow::find_record(const QString &target) const
{
    // The match is exact, case included, and the first of several equal targets wins. The pointer
    // leads into m_cached_files, so it must not be kept across anything that may reload the
    // entries.
    for (const core::FileRecord &record : m_cached_files) {
        if (record.original_path == target)
            return &record;
    }
    return nullptr;
}

void VirtualFolderWindow::_on_table_double_clicked(const QModelIndex &index, QTableWidget *table)
{
    if (const auto data = read_entry_row_data(table->item(index.row(), 0)))
        _launch_item(data->second);
}

void VirtualFolderWindow::_launch_item(const QString &path)
{
    const core::FileRecord *record = find_record(path);
    LaunchItemOptions options;
    const QPointer<VirtualFolderWindow> self(this);
    // The callbacks hold copies of the path and id, never `record`, and test `self` first, since
    // they may be called when the entries were reloaded or the window is gone.
    options.on_relink = [self, path](const QString &new_path) {
        if (self)
            self->_after_relink(path, new_path);
    };
    // Removing goes by id, so an entry that is not found, or has none, gets no remove callback. It
    // can still be opened, with no expected dna and an empty name.
    if (record && record->id) {
        const qint64 id = *record->id;
        options.on_remove = [self, id] {
            if (self)
                self->_remove_item(id);
        };
    }
    // The watch is armed with the path reported at launch, which need not be the one asked for.
    options.on_launched = [self](const QString &launched) {
        if (self)
            desktop::arm_virtual_folder_save_as_watch(self, self->m_engine.get(), self->m_folder_id, launched);
    };
    options.expected_dna = record ? record->dna : std::nullopt;
    options.item_name = record ? record->filename : QString();
    launch_virtual_folder_item(this, m_win.get(), m_db, path, options);
}

void VirtualFolderWindow::_prompt_relink(const QString &old_path, bool is_folder_hint)
{
    // What the prompt needs is copied out before it opens: events run while it is up, and a reload
    // then would leave `record` dangling.
    const core::FileRecord *record = find_record(old_path);
    const std::optional<QString> dna = record ? record->dna : std::nullopt;
    const QString name = record ? record->filename : QString();
    const QPointer<VirtualFolderWindow> self(this);
    const std::optional<QString> picked = prompt_relink_missing_target(this, old_path, is_folder_hint, dna, name);
    if (!self || !picked || picked->isEmpty())
        return;
    _after_relink(old_path, *picked);
}

void VirtualFolderWindow::_after_relink(const QString &old_path, const QString &new_path)
{
    // The engine is told first and the entries are read afterwards, so the views show the new
    // target. Pending change events are looked up by the old path, the one they were recorded
    // under.
    m_engine->retarget_path(old_path, new_path);
    m_engine->resolve_file_change_events_for_path(old_path);
    load_folder_items();
    Q_EMIT folder_updated();
}

// ---- the table menu ----------------------------------------------------------

void VirtualFolderWindow::_show_table_context_menu(const QPoint &pos, QTableWidget *table)
{
    const QModelIndexList rows = table->selectionModel()->selectedRows();
    if (rows.isEmpty())
        return;
    // Open, reveal, copy, rename and relink act on the first selected row alone; Remove acts on
    // the whole selection.
    QTableWidgetItem *item = table->item(rows.first().row(), 0);
    const auto data = read_entry_row_data(item);
    if (!data)
        return;
    const auto [file_id, target_path] = *data;
    const QString current_name = item->text();
    const bool is_web = _is_web_url(target_path);
    // As the entry's check last answered: the disk is not asked here.
    const EntryCheck *check = shown_check_of(target_path);
    // An entry with no check answered yet counts as present, and a web address is never missing,
    // so neither is offered a relink.
    const bool missing = !is_web && check && check->missing;

    const QPointer<VirtualFolderWindow> self(this);
    ItemMenuOptions options;
    options.is_web = is_web;
    options.on_open = [self, target_path] {
        if (self)
            self->_launch_item(target_path);
    };
    platform::WindowsIntegration *win = m_win.get();
    options.on_reveal = [self, win, target_path] {
        if (self)
            win->reveal_in_explorer(target_path);
    };
    options.on_copy = [target_path] { QGuiApplication::clipboard()->setText(target_path); };
    options.on_rename = [self, file_id, current_name] {
        if (self)
            self->_rename_item(file_id, current_name);
    };
    options.on_remove = [self] {
        if (self)
            self->_remove_selected();
    };
    options.remove_label = rows.size() > 1
                               ? QStringLiteral("\u274C Remove %1 item(s) from Virtual Folder").arg(rows.size())
                               : QStringLiteral("\u274C Remove from Virtual Folder");
    if (missing) {
        // With the target missing, its name is the only clue to its kind: "D:/Work/Projects" hints
        // at a folder, "D:/Work/report.pdf" at a file.
        const bool hint = !last_component_has_extension(target_path);
        options.extra_actions.append({QStringLiteral("\U0001F4C2 Locate / Relink..."), [self, target_path, hint] {
                                          if (self)
                                              self->_prompt_relink(target_path, hint);
                                      }});
    }
    options.can_reveal = _can_reveal_entry(target_path);
    // exec() runs an event loop in which the window, and the menu with it, may be destroyed; hence
    // the guarded pointer and the test before deleteLater.
    const QPointer<SmoothMenu> menu = _build_item_context_menu(this, options);
    menu->exec(table->viewport()->mapToGlobal(pos));
    if (menu)
        menu->deleteLater();
}

// ---- fence toggle, rename, remove --------------------------------------------

void VirtualFolderWindow::_sync_fence_toggle_button(std::optional<bool> is_expanded)
{
    // Without a given state the engine is asked, and a folder it does not find counts as
    // collapsed.
    bool expanded = false;
    if (is_expanded) {
        expanded = *is_expanded;
    } else {
        const std::optional<core::VirtualFolder> folder = m_engine->get_virtual_folder(m_folder_id);
        expanded = folder && folder->is_expanded;
    }
    if (expanded) {
        // The label names what the next click does, not the present state.
        m_btn_toggle_fence->setText(shown_in_own_direction(QStringLiteral(" Collapse to Folder"), m_btn_toggle_fence));
        m_btn_toggle_fence->setIcon(render_svg_icon(QStringLiteral("collapse_folder"), QStringLiteral("#FBBF24"), 15));
    } else {
        m_btn_toggle_fence->setText(shown_in_own_direction(QStringLiteral(" Expand as Fence"), m_btn_toggle_fence));
        m_btn_toggle_fence->setIcon(render_svg_icon(QStringLiteral("expand_fence"), QStringLiteral("#60A5FA"), 15));
    }
}

void VirtualFolderWindow::_on_toggle_fence_clicked()
{
    const std::optional<bool> new_state = m_engine->toggle_virtual_folder_fence(m_folder_id);
    if (!new_state)
        return;
    // The button is updated before the signal goes out, because this window may not exist
    // afterwards.
    _sync_fence_toggle_button(*new_state);
    // The canvas rebuilds itself in answer; it may close this window then.
    const QPointer<VirtualFolderWindow> self(this);
    Q_EMIT fence_toggled(m_folder_id, *new_state);
    // Expanding closes the window, collapsing keeps it open. accept() ends in done(), so drops
    // still being written delay this close as well.
    if (self && *new_state)
        accept();
}

void VirtualFolderWindow::_rename_item(qint64 file_id, const QString &current_name)
{
    // An entry without an id never equals file_id. The iterator is used only before the prompt,
    // during which the list may change.
    const auto record = std::find_if(m_cached_files.cbegin(), m_cached_files.cend(),
                                     [file_id](const core::FileRecord &each) { return each.id == file_id; });
    if (record == m_cached_files.cend() || !is_web_entry(*record))
        return;
    const QPointer<VirtualFolderWindow> self(this);
    const std::optional<QString> typed =
        prompts().text(this, core::t(QStringLiteral("canvas.rename_website_shortcut"), QStringLiteral("Rename Website Shortcut")),
                       core::t(QStringLiteral("canvas.enter_new_name"), QStringLiteral("Enter new name:")), current_name);
    if (!self || !typed)
        return;
    // "  Docs " becomes "Docs", and a name of spaces alone changes nothing.
    const QString new_name = typed->trimmed();
    if (new_name.isEmpty())
        return;
    if (!m_engine->rename_virtual_folder_item(file_id, new_name))
        return;
    load_folder_items();
    Q_EMIT folder_updated();
}

void VirtualFolderWindow::_remove_item(qint64 file_id)
{
    // No question is asked here, unlike in _remove_selected.
    m_engine->remove_file_from_virtual_folder(m_folder_id, file_id);
    load_folder_items();
    Q_EMIT folder_updated();
}

void VirtualFolderWindow::_remove_selected()
{
    // The ids are taken before the question, so the number named is the number removed even if the
    // selection changes meanwhile.
    const QList<qint64> ids = get_selected_file_ids();
    if (ids.isEmpty())
        return;
    // The count goes in first and the folder name last, so a "%1" or "%2" within the name is not
    // filled in as a placeholder.
    const QString text = QStringLiteral("Remove %1 selected item(s) from '%2'?\n\n"
                                        "SAFETY GUARANTEE: Physical files on your computer will NEVER be deleted.")
                             .arg(ids.size())
                             .arg(m_folder_name);
    const QPointer<VirtualFolderWindow> self(this);
    // The folder name is the user's: shown as plain text, never as markup.
    const auto answer = prompts().question(this, QStringLiteral("Remove from Virtual Folder"), plain_prompt_text(text),
                                           QMessageBox::Yes | QMessageBox::No, QMessageBox::NoButton);
    if (!self || answer != QMessageBox::Yes)
        return;
    // The views are read again once after the loop, not for each entry.
    for (const qint64 id : ids)
        m_engine->remove_file_from_virtual_folder(m_folder_id, id);
    load_folder_items();
    Q_EMIT folder_updated();
}

} // namespace kestrune::ui::dialogs
