// Reading the folder window's entries into its views, the answers of their
// checks, and late favicons.

#include "ui/dialogs/folder_window/folder_window.h"

#include "base/entry_guard.h"
#include "core/engine/engine.h"
#include "core/web/web_icons.h"
#include "ui/desktop/drops/drop_preparer.h"
#include "ui/dialogs/folder_window/folder_entry_checker.h"
#include "ui/dialogs/folder_window/folder_entry_checks.h"
#include "ui/dialogs/folder_window/folder_format.h"
#include "ui/dialogs/folder_window/folder_item_card.h"
#include "ui/icons/web_tiles.h"

#include <QFrame>
#include <QLoggingCategory>
#include <QHash>
#include <QTableWidget>

#include <functional>
#include <optional>

namespace kestrune::ui::dialogs {

namespace {

Q_LOGGING_CATEGORY(lcFolderLoad, "kestrune.ui.dialogs.folder_window")

constexpr int kRowIconSize = 24;

} // namespace

QVariant entry_row_data(qint64 id, const QString &target)
{
    return QVariantList{id, target};
}

std::optional<std::pair<qint64, QString>> read_entry_row_data(const QTableWidgetItem *item)
{
    if (!item)
        return std::nullopt;
    const QVariantList pair = item->data(Qt::UserRole).toList();
    if (pair.size() != 2)
        return std::nullopt;
    return std::pair{pair.at(0).toLongLong(), pair.at(1).toString()};
}

void VirtualFolderWindow::load_folder_items()
{
    // Read first: a failed read leaves every view as it was, and says so.
    ReadEntries entries;
    try {
        entries.records = m_engine->get_files_in_virtual_folder(m_folder_id);
    } catch (...) {
        const QString reason = read_failure_reason(std::current_exception());
        qCWarning(lcFolderLoad).noquote() << "The folder's entries could not be read:" << reason;
        show_read_failure(reason);
        return;
    }
    show_entries(std::move(entries));
}

void VirtualFolderWindow::reload_in_background()
{
    worker()->submit<ReadEntries>(
        [db = m_db, folder = m_folder_id, loads = m_loads](const desktop::DropPreparer::StopAsked &) {
            return read_entries(db, folder, *loads);
        },
        [this](const ReadEntries &entries) {
            core::guarded(lcFolderLoad(), "background reload", [&] { show_answer(entries); });
        });
}

bool VirtualFolderWindow::checks_pending() const
{
    return m_checker->pending();
}

void VirtualFolderWindow::show_answer(const ReadEntries &entries)
{
    // A closed window shows nothing more; a load since the read began shows
    // a later moment than the answer.
    if (m_finished || entries.loads_seen != m_loads->load())
        return;
    if (entries.failure)
        show_read_failure(*entries.failure);
    else
        show_entries(entries);
}

void VirtualFolderWindow::show_entries(ReadEntries entries)
{
    m_loads->fetch_add(1);
    m_read_failure.reset();
    m_read_failure_bar->hide();
    take_down_cards();
    m_cached_files = std::move(entries.records);
    m_entry_selected.assign(std::size_t(m_cached_files.size()), false);
    // Each entry shows its check's last answer until the worker, which looks
    // at every target again, brings the new one.
    m_checks.clear();
    m_checks.reserve(std::size_t(m_cached_files.size()));
    for (const core::FileRecord &record : std::as_const(m_cached_files))
        m_checks.push_back(m_checker->shown(record));
    // Cards cost a widget tree each: made only for the page that shows them.
    if (m_current_view_mode == QLatin1String("ICONS"))
        build_cards();
    else
        m_cards_stale = true;
    // A table holds two thousand rows of cells: filled in parts, the shown
    // page's first, and whole for whoever asks for it.
    m_unfilled_tables = {TablePage::List, TablePage::Details};
    m_rows_filled[0] = m_rows_filled[1] = -1;
    m_list_types.clear();
    m_details_types.clear();
    m_site_icons.clear();
    m_select_all_on_fill.clear();
    if (const std::optional<TablePage> shown = shown_table_page())
        start_filling(*shown);
    // Asked once the shown page is filled, so the worker's looks do not
    // compete with the fill.
    if (!m_finished) {
        m_checker->check(m_cached_files);
        m_fill_timer->start();
    }
    _update_selection_ui();
    Q_EMIT loaded();
}

void VirtualFolderWindow::show_checks(const QList<qsizetype> &entries)
{
    // The answers are those of the latest load's request: the entries'
    // places in cached_files.
    const QColor missing_colour(QStringLiteral("#FBBF24"));
    for (const qsizetype at : entries) {
        const std::size_t index = std::size_t(at);
        if (index >= m_checks.size())
            continue;
        const EntryCheck &answer = m_checks[index] = m_checker->shown(m_cached_files.at(at));
        for (const std::vector<QTableWidgetItem *> *types : {&m_list_types, &m_details_types}) {
            QTableWidgetItem *type = index < types->size() ? (*types)[index] : nullptr;
            if (!type || (type->text() == answer.type_text && type->data(Qt::ForegroundRole).isValid() == answer.missing))
                continue;
            type->setText(answer.type_text);
            if (answer.missing)
                type->setForeground(missing_colour);
            else
                type->setData(Qt::ForegroundRole, QVariant());
        }
        if (VirtualFolderItemCard *card = index < m_card_of.size() ? m_card_of[index] : nullptr)
            card->set_missing(answer.missing);
    }
}

const EntryCheck *VirtualFolderWindow::shown_check_of(const QString &target) const
{
    const core::FileRecord *record = find_record(target);
    if (!record)
        return nullptr;
    const std::size_t index = std::size_t(record - m_cached_files.constData());
    return index < m_checks.size() ? &m_checks[index] : nullptr;
}

void VirtualFolderWindow::_on_favicon_ready(const QString &domain)
{
    for (VirtualFolderItemCard *card : std::as_const(m_cards)) {
        if (card->is_web() && core::extract_domain(card->target_path()) == domain)
            card->refresh_icon();
    }
    // A table not made yet, or rows not filled yet, find the icon when they
    // are filled: not the tile kept from before it came.
    m_site_icons.clear();
    for (QTableWidget *table : {m_list_table, m_details_table}) {
        if (!table)
            continue;
        for (int row = 0; row < table->rowCount(); ++row) {
            QTableWidgetItem *item = table->item(row, 0);
            const auto data = read_entry_row_data(item);
            if (!data || !_is_web_url(data->second) || core::extract_domain(data->second) != domain)
                continue;
            const std::optional<QPixmap> pm = get_web_icon_pixmap(data->second, kRowIconSize);
            if (pm && !pm->isNull())
                item->setIcon(QIcon(*pm));
        }
    }
}

} // namespace kestrune::ui::dialogs
