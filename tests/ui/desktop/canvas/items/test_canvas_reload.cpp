// The canvas's rebuild of its icons and fences from the database, and the
// workspace switch that leads to it, on a real canvas over a real database
// file: the first-load mark, the repair of icons stored on top of each
// other, folders shown as icons or fences, fences kept on the canvas, the
// layer order, and the retirement of old widgets while their own handlers
// and nested loops still run.

#include "core/storage/database.h"
#include "core/engine/engine.h"
#include "core/sync/target_sync.h"
#include "support/event_wait.h"
#include "support/logs/sql_statement_log.h"
#include "support/test_env.h"
#include "ui/desktop/canvas/canvas.h"
#include "ui/desktop/canvas/items/icon_places.h"
#include "ui/desktop/canvas/shared/desktop_states.h"
#include "ui/desktop/screens.h"
#include "ui/desktop/icon/desktop_icon.h"
#include "ui/desktop/dock/dock.h"
#include "ui/desktop/fence/fence.h"
#include "ui/desktop/fence/fence_tile.h"
#include "ui/dialogs/folder_window/folder_window.h"
#include "ui/styles/palette.h"
#include "ui/desktop/session/desktop_session.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QDir>
#include <QFile>
#include <QPaintEvent>
#include <QPointer>
#include <QRegion>
#include <QRubberBand>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <memory>
#include <ostream>
#include <vector>

namespace kestrune {
namespace KESTRUNE_TEST_FILE {

using core::DatabaseManager;
using core::DesktopItem;
using core::VirtualEngine;
using ui::desktop::DesktopFenceWidget;
using ui::desktop::DraggableDesktopIcon;

// A primary screen of a chosen size, all of it free for icons.
class SizedScreen : public ui::desktop::CanvasScreens
{
public:
    explicit SizedScreen(QSize size)
        : m_size(size)
    {
    }
    // The screen source stands in as its own primary screen. The method is const but has to hand
    // out a plain QObject pointer, so the cast drops the const. Both geometry methods ignore the
    // screen they are asked about.
    QObject *primary() const override { return const_cast<SizedScreen *>(this); }
    QRect geometry(const QObject *) const override { return QRect(QPoint(0, 0), m_size); }
    QRect available_geometry(const QObject *) const override { return QRect(QPoint(0, 0), m_size); }
    // This changes only what the screen reports from now on and tells nobody. A case that wants
    // the canvas to follow calls fit_to_screen() on its window fit afterwards.
    void set_size(QSize size) { m_size = size; }

private:
    QSize m_size;
};

// The cases share one database file. A case writes rows through engine(), then build() makes the
// canvas, whose first load reads them; rows written later show up only after
// load_workspace_icons() or a switch. The checks then hold the widgets against the rows, which are
// read back from the database by stored_place() and the engine.
class CanvasReload : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_dir = test::makeTempDir(QStringLiteral("canvas-reload"));
        // The fixture, the engines it hands out and the canvas share this one manager. That is why
        // a row written by a case is there for the canvas's next load.
        m_db = std::make_shared<DatabaseManager>(m_dir + QStringLiteral("/kestrune.db"));
        // Starter items would land in every empty workspace shown; the cases
        // here lay out their own items, so all count as shown before.
        for (const core::Workspace &workspace : engine().list_workspaces())
            m_db->set_setting(seeded_key(*workspace.id), QStringLiteral("true"));
        // Read before a canvas exists, so it stays the workspace the case started in even after
        // the canvas switches to another. The switch cases use it to find the other workspace and
        // to go back.
        m_workspace = *engine().get_active_workspace().id;
    }

    void TearDown() override
    {
        // The canvas goes first, while the screen source it was built with is still set. Clearing
        // the source then keeps this case's screen size from reaching the next case.
        m_canvas.reset();
        ui::desktop::set_canvas_screens(nullptr);
    }

    // The canvas on a screen of `size`, loading the active workspace.
    KestruneCanvas &build(QSize size = QSize(1920, 1080))
    {
        // The screen has to be in place before the canvas is built, because the canvas takes its
        // size from it and fences are kept inside that size during the first load. A second call
        // builds the new canvas before the assignment destroys the old one, and references from
        // the first call then dangle. A case that must not have two canvases at once resets
        // m_canvas itself.
        ui::desktop::set_canvas_screens(std::make_shared<SizedScreen>(size));
        m_canvas = kestrune::ui::desktop::DesktopSession::build_canvas(m_db);
        return *m_canvas;
    }

    // Each call makes a new engine over the shared database, so a value written through one is
    // read through the next. The engine is a temporary that ends with the statement: keep results
    // by value, not by reference into it.
    VirtualEngine engine() const { return VirtualEngine(m_db); }
    // Workspace 3 has the key "ws_seeded_3". FirstLoad shows that only the exact text "true"
    // counts as shown before.
    static QString seeded_key(qint64 workspace) { return QStringLiteral("ws_seeded_%1").arg(workspace); }

    // This adds the row and leaves the file itself to the caller; the target is the name inside
    // the case's directory. A case that needs the file to be there writes it first. Without a
    // workspace the item goes to the one the case started in.
    DesktopItem add_file(const QString &name, int x, int y, std::optional<qint64> workspace = std::nullopt)
    {
        return engine().add_desktop_item(workspace.value_or(m_workspace), QStringLiteral("FILE"), name,
                                         QDir(m_dir).filePath(name), x, y);
    }

    // A folder of the workspace, expanded or not, with the fence size given.
    qint64 add_folder(const QString &name, bool expanded, std::optional<qint64> workspace = std::nullopt)
    {
        // Only the expanded state is set here. A case that cares about the fence's size sets it in
        // a second step, as FenceKeptInside and FenceSize do.
        const core::VirtualFolder folder = engine().create_virtual_folder(workspace.value_or(m_workspace), name);
        engine().set_virtual_folder_fence_state(*folder.id, expanded);
        return *folder.id;
    }

    // A folder on the canvas is two rows: this item carries the place, while the virtual folder it
    // names in its target carries the expanded state and the fence size. The type can be changed
    // to show that the target text alone does not make a fence.
    DesktopItem add_folder_item(const QString &target, int x, int y, const QString &type = QStringLiteral("VIRTUAL_FOLDER"))
    {
        return engine().add_desktop_item(m_workspace, type, QStringLiteral("Folder"), target, x, y);
    }

    // Reads the database and not the canvas, so it tells what was stored and not what is shown. An
    // item that is gone gives (-1, -1), which makes a comparison fail instead of reading an empty
    // optional.
    QPoint stored_place(qint64 item_id) const
    {
        const std::optional<DesktopItem> item = engine().get_desktop_item_by_id(item_id);
        return item ? QPoint(int(item->pos_x), int(item->pos_y)) : QPoint(-1, -1);
    }

    // Searches the widgets in use. The result is null for an item without a widget, such as one
    // off the canvas's area, and a widget waiting in the pool is not found either. A shown item
    // without an id matches no number.
    DraggableDesktopIcon *icon_of(qint64 item_id) const
    {
        for (DraggableDesktopIcon *icon : m_canvas->_icon_widgets()) {
            if (icon->item().id == item_id)
                return icon;
        }
        return nullptr;
    }

    QString m_dir;
    std::shared_ptr<DatabaseManager> m_db;
    std::unique_ptr<KestruneCanvas> m_canvas;
    qint64 m_workspace = 0;
};

// ---- icons stored on top of each other --------------------------------------

