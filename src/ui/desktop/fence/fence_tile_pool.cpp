// The pool of tiles that fences hand back and take again.

#include "ui/desktop/fence/fence_tile_pool.h"

#include "ui/desktop/fence/fence.h"

#include <QPalette>

namespace kestrune::ui::desktop {

FenceTilePool::FenceTilePool(QWidget *owner)
    : QWidget(owner)
{
    setObjectName(QStringLiteral("fenceTilePool"));
    // Never shown, whatever its owner does; it takes no input and no room.
    hide();
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setGeometry(0, 0, 0, 0);
}

FenceTilePool *FenceTilePool::of(QWidget *owner)
{
    if (!owner)
        return nullptr;
    if (auto *found = owner->findChild<FenceTilePool *>(QString(), Qt::FindDirectChildrenOnly))
        return found;
    auto *pool = new FenceTilePool(owner);
    // At the bottom of the owner's children, below everything it shows.
    pool->lower();
    return pool;
}

void FenceTilePool::retire(FenceItemTile *tile)
{
    tile->hide();
    tile->setParent(nullptr);
    tile->deleteLater();
}

void FenceTilePool::give(FenceItemTile *tile)
{
    // A tile inside its own menu, drag or signal is still needed by that
    // call when it returns: it keeps its entry and goes later.
    if (tile->busy() || m_tiles.size() >= CAPACITY) {
        retire(tile);
        return;
    }
    tile->hide();
    tile->clear_pointer_state();
    keep_palette_of(tile);
    tile->setParent(this);
    m_tiles << tile;
    if (tile->file_id() != 0)
        m_by_file.insert(tile->file_id(), tile);
}

void FenceTilePool::keep_palette_of(const FenceItemTile *tile)
{
    // A tile whose palette differs under its new parent is sent a palette
    // change for each move, and a fence built takes a hundred tiles at
    // once (a fence's tiles inherit its clear window brush). Set with every
    // role marked, the pool's palette is what its tiles inherit as it is.
    QPalette kept = tile->palette();
    kept.setResolveMask(~QPalette::ResolveMask(0));
    if (palette() != kept)
        setPalette(kept);
}

FenceItemTile *FenceTilePool::take_shown(platform::WindowsIntegration *win, qint64 file_id)
{
    if (file_id == 0)
        return nullptr;
    const auto found = m_by_file.constFind(file_id);
    if (found == m_by_file.cend())
        return nullptr;
    FenceItemTile *tile = found->data();
    m_by_file.erase(found);
    // Only a tile still held here, showing the same entry, through the
    // same platform object.
    if (!tile || tile->win() != win || tile->file_id() != file_id || !m_tiles.removeOne(tile))
        return nullptr;
    return tile;
}

FenceItemTile *FenceTilePool::take(platform::WindowsIntegration *win, qint64 file_id)
{
    if (FenceItemTile *shown = take_shown(win, file_id))
        return shown;
    while (!m_tiles.isEmpty()) {
        FenceItemTile *tile = m_tiles.takeLast().data();
        if (!tile)
            continue;
        const auto found = m_by_file.constFind(tile->file_id());
        if (found != m_by_file.cend() && found->data() == tile)
            m_by_file.erase(found);
        if (tile->win() == win)
            return tile;
        delete tile;
    }
    return nullptr;
}

} // namespace kestrune::ui::desktop
