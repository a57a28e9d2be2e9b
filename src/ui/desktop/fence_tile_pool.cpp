// The pool of tiles that fences hand back and take again.

#include "ui/desktop/fence_tile_pool.h"

#include "ui/desktop/fence.h"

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
    tile->setParent(this);
    m_tiles << tile;
}

FenceItemTile *FenceTilePool::take(platform::WindowsIntegration *win)
{
    while (!m_tiles.isEmpty()) {
        FenceItemTile *tile = m_tiles.takeLast().data();
        if (!tile)
            continue;
        if (tile->win() == win)
            return tile;
        delete tile;
    }
    return nullptr;
}

} // namespace kestrune::ui::desktop