struct CollisionRow
{
    const char *name;
    // Runs parallel to `moves`: entry n of both lists describes the same icon, and the test checks
    // that the lengths agree before it indexes them.
    std::vector<QPoint> stored; // in id order
    std::vector<bool> moves;    // which of them the load moves
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of the
// row type. Failures then print the row's name instead of its raw bytes. The other row types below
// have one for the same reason.
void PrintTo(const CollisionRow &row, std::ostream *os)
{
    *os << row.name;
}

class CollisionRepair : public CanvasReload, public ::testing::WithParamInterface<CollisionRow>
{
};

TEST_P(CollisionRepair, TheEarlierIconKeepsItsPlaceAndTheLaterMovesToAFreeSlot)
{
    const CollisionRow &row = GetParam();
    // The loop below indexes `moves` by the position in `stored`, so a row with lists of different
    // lengths has to stop here.
    ASSERT_EQ(row.stored.size(), row.moves.size());
    std::vector<qint64> ids;
    for (std::size_t index = 0; index < row.stored.size(); ++index)
        ids.push_back(*add_file(QStringLiteral("f%1.txt").arg(index), row.stored[index].x(), row.stored[index].y()).id);

    KestruneCanvas &canvas = build();
    ASSERT_EQ(canvas._icon_widgets().size(), qsizetype(ids.size()));
    // The moves are stored on the canvas's worker.
    ASSERT_TRUE(test::run_events_until([&] { return !canvas.place_writer().busy(); }));
    // Holds the final places of the icons already checked, and grows by one each round. For three
    // icons on (600, 400) the first stays, the second must get the first slot free beside {(600,
    // 400)}, and the third the first slot free beside both of those. Filling it with all places up
    // front would give other slots.
    KestruneCanvas::Positions earlier;
    for (std::size_t index = 0; index < ids.size(); ++index) {
        SCOPED_TRACE(index);
        const QPoint place = stored_place(ids[index]);
        if (row.moves[index]) {
            // The first free slot among the icons placed before it, stored.
            const auto [x, y] = canvas.grid().find_next_free_slot(earlier);
            EXPECT_EQ(place, QPoint(x, y));
        } else {
            EXPECT_EQ(place, row.stored[index]) << "kept where it was stored, not snapped";
        }
        DraggableDesktopIcon *icon = icon_of(ids[index]);
        ASSERT_NE(icon, nullptr);
        // Three copies of the place have to agree: the stored row, the widget's position and the
        // record the widget holds. A widget with a stale record would hand the old place to
        // whatever reads its item next.
        EXPECT_EQ(icon->pos(), place);
        EXPECT_EQ(QPoint(int(icon->item().pos_x), int(icon->item().pos_y)), place);
        // Added whether the icon moved or not, since either way it takes up room for the ones
        // after it.
        earlier.emplace(place.x(), place.y());
    }

    // A second load finds nothing to repair.
    const QList<DesktopItem> before = engine().get_desktop_items(m_workspace);
    canvas.load_workspace_icons();
    EXPECT_EQ(engine().get_desktop_items(m_workspace), before);
}

// Two icons collide when they are less than 100 apart across and less than 104 apart down, both at
// once. (600, 400) and (699, 503) differ by 99 and 103, so the later one moves. (40, 80) and (140,
// 80) differ by exactly 100 across and stay, as does a gap of exactly 104 down. The last row shows
// that a place off the grid is no reason to move.
INSTANTIATE_TEST_SUITE_P(
    Rows, CollisionRepair,
    ::testing::Values(CollisionRow{"same_place_lower_id_stays", {{40, 80}, {40, 80}}, {false, true}},
                      CollisionRow{"three_on_one_place", {{600, 400}, {600, 400}, {600, 400}}, {false, true, true}},
                      CollisionRow{"a_few_pixels_apart", {{600, 400}, {699, 503}}, {false, true}},
                      CollisionRow{"exactly_100_right_stays", {{40, 80}, {140, 80}}, {false, false}},
                      CollisionRow{"exactly_104_below_stays", {{40, 80}, {40, 184}}, {false, false}},
                      CollisionRow{"off_grid_free_place_kept", {{333, 517}}, {false}}),
    [](const auto &info) { return std::string(info.param.name); });

// Another machine's grid: two hundred columns of ten places 96 px apart, so
// each place collides with its neighbours and most icons move. More items
// than get widgets, so the load reads places first and records after.
TEST_F(CanvasReload, PlacesStoredOnTopOfEachOtherMoveInOnePassAndAreStoredOnceOffTheGuiThread)
{
    constexpr int kItems = 2000;
    constexpr int kRows = 10;
    QList<core::DesktopItemSpec> specs;
    for (int index = 0; index < kItems; ++index) {
        core::DesktopItemSpec spec;
        spec.workspace_id = m_workspace;
        spec.name = QStringLiteral("doc%1.txt").arg(index);
        spec.target_path = QDir(m_dir).filePath(QStringLiteral("gone/doc%1.txt").arg(index));
        // Index 25 falls in column 2, row 5, at (232, 560). Its neighbours are 96 pixels away,
        // under both the 100 across and the 104 down, so they collide with it.
        spec.pos_x = 40 + 96 * (index / kRows);
        spec.pos_y = 80 + 96 * (index % kRows);
        specs << spec;
    }
    // The returned items carry the ids, and the model below walks them in this order. That order
    // decides which icon of a colliding pair counts as the earlier one.
    const QList<DesktopItem> stored = engine().add_desktop_items_batch(specs, false);
    ASSERT_EQ(stored.size(), kItems);

    // The places a search from the first slot gives each icon in turn,
    // among the icons placed before it; of two on one place the earlier
    // keeps it.
    ui::desktop::IconPlaces canvas_places;
    // These must match the size build() uses by default. With another width or height the slot
    // search would wrap its columns elsewhere and the expected places would not fit the canvas.
    canvas_places.width = 1920;
    canvas_places.icon_area_height = 1080;
    KestruneCanvas::Positions placed;
    // The same limits as in the rows above, checked against each place taken so far. It captures
    // `placed` by reference, so a place added in the loop below counts for the next item.
    const auto collides = [&placed](const QPoint &place) {
        return std::any_of(placed.begin(), placed.end(), [&place](const std::pair<int, int> &other) {
            return std::abs(other.first - place.x()) < 100 && std::abs(other.second - place.y()) < 104;
        });
    };
    // Kept by item id, because the widgets and the item list are looked up by id later and need
    // not come in the order of the model.
    QHash<qint64, QPoint> expected;
    int moved = 0;
    for (const DesktopItem &item : stored) {
        QPoint place(int(item.pos_x), int(item.pos_y));
        if (collides(place)) {
            const auto [x, y] = ui::desktop::next_free_slot(canvas_places, placed);
            place = QPoint(x, y);
            ++moved;
        }
        // The final place is recorded, not the stored one: a moved icon leaves its old place free
        // for the icons after it and occupies the new one.
        placed.emplace(place.x(), place.y());
        expected.insert(*item.id, place);
    }
    // Guards the case itself. If few icons moved, the checks for one write block and none on the
    // GUI thread would say little about a load with many moves.
    ASSERT_GT(moved, kItems / 2);

    // Opened before the canvas is built, so the statements of the first load are in it.
    test::SqlStatementLog gui_thread(*m_db);
    KestruneCanvas &canvas = build();

    // Shown at the new places from the first frame, before they are stored.
    EXPECT_EQ(gui_thread.count(QStringLiteral("UPDATE workspace_desktop_items SET pos_x")), 0)
        << "no place is written on the GUI thread";
    // The loop after this passes over an empty list without a single check, so there must be
    // widgets first.
    ASSERT_FALSE(canvas._icon_widgets().isEmpty());
    for (const DraggableDesktopIcon *icon : canvas._icon_widgets())
        EXPECT_EQ(icon->pos(), expected.value(*icon->item().id));
    // The list also holds the items far off the screen that have no widget. Their places must be
    // the new ones too, or they would turn up at the old place once the canvas grows.
    for (const ui::desktop::IconItem &item : canvas.icon_pool().items())
        EXPECT_EQ(QPoint(item.x, item.y), expected.value(*item.id));

    // Nothing can be said about the stored rows before the worker is idle. After that one block
    // must account for the whole set of moves.
    ASSERT_TRUE(test::run_events_until([&] { return !canvas.place_writer().busy(); }));
    EXPECT_EQ(canvas.place_writer()._blocks(), 1) << "every move in one write block";
    for (const DesktopItem &item : engine().get_desktop_items(m_workspace))
        EXPECT_EQ(QPoint(int(item.pos_x), int(item.pos_y)), expected.value(*item.id));

    // Nothing is left to move.
    canvas.load_workspace_icons();
    // Still one: the second load found the places already free of collisions and had no block to
    // write.
    EXPECT_EQ(canvas.place_writer()._blocks(), 1);
}

TEST_F(CanvasReload, AWriteThroughTheCanvasAfterALoadLandsAfterTheLoadsMoves)
{
    // Both items share one place, so the load keeps the first and queues a move for the second.
    // That queued move is what the later write has to win against.
    const DesktopItem first = add_file(QStringLiteral("first.txt"), 40, 80);
    const DesktopItem second = add_file(QStringLiteral("second.txt"), 40, 80);
    KestruneCanvas &canvas = build();
    // Taken from the widget, because the row may not hold the new place yet. It shows that the
    // load really moved this icon, without which there would be no write to compete with.
    const QPoint moved_to = icon_of(*second.id)->pos();
    ASSERT_NE(moved_to, QPoint(40, 80));

    // A drag right after the start stores its place through the engine,
    // which the load's block may not have reached yet; the drag's place
    // stays.
    canvas.engine()->update_desktop_item_pos(*second.id, 700, 500);
    // Waiting until the worker is idle gives the load's block its chance to overwrite (700, 500).
    // A check right after the update would pass even with the writes in the wrong order.
    ASSERT_TRUE(test::run_events_until([&] { return !canvas.place_writer().busy(); }));
    EXPECT_EQ(stored_place(*second.id), QPoint(700, 500));
    EXPECT_EQ(stored_place(*first.id), QPoint(40, 80));
}

// ---- folder references: fence, icon with badge, icon without ----------------

enum class Shown { Fence, Icon };

struct FolderRow
{
    const char *name;
    QString target_pattern; // %1 is the folder's id
    QString item_type;
    bool expanded;
    // When false, the folder belongs to another workspace while the item that names it still lies
    // on the one shown.
    bool own_workspace;
    Shown shown;
    // Compared only for rows shown as an icon; the rows that expect a fence leave it at 0.
    int badge; // missing entries shown on the icon
};

void PrintTo(const FolderRow &row, std::ostream *os)
{
    *os << row.name;
}

class FolderReferences : public CanvasReload, public ::testing::WithParamInterface<FolderRow>
{
};

TEST_P(FolderReferences, AreShownAsAFenceOrAsAnIcon)
{
    const FolderRow &row = GetParam();
    const QList<core::Workspace> workspaces = engine().list_workspaces();
    ASSERT_GE(workspaces.size(), 2);
    // Picks whichever of the first two workspaces is not the active one, so the case does not
    // depend on the order of the list. Two workspaces are needed for that, hence the check before
    // it. The switch cases below choose theirs in the same way.
    const qint64 other = *(workspaces[0].id == m_workspace ? workspaces[1] : workspaces[0]).id;
    const qint64 folder = add_folder(QStringLiteral("Projects"), row.expanded,
                                     row.own_workspace ? std::nullopt : std::optional<qint64>(other));
    // Two entries of the folder whose files are gone, one still there.
    for (const char *name : {"gone1.txt", "gone2.txt", "kept.txt"}) {
        const QString path = QDir(m_dir).filePath(QString::fromLatin1(name));
        ASSERT_TRUE(test::writeFile(path, "x"));
        ASSERT_TRUE(engine().link_path_to_virtual_folder(folder, path, QString::fromLatin1(name)).has_value());
    }
    // The files go before the canvas is built, so the first load already finds them missing and no
    // watcher has to report it.
    QFile::remove(QDir(m_dir).filePath(QStringLiteral("gone1.txt")));
    QFile::remove(QDir(m_dir).filePath(QStringLiteral("gone2.txt")));
    const DesktopItem item = add_folder_item(row.target_pattern.arg(folder), 500, 300, row.item_type);

    KestruneCanvas &canvas = build();
    // A folder is shown in one form only, so each branch also checks that the list of the other
    // kind is empty. A folder shown both ways would pass a check of one list alone.
    if (row.shown == Shown::Fence) {
        EXPECT_TRUE(canvas._icon_widgets().isEmpty());
        ASSERT_EQ(canvas._fence_widgets().size(), 1);
        EXPECT_EQ(canvas._fence_widgets()[0]->folder_id(), folder);
        EXPECT_EQ(canvas._fence_widgets()[0]->desktop_item().id, item.id);
    } else {
        EXPECT_TRUE(canvas._fence_widgets().isEmpty());
        ASSERT_EQ(canvas._icon_widgets().size(), 1);
        EXPECT_EQ(canvas._icon_widgets()[0]->item().id, item.id);
        EXPECT_EQ(canvas._icon_widgets()[0]->_missing_child_count(), row.badge);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, FolderReferences,
    ::testing::Values(
        FolderRow{"expanded_is_a_fence", QStringLiteral("virtual://%1"), QStringLiteral("VIRTUAL_FOLDER"), true, true,
                  Shown::Fence, 0},
        FolderRow{"id_with_blanks_is_a_fence", QStringLiteral("virtual:// %1 "), QStringLiteral("VIRTUAL_FOLDER"),
                  true, true, Shown::Fence, 0},
        FolderRow{"collapsed_is_an_icon_with_its_missing_badge", QStringLiteral("virtual://%1"),
                  QStringLiteral("VIRTUAL_FOLDER"), false, true, Shown::Icon, 2},
        FolderRow{"unreadable_id_is_an_icon_without_badge", QStringLiteral("virtual://x%1"),
                  QStringLiteral("VIRTUAL_FOLDER"), true, true, Shown::Icon, 0},
        FolderRow{"other_workspaces_folder_is_an_icon", QStringLiteral("virtual://%1"),
                  QStringLiteral("VIRTUAL_FOLDER"), true, false, Shown::Icon, 0},
        FolderRow{"other_item_type_is_an_icon_without_badge", QStringLiteral("virtual://%1"), QStringLiteral("FOLDER"),
                  false, true, Shown::Icon, 0}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(CanvasReload, FencesAreShownAfterTheIconsAndAFenceDoesNotTakePartInTheRepair)
{
    // An icon stored under a fence stays there; the fence's own place is
    // never counted as occupied.
    const qint64 folder = add_folder(QStringLiteral("Open"), true);
    // The fence's item is added before the icon's. If a fence counted as occupying its place, the
    // icon would be the later one on (40, 80) and would be moved.
    const DesktopItem fence_item = add_folder_item(QStringLiteral("virtual://%1").arg(folder), 40, 80);
    const DesktopItem icon_item = add_file(QStringLiteral("under.txt"), 40, 80);
    KestruneCanvas &canvas = build();
    ASSERT_EQ(canvas._fence_widgets().size(), 1);
    EXPECT_EQ(stored_place(*icon_item.id), QPoint(40, 80));
    EXPECT_EQ(stored_place(*fence_item.id), QPoint(40, 80));
}

// ---- fences kept on the canvas --------------------------------------------------

struct KeepInsideRow
{
    const char *name;
    QSize canvas;
    QPoint stored;
    int fence_width;
    int fence_height;
    // Where the fence must appear, which can differ from `stored`: keeping it inside changes the
    // widget's position and not the row.
    QPoint shown;
};

void PrintTo(const KeepInsideRow &row, std::ostream *os)
{
    *os << row.name;
}

class FenceKeptInside : public CanvasReload, public ::testing::WithParamInterface<KeepInsideRow>
{
};

TEST_P(FenceKeptInside, IsShownOnTheCanvasWhileItsStoredPlaceStays)
{
    const KeepInsideRow &row = GetParam();
    const qint64 folder = add_folder(QStringLiteral("Inside"), true);
    // A second call for the size alone. The empty value leaves the folder expanded as add_folder()
    // made it; were it collapsed here, there would be no fence to look at.
    engine().set_virtual_folder_fence_state(folder, std::nullopt, row.fence_width, row.fence_height);
    const DesktopItem item =
        add_folder_item(QStringLiteral("virtual://%1").arg(folder), row.stored.x(), row.stored.y());

    KestruneCanvas &canvas = build(row.canvas);
    // The expected places are worked out from the row's canvas size, so a canvas of another size
    // would make the comparison below meaningless.
    ASSERT_EQ(canvas.size(), row.canvas);
    ASSERT_EQ(canvas._fence_widgets().size(), 1);
    const DesktopFenceWidget *fence = canvas._fence_widgets()[0];
    EXPECT_EQ(fence->pos(), row.shown);
    EXPECT_EQ(fence->size(), QSize(row.fence_width, row.fence_height));
    EXPECT_EQ(stored_place(*item.id), row.stored) << "only shown there";
    // The fence's own record keeps the stored place as well. Were it changed to the shown one, a
    // later save of that record would make the shift permanent.
    EXPECT_EQ(QPoint(int(fence->desktop_item().pos_x), int(fence->desktop_item().pos_y)), row.stored);
}

// A fence keeps 10 pixels from the left, right and bottom edges and 60 from the top. Stored x 1800
// becomes 1920 - 360 - 10 = 1550, and y 1000 becomes 1080 - 270 - 10 = 800. For a fence wider than
// the canvas the left limit wins, so x is 10. A canvas of 300 across or 240 down leaves the fence
// where it is stored; at 301 by 241 the rule applies again, and x is 301 - 240 - 10 = 51.
INSTANTIATE_TEST_SUITE_P(
    Rows, FenceKeptInside,
    ::testing::Values(KeepInsideRow{"top_left_corner", {1920, 1080}, {0, 0}, 360, 270, {10, 60}},
                      KeepInsideRow{"past_the_right_edge", {1920, 1080}, {1800, 300}, 360, 270, {1550, 300}},
                      KeepInsideRow{"past_the_bottom", {1920, 1080}, {500, 1000}, 360, 270, {500, 800}},
                      KeepInsideRow{"inside_stays", {1920, 1080}, {700, 400}, 360, 270, {700, 400}},
                      KeepInsideRow{"wider_than_the_canvas", {1000, 1080}, {500, 300}, 1200, 270, {10, 300}},
                      KeepInsideRow{"canvas_300_wide_leaves_it", {300, 1080}, {1800, 0}, 360, 270, {1800, 0}},
                      KeepInsideRow{"canvas_240_high_leaves_it", {1920, 240}, {-50, 5000}, 360, 270, {-50, 5000}},
                      KeepInsideRow{"canvas_301_by_241_keeps_it", {301, 241}, {1800, 0}, 240, 170, {51, 60}}),
    [](const auto &info) { return std::string(info.param.name); });

struct FenceSizeRow
{
    const char *name;
    int stored_width;
    int stored_height;
    QSize shown;
};

void PrintTo(const FenceSizeRow &row, std::ostream *os)
{
    *os << row.name;
}

class FenceSize : public CanvasReload, public ::testing::WithParamInterface<FenceSizeRow>
{
};

TEST_P(FenceSize, IsKeptWithinItsLimits)
{
    // Sizes written by older versions or by hand are not clamped in the
    // table; the fence still shows within its limits.
    const FenceSizeRow &row = GetParam();
    const qint64 folder = add_folder(QStringLiteral("Sized"), true);
    // Written with plain SQL so that the row's numbers reach the table exactly as given. This has
    // to happen before build(), whose load reads them.
    m_db->transaction([&](core::Connection &conn) {
        conn.execute(QStringLiteral("UPDATE virtual_folders SET fence_width = ?, fence_height = ? WHERE id = ?"),
                     {row.stored_width, row.stored_height, folder});
    });
    add_folder_item(QStringLiteral("virtual://%1").arg(folder), 400, 300);
    KestruneCanvas &canvas = build();
    ASSERT_EQ(canvas._fence_widgets().size(), 1);
    EXPECT_EQ(canvas._fence_widgets()[0]->size(), row.shown);
}

// Each side is limited on its own, to 240..1200 across and 170..900 down: 5000 by 2000 shows as
// 1200 by 900. Zero is not treated as a size that is too small, or it would give 240 by 170; it
// stands for the default of 360 by 270.
INSTANTIATE_TEST_SUITE_P(Rows, FenceSize,
                         ::testing::Values(FenceSizeRow{"too_small", 100, 50, {240, 170}},
                                           FenceSizeRow{"too_large", 5000, 2000, {1200, 900}},
                                           FenceSizeRow{"zero_is_the_default", 0, 0, {360, 270}},
                                           FenceSizeRow{"within", 500, 400, {500, 400}}),
                         [](const auto &info) { return std::string(info.param.name); });

// ---- the first-load mark ----------------------------------------------------------

struct SeedRow
{
    const char *name;
    // An empty optional means that no setting is stored at all, which is a different case from a
    // stored text that does not count.
    std::optional<QString> mark;
    bool has_items;
};

void PrintTo(const SeedRow &row, std::ostream *os)
{
    *os << row.name;
}

class FirstLoad : public CanvasReload, public ::testing::WithParamInterface<SeedRow>
{
};

TEST_P(FirstLoad, MarksTheWorkspaceShownAndGivesStarterItemsOnlyToAnEmptyOne)
{
    const SeedRow &row = GetParam();
    // SetUp() marked every workspace as shown. The mark has to go first, so that a row without one
    // really starts without one.
    m_db->delete_setting(seeded_key(m_workspace));
    if (row.mark)
        m_db->set_setting(seeded_key(m_workspace), *row.mark);
    std::optional<DesktopItem> own;
    if (row.has_items)
        own = add_file(QStringLiteral("mine.txt"), 600, 400);

    KestruneCanvas &canvas = build();
    // Whatever the row began with, the load leaves the exact text "true" behind. That holds for
    // "True" and " true" too, which are replaced.
    EXPECT_EQ(m_db->get_setting(seeded_key(m_workspace)), QStringLiteral("true"));
    const QList<DesktopItem> items = engine().get_desktop_items(m_workspace);
    EXPECT_EQ(canvas._icon_widgets().size(), items.size()) << "every item shown";
    if (own) {
        // A workspace that holds items when first shown never gets more.
        ASSERT_EQ(items.size(), 1);
        EXPECT_EQ(items[0].id, own->id);
    }

    // Emptied by the user, it stays empty.
    for (const DesktopItem &item : items)
        engine().delete_desktop_item(*item.id);
    // The workspace is empty again, but the mark from the first load is in place. A load that
    // looked only at whether there are items would fill it a second time.
    canvas.load_workspace_icons();
    EXPECT_TRUE(engine().get_desktop_items(m_workspace).isEmpty());
    EXPECT_TRUE(canvas._icon_widgets().isEmpty());
}

// The mark is compared letter by letter: neither another case nor a leading blank is accepted. The
// rows with items cover the other half of the rule, that items of the user's own keep the starter
// items out even when the mark is absent.
INSTANTIATE_TEST_SUITE_P(Rows, FirstLoad,
                         ::testing::Values(SeedRow{"never_shown_empty", std::nullopt, false},
                                           SeedRow{"never_shown_with_items", std::nullopt, true},
                                           SeedRow{"capitalised_mark_counts_as_not_shown", QStringLiteral("True"), false},
                                           SeedRow{"padded_mark_counts_as_not_shown", QStringLiteral(" true"), true},
                                           SeedRow{"shown_before_empty", QStringLiteral("true"), false}),
                         [](const auto &info) { return std::string(info.param.name); });

// ---- switching -------------------------------------------------------------------

TEST_F(CanvasReload, AnUnknownWorkspaceOnlyPinsTheCanvas)
{
    add_file(QStringLiteral("stay.txt"), 40, 80);
    KestruneCanvas &canvas = build();
    canvas.show();
    const QList<DraggableDesktopIcon *> icons = canvas._icon_widgets();
    ASSERT_EQ(icons.size(), 1);
    // A copy taken before the call, to compare the whole workspace record and not just its id.
    const core::Workspace before = canvas.active_workspace();
    // Pinning fits the canvas to its screen again.
    canvas.setGeometry(100, 100, 640, 480);

    // An id that belongs to none of the workspaces. The canvas must keep its workspace and its
    // widgets and still do the fitting part of a switch.
    canvas.switch_workspace(987654);
    EXPECT_EQ(canvas.active_workspace(), before);
    EXPECT_EQ(canvas._icon_widgets(), icons) << "no reload";
    // The canvas was moved to 640 by 480 at (100, 100) just before, so the full screen rectangle
    // can only come from the switch.
    EXPECT_EQ(canvas.geometry(), QRect(0, 0, 1920, 1080)) << "pinned";
}

TEST_F(CanvasReload, ASwitchShowsTheOtherWorkspaceAndStoresNothing)
{
    const QList<core::Workspace> workspaces = engine().list_workspaces();
    ASSERT_GE(workspaces.size(), 2);
    const qint64 other = *(workspaces[0].id == m_workspace ? workspaces[1] : workspaces[0]).id;
    add_file(QStringLiteral("here.txt"), 40, 80);
    const DesktopItem there = add_file(QStringLiteral("there.txt"), 40, 80, other);
    KestruneCanvas &canvas = build();
    canvas.show();

    canvas.switch_workspace(other);
    EXPECT_EQ(canvas.active_workspace().id, other);
    ASSERT_EQ(canvas._icon_widgets().size(), 1);
    EXPECT_EQ(canvas._icon_widgets()[0]->item().id, there.id);
    // Read from the database. The canvas shows the other workspace while the stored choice is
    // still the first one; the double-click case below goes through the dock and finds the choice
    // stored.
    EXPECT_EQ(engine().get_active_workspace().id, m_workspace) << "the dock stores the choice, not the switch";
    // The canvas painter must not hold on to a picture painted for the workspace that was left.
    EXPECT_TRUE(canvas.painter().cached_pixmap().isNull());
}

TEST_F(CanvasReload, ASwitchWhileTheNativeDesktopIsShownBringsTheCanvasBackOnThatWorkspace)
{
    const QList<core::Workspace> workspaces = engine().list_workspaces();
    ASSERT_GE(workspaces.size(), 2);
    const qint64 other = *(workspaces[0].id == m_workspace ? workspaces[1] : workspaces[0]).id;
    add_file(QStringLiteral("there.txt"), 40, 80, other);
    KestruneCanvas &canvas = build();
    canvas.show();
    canvas.switch_to_native_desktop();
    // Without this the visibility check after the switch would pass for a canvas that had never
    // been hidden.
    ASSERT_FALSE(canvas.isVisible());

    canvas.switch_workspace(other);
    EXPECT_TRUE(canvas.isVisible());
    EXPECT_TRUE(canvas.desktop_states().virtual_desktop_active());
    EXPECT_EQ(canvas.active_workspace().id, other);
    EXPECT_EQ(canvas._icon_widgets().size(), 1);
}

// ---- the rebuild's widgets -----------------------------------------------------

// The canvas's direct children, bottom to top.
qsizetype stack_index(const KestruneCanvas &canvas, const QObject *child)
{
    // Qt keeps the child widgets of a parent in stacking order, and raising or lowering one moves
    // it in this list, so a higher index lies on top. A widget that is no child gives -1 and would
    // look like the lowest of all.
    return canvas.children().indexOf(const_cast<QObject *>(child));
}

TEST_F(CanvasReload, AfterAReloadToastLiesOverBandOverFencesOverIcons)
{
    add_file(QStringLiteral("a.txt"), 40, 80);
    add_file(QStringLiteral("b.txt"), 40, 196);
    add_folder_item(QStringLiteral("virtual://%1").arg(add_folder(QStringLiteral("One"), true)), 400, 100);
    add_folder_item(QStringLiteral("virtual://%1").arg(add_folder(QStringLiteral("Two"), true)), 800, 100);
    KestruneCanvas &canvas = build();
    canvas.show();
    canvas.show_toast(QStringLiteral("Title"), QStringLiteral("Message"));
    canvas._rubber_band()->setGeometry(10, 10, 50, 50);
    canvas._rubber_band()->show();

    // Two rounds, since the first reload already meets widgets that were built before. The order
    // must survive another reload that reuses them, with the band and the toast on show.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        canvas.load_workspace_icons();
        const QList<DraggableDesktopIcon *> icons = canvas._icon_widgets();
        const QList<DesktopFenceWidget *> fences = canvas._fence_widgets();
        ASSERT_EQ(icons.size(), 2);
        ASSERT_EQ(fences.size(), 2);
        // The highest of the icons is enough: if that one lies under the first fence, the others
        // do too. The checks after it form a chain of icons, first fence, second fence, band and
        // toast.
        qsizetype top_icon = -1;
        for (const DraggableDesktopIcon *icon : icons)
            top_icon = std::max(top_icon, stack_index(canvas, icon));
        EXPECT_LT(top_icon, stack_index(canvas, fences[0]));
        EXPECT_LT(stack_index(canvas, fences[0]), stack_index(canvas, fences[1])) << "the later fence higher";
        EXPECT_LT(stack_index(canvas, fences[1]), stack_index(canvas, canvas._rubber_band()));
        EXPECT_LT(stack_index(canvas, canvas._rubber_band()), stack_index(canvas, canvas.toasts().widget()));
    }

    // An icon made after the fences still lies under them.
    DesktopItem late;
    // This item is in no table. The widget is made directly from the record, without a reload that
    // would put the layers in order afterwards.
    late.id = 0;
    late.item_type = QStringLiteral("FILE");
    late.name = QStringLiteral("late.txt");
    late.pos_x = 700;
    late.pos_y = 500;
    // Qt puts a new child on top of its siblings, so making the icon has to move it below the
    // fences itself.
    DraggableDesktopIcon *icon = canvas.reload()._create_icon_widget(late);
    EXPECT_LT(stack_index(canvas, icon), stack_index(canvas, canvas._fence_widgets()[0]));
}

TEST_F(CanvasReload, APictureOfTheLayersShowsTheToastAndBandOverFencesOverIcons)
{
    // Icons in the first columns, one fence over two of them, a second
    // fence, a band across icons and a fence, and a toast.
    for (int index = 0; index < 12; ++index)
        add_file(QStringLiteral("Document %1.txt").arg(index), 40 + 112 * (index / 4), 80 + 116 * (index % 4));
    const qint64 over = add_folder(QStringLiteral("Projects"), true);
    add_folder_item(QStringLiteral("virtual://%1").arg(over), 200, 150);
    add_folder_item(QStringLiteral("virtual://%1").arg(add_folder(QStringLiteral("Reading"), true)), 700, 120);
    // The pictures are saved only when this variable names a directory. The checks run either way.
    const QString shots = qEnvironmentVariable("KESTRUNE_SHOT_DIR");
    for (const QString &theme : {QStringLiteral("liquid_glass"), QStringLiteral("oled_black")}) {
        SCOPED_TRACE(theme.toStdString());
        // Set before the canvas is built, so that its widgets are made under this theme from the
        // start.
        ui::styles::set_active_theme(theme);
        KestruneCanvas &canvas = build(QSize(1280, 720));
        canvas.show();
        canvas._rubber_band()->setGeometry(100, 300, 700, 200);
        canvas._rubber_band()->show();
        canvas.show_toast(QStringLiteral("Moved to Desktop"), QStringLiteral("Placed 'Document 3.txt' back on the desktop."));
        canvas.load_workspace_icons();
        const QImage picture = canvas.grab().toImage();
        // The image is measured in device pixels, so this also makes sure that one widget pixel is
        // one image pixel. The pixel lookups below use widget coordinates and depend on it.
        ASSERT_EQ(picture.size(), QSize(1280, 720));
        if (!shots.isEmpty())
            picture.save(QDir(shots).filePath(QStringLiteral("canvas_layers_%1.png").arg(theme)));
        // The toast's middle shows the toast, not the wallpaper under it.
        const QPoint toast_middle = canvas.toasts().widget()->geometry().center();
        // The corner at (5, 5) lies outside the icons, the fences, the band and the toast, so it
        // gives the colour of the bare wallpaper.
        EXPECT_NE(picture.pixelColor(toast_middle), picture.pixelColor(5, 5));
        // Gone before the next theme is set, so the next build does not make its canvas while this
        // one still exists.
        m_canvas.reset();
    }
    // The theme belongs to the whole process and not to the canvas, so the cases that run later
    // would inherit it.
    ui::styles::set_active_theme(std::nullopt);
}

TEST_F(CanvasReload, AnUnchangedFenceStaysAndShowsItsNewEntries)
{
    const qint64 folder = add_folder(QStringLiteral("One"), true);
    add_folder_item(QStringLiteral("virtual://%1").arg(folder), 400, 100);
    KestruneCanvas &canvas = build();
    canvas.show();
    ASSERT_EQ(canvas._fence_widgets().size(), 1);
    // A QPointer turns null when its widget is deleted. A plain pointer could not tell a fence
    // that stayed from a new one made at the same address.
    const QPointer<DesktopFenceWidget> fence = canvas._fence_widgets()[0];
    const qsizetype tiles_before = fence->tiles().size();
    const QString path = QDir(m_dir).filePath(QStringLiteral("new.txt"));
    QFile made(path);
    ASSERT_TRUE(made.open(QIODevice::WriteOnly));
    made.close();
    ASSERT_TRUE(engine().link_path_to_virtual_folder(folder, path));

    // The item's and the folder's own rows are as before and only the folder's entries changed.
    // The fence must therefore stay, yet it still has to read its entries again.
    canvas.load_workspace_icons();
    ASSERT_TRUE(fence);
    EXPECT_EQ(canvas._fence_widgets(), QList<DesktopFenceWidget *>{fence.data()});
    EXPECT_FALSE(fence->disposed());
    EXPECT_TRUE(fence->isVisible());
    EXPECT_EQ(fence->tiles().size(), tiles_before + 1);
}

TEST_F(CanvasReload, OldFencesLeaveTheCanvasAtOnceAndAreDeletedOnlyByTheEventLoop)
{
    add_file(QStringLiteral("a.txt"), 40, 80);
    const qint64 folder = add_folder(QStringLiteral("One"), true);
    add_folder_item(QStringLiteral("virtual://%1").arg(folder), 400, 100);
    KestruneCanvas &canvas = build();
    canvas.show();
    ASSERT_EQ(canvas._icon_widgets().size(), 1);
    ASSERT_EQ(canvas._fence_widgets().size(), 1);
    const QPointer<DraggableDesktopIcon> icon = canvas._icon_widgets()[0];
    // Watches the old fence through its two stages: taken off the canvas during the reload, and
    // deleted once the event loop runs.
    const QPointer<DesktopFenceWidget> old_fence = canvas._fence_widgets()[0];

    // A fence whose stored folder changed is made anew.
    ASSERT_TRUE(engine().set_virtual_folder_fence_state(folder, true, 420, 300));
    canvas.load_workspace_icons();
    ASSERT_NE(old_fence, nullptr) << "not deleted during the reload";
    // Out of the canvas's window: no longer one of its widgets.
    EXPECT_NE(old_fence->window(), &canvas);
    EXPECT_FALSE(old_fence->isVisible());
    // Being hidden is not enough. As a child of the canvas the old fence would still be found by
    // anything that walks the canvas's children, and it would go on counting in the stacking
    // order.
    EXPECT_FALSE(canvas.children().contains(old_fence.data()));
    EXPECT_TRUE(old_fence->disposed()) << "let go of its hub and timers first";
    EXPECT_FALSE(canvas._fence_widgets().contains(old_fence.data()));
    // The unchanged icon keeps its widget.
    EXPECT_EQ(canvas._icon_widgets(), QList<DraggableDesktopIcon *>{icon.data()});
    EXPECT_TRUE(icon->isVisible());
    // The reload switches repainting off while it works. If it stayed off, the canvas would keep
    // showing its old picture.
    EXPECT_TRUE(canvas.updatesEnabled());

    // Only now does the event loop get control, and with it the deletion that was put off.
    // Handlers of the fence that were still running during the reload have returned by then.
    EXPECT_TRUE(test::run_events_until([&] { return !old_fence; }));
    EXPECT_TRUE(icon);
    EXPECT_EQ(canvas._icon_widgets().size(), 1);
    EXPECT_EQ(canvas._fence_widgets().size(), 1);
}

// ---- reloads compare icons by item id ----------------------------------------------

TEST_F(CanvasReload, AnUnchangedItemKeepsItsWidgetAndAChangedOneIsUpdatedInPlace)
{
    const DesktopItem kept = add_file(QStringLiteral("kept.txt"), 40, 80);
    const DesktopItem changed = add_file(QStringLiteral("old name.txt"), 40, 196);
    KestruneCanvas &canvas = build();
    canvas.show();
    const QPointer<DraggableDesktopIcon> kept_icon = icon_of(*kept.id);
    const QPointer<DraggableDesktopIcon> changed_icon = icon_of(*changed.id);
    ASSERT_TRUE(kept_icon && changed_icon);
    // Selected on purpose, so that the check after the reload shows the selection being cleared on
    // a widget that is otherwise kept.
    kept_icon->set_selected(true);

    engine().update_desktop_item(*changed.id, QStringLiteral("new name.txt"));
    // Name and place change in the database only, behind the canvas's back. The reload has to find
    // both by comparing the stored record with the one the widget holds.
    engine().update_desktop_item_pos(*changed.id, 152, 312);
    canvas.load_workspace_icons();

    EXPECT_EQ(icon_of(*kept.id), kept_icon.data());
    EXPECT_FALSE(kept_icon->_is_selected()) << "a reload starts with nothing selected";
    // The same widget under the same id: the caption, the accessible name and the position checked
    // next were therefore changed in place.
    ASSERT_EQ(icon_of(*changed.id), changed_icon.data());
    EXPECT_EQ(changed_icon->item().name, QStringLiteral("new name.txt"));
    EXPECT_EQ(changed_icon->caption_text(), QStringLiteral("new name.txt"));
    EXPECT_EQ(changed_icon->accessibleName(), QStringLiteral("new name.txt"));
    EXPECT_EQ(changed_icon->pos(), QPoint(152, 312));
    EXPECT_TRUE(test::run_events_until([] { return true; }));
    EXPECT_TRUE(kept_icon && changed_icon) << "nothing retired";
}

TEST_F(CanvasReload, AGoneItemsWidgetServesANewItemWithAFreshState)
{
    const DesktopItem gone = add_file(QStringLiteral("gone.txt"), 40, 80);
    KestruneCanvas &canvas = build();
    canvas.show();
    const QPointer<DraggableDesktopIcon> icon = icon_of(*gone.id);
    ASSERT_TRUE(icon);
    icon->set_selected(true);
    // A flash and a selection are state of the widget and not of the item. Both must be gone when
    // the widget goes to another item, or the new icon would light up for no reason.
    icon->flash_highlight();

    engine().delete_desktop_item(*gone.id);
    // The old item is deleted and the new one added before a single reload, so that one pass has a
    // widget to spare and an item in need of one.
    const DesktopItem fresh = add_file(QStringLiteral("fresh.txt"), 264, 196);
    canvas.load_workspace_icons();

    ASSERT_EQ(canvas._icon_widgets().size(), 1);
    EXPECT_EQ(canvas._icon_widgets()[0], icon.data()) << "handed over, not made anew";
    EXPECT_EQ(icon->item().id, fresh.id);
    EXPECT_EQ(icon->caption_text(), QStringLiteral("fresh.txt"));
    EXPECT_EQ(icon->pos(), QPoint(264, 196));
    EXPECT_TRUE(icon->isVisible());
    EXPECT_FALSE(icon->_is_selected());
    EXPECT_FALSE(icon->_flash_highlighted());
    EXPECT_FALSE(icon->_is_hovered());
}

TEST_F(CanvasReload, LeftOverWidgetsWaitHiddenForTheNextReload)
{
    const DesktopItem first = add_file(QStringLiteral("first.txt"), 40, 80);
    const DesktopItem second = add_file(QStringLiteral("second.txt"), 40, 196);
    KestruneCanvas &canvas = build();
    canvas.show();
    const QPointer<DraggableDesktopIcon> second_icon = icon_of(*second.id);
    second_icon->set_selected(true);

    engine().delete_desktop_item(*second.id);
    canvas.load_workspace_icons();
    ASSERT_TRUE(second_icon) << "kept, not deleted";
    EXPECT_EQ(canvas._icon_widgets().size(), 1);
    // The spare widget leaves the list of icons and waits in the pool, hidden and unselected. Were
    // it still selected, an action on the selection would reach an item that no longer exists.
    EXPECT_EQ(canvas.icon_pool().pooled(), QList<DraggableDesktopIcon *>{second_icon.data()});
    EXPECT_FALSE(second_icon->isVisible());
    EXPECT_FALSE(second_icon->_is_selected());
    EXPECT_FALSE(canvas.get_selected_icons().contains(second_icon.data()));

    const DesktopItem third = add_file(QStringLiteral("third.txt"), 152, 80);
    canvas.load_workspace_icons();
    EXPECT_TRUE(canvas.icon_pool().pooled().isEmpty());
    // The pool is used up before a new widget is made, so the third item gets the widget that
    // served the second.
    EXPECT_EQ(icon_of(*third.id), second_icon.data());
    EXPECT_TRUE(second_icon->isVisible());
    EXPECT_NE(icon_of(*first.id), nullptr);
}

TEST_F(CanvasReload, ASwitchHandsTheWidgetsToTheOtherWorkspacesItems)
{
    const QList<core::Workspace> workspaces = engine().list_workspaces();
    ASSERT_GE(workspaces.size(), 2);
    const qint64 other = *(workspaces[0].id == m_workspace ? workspaces[1] : workspaces[0]).id;
    for (int index = 0; index < 3; ++index) {
        add_file(QStringLiteral("here%1.txt").arg(index), 40, 80 + 116 * index);
        add_file(QStringLiteral("there%1.txt").arg(index), 152, 80 + 116 * index, other);
    }
    KestruneCanvas &canvas = build();
    canvas.show();
    const QList<DraggableDesktopIcon *> before = canvas._icon_widgets();
    ASSERT_EQ(before.size(), 3);

    canvas.switch_workspace(other);
    ASSERT_EQ(canvas._icon_widgets().size(), 3);
    for (DraggableDesktopIcon *icon : canvas._icon_widgets()) {
        // Three items leave and three arrive, so the old widgets are just enough: one that is not
        // in `before` would have been made without need.
        EXPECT_TRUE(before.contains(icon));
        EXPECT_TRUE(icon->item().name.startsWith(QStringLiteral("there")));
        EXPECT_EQ(icon->x(), 152);
        EXPECT_TRUE(icon->isVisible());
    }
}

// A switch shows the other workspace's fences in the fences of the last
// one; a fence whose dialog is open keeps its folder and leaves, and a fence
// more than the other workspace needs leaves too.
TEST_F(CanvasReload, ASwitchShowsTheOtherWorkspacesFencesInTheFencesOfTheLastOne)
{
    const QList<core::Workspace> workspaces = engine().list_workspaces();
    ASSERT_GE(workspaces.size(), 2);
    const qint64 other = *(workspaces[0].id == m_workspace ? workspaces[1] : workspaces[0]).id;
    const qint64 here_one = add_folder(QStringLiteral("Here one"), true);
    const qint64 here_two = add_folder(QStringLiteral("Here two"), true);
    const qint64 there = add_folder(QStringLiteral("There"), true, other);
    add_folder_item(QStringLiteral("virtual://%1").arg(here_one), 400, 100);
    add_folder_item(QStringLiteral("virtual://%1").arg(here_two), 800, 100);
    const DesktopItem there_item = engine().add_desktop_item(other, QStringLiteral("VIRTUAL_FOLDER"),
                                                             QStringLiteral("There"),
                                                             QStringLiteral("virtual://%1").arg(there), 600, 300);
    KestruneCanvas &canvas = build();
    canvas.show();
    ASSERT_EQ(canvas._fence_widgets().size(), 2);
    const QPointer<DesktopFenceWidget> first = canvas._fence_widgets()[0];
    const QPointer<DesktopFenceWidget> second = canvas._fence_widgets()[1];
    // Taken after the first load, so that the difference shows how often the switch alone rebuilt
    // the canvas. It must be once.
    const int rebuilds = canvas.reload()._rebuild_count();

    canvas.switch_workspace(other);
    ASSERT_EQ(canvas._fence_widgets().size(), 1);
    EXPECT_EQ(canvas.reload()._rebuild_count(), rebuilds + 1);
    DesktopFenceWidget *shown = canvas._fence_widgets()[0];
    // One fence is needed and two are there: the first is handed over and the second retired. The
    // checks that follow make sure that nothing of the old folder, its name, item or place, is
    // left on the fence.
    EXPECT_EQ(shown, first.data()) << "the fence of the last workspace shows the folder";
    EXPECT_EQ(shown->folder_id(), there);
    EXPECT_EQ(shown->folder_name(), QStringLiteral("There"));
    EXPECT_EQ(shown->desktop_item().id, there_item.id);
    EXPECT_EQ(shown->pos(), QPoint(600, 300));
    EXPECT_FALSE(shown->disposed());
    EXPECT_TRUE(shown->isVisible());
    // The fence more than needed leaves as every old fence does.
    ASSERT_TRUE(second);
    EXPECT_TRUE(second->disposed());
    EXPECT_NE(second->window(), &canvas);
    EXPECT_TRUE(test::run_events_until([&] { return !second; }));

    // Back again, with a dialog open on the fence: that one keeps its
    // folder and leaves, and a fence is built for each folder.
    canvas.switch_workspace(m_workspace);
    ASSERT_EQ(canvas._fence_widgets().size(), 2);
    QPointer<DesktopFenceWidget> waiting = canvas._fence_widgets()[0];
    // The dialog is a window of its own but still a child of the fence, and deleting the fence
    // would delete it as well. It lives on the stack here, so the fence must not be deleted before
    // this scope ends.
    QWidget dialog(waiting, Qt::Dialog);
    dialog.show();
    const qint64 waiting_folder = waiting->folder_id();
    canvas.switch_workspace(other);
    ASSERT_EQ(canvas._fence_widgets().size(), 1);
    // Only one fence is needed again, but the one with the dialog may not be given another folder
    // under it. Another fence shows the folder instead.
    EXPECT_NE(canvas._fence_widgets()[0], waiting.data());
    EXPECT_EQ(canvas._fence_widgets()[0]->folder_id(), there);
    ASSERT_TRUE(waiting) << "not deleted while its dialog is open";
    EXPECT_EQ(waiting->folder_id(), waiting_folder);
    EXPECT_TRUE(waiting->disposed());

    // A fence's signals reach the canvas with the folder it shows now.
    QSignalSpy collapse(canvas._fence_widgets()[0], &DesktopFenceWidget::collapse_requested);
    // The spy is connected before the click. The folder's id is then read from the recorded signal
    // and not from the fence, since collapsing the folder can change the list of fences.
    canvas._fence_widgets()[0]->btn_collapse()->click();
    ASSERT_EQ(collapse.count(), 1);
    EXPECT_EQ(collapse.at(0).at(0).toLongLong(), there);
    // This fence served other folders before. A connection that had kept an earlier folder's id
    // would collapse the wrong one here.
    EXPECT_FALSE(engine().get_virtual_folder(there)->is_expanded) << "the canvas collapsed the folder shown";
}

TEST_F(CanvasReload, InAHugeWorkspaceItemsOffTheCanvasGetNoWidgetUntilTheCanvasGrows)
{
    // More items than the canvas makes widgets for: a column of 8 every
    // 112 pixels, far past any screen.
    QList<core::DesktopItemSpec> specs;
    for (int index = 0; index < 2000; ++index) {
        core::DesktopItemSpec spec;
        spec.workspace_id = m_workspace;
        spec.name = QStringLiteral("item%1.txt").arg(index);
        spec.target_path = QDir(m_dir).filePath(spec.name);
        // Index 83 is column 10, row 3, at (1160, 428). The 2000 items fill 250 columns, the last
        // of which starts at x 27928.
        spec.pos_x = 40 + 112 * (index / 8);
        spec.pos_y = 80 + 116 * (index % 8);
        specs << spec;
    }
    engine().add_desktop_items_batch(specs, false);
    auto screen = std::make_shared<SizedScreen>(QSize(1024, 768));
    ui::desktop::set_canvas_screens(screen);
    m_canvas = kestrune::ui::desktop::DesktopSession::build_canvas(m_db);
    KestruneCanvas &canvas = *m_canvas;
    canvas.show();
    ASSERT_TRUE(test::run_events_until([&] { return canvas.width() == 1024; }));
    // The area is the canvas and a column and a row past each edge:
    // columns 0..9 reach x < 1024 + 112, rows 0..6 y < 768 + 116.
    const qsizetype on_small = canvas._icon_widgets().size();
    // Column 9 starts at 40 + 9 * 112 = 1048, short of 1136, and column 10 at 1160, past it. Row 6
    // starts at 80 + 6 * 116 = 776, short of 884, and row 7 at 892. That leaves 10 columns of 7
    // icons.
    EXPECT_EQ(on_small, 10 * 7);
    EXPECT_EQ(canvas.icon_pool().off_screen(), 2000 - on_small);
    EXPECT_EQ(canvas.icon_pool().items().size(), 2000) << "every item is listed, widget or not";
    const QRect area(-112, -116, 1024 + 2 * 112, 768 + 2 * 116);
    for (const DraggableDesktopIcon *icon : canvas._icon_widgets())
        EXPECT_TRUE(area.intersects(icon->geometry()));

    // A bigger screen: the canvas follows it and shows what now fits.
    screen->set_size(QSize(1920, 1080));
    canvas.window_fit().fit_to_screen();
    // The limit is now 1920 + 112 = 2032. Column 17 starts at 1944 and still counts, while column
    // 18 starts at 2056. All 8 rows fit, since the last starts at 892, so there are 144 widgets
    // and 1856 items without one.
    EXPECT_TRUE(test::run_events_until([&] { return canvas._icon_widgets().size() == 18 * 8; }));
    EXPECT_EQ(canvas.icon_pool().off_screen(), 2000 - 18 * 8);
}

// A workspace of more items than get widgets is laid out from the items'
// places alone; only the items shown are read whole, and they show their
// whole records at the places the layout gave them (a colliding one moved).
TEST_F(CanvasReload, InAHugeWorkspaceOnlyTheShownItemsAreReadWhole)
{
    QList<core::DesktopItemSpec> specs;
    for (int index = 0; index < 3000; ++index) {
        core::DesktopItemSpec spec;
        spec.workspace_id = m_workspace;
        spec.name = QStringLiteral("item%1.txt").arg(index);
        spec.target_path = QDir(m_dir).filePath(spec.name);
        // Four rows a column: the slots below them stay free.
        spec.pos_x = 40 + 112 * (index / 4);
        spec.pos_y = 80 + 116 * (index % 4);
        specs << spec;
    }
    engine().add_desktop_items_batch(specs, false);
    // Stored on top of the first item: the layout moves it to a free slot.
    const DesktopItem later = add_file(QStringLiteral("on top.txt"), 40, 80);
    // The icon path is set directly in the table. It is part of the whole record and not of the
    // place, so finding it on the widget later shows that the full row was read.
    m_db->transaction([&](core::Connection &conn) {
        conn.execute(QStringLiteral("UPDATE workspace_desktop_items SET icon_path = 'builtin://doc' WHERE id = ?"),
                     {*later.id});
    });
    const qint64 folder = add_folder(QStringLiteral("Open"), true);
    const DesktopItem fence_item = add_folder_item(QStringLiteral("virtual://%1").arg(folder), 400, 600);

    // Opened after the rows are written and before the canvas is built, so it holds the statements
    // of the load and not those of the setup.
    test::SqlStatementLog log(*m_db);
    KestruneCanvas &canvas = build(QSize(1024, 768));
    for (const QString &statement : log.statements()) {
        // The column item_uuid marks a statement that reads whole records. Together with a
        // condition on the workspace it would fetch 3002 full rows in order to show a few dozen.
        const bool whole = statement.contains(QLatin1String("item_uuid"));
        EXPECT_FALSE(whole && statement.contains(QLatin1String("WHERE workspace_id")))
            << "every item read whole: " << statement.toStdString();
    }
    // The shown items' records are fetched by id. The number of such statements is left open, so a
    // separate read for the fence's item is allowed.
    EXPECT_GE(log.count(QStringLiteral("WHERE id IN (")), 1);

    const QPoint moved = stored_place(*later.id);
    EXPECT_NE(moved, QPoint(40, 80));
    DraggableDesktopIcon *icon = icon_of(*later.id);
    ASSERT_NE(icon, nullptr) << "the moved icon is on the screen";
    EXPECT_EQ(icon->pos(), moved);
    EXPECT_EQ(icon->item().name, QStringLiteral("on top.txt"));
    // The record was read after the layout had moved the icon. The widget needs both: the fields
    // from the table and the place from the layout.
    EXPECT_EQ(icon->item().icon_path, QStringLiteral("builtin://doc"));
    EXPECT_EQ(icon->item().item_uuid, engine().get_desktop_item_by_id(*later.id)->item_uuid);
    ASSERT_EQ(canvas._fence_widgets().size(), 1);
    // The fence's item comes with its whole record as well, as its name shows; a list of places
    // alone would not have it.
    EXPECT_EQ(canvas._fence_widgets()[0]->desktop_item().id, fence_item.id);
    EXPECT_EQ(canvas._fence_widgets()[0]->desktop_item().name, QStringLiteral("Folder"));
}

TEST_F(CanvasReload, AnIconOutsideTheListIsRemovedToo)
{
    KestruneCanvas &canvas = build();
    DesktopItem stray;
    stray.item_type = QStringLiteral("FILE");
    stray.name = QStringLiteral("stray.txt");
    // Made directly as a child of the canvas, for an item without an id, so none of the canvas's
    // lists knows about it. A reload that cleared only its lists would leave it lying there.
    const QPointer<DraggableDesktopIcon> icon = new DraggableDesktopIcon(stray, nullptr, &canvas);
    const QPointer<DesktopFenceWidget> fence = new DesktopFenceWidget(nullptr, nullptr, nullptr, stray, core::VirtualFolder{}, &canvas);
    canvas.load_workspace_icons();
    // Both are still alive right after the reload, as retired widgets are until the event loop
    // runs, so they can be asked for their window.
    ASSERT_TRUE(icon && fence);
    EXPECT_NE(icon->window(), &canvas);
    EXPECT_NE(fence->window(), &canvas);
}

TEST_F(CanvasReload, AFenceDestroyedElsewhereLeavesTheListsAndTheRestackSkipsIt)
{
    add_folder_item(QStringLiteral("virtual://%1").arg(add_folder(QStringLiteral("One"), true)), 400, 100);
    add_folder_item(QStringLiteral("virtual://%1").arg(add_folder(QStringLiteral("Two"), true)), 800, 100);
    add_file(QStringLiteral("a.txt"), 40, 80);
    KestruneCanvas &canvas = build();
    ASSERT_EQ(canvas._fence_widgets().size(), 2);
    ASSERT_EQ(canvas._icon_widgets().size(), 1);
    // Deleted directly while the canvas still lists them. Each must drop out of its list as it is
    // destroyed, or the restack below would touch a dangling pointer.
    delete canvas._fence_widgets()[0];
    delete canvas._icon_widgets()[0];
    ASSERT_EQ(canvas._fence_widgets().size(), 1);
    EXPECT_TRUE(canvas._icon_widgets().isEmpty());
    canvas._restack_canvas_layers();
    canvas.load_workspace_icons();
    // Only the widgets were destroyed. The rows are still there, so the reload builds the missing
    // fence again.
    EXPECT_EQ(canvas._fence_widgets().size(), 2);
}

// ---- signals of the widgets built --------------------------------------------------

TEST_F(CanvasReload, AFencesEntriesReachTargetSyncEvenBeforeTheWatcherStarted)
{
    add_folder_item(QStringLiteral("virtual://%1").arg(add_folder(QStringLiteral("One"), true)), 400, 100);
    KestruneCanvas &canvas = build();
    ASSERT_FALSE(canvas.changes()._watcher_started());
    ASSERT_EQ(canvas._fence_widgets().size(), 1);
    // The difference counts and not the number itself, since the first load may have synced
    // already.
    const int before = canvas.changes().target_sync()->sync_count();
    canvas.load_workspace_icons();
    EXPECT_EQ(canvas.changes().target_sync()->sync_count(), before) << "a reload waits for the watcher";
    // Sent by hand in place of a real drop onto the fence. It must cause exactly one sync,
    // although the reload just before it caused none.
    Q_EMIT canvas._fence_widgets()[0]->items_changed(1);
    EXPECT_EQ(canvas.changes().target_sync()->sync_count(), before + 1);
}

TEST_F(CanvasReload, AFencesOpacitySignalsPreviewOnAllFencesAndCommitStores)
{
    add_folder_item(QStringLiteral("virtual://%1").arg(add_folder(QStringLiteral("One"), true)), 400, 100);
    add_folder_item(QStringLiteral("virtual://%1").arg(add_folder(QStringLiteral("Two"), true)), 800, 100);
    KestruneCanvas &canvas = build();
    ASSERT_EQ(canvas._fence_widgets().size(), 2);
    // Sent by one fence and read from the other, which shows that the value passes through the
    // canvas to the rest. The commit below comes from the second fence, so it does not matter
    // which one sends it.
    Q_EMIT canvas._fence_widgets()[0]->opacity_changed(50);
    EXPECT_EQ(canvas._fence_widgets()[1]->get_opacity_pct(), 50);
    Q_EMIT canvas._fence_widgets()[1]->opacity_committed(60);
    // The committed value is stored as text under one key for all fences, which is where the
    // fences get it after the reload.
    EXPECT_EQ(m_db->get_setting(QStringLiteral("fence_opacity")), QStringLiteral("60"));
    canvas.load_workspace_icons();
    EXPECT_EQ(canvas._fence_widgets()[0]->get_opacity_pct(), 60) << "new fences start from the stored opacity";
}

// ---- rebuilds inside the widgets they replace ------------------------------------

TEST_F(CanvasReload, AWorkspaceShortcutSwitchingFromItsOwnDoubleClickIsSafe)
{
    const QList<core::Workspace> workspaces = engine().list_workspaces();
    ASSERT_GE(workspaces.size(), 2);
    const qint64 other = *(workspaces[0].id == m_workspace ? workspaces[1] : workspaces[0]).id;
    engine().add_desktop_item(m_workspace, QStringLiteral("VIRTUAL_WORKSPACE"), QStringLiteral("Other"),
                              QStringLiteral("workspace://%1").arg(other), 40, 80);
    KestruneCanvas &canvas = build();
    canvas.show();
    ASSERT_EQ(canvas._icon_widgets().size(), 1);
    // The pointer has to notice the deletion: the checks need the icon alive right after the
    // double click and gone once the loop has run.
    const QPointer<DraggableDesktopIcon> shortcut = canvas._icon_widgets()[0];

    // The switch rebuilds the canvas while the icon's handler still runs.
    QTest::mouseDClick(shortcut.data(), Qt::LeftButton, Qt::NoModifier, QPoint(50, 50));
    EXPECT_EQ(canvas.active_workspace().id, other);
    EXPECT_EQ(engine().get_active_workspace().id, other) << "through the dock";
    ASSERT_TRUE(shortcut) << "alive until control is back in the loop";
    // An icon left over by a reload usually waits in the pool. This one is retired instead,
    // because its own handler was still on the stack when the canvas was rebuilt.
    EXPECT_NE(shortcut->window(), &canvas);
    EXPECT_TRUE(test::run_events_until([&] { return !shortcut; }));
}

TEST_F(CanvasReload, AReloadInsideTheFolderWindowOfAnIconLeavesTheIconAliveUntilTheLoopEnds)
{
    const qint64 folder = add_folder(QStringLiteral("Docs"), false);
    add_folder_item(QStringLiteral("virtual://%1").arg(folder), 40, 80);
    KestruneCanvas &canvas = build();
    canvas.show();
    ASSERT_EQ(canvas._icon_widgets().size(), 1);
    const QPointer<DraggableDesktopIcon> folder_icon = canvas._icon_widgets()[0];

    // As in the program: the icon's handler runs in the main loop, the
    // folder window in a loop nested in it.
    bool alive_in_nested_loop = false;
    // The flags are set inside the nested loop and checked after it has ended.
    bool rebuilt_in_nested_loop = false;
    // A loop of its own gives the case the same two levels as the running program. Qt carries out
    // a deleteLater() only once control is back at the loop level where it was asked for, so
    // without an outer loop the nested one would prove nothing.
    QEventLoop main_loop;
    QTimer::singleShot(0, &canvas, [&] {
        // Queued before the double click, which does not return while the folder window is open.
        // The timer therefore fires inside the window's own loop, while the icon's handler is
        // still on the stack.
        QTimer::singleShot(0, &canvas, [&] {
            auto *window = canvas.findChild<ui::dialogs::VirtualFolderWindow *>();
            ASSERT_NE(window, nullptr);
            Q_EMIT window->folder_updated();
            // Sent twice so that the canvas is rebuilt again while the icon from the first rebuild
            // is retired but not yet deleted.
            Q_EMIT window->folder_updated();
            rebuilt_in_nested_loop = !canvas._icon_widgets().contains(folder_icon.data());
            // Long enough for the retired icons' deletion to be tried.
            test::run_events_for(120);
            alive_in_nested_loop = !folder_icon.isNull();
            // Makes the folder a fence and closes the window. That ends the nested loop, lets the
            // double click return and leads to quit() on the outer loop.
            window->btn_toggle_fence()->click();
        });
        QTest::mouseDClick(folder_icon.data(), Qt::LeftButton, Qt::NoModifier, QPoint(50, 50));
        main_loop.quit();
    });
    main_loop.exec();

    EXPECT_TRUE(rebuilt_in_nested_loop);
    EXPECT_TRUE(alive_in_nested_loop);
    EXPECT_TRUE(canvas.findChildren<ui::dialogs::VirtualFolderWindow *>().isEmpty()) << "closed and gone";
    ASSERT_EQ(canvas._fence_widgets().size(), 1) << "shown as a fence now";
    EXPECT_EQ(canvas._fence_widgets()[0]->folder_id(), folder);
    EXPECT_TRUE(canvas._icon_widgets().isEmpty());
    // With the handler finished and the loops ended, nothing holds the icon any longer and it must
    // really be deleted.
    EXPECT_TRUE(test::run_events_until([&] { return !folder_icon; }));
}

TEST_F(CanvasReload, AFailedRebuildSwitchesRepaintingOnAgainAndKeepsWhatItBuilt)
{
    add_file(QStringLiteral("a.txt"), 40, 80);
    add_file(QStringLiteral("b.txt"), 40, 196);
    KestruneCanvas &canvas = build();
    canvas.show();
    // The workspace's folders cannot be read.
    m_db->transaction([&](core::Connection &conn) {
        // Renaming the table makes the next read of the folders throw in the middle of the reload.
        conn.execute(QStringLiteral("ALTER TABLE virtual_folders RENAME TO virtual_folders_gone"));
    });
    EXPECT_ANY_THROW(canvas.load_workspace_icons());
    // The exception leaves the reload by another way than its last line, and repainting must be on
    // again even so. Otherwise the canvas would stay frozen after one failed read.
    EXPECT_TRUE(canvas.updatesEnabled());
    EXPECT_EQ(canvas._icon_widgets().size(), 2) << "the icons made before the failure stay";
}

// ---- what a reload repaints ---------------------------------------------------

// The regions the canvas is asked to paint (its icons paint over it).
class PaintRecorder : public QObject
{
public:
    // The union of the regions from each paint event since the last reset, in the canvas's own
    // coordinates, so it can be compared with the geometry of an icon.
    QRegion painted;
    int paints = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            // The event's type was checked just before, which is what allows the cast.
            painted += static_cast<QPaintEvent *>(event)->region();
            ++paints;
        }
        // The event is only watched: returning true would swallow it and the canvas would not be
        // painted.
        return false;
    }
};

class CanvasReloadPaints : public CanvasReload
{
protected:
    // The canvas shown, fitted to its screen and painted whole at that
    // size, its retired widgets gone: nothing of the start is left to paint.
    KestruneCanvas &shown_canvas()
    {
        // Windows of earlier cases that are still going expose what lies
        // under them when they go.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        KestruneCanvas &canvas = build();
        canvas.show();
        // EXPECT and not ASSERT here, because the ASSERT macros return without a value and cannot
        // be used in a method that returns a reference.
        EXPECT_TRUE(test::run_events_until([&] { return canvas.size() == QSize(1920, 1080); }));
        EXPECT_TRUE(test::run_events_until([&] { return canvas._paint_count() > 0; }));
        // An activation repaints the whole window: it comes first.
        canvas.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&canvas));
        QCoreApplication::processEvents();
        // Paints at once instead of queueing a paint, which uses up whatever was still marked for
        // repainting.
        canvas.repaint();
        // Installed last, so the paints of the start do not count. From here on the recorder
        // should see only what the case itself causes.
        canvas.installEventFilter(&m_recorder);
        return canvas;
    }

    bool wait_for_paint() { return test::run_events_until([&] { return m_recorder.paints > 0; }); }

    PaintRecorder m_recorder;
};

