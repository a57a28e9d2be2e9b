// A fence tile dragged by a real mouse on a real X server: the pointer is
// pressed on the fence's tile, moved past the drag distance and across
// the wallpaper, and released there. Qt's own drag carries the tile to the
// canvas, which takes the entry out of its folder and puts it back on the
// desktop under the pointer. And files and a web address dragged the same
// way from a widget of this process onto a shown virtual folder window,
// which links all three in one go.

#include "base/profile.h"
#include "core/web/web_icons.h"
#include "support/test_env.h"
#include "support/x11/x11_client.h"
#include "support/x11/x11_session.h"
#include "ui/dialogs/folder_window/folder_window.h"
#include "ui/desktop/canvas/canvas.h"
#include "ui/desktop/fence/fence.h"
#include "ui/desktop/fence/fence_tile.h"
#include "x11/colour_desktop.h"
#include "x11/step_pacer.h"
#include "ui/desktop/session/desktop_session.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>
#include <QTableWidget>
#include <QUrl>
#include <QWidget>
#include <QWindow>

#include <memory>
#include <vector>

namespace kestrune {
namespace {

using test::wait_until;

// The fixture goes into the database first, the canvas is built from it, and the outcome is read
// back through the same engine rather than from the widgets; only the toast is asked of the
// canvas.
TEST(X11Drops, AFenceTileDraggedOntoTheWallpaperGoesBackToTheDesktop)
{
    KESTRUNE_REQUIRE_X11_SESSION();
    // A named local, so it lives until the test returns; declared before the desktop and the
    // canvas, it is destroyed after them.
    platform::ScopedProfile linux(platform::PlatformProfile::linux);
    const test::ColourDesktop desk = test::open_colour_desktop(QStringLiteral("x11-drops"));
    const QString &dir = desk.dir;
    const std::shared_ptr<core::DatabaseManager> &db = desk.db;
    core::VirtualEngine &engine = *desk.engine;
    const qint64 workspace = desk.workspace;
    const QString notes = QDir(dir).filePath(QStringLiteral("notes.txt"));
    ASSERT_TRUE(test::writeFile(notes, "x"));
    const qint64 folder = *engine.create_virtual_folder(workspace, QStringLiteral("Docs")).id;
    ASSERT_TRUE(engine.link_path_to_virtual_folder(folder, notes).has_value());
    // The fence state and the desktop item are both stored before the canvas is built, because the
    // fence count is asserted below without waiting for a later update.
    engine.set_virtual_folder_fence_state(folder, true);
    engine.add_desktop_item(workspace, QStringLiteral("VIRTUAL_FOLDER"), QStringLiteral("Docs"),
                            QStringLiteral("virtual://%1").arg(folder), 600, 120);

    const std::unique_ptr<KestruneCanvas> canvas_owner = kestrune::ui::desktop::DesktopSession::build_canvas(db);

    KestruneCanvas &canvas = *canvas_owner;
    canvas.show();
    // windowHandle() is null until the native window exists, so it is tested before isExposed().
    // The global points below are taken only after this.
    ASSERT_TRUE(wait_until([&] { return canvas.windowHandle() && canvas.windowHandle()->isExposed(); }));
    ASSERT_EQ(canvas._fence_widgets().size(), 1);
    auto *fence = canvas._fence_widgets().constFirst();
    ASSERT_EQ(fence->entry_names(), QStringList{QStringLiteral("notes.txt")});
    ASSERT_TRUE(wait_until([&] { return fence->tiles().size() == 1 && fence->tiles().constFirst()->isVisible(); }));
    const ui::desktop::FenceItemTile *tile = fence->tiles().constFirst();
    // Both end points are plain values taken before the press, so no later step touches the tile,
    // which may be gone once its entry leaves the fence.
    const QPoint from = tile->mapToGlobal(tile->rect().center());
    const QPoint drop_at(300, 400); // on the wallpaper, in canvas coordinates
    const QPoint to = canvas.mapToGlobal(drop_at);

    test::OtherClient mouse(test::x11_session()->display());
    ASSERT_TRUE(mouse.connected());
    // Press on the entry, leave the drag distance behind, then travel to
    // the drop point in steps and let go.
    std::vector<std::function<void()>> steps{[&] { mouse.move_to(from); }, [&] { mouse.button(true); }};
    // `step` is captured by value because the loop is over when these functions run. Multiplying
    // before dividing makes step 6 the midpoint and step 12 exactly `to`.
    for (int step = 1; step <= 12; ++step)
        steps.push_back([&, step] { mouse.move_to(from + (to - from) * step / 12); });
    steps.push_back([&] { mouse.move_to(to); });
    steps.push_back([&] { mouse.button(false); });
    test::StepPacer pacer(mouse, std::move(steps));

    // The folder must be empty as well: the desktop already holds the Docs item, so a desktop that
    // isn't empty does not show that the tile arrived.
    ASSERT_TRUE(wait_until([&] { return pacer.done() && !engine.get_desktop_items(workspace).isEmpty()
                                        && engine.get_files_in_virtual_folder(folder).isEmpty(); }))
        << "the tile did not arrive";
    std::optional<core::DesktopItem> moved;
    // Searched by name, since the Docs item is in the same list. `moved` stays empty if the entry
    // is absent, and the assertion after the loop guards the dereferences.
    for (const core::DesktopItem &item : engine.get_desktop_items(workspace)) {
        if (item.name == QStringLiteral("notes.txt"))
            moved = item;
    }
    ASSERT_TRUE(moved.has_value());
    EXPECT_EQ(moved->target_path, notes);
    // The stored position is the item's corner, not the pointer: a drop at (300, 400) is stored as
    // (256, 352).
    EXPECT_EQ(QPoint(int(moved->pos_x), int(moved->pos_y)), drop_at - QPoint(44, 48));
    EXPECT_EQ(canvas.toasts().text(), QStringLiteral("Moved to Desktop\nMoved 'notes.txt' back to the desktop."));
}

// Starts a drag of its URLs when pressed, as a file manager would.
class UrlDragSource : public QWidget
{
public:
    explicit UrlDragSource(QList<QUrl> urls)
        : m_urls(std::move(urls))
    {
        resize(160, 120);
    }
    // Starts as IgnoreAction, so CopyAction can be seen here only after a drag has ended with the
    // target accepting it.
    Qt::DropAction result = Qt::IgnoreAction;

protected:
    void mousePressEvent(QMouseEvent *) override
    {
        // Neither object is deleted here: the drag is a child of this widget, and setMimeData()
        // gives the drag ownership of the mime data.
        auto *drag = new QDrag(this);
        auto *mime = new QMimeData;
        mime->setUrls(m_urls);
        drag->setMimeData(mime);
        // exec() runs its own event loop and returns only when the drag ends, so this press
        // handler is still on the stack while the mouse moves and releases. That is why the tests
        // queue their steps up front instead of calling them in sequence.
        result = drag->exec(Qt::CopyAction);
    }

private:
    QList<QUrl> m_urls;
};

TEST(X11FolderWindowDrops, TwoFilesAndALinkDraggedOntoTheWindowAreLinkedOnce)
{
    KESTRUNE_REQUIRE_X11_SESSION();
    platform::ScopedProfile linux(platform::PlatformProfile::linux);
    // The setting belongs to the process, not to this desktop, so its value is kept for the last
    // line to put back.
    const bool fetching = core::is_favicon_fetching_enabled();
    core::set_favicon_fetching_enabled(false);
    const test::ColourDesktop desk = test::open_colour_desktop(QStringLiteral("x11-folder-window-drops"));
    const QString one = QDir(desk.dir).filePath(QStringLiteral("one.txt"));
    const QString two = QDir(desk.dir).filePath(QStringLiteral("two.txt"));
    ASSERT_TRUE(test::writeFile(one, "1"));
    ASSERT_TRUE(test::writeFile(two, "2"));
    const qint64 folder = *desk.engine->create_virtual_folder(desk.workspace, QStringLiteral("Inbox")).id;

    UrlDragSource source({QUrl::fromLocalFile(one), QUrl::fromLocalFile(two), QUrl(QStringLiteral("https://example.com/a"))});
    // Placed apart from the folder window: 160 wide from x = 20, the source ends at 180, well
    // short of 400, so the press and the release fall on different windows.
    source.move(20, 20);
    source.show();
    ui::dialogs::VirtualFolderWindow window(desk.db, folder, QStringLiteral("Inbox"));
    QStringList fetched;
    // Records the addresses instead of fetching them. It is called even though fetching is
    // switched off above, as the check on `fetched` shows.
    window.set_favicon_fetcher([&fetched](const QString &url) { fetched << url; });
    int updates = 0;
    QObject::connect(&window, &ui::dialogs::VirtualFolderWindow::folder_updated, [&updates] { ++updates; });
    window.move(400, 160);
    window.show();
    ASSERT_TRUE(wait_until([&] {
        return source.windowHandle() && source.windowHandle()->isExposed() && window.windowHandle()
               && window.windowHandle()->isExposed();
    }));

    test::OtherClient mouse(test::x11_session()->display());
    ASSERT_TRUE(mouse.connected());
    // Filled in by the first step, when the drag begins. The later steps capture them by reference
    // and so see the filled values, not the null points they hold while the list is built.
    QPoint from;
    QPoint to;
    std::vector<std::function<void()>> steps{[&] {
                                                 from = source.mapToGlobal(source.rect().center());
                                                 to = window.mapToGlobal(window.rect().center());
                                                 mouse.move_to(from);
                                             },
                                             [&] { mouse.button(true); }};
    for (int step = 1; step <= 12; ++step)
        steps.push_back([&, step] { mouse.move_to(from + (to - from) * step / 12); });
    steps.push_back([&] { mouse.move_to(to); });
    steps.push_back([&] { mouse.button(false); });
    test::StepPacer pacer(mouse, std::move(steps));

    // Three cached files are not enough on their own: pending_drops() must also be back to zero,
    // so that the counts below are read after the drop has been worked off.
    ASSERT_TRUE(wait_until([&] { return pacer.done() && window.cached_files().size() == 3 && window.pending_drops() == 0; }))
        << "the drop did not arrive: " << window.cached_files().size() << " linked";
    EXPECT_EQ(source.result, Qt::CopyAction);
    QStringList targets;
    for (const core::FileRecord &record : desk.engine->get_files_in_virtual_folder(folder))
        targets << record.original_path;
    // Comparing whole lists also checks the order, which is that of the dragged URLs, and that
    // nothing was linked twice. Files are stored as local paths, the link as its address.
    EXPECT_EQ(targets, (QStringList{one, two, QStringLiteral("https://example.com/a")}));
    EXPECT_EQ(window.details_table()->rowCount(), 3);
    // One signal for the whole drop, not one for each of the three entries.
    EXPECT_EQ(updates, 1);
    // Only the web address asks for an icon; the two files do not.
    EXPECT_EQ(fetched, QStringList{QStringLiteral("https://example.com/a")});
    core::set_favicon_fetching_enabled(fetching);
}

} // namespace
} // namespace kestrune
