// The folder window's two tables: filled in parts, the shown page's rows in
// view first, in the order the table sorts them, and kept per entry so the
// answers of the checks that come later find their cells.

#include "ui/dialogs/folder_window/folder_window.h"

#include "core/web/web_icons.h"
#include "ui/dialogs/folder_window/folder_format.h"

#include <QAbstractItemModel>
#include <QHeaderView>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <numeric>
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

// Whether entry `a` sorts before entry `b` in `column`, as the cells that
// fill_rows makes for them compare.
bool VirtualFolderWindow::sorts_before(int column, qsizetype a, qsizetype b) const
{
    const core::FileRecord &left = m_cached_files.at(a);
    const core::FileRecord &right = m_cached_files.at(b);
    switch (column) {
    case 0:
        return left.filename < right.filename;
    case 1:
        return m_checks[std::size_t(a)].type_text < m_checks[std::size_t(b)].type_text;
    case 2: {
        const double left_size = is_folder_or_web_entry(left) ? 0.0 : double(left.size_bytes);
        const double right_size = is_folder_or_web_entry(right) ? 0.0 : double(right.size_bytes);
        return left_size < right_size;
    }
    case 3:
        return left.mtime < right.mtime;
    case 4:
        return left.original_path < right.original_path;
    default:
        return false;
    }
}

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
    const int at = page == TablePage::Details ? 1 : 0;
    int &rows_filled = m_rows_filled[at];
    if (rows_filled >= 0)
        return;
    QTableWidget *table = table_of(page);
    // The entries go in already in the order the header asks for: the sort
    // when the fill ends moves no row, and a page shown while it fills
    // never shows another order.
    QHeaderView *header = table->horizontalHeader();
    const int column = header->sortIndicatorSection();
    const Qt::SortOrder order = header->sortIndicatorOrder();
    std::vector<qsizetype> &entries = m_fill_order[at];
    entries.resize(std::size_t(m_cached_files.size()));
    std::iota(entries.begin(), entries.end(), qsizetype(0));
    if (column >= 0 && column < table->columnCount()) {
        std::stable_sort(entries.begin(), entries.end(), [&](qsizetype a, qsizetype b) {
            return order == Qt::AscendingOrder ? sorts_before(column, a, b) : sorts_before(column, b, a);
        });
    }
    table->setSortingEnabled(false);
    // Sorting off hides the header's arrow; the order it stands for holds.
    header->setSortIndicatorShown(true);
    table->clearSelection();
    const int rows = int(m_cached_files.size());
    table->setRowCount(rows);
    (page == TablePage::Details ? m_details_types : m_list_types).assign(std::size_t(rows), nullptr);
    // From the row at the top of the view, round to it: what is on screen
    // comes first.
    m_fill_start[at] = std::max(table->rowAt(0), 0);
    rows_filled = 0;
}

bool VirtualFolderWindow::row_filled(TablePage page, int row) const
{
    if (!m_unfilled_tables.contains(page))
        return true;
    const int at = page == TablePage::Details ? 1 : 0;
    const int rows = int(m_cached_files.size());
    if (m_rows_filled[at] < 0 || rows == 0)
        return false;
    return (row - m_fill_start[at] + rows) % rows < m_rows_filled[at];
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
    const int rows = int(m_cached_files.size());
    const int start = m_fill_start[include_details ? 1 : 0];
    const std::vector<qsizetype> &entries = m_fill_order[include_details ? 1 : 0];
    const int from = rows_filled;
    until = std::min(until, rows);
    // One notice for the part, not one per cell: the view takes the new
    // rows in once.
    QAbstractItemModel *model = table->model();
    QSignalBlocker quiet(model);
    for (int step = from; step < until; ++step) {
        const int row = (start + step) % rows;
        const qsizetype entry = entries[std::size_t(row)];
        const core::FileRecord &record = m_cached_files.at(entry);
        const EntryCheck &check = m_checks[std::size_t(entry)];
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
        types[std::size_t(entry)] = type_item;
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
    // The part's rows, in at most two runs: it may wrap past the last row.
    const int last_column = table->columnCount() - 1;
    if (until > from) {
        const int first = (start + from) % rows;
        const int last = (start + until - 1) % rows;
        if (first <= last) {
            Q_EMIT model->dataChanged(model->index(first, 0), model->index(last, last_column));
        } else {
            Q_EMIT model->dataChanged(model->index(first, 0), model->index(rows - 1, last_column));
            Q_EMIT model->dataChanged(model->index(0, 0), model->index(last, last_column));
        }
    }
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

void VirtualFolderWindow::fill_part_of(TablePage page, int rows)
{
    const int &rows_filled = m_rows_filled[page == TablePage::Details ? 1 : 0];
    begin_fill(page);
    fill_rows(page, rows_filled + rows);
    if (rows_filled >= m_cached_files.size())
        end_fill(page);
}

void VirtualFolderWindow::start_filling(TablePage page)
{
    // Two thousand rows of cells are more than a frame's work: the first
    // part, with the rows in view, now, the rest on the next turns.
    QTableWidget *table = table_of(page);
    if (!m_unfilled_tables.contains(page))
        return;
    // As many rows as the page has room for, and one more: the table may
    // not be laid out yet, its page is.
    const int row_height = std::max(table->verticalHeader()->defaultSectionSize(), 1);
    fill_part_of(page, m_view_stack->height() / row_height + 2);
    if (!m_finished)
        m_fill_timer->start();
}

void VirtualFolderWindow::fill_a_part()
{
    // The shown page's table first; then only tables already made: a
    // window that never showed a table's page makes none.
    QList<TablePage> unfilled = m_unfilled_tables;
    if (const std::optional<TablePage> shown = shown_table_page(); shown && unfilled.removeOne(*shown))
        unfilled.prepend(*shown);
    for (const TablePage page : std::as_const(unfilled)) {
        if (!(page == TablePage::Details ? m_details_table : m_list_table))
            continue;
        fill_part_of(page, kRowsPerPart);
        m_fill_timer->start();
        return;
    }
}

std::optional<VirtualFolderWindow::TablePage> VirtualFolderWindow::shown_table_page() const
{
    if (m_current_view_mode == QLatin1String("ICONS"))
        return std::nullopt;
    return m_current_view_mode == QLatin1String("LIST") ? TablePage::List : TablePage::Details;
}

} // namespace kestrune::ui::dialogs