// Only the changed icon is repainted: the canvas with every other icon over
// it is not, yet the changed one is never missed. Something queued from the
// canvas's start may still ask for a whole repaint now and then; a reload
// that repaints everything does so every round, so one clean round of
// three tells them apart.
TEST_F(CanvasReloadPaints, AReloadOfTheShownWorkspaceRepaintsOnlyTheIconThatChanged)
{
    add_file(QStringLiteral("a.txt"), 40, 80);
    const DesktopItem b = add_file(QStringLiteral("b.txt"), 40, 196);
    add_file(QStringLiteral("c.txt"), 152, 80);
    KestruneCanvas &canvas = shown_canvas();

    bool only_the_icon = false;
    // Kept only for the failure message, where its size tells a repaint of the whole canvas from
    // one that is slightly too large.
    QRect widest;
    for (int round = 0; round < 3 && !only_the_icon; ++round) {
        m_recorder.painted = QRegion();
        m_recorder.paints = 0;
        // Each round needs a name of its own. With the same name again the item would be unchanged
        // in the second round and there would be nothing to repaint.
        const QString name = QStringLiteral("renamed %1.txt").arg(round);
        ASSERT_TRUE(engine().update_desktop_item(*b.id, name));
        canvas.load_workspace_icons();

        ASSERT_TRUE(wait_for_paint());
        const DraggableDesktopIcon *icon = icon_of(*b.id);
        ASSERT_NE(icon, nullptr);
        EXPECT_EQ(icon->item().name, name);
        EXPECT_TRUE(m_recorder.painted.intersects(icon->geometry()));
        // Whatever is left of the painted region after the icon's rectangle is taken away was
        // painted needlessly. The check above it asks the opposite, that the icon itself was
        // painted, and has to hold in every round.
        only_the_icon = (m_recorder.painted - QRegion(icon->geometry())).isEmpty();
        widest = widest.united(m_recorder.painted.boundingRect());
    }
    EXPECT_TRUE(only_the_icon) << "every round painted beyond the renamed icon: " << widest.width() << " x "
                               << widest.height();
}

