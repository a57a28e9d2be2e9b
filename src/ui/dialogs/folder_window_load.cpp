// Filling the folder window's three views from the engine, and late
// favicons.

#include "ui/dialogs/folder_window.h"

#include "base/entry_guard.h"
#include "core/engine.h"
#include "core/web_icons.h"
#include "ui/desktop/drops/drop_preparer.h"
#include "ui/dialogs/folder_entry_checks.h"
#include "ui/dialogs/folder_format.h"
#include "ui/dialogs/folder_item_card.h"
#include "ui/web_tiles.h"

#include <QAbstractItemModel>
#include <QFrame>
#include <QLoggingCategory>
#include <QHash>
#include <QSignalBlocker>
#include <QTableWidget>

#include <functional>
#include <optional>

namespace kestrune::ui::dialogs {

namespace {

Q_LOGGING_CATEGORY(lcFolderLoad, "kestrune.ui.dialogs.folder_window")

constexpr int kRowIconSize = 24;

bool is_folder_or_web(const core::FileRecord &record)
{
    static const QStringList kinds{QStringLiteral("folder"), QStringLiteral("url"), QStringLiteral("webloc"),
                                   QStringLiteral("app")};
    return _is_web_url(record.original_path) || kinds.contains(record.extension.toLower());
}

// A Name cell whose target's icon is asked of the platform object when the
// cell is first shown or read, not when it is filled: of thousands of rows
// only those that come on screen ask. An icon set on the cell later (a
// favicon) takes its place.
class EntryNameItem : public QTableWidgetItem
{
public:
    EntryNameItem(const QString &name, std::function<QIcon()> icon_lookup)
        : QTableWidgetItem(name)
        , m_icon_lookup(std::move(icon_lookup))
    {
    }

    QVariant data(int role) const override
    {
        if (role != Qt::DecorationRole || !m_icon_lookup)
            return QTableWidgetItem::data(role);
        if (!m_icon)
            m_icon = m_icon_lookup();
        return *m_icon;
    }

