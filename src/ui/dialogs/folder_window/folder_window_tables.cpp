// The folder window's two tables: filled at once for the page that shows,
// in parts for a page that does not, and kept per entry so the answers of
// the checks that come later find their cells.

#include "ui/dialogs/folder_window/folder_window.h"

#include "core/web/web_icons.h"
#include "ui/dialogs/folder_window/folder_format.h"

#include <QAbstractItemModel>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <optional>

namespace kestrune::ui::dialogs {

namespace {

constexpr int kTableIconSize = 24;
// Rows a fill in parts makes per turn of the event loop: a few
// milliseconds' work.
constexpr int kRowsPerPart = 250;

bool is_folder_or_web_entry(const core::FileRecord &record)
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

void VirtualFolderWindow::fill_if_unfilled(TablePage page)
{
    // A table not made yet counts as unfilled: it is made here.
    table_of(page);
    if (!m_unfilled_tables.contains(page))
        return;
    begin_fill(page);
    fill_rows(page, int(m_cached_files.size()));
    end_fill(page);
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

void VirtualFolderWindow::begin_fill(TablePage page)
{
    int &rows_filled = m_rows_filled[page == TablePage::Details ? 1 : 0];
    if (rows_filled >= 0)
        return;
    QTableWidget *table = table_of(page);
    table->setSortingEnabled(false);
    table->clearSelection();
    const int rows = int(m_cached_files.size());
    table->setRowCount(rows);
    (page == TablePage::Details ? m_details_types : m_list_types).assign(std::size_t(rows), nullptr);
    rows_filled = 0;
}

void VirtualFolderWindow::fill_rows(TablePage page, int until)
{
    const bool include_details = page == TablePage::Details;
    int &rows_filled = m_rows_filled[include_details ? 1 : 0];
    QTableWidget *table = table_of(page);
    // Kept per entry, so a check that comes in later finds its cell
    // whatever the sort order.
    std::vector<QTableWidgetItem *> &types = include_details ? m_details_types : m_list_types;
    const QColor missing_colour(QStringLiteral("#FBBF24"));
    const QColor path_colour(QStringLiteral("#94A3B8"));
    const int from = rows_filled;
    until = std::min(until, int(m_cached_files.size()));
    // One notice for the part, not one per cell: the view takes the new
    // rows in once.
    QAbstractItemModel *model = table->model();
    QSignalBlocker quiet(model);
    for (int row = from; row < until; ++row) {
        const core::FileRecord &record = m_cached_files.at(row);
        const EntryCheck &check = m_checks[std::size_t(row)];
        const bool folder_or_web = is_folder_or_web_entry(record);
        QTableWidgetItem *name_item = nullptr;
        if (_is_web_url(record.original_path)) {
            // One favicon look-up, and one fetch, per site and load: every
            // address of a site shares its icon.
            const QString site = core::favicon_domain(record.original_path);
            auto found = m_site_icons.constFind(site);
            if (found == m_site_icons.constEnd())
                found = m_site_icons.insert(site, _get_item_icon(m_win.get(), record.original_path, kTableIconSize));
            name_item = new QTableWidgetItem(*found, record.filename);
        } else {
            // Any other target's icon is looked up by its cell when shown.
            name_item = new EntryNameItem(record.filename, [win = m_win.get(), target = record.original_path] {
                return _get_item_icon(win, target, kTableIconSize);
            });
        }
        name_item->setData(Qt::UserRole, entry_row_data(record.id.value_or(0), record.original_path));
        auto *type_item = new QTableWidgetItem(check.type_text);
        if (check.missing)
            type_item->setForeground(missing_colour);
        types[std::size_t(row)] = type_item;
        const double size_val = folder_or_web ? 0.0 : double(record.size_bytes);
        auto *size_item = new NumericTableWidgetItem(format_file_size(record.size_bytes, folder_or_web), size_val);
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
    if (until > from)
        Q_EMIT model->dataChanged(model->index(from, 0), model->index(until - 1, table->columnCount() - 1));
    rows_filled = std::max(rows_filled, until);
}

void VirtualFolderWindow::end_fill(TablePage page)
{
    QTableWidget *table = table_of(page);
    table->setSortingEnabled(true);
    m_unfilled_tables.removeOne(page);
    m_rows_filled[page == TablePage::Details ? 1 : 0] = -1;
    if (m_select_all_on_fill.remove(page))
        table->selectAll();
}

void VirtualFolderWindow::fill_a_part()
{
    // Only tables already made: a window that never showed a table's page
    // makes none.
    const QList<TablePage> unfilled = m_unfilled_tables;
    for (const TablePage page : unfilled) {
        if (!(page == TablePage::Details ? m_details_table : m_list_table))
            continue;
        const int &rows_filled = m_rows_filled[page == TablePage::Details ? 1 : 0];
        begin_fill(page);
        fill_rows(page, rows_filled + kRowsPerPart);
        if (rows_filled >= m_cached_files.size())
            end_fill(page);
        m_fill_timer->start();
        return;
    }
}

} // namespace kestrune::ui::dialogs