// The item is as stored, but its file went: the reload still marks it
// missing and repaints it.
TEST_F(CanvasReloadPaints, ATargetGoneSinceTheLastReloadIsShownMissingThoughItsItemDidNotChange)
{
    const QString target = QDir(m_dir).filePath(QStringLiteral("kept.txt"));
    // The file must exist when the canvas first loads, so that the icon starts out as present and
    // the reload has a change to find.
    ASSERT_TRUE(test::writeFile(target, "x"));
    const DesktopItem kept = add_file(QStringLiteral("kept.txt"), 40, 80);
    KestruneCanvas &canvas = shown_canvas();
    ASSERT_NE(icon_of(*kept.id), nullptr);
    ASSERT_FALSE(icon_of(*kept.id)->_is_missing());

    ASSERT_TRUE(QFile::remove(target));
    canvas.load_workspace_icons();

    // The stored record is the same as before. A reload that skipped unchanged items entirely
    // would leave the icon looking present.
    EXPECT_TRUE(icon_of(*kept.id)->_is_missing());
    ASSERT_TRUE(wait_for_paint());
    EXPECT_TRUE(m_recorder.painted.intersects(icon_of(*kept.id)->geometry()));
}

// Another workspace changes every icon: the whole canvas is painted again,
// once the new set stands.
TEST_F(CanvasReloadPaints, ASwitchToAnotherWorkspaceRepaintsTheWholeCanvas)
{
    add_file(QStringLiteral("a.txt"), 40, 80);
    const qint64 other = *engine().create_workspace(QStringLiteral("Other")).id;
    // SetUp() marked only the workspaces that existed then. This one is made later and needs its
    // own mark.
    m_db->set_setting(seeded_key(other), QStringLiteral("true"));
    add_file(QStringLiteral("b.txt"), 152, 80, other);
    KestruneCanvas &canvas = shown_canvas();

    canvas.switch_workspace(other);

    ASSERT_TRUE(wait_for_paint());
    // Empty only when the recorded paints together cover the whole canvas. It does not matter
    // whether that took one paint event or several.
    EXPECT_TRUE((QRegion(canvas.rect()) - m_recorder.painted).isEmpty());
}

} // namespace
} // namespace kestrune