    void setData(int role, const QVariant &value) override
    {
        if (role == Qt::DecorationRole)
            m_icon_lookup = nullptr;
        QTableWidgetItem::setData(role, value);
    }

private:
    std::function<QIcon()> m_icon_lookup;
    mutable std::optional<QIcon> m_icon;
};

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
    CheckedEntries entries;
    try {
        entries.records = m_engine->get_files_in_virtual_folder(m_folder_id);
    } catch (...) {
        const QString reason = read_failure_reason(std::current_exception());
        qCWarning(lcFolderLoad).noquote() << "The folder's entries could not be read:" << reason;
        show_read_failure(reason);
        return;
    }
    // The checks are for the tables: under the icon page they wait for
    // one of theirs to show.
    if (m_current_view_mode != QLatin1String("ICONS"))
        entries.checks = check_entries(entries.records);
    show_entries(std::move(entries));
}

void VirtualFolderWindow::reload_in_background()
{
    worker()->submit<CheckedEntries>(
        [db = m_db, folder = m_folder_id, loads = m_loads](const desktop::DropPreparer::StopAsked &stop) {
            return read_checked_entries(db, folder, *loads, stop);
        },
        [this](const CheckedEntries &entries) {
            core::guarded(lcFolderLoad(), "background reload", [&] { show_answer(entries); });
        });
}

void VirtualFolderWindow::show_answer(const CheckedEntries &entries)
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

void VirtualFolderWindow::show_entries(CheckedEntries entries)
{
    m_loads->fetch_add(1);
    m_read_failure.reset();
    m_read_failure_bar->hide();
    take_down_cards();
    m_cached_files = std::move(entries.records);
    m_entry_selected.assign(std::size_t(m_cached_files.size()), false);
    // Cards cost a widget tree each: made only for the page that shows them.
    if (m_current_view_mode == QLatin1String("ICONS"))
        build_cards();
    else
        m_cards_stale = true;
    // A table holds two thousand rows of cells: filled only for a page
    // that shows it, as the cards are.
    m_table_checks = std::move(entries.checks);
    m_unfilled_tables = {TablePage::List, TablePage::Details};
    if (m_current_view_mode == QLatin1String("LIST"))
        fill_if_unfilled(TablePage::List);
    else if (m_current_view_mode != QLatin1String("ICONS"))
        fill_if_unfilled(TablePage::Details);
    _update_selection_ui();
    Q_EMIT loaded();
}

void VirtualFolderWindow::fill_if_unfilled(TablePage page)
{
    // A table not made yet counts as unfilled: it is made here.
    QTableWidget *table = table_of(page);
    if (!m_unfilled_tables.removeOne(page))
        return;
    // Checks the load left out, or that a stop cut short, are made now.
    if (m_table_checks.size() != m_cached_files.size())
        m_table_checks = check_entries(m_cached_files);
    // Both tables show the same moment of the entries, each asked of the
    // system once: the checks are kept until both are filled.
    const QList<EntryCells> cells = entry_cells(m_unfilled_tables.isEmpty() ? std::exchange(m_table_checks, {})
                                                                            : m_table_checks);
    fill_table(table, page == TablePage::Details, cells);
}

// What both tables show of one entry: its checks, and a web link's icon,
// known at once; any other target's icon is looked up by its Name cell when
// shown.
struct EntryCells
{
    std::optional<QIcon> web_icon;
    EntryCheck check;
    bool folder_or_web = false;
};

QList<EntryCells> VirtualFolderWindow::entry_cells(QList<EntryCheck> checks) const
{
    QList<EntryCells> cells;
    cells.reserve(m_cached_files.size());
    // One favicon look-up, and one fetch, per site and load: every address
    // of a site shares its icon.
    QHash<QString, QIcon> site_icons;
    for (qsizetype at = 0; at < m_cached_files.size(); ++at) {
        const core::FileRecord &record = m_cached_files.at(at);
        EntryCells cell;
        cell.folder_or_web = is_folder_or_web(record);
        if (_is_web_url(record.original_path)) {
            const QString site = core::favicon_domain(record.original_path);
            auto found = site_icons.constFind(site);
            if (found == site_icons.constEnd())
                found = site_icons.insert(site, _get_item_icon(m_win.get(), record.original_path, kRowIconSize));
            cell.web_icon = *found;
        }
        cell.check = std::move(checks[at]);
        cells.append(std::move(cell));
    }
    return cells;
}

QTableWidget *VirtualFolderWindow::filled(TablePage page) const
{
    // The unfilled or unmade tables stand for the entries already read:
    // making and filling them changes what the window shows of them nowhere
    // but in its tables.
    auto *self = const_cast<VirtualFolderWindow *>(this);
    self->fill_if_unfilled(page);
    return self->table_of(page);
}

void VirtualFolderWindow::fill_table(QTableWidget *table, bool include_details, const QList<EntryCells> &cells)
{
    table->setSortingEnabled(false);
    table->clearSelection();
    const int rows = int(m_cached_files.size());
    table->setRowCount(rows);
    const QColor missing_colour(QStringLiteral("#FBBF24"));
    const QColor path_colour(QStringLiteral("#94A3B8"));
    // One notice for the whole fill, not one per cell: the views take the
    // new rows in once.
    QAbstractItemModel *model = table->model();
    QSignalBlocker quiet(model);
    for (int row = 0; row < rows; ++row) {
        const core::FileRecord &record = m_cached_files.at(row);
        const EntryCells &cell = cells.at(row);
        QTableWidgetItem *name_item = nullptr;
        if (cell.web_icon) {
            name_item = new QTableWidgetItem(*cell.web_icon, record.filename);
        } else {
            name_item = new EntryNameItem(record.filename, [win = m_win.get(), target = record.original_path] {
                return _get_item_icon(win, target, kRowIconSize);
            });
        }
        name_item->setData(Qt::UserRole, entry_row_data(record.id.value_or(0), record.original_path));
        auto *type_item = new QTableWidgetItem(cell.check.type_text);
        if (cell.check.missing)
            type_item->setForeground(missing_colour);
        const double size_val = cell.folder_or_web ? 0.0 : double(record.size_bytes);
        auto *size_item = new NumericTableWidgetItem(format_file_size(record.size_bytes, cell.folder_or_web), size_val);
        table->setItem(row, 0, name_item);
        table->setItem(row, 1, type_item);
        table->setItem(row, 2, size_item);
        if (!include_details)
            continue;
        table->setItem(row, 3, new NumericTableWidgetItem(format_mtime(record.mtime), record.mtime));
        auto *path_item = new QTableWidgetItem(record.original_path);
        path_item->setForeground(path_colour);
        table->setItem(row, 4, path_item);
    }
    quiet.unblock();
    if (rows > 0)
        Q_EMIT model->dataChanged(model->index(0, 0), model->index(rows - 1, table->columnCount() - 1));
    table->setSortingEnabled(true);
}

void VirtualFolderWindow::_on_favicon_ready(const QString &domain)
{
    for (VirtualFolderItemCard *card : std::as_const(m_cards)) {
        if (card->is_web() && core::extract_domain(card->target_path()) == domain)
            card->refresh_icon();
    }
    // A table not made yet finds the icon when it is filled.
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
