#pragma once

// Tiles that left a fence, kept hidden under the widget the fences sit on
// (the canvas) so that the next fence built there takes them instead of
// making new ones: a reload of the canvas takes down and builds every
// fence, mostly with the entries it showed before.

#include <QHash>
#include <QList>
#include <QPointer>
#include <QWidget>

namespace kestrune::platform {
class WindowsIntegration;
} // namespace kestrune::platform

namespace kestrune::ui::desktop {

class FenceItemTile;

class FenceTilePool : public QWidget
{
    Q_OBJECT

public:
    // Tiles kept at most; more are deleted.
    static constexpr int CAPACITY = 1000;

    // The pool under `owner`, made there when there is none; null without
    // an owner.
    static FenceTilePool *of(QWidget *owner);

    // Takes `tile` in, hidden and with its pointer state cleared, when it
    // is not busy in a handler of its own and there is room; otherwise it
    // is hidden, taken out of its fence and deleted later. The caller has
    // taken it out of its layout and disconnected it first.
    void give(FenceItemTile *tile);
    // A kept tile that shows its icons through `win`, or null: the one
    // that showed entry `file_id` when there is one, which then has
    // nothing to read again but whether its target is still there.
    FenceItemTile *take(platform::WindowsIntegration *win, qint64 file_id = 0);
    int size() const { return int(m_tiles.size()); }

    // The way out for a tile that no pool takes.
    static void retire(FenceItemTile *tile);

private:
    explicit FenceTilePool(QWidget *owner);

    // The kept tile of the entry it showed last; an entry shown twice
    // keeps the later one.
    FenceItemTile *take_shown(platform::WindowsIntegration *win, qint64 file_id);
    // Takes on the palette `tile` has in its fence, so that the next fence
    // built alike takes the tile in without a palette change.
    void keep_palette_of(const FenceItemTile *tile);

    QList<QPointer<FenceItemTile>> m_tiles;
    QHash<qint64, QPointer<FenceItemTile>> m_by_file;
};

} // namespace kestrune::ui::desktop
