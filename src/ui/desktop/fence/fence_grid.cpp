// The tile grid of a fence: reading the folder's entries into tiles, placing
// them in as many columns as the width allows, and refreshing web tiles when
// their site's favicon arrives.

#include "ui/desktop/fence/fence.h"
#include "ui/desktop/fence/fence_tile.h"

#include "core/engine/engine.h"
#include "base/entry_guard.h"
#include "ui/desktop/fence/fence_log.h"
#include "ui/desktop/fence/fence_tile_pool.h"

#include <QGridLayout>
#include <QHash>
#include <QLabel>
#include <QResizeEvent>
#include <QSet>
#include <QScrollArea>
#include <QTimer>

#include <algorithm>
#include <utility>

namespace kestrune::ui::desktop {

namespace {

// One tile and the spacing after it; the grid's side margins; the width a
// tile needs.
constexpr int kColumnStep = FenceItemTile::TILE_WIDTH + 6;
constexpr int kSideMargins = 16;

QLabel *make_empty_label()
{
    auto *label = new QLabel(QStringLiteral("Drop files, apps, folders, or web links here\n"
                                            "\u2014 or click + above to add items."));
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    label->setStyleSheet(QStringLiteral("color: #94A3B8; font-style: italic; font-size: 12px; padding: 18px;"));
    return label;
}

// Empties the layout's cells from the `from`-th on; the widgets in them
// stay where they are. Taken from the end: a grid layout moves every later
// cell down when one is taken from the front, which makes emptying it from
// there quadratic.
void clear_grid_cells(QGridLayout *grid, int from = 0)
{
    for (int i = grid->count() - 1; i >= from; --i)
        delete grid->takeAt(i);
}

// How many of the layout's first cells already hold `tiles` in order, each
// where `cols` columns place it. Those stay: a tile put into a cell of a
// shown grid again is shown again through a queued call, one event per
// tile, though it never left the screen.
int placed_tile_count(QGridLayout *grid, const QList<FenceItemTile *> &tiles, int cols)
{
    const int count = int(std::min<qsizetype>(grid->count(), tiles.size()));
    for (int i = 0; i < count; ++i) {
        const QLayoutItem *item = grid->itemAt(i);
        if (!item || item->widget() != tiles.at(i))
            return i;
        int row = 0;
        int col = 0;
        int row_span = 0;
        int col_span = 0;
        grid->getItemPosition(i, &row, &col, &row_span, &col_span);
        if (row != i / cols || col != i % cols || row_span != 1 || col_span != 1)
            return i;
    }
    return count;
}

} // namespace

void DesktopFenceWidget::reload_items()
{
    // Read everything first: when the engine fails, the tiles, the count
    // and the empty state on show stay as they are.
    std::optional<core::VirtualFolder> folder;
    QList<core::FileRecord> files;
    if (m_engine) {
        const bool read = core::guarded(lcFence(), "fence reload", [&] {
            folder = m_engine->get_virtual_folder(m_folder_id);
            files = m_engine->get_files_in_virtual_folder(m_folder_id);
        });
        if (!read)
            return;
    }

    if (folder) {
        m_virtual_folder = *folder;
        m_folder_name = folder->name;
        _update_title_elision();
    }

    set_items(files);
}

void DesktopFenceWidget::set_items(const QList<core::FileRecord> &files)
{
    QSet<qint64> wanted;
    wanted.reserve(files.size());
    for (const core::FileRecord &file : files)
        wanted.insert(file.id.value_or(0));

    // The first tile of each entry still wanted keeps it. The tiles of
    // entries gone serve the new entries where they are, in grid order: no
    // tile leaves the grid or comes into it then. A tile busy in a handler
    // of its own keeps its entry until it returns, so it is never handed on.
    QHash<qint64, FenceItemTile *> shown;
    shown.reserve(m_tiles.size());
    QList<FenceItemTile *> spare;
    QList<FenceItemTile *> leaving;
    for (FenceItemTile *tile : std::as_const(m_tiles)) {
        // An entry without an id (or a second tile of one id) has nothing
        // to be matched by.
        const qint64 id = tile->file_id();
        if (id != 0 && wanted.contains(id) && !shown.contains(id))
            shown.insert(id, tile);
        else if (tile->busy())
            leaving << tile;
        else
            spare << tile;
    }

    QList<FenceItemTile *> tiles;
    tiles.reserve(files.size());
    for (const core::FileRecord &file : files) {
        const qint64 id = file.id.value_or(0);
        FenceItemTile *tile = id != 0 ? shown.take(id) : nullptr;
        if (tile)
            tile->set_file_record(file);
        else
            tile = make_tile(file, spare);
        tiles << tile;
    }
    leaving << spare << shown.values();
    // The cells of the tiles that stay where they are keep them; the rest
    // go before any tile leaves (no tile leaves from a cell). The tiles
    // stay children of the container.
    clear_grid_cells(m_grid_layout, placed_tile_count(m_grid_layout, tiles, std::max(1, m_last_cols)));
    if (QLabel *empty = m_empty_lbl.data())
        retire_grid_widget(empty);
    m_empty_lbl.clear();
    // The drop slot of the last drag means nothing in the new entries.
    if (FenceItemTile *marked = m_reorder_hovered_tile.data())
        marked->set_reorder_hovered(false);
    m_reorder_hovered_tile.clear();
    // Gone tiles leave now: this may run inside one of their own handlers,
    // and the pool keeps such a tile out until it has returned.
    for (FenceItemTile *tile : std::as_const(leaving))
        retire_tile(tile);

    m_tiles = tiles;
    m_cached_files = files;
    m_count_badge->setText(QString::number(m_cached_files.size()));
    _reflow_grid(true);
}

FenceItemTile *DesktopFenceWidget::make_tile(const core::FileRecord &file, QList<FenceItemTile *> &spare)
{
    if (!spare.isEmpty()) {
        // Still in the grid and connected to this fence.
        FenceItemTile *tile = spare.takeFirst();
        tile->clear_pointer_state();
        tile->set_folder_id(m_folder_id);
        tile->set_file_record(file);
        tile->update();
        return tile;
    }
    FenceItemTile *tile = m_tile_pool ? m_tile_pool->take(m_win, file.id.value_or(0)) : nullptr;
    if (tile) {
        tile->setParent(m_grid_container);
        tile->set_folder_id(m_folder_id);
        tile->set_file_record(file);
    } else {
        tile = new FenceItemTile(file, m_win, m_grid_container, m_folder_id);
    }
    connect_tile(tile);
    return tile;
}

void DesktopFenceWidget::retire_tile(FenceItemTile *tile)
{
    disconnect(tile, nullptr, this, nullptr);
    if (FenceTilePool *pool = m_tile_pool.data())
        pool->give(tile);
    else
        FenceTilePool::retire(tile);
}

void DesktopFenceWidget::retire_grid_widget(QWidget *widget)
{
    widget->hide();
    widget->setParent(nullptr);
    widget->deleteLater();
}

void DesktopFenceWidget::connect_tile(FenceItemTile *tile)
{
    const QLoggingCategory &log = lcFence();
    connect(tile, &FenceItemTile::double_clicked, this,
            core::guard_entry(log, "fence launch", [this](const QString &path) { _launch_item(path); }));
    connect(tile, &FenceItemTile::rename_requested, this,
            core::guard_entry(log, "fence rename entry",
                              [this](qint64 file_id, const QString &name) { _rename_item(file_id, name); }));
    connect(tile, &FenceItemTile::remove_requested, this,
            core::guard_entry(log, "fence remove entry", [this](qint64 file_id) { _remove_item(file_id); }));
    connect(tile, &FenceItemTile::relink_requested, this,
            core::guard_entry(log, "fence relink entry", [this](const QString &path, const QString &extension) {
                _relink_item(path, extension);
            }));
    // The folder id is read when the request comes, not when connected.
    connect(tile, &FenceItemTile::move_out_requested, this,
            [this](qint64 file_id, const QString &name, const QString &path, const QString &extension) {
                Q_EMIT move_out_requested(m_folder_id, file_id, name, path, extension);
            });
}

void DesktopFenceWidget::_on_favicon_ready(const QString &domain)
{
    if (m_disposed)
        return;
    for (FenceItemTile *tile : std::as_const(m_tiles)) {
        if (tile->is_web() && tile->web_domain() == domain)
            tile->refresh_icon();
    }
}

int DesktopFenceWidget::_compute_grid_columns() const
{
    if (!_is_alive())
        return 1;
    const std::optional<int> available = grid_available_width();
    if (!available)
        return 1;
    const int usable = std::max(FenceItemTile::TILE_WIDTH, *available - kSideMargins);
    return std::max(1, (usable + 6) / kColumnStep);
}

std::optional<int> DesktopFenceWidget::grid_available_width() const
{
    int available = 0;
    if (m_scroll_area_built) {
        const QScrollArea *scroll = m_scroll_area.data();
        if (!scroll || !scroll->viewport())
            return std::nullopt;
        // Until the fence's layout has placed the scroll area and the scroll
        // area has placed its viewport, the viewport keeps Qt's default
        // width for a new widget, which says nothing about the fence: it
        // counts as not laid out. So a fence built hidden is placed by its
        // own width and shows no one-column grid for a turn when it appears.
        const bool laid_out =
            scroll->testAttribute(Qt::WA_Resized) && !scroll->testAttribute(Qt::WA_PendingResizeEvent);
        if (laid_out)
            available = scroll->viewport()->width();
    }
    // No viewport laid out yet: estimate from the fence's own width.
    if (available <= 20)
        available = std::max(width() - 18, 96);
    return available;
}

void DesktopFenceWidget::_reflow_grid(bool force)
{
    if (!_is_alive())
        return;
    const int cols = _compute_grid_columns();
    if (!force && cols == m_last_cols && !m_tiles.isEmpty())
        return;
    m_last_cols = cols;

    if (QLabel *empty = m_empty_lbl.data())
        retire_grid_widget(empty);
    m_empty_lbl.clear();
    // The tiles stay children of the container; only the cells of tiles
    // not yet in their place go.
    const int placed = placed_tile_count(m_grid_layout, m_tiles, cols);
    clear_grid_cells(m_grid_layout, placed);

    if (m_tiles.isEmpty()) {
        QLabel *empty = make_empty_label();
        m_empty_lbl = empty;
        m_grid_layout->addWidget(empty, 0, 0, 1, cols);
        fit_empty_label(empty);
        m_grid_layout->invalidate();
        m_grid_layout->activate();
        return;
    }
    for (int i = 0; i < m_tiles.size(); ++i) {
        FenceItemTile *tile = m_tiles.at(i);
        if (i >= placed) {
            // The cells were emptied above, so the tile is in no layout:
            // without the mark, adding it does not search the whole layout
            // for it first.
            tile->setAttribute(Qt::WA_LaidOut, false);
            m_grid_layout->addWidget(tile, i / cols, i % cols, Qt::AlignTop | Qt::AlignHCenter);
        }
        tile->show();
    }
    m_grid_layout->invalidate();
    m_grid_layout->activate();
    m_grid_container->updateGeometry();
}

void DesktopFenceWidget::fit_empty_label(QLabel *empty) const
{
    // The grid packs its cells at the top left at their preferred sizes, and
    // a wrapped label prefers a width of its own choosing: held to the
    // grid's width and as tall as its lines need there, the hint shows whole.
    const int width = std::max(0, grid_available_width().value_or(0) - kSideMargins);
    empty->ensurePolished();
    empty->setFixedWidth(width);
    empty->setMinimumHeight(empty->heightForWidth(width));
}

void DesktopFenceWidget::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    if (!_is_alive())
        return;
    _update_title_elision();
    _reflow_grid(false);
    // One more placement after the layout has settled, however many resize
    // events arrive before the event loop runs again.
    m_reflow_timer->start(0);
}

} // namespace kestrune::ui::desktop
