// A workspace of a thousand items of one file type on a full-HD canvas,
// most of them past the screen's right edge: only the items on the
// canvas's area (a row and a column beyond it included) have widgets, all
// of them show one shared picture, and the keyboard walk, the selection,
// removal, sorting and drags go by the item list, not by the widgets.

#include "platform/icon_sources.h"
#include "support/event_wait.h"
#include "support/shots.h"
#include "support/logs/sql_statement_log.h"
#include "ui/desktop/canvas/adding/canvas_context_menu.h"
#include "ui/desktop/canvas/canvas_stage.h"
#include "ui/desktop/canvas/items/workspace_reload.h"
#include "ui/desktop/canvas/items/icon_pool.h"
#include "ui/desktop/canvas/editing/workspace_sorter.h"
#include "ui/desktop/canvas/editing/workspace_undo.h"
#include "ui/desktop/icon/icon_pixmap_cache.h"
#include "ui/icons/icons_file_types.h"
#include "ui/styles/palette.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QMenu>
#include <QImage>
#include <QSet>

#include <algorithm>

namespace kestrune {
namespace KESTRUNE_TEST_FILE {

using test::CanvasStage;
using ui::desktop::IconPool;

constexpr int kItems = 1000;
// A column of eight every 112 pixels: seventeen columns reach into the
// 1920 pixels of the screen, one more lies in the area's margin, the rest
// beyond it.
constexpr int kRowsPerColumn = 8;
constexpr int kColumnsOnArea = 18;

QPoint grid_place(int index)
{
    return {40 + 112 * (index / kRowsPerColumn), 80 + 116 * (index % kRowsPerColumn)};
}

// A primary screen whose size a test changes, as the window system does.
class ResizableScreen : public ui::desktop::CanvasScreens
{
public:
    QObject *primary() const override { return const_cast<ResizableScreen *>(this); }
    QRect geometry(const QObject *) const override { return QRect(QPoint(0, 0), size); }
    QRect available_geometry(const QObject *) const override { return QRect(QPoint(0, 0), size); }

    QSize size{1920, 1080};
};

class ManyItems : public CanvasStage
{
protected:
    // The pictures the program shows: its file type icons over the icon
    // theme the system has.
    void SetUp() override
    {
        CanvasStage::SetUp();
        m_theme = QIcon::themeName();
        m_theme_paths = QIcon::themeSearchPaths();
        QIcon::setThemeSearchPaths({QStringLiteral("/usr/share/icons")});
        QIcon::setThemeName(QStringLiteral("Adwaita"));
        platform::set_file_icon_provider_factory([] { return std::make_unique<ui::FileTypeIconProvider>(); });
    }
    void TearDown() override
    {
        CanvasStage::TearDown();
        platform::set_file_icon_provider_factory({});
        QIcon::setThemeSearchPaths(m_theme_paths);
        QIcon::setThemeName(m_theme);
        ui::styles::set_active_theme(std::nullopt);
    }

    // Real files of one type, stored in one batch; item n on grid place n
    // unless `place` says otherwise, named as `name` says.
    void add_items(int count = kItems, const std::function<QPoint(int)> &place = grid_place,
                   const std::function<int(int)> &name = [](int index) { return index; })
    {
        QList<core::DesktopItemSpec> specs;
        specs.reserve(count);
        for (int index = 0; index < count; ++index) {
            core::DesktopItemSpec spec;
            spec.workspace_id = m_workspace;
            spec.name = QStringLiteral("note %1.txt").arg(name(index), 4, 10, QLatin1Char('0'));
            spec.target_path = file(spec.name);
            spec.pos_x = place(index).x();
            spec.pos_y = place(index).y();
            specs << spec;
        }
        m_engine->add_desktop_items_batch(specs, false);
    }

    // The canvas on the resizable screen, made on first use.
    Canvas &shown_canvas()
    {
        if (!m_canvas) {
            ui::desktop::set_canvas_screens(m_screen);
            m_canvas = ui::desktop::DesktopSession::build_canvas(m_db);
            m_canvas->show();
        }
        return *m_canvas;
    }

    // The screen takes another size and the canvas follows it.
    void resize_screen(QSize size)
    {
        m_screen->size = size;
        shown_canvas().window_fit().fit_to_screen();
        ASSERT_TRUE(test::run_events_until([&] { return shown_canvas().size() == size; }));
        settle();
    }

    const IconPool &icons() { return canvas().icon_pool(); }

    qint64 id_at(qsizetype index) { return *icons().items().at(index).id; }

    // The item the widget with the keyboard focus shows; none without one.
    std::optional<qint64> focused_item()
    {
        const auto *icon = qobject_cast<Icon *>(canvas().focusWidget());
        return icon ? icon->item().id : std::nullopt;
    }

    void activate()
    {
        canvas().activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&canvas()));
    }

    // Lets the pool's pending refit run.
    void settle() { QCoreApplication::processEvents(); }

    // Every widget on show lies on the area, and every listed item on the
    // area has one.
    void expect_widgets_for_the_area_alone()
    {
        const QRect area = icons().area();
        QSet<qint64> shown;
        for (const Icon *icon : canvas()._icon_widgets()) {
            EXPECT_TRUE(icon->geometry().intersects(area)) << icon->item().name.toStdString();
            shown.insert(*icon->item().id);
        }
        for (const ui::desktop::IconItem &item : icons().items())
            EXPECT_EQ(shown.contains(*item.id), item.tile().intersects(area)) << *item.id;
    }

    QString m_theme;
    QStringList m_theme_paths;
    std::shared_ptr<ResizableScreen> m_screen = std::make_shared<ResizableScreen>();
};

// ---- widgets and pictures -----------------------------------------------------

TEST_F(ManyItems, OnlyTheItemsOnTheAreaGetWidgetsAndAllShowOnePicture)
{
    add_items();
    shown_canvas();
    ASSERT_EQ(icons().items().size(), kItems);
    EXPECT_EQ(canvas()._icon_widgets().size(), kColumnsOnArea * kRowsPerColumn);
    EXPECT_EQ(icons().off_screen(), kItems - kColumnsOnArea * kRowsPerColumn);
    expect_widgets_for_the_area_alone();

    // One picture for the type, held by every widget: no copy of its own.
    const ui::desktop::IconPixmapCache &cache = *canvas().icon_services()._icon_pixmap_cache();
    ASSERT_EQ(cache.pictures(), 1);
    EXPECT_EQ(cache.picture_keys().constFirst().source.kind, ui::desktop::IconSource::Kind::TypeIcon);
    const QPixmap shown = cache.picture(cache.picture_keys().constFirst());
    ASSERT_FALSE(shown.isNull());
    for (const Icon *icon : canvas()._icon_widgets())
        ASSERT_EQ(icon->_image().cacheKey(), shown.cacheKey()) << icon->item().name.toStdString();

    // Items that come onto a wider screen take the same picture, and still
    // no second one is made.
    resize_screen(QSize(1920 + 10 * 112, 1080));
    EXPECT_EQ(canvas()._icon_widgets().size(), (kColumnsOnArea + 10) * kRowsPerColumn);
    for (const Icon *icon : canvas()._icon_widgets())
        ASSERT_EQ(icon->_image().cacheKey(), shown.cacheKey());
    EXPECT_EQ(cache.pictures(), 1);
}

TEST_F(ManyItems, ANewPictureOfTheSourceReachesEveryIconShowingIt)
{
    add_items(40);
    shown_canvas();
    ui::desktop::IconPixmapCache &cache = *canvas().icon_services()._icon_pixmap_cache();
    ASSERT_EQ(cache.pictures(), 1);
    const ui::desktop::IconPictureKey key = cache.picture_keys().constFirst();
    QPixmap replacement(44, 44);
    replacement.fill(Qt::magenta);

    cache.replace(key, replacement);

    EXPECT_EQ(cache.pictures(), 1);
    for (const Icon *icon : canvas()._icon_widgets()) {
        EXPECT_EQ(icon->_image().cacheKey(), replacement.cacheKey());
        EXPECT_EQ(icon->_picture_key(), key);
    }
}

// Past the bound of widgets the reload reads the items' places alone: the
// items that come onto a wider screen have their whole records read in one
// statement, and show them.
TEST_F(ManyItems, PastTheBoundItemsComingOnAreReadWholeInOneStatement)
{
    const int count = int(IconPool::MAX_WIDGETS) + 100;
    add_items(count);
    shown_canvas();
    ASSERT_EQ(icons().items().size(), count);
    test::SqlStatementLog log(*m_db);

    resize_screen(QSize(1920 + 4 * 112, 1080));

    EXPECT_EQ(log.count(QStringLiteral("WHERE id IN (")), 1) << log.statements().join(u'\n').toStdString();
    EXPECT_EQ(canvas()._icon_widgets().size(), (kColumnsOnArea + 4) * kRowsPerColumn);
    QHash<qint64, core::DesktopItem> stored;
    for (const core::DesktopItem &item : m_engine->get_desktop_items(m_workspace))
        stored.insert(*item.id, item);
    for (const Icon *icon : canvas()._icon_widgets())
        ASSERT_EQ(icon->item(), stored.value(*icon->item().id)) << icon->item().name.toStdString();
}

// The canvas menu's clean-up counts every missing target of a workspace
// past the bound of widgets, off the area too, looked for on a worker, and
// the items added later as well.
TEST_F(ManyItems, TheCleanUpCountsMissingTargetsOfItemsWithoutWidgets)
{
    const int count = int(IconPool::MAX_WIDGETS) + 100;
    add_items(count);
    // One on the area, five at the end of the list, far off it.
    for (const int index : {0, count - 5, count - 4, count - 3, count - 2, count - 1})
        ASSERT_TRUE(QFile::remove(file(QStringLiteral("note %1.txt").arg(index, 4, 10, QLatin1Char('0')))));
    shown_canvas();
    ASSERT_EQ(icons().widget_of(id_at(count - 1)), nullptr);
    const auto clean_up_entry = [&] {
        const std::unique_ptr<QMenu> menu(canvas().context_menu()._build_canvas_context_menu(QPoint(500, 300)));
        for (const QAction *action : menu->actions()) {
            if (action->text().startsWith(QLatin1String("Remove Missing Shortcuts")))
                return action->text();
        }
        return QStringLiteral("(no clean-up entry)");
    };

    ASSERT_TRUE(test::run_events_until([&] { return !icons().counting_missing(); }));
    EXPECT_EQ(clean_up_entry(), QStringLiteral("Remove Missing Shortcuts (6)"));

    const core::DesktopItem gone = m_engine->add_desktop_item(m_workspace, QStringLiteral("FILE"), QStringLiteral("gone.txt"),
                                                              QDir(m_dir).filePath(QStringLiteral("gone.txt")),
                                                              40 + 112 * 400, 80);
    ASSERT_TRUE(gone.id);
    canvas().reload().show_added_items({gone});
    ASSERT_TRUE(test::run_events_until([&] {
        const std::optional<qsizetype> index = icons().index_of(*gone.id);
        return index && icons().items().at(*index).missing.has_value();
    }));
    ASSERT_EQ(icons().widget_of(*gone.id), nullptr);
    EXPECT_EQ(clean_up_entry(), QStringLiteral("Remove Missing Shortcuts (7)"));
}

// Widgets waiting in the pool and widgets made later show the new picture
// too: none keeps the old one for a later item.
TEST_F(ManyItems, ANewPictureReachesPooledWidgetsAndWidgetsMadeLater)
{
    add_items();
    shown_canvas();
    resize_screen(QSize(1000, 1080));
    ASSERT_FALSE(icons().pooled().isEmpty());
    ui::desktop::IconPixmapCache &cache = *canvas().icon_services()._icon_pixmap_cache();
    ASSERT_EQ(cache.pictures(), 1);
    QPixmap replacement(44, 44);
    replacement.fill(Qt::magenta);

    cache.replace(cache.picture_keys().constFirst(), replacement);
    for (const Icon *icon : icons().pooled())
        ASSERT_EQ(icon->_image().cacheKey(), replacement.cacheKey());

    // Past the pool: new widgets are made for the columns that come on.
    resize_screen(QSize(1920 + 10 * 112, 1080));
    ASSERT_GT(canvas()._icon_widgets().size(), kColumnsOnArea * kRowsPerColumn);
    for (const Icon *icon : canvas()._icon_widgets())
        ASSERT_EQ(icon->_image().cacheKey(), replacement.cacheKey()) << icon->item().name.toStdString();
    EXPECT_EQ(cache.pictures(), 1);
}

// A relinked item takes the picture of its new target: a missing note
// shows the type's picture dimmed, and once relinked to a note that is
// there, the very picture every other note shows.
TEST_F(ManyItems, ARelinkedItemTakesThePictureOfItsNewTarget)
{
    add_items(40);
    const QString gone = file(QStringLiteral("note 0000.txt"));
    ASSERT_TRUE(QFile::remove(gone));
    const QString moved = QDir(m_dir).filePath(QStringLiteral("moved/note 0000.txt"));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(moved).path()));
    ASSERT_TRUE(test::writeFile(moved, "a note"));
    shown_canvas();
    const ui::desktop::IconPixmapCache &cache = *canvas().icon_services()._icon_pixmap_cache();
    const qint64 relinked = id_at(0);
    const Icon *dimmed = icons().widget_of(relinked);
    ASSERT_NE(dimmed, nullptr);
    ASSERT_TRUE(dimmed->_picture_key().has_value());
    EXPECT_TRUE(dimmed->_picture_key()->dimmed);
    const QPixmap shared = icons().widget_of(id_at(1))->_image();
    EXPECT_NE(dimmed->_image().cacheKey(), shared.cacheKey());

    ASSERT_EQ(canvas().changes().relink_missing_to_candidate(gone, moved), 1);
    ASSERT_TRUE(test::run_events_until([&] {
        const Icon *icon = icons().widget_of(relinked);
        return icon && icon->item().target_path == moved;
    }));
    const Icon *icon = icons().widget_of(relinked);
    ASSERT_TRUE(icon->_picture_key().has_value());
    EXPECT_FALSE(icon->_picture_key()->dimmed);
    EXPECT_EQ(icon->_image().cacheKey(), shared.cacheKey());
    EXPECT_EQ(cache.picture(*icon->_picture_key()).cacheKey(), shared.cacheKey());
    for (const Icon *other : canvas()._icon_widgets())
        EXPECT_EQ(other->_image().cacheKey(), shared.cacheKey()) << other->item().name.toStdString();
}

TEST_F(ManyItems, AGrownOrShrunkCanvasGivesWidgetsToWhatComesOnAndPoolsWhatLeaves)
{
    add_items();
    shown_canvas();
    resize_screen(QSize(1000, 1080));
    expect_widgets_for_the_area_alone();
    const qsizetype small = canvas()._icon_widgets().size();
    EXPECT_LT(small, kColumnsOnArea * kRowsPerColumn);
    EXPECT_EQ(icons().pooled().size(), kColumnsOnArea * kRowsPerColumn - small);

    resize_screen(QSize(1920, 1080));
    expect_widgets_for_the_area_alone();
    EXPECT_TRUE(icons().pooled().isEmpty()) << "the pooled widgets came back first";
}

// A picture of the canvas under two themes, saved for people to hold
// against the picture of another build (tools compare them pixel by pixel).
TEST_F(ManyItems, APictureOfTheCanvasUnderTwoThemes)
{
    add_items();
    for (const QLatin1StringView theme : {ui::styles::LIQUID_GLASS, ui::styles::MICA_DARK}) {
        SCOPED_TRACE(std::string(theme.data(), size_t(theme.size())));
        ui::styles::set_active_theme(QString(theme));
        const QImage picture = canvas().grab().toImage();
        ASSERT_EQ(picture.size(), QSize(1920, 1080));
        // Icons stand in the first column: the picture is not the bare wallpaper.
        EXPECT_NE(picture.pixelColor(40 + Icon::TILE_WIDTH / 2, 80 + 30), picture.pixelColor(5, 5));
        test::save_shot(picture, QStringLiteral("canvas_1000_items_%1").arg(QString(theme)));
        m_canvas.reset();
    }
}

// ---- the keyboard walks the items ------------------------------------------------

TEST_F(ManyItems, TabWalksEveryItemInTheListsOrderWidgetOrNot)
{
    add_items();
    shown_canvas();
    activate();
    const qsizetype on_area = canvas()._icon_widgets().size();
    icons().widget_of(id_at(0))->setFocus(Qt::TabFocusReason);
    for (qsizetype index = 1; index < kItems; ++index) {
        QTest::keyClick(canvas().focusWidget(), Qt::Key_Tab);
        ASSERT_EQ(focused_item(), id_at(index)) << "step " << index;
        // The widget of an item off the area goes once the walk moves on.
        settle();
        ASSERT_LE(canvas()._icon_widgets().size(), on_area + 1) << "step " << index;
    }
    const Icon *last = qobject_cast<Icon *>(canvas().focusWidget());
    ASSERT_NE(last, nullptr);
    EXPECT_FALSE(last->geometry().intersects(QRect(0, 0, 1920, 1080))) << "off the screen, as the item is";

    // Backtab walks back the same way.
    for (qsizetype index = kItems - 2; index >= kItems - 20; --index) {
        QTest::keyClick(canvas().focusWidget(), Qt::Key_Backtab);
        ASSERT_EQ(focused_item(), id_at(index));
    }
}

TEST_F(ManyItems, PastTheLastItemTheWalkLeavesTheIconsAndComesBackAtTheFirst)
{
    add_items(30, [](int index) { return index < 8 ? grid_place(index) : QPoint(4000 + 112 * index, 80); });
    shown_canvas();
    activate();
    icons().widget_of(id_at(0))->setFocus(Qt::TabFocusReason);
    // Backtab before the first item goes to the canvas, the next one back
    // into the list at its last item.
    QTest::keyClick(canvas().focusWidget(), Qt::Key_Backtab);
    EXPECT_EQ(canvas().focusWidget(), &canvas());
    QTest::keyClick(&canvas(), Qt::Key_Backtab);
    EXPECT_EQ(focused_item(), id_at(29));
    QTest::keyClick(canvas().focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(canvas().focusWidget(), &canvas());
    QTest::keyClick(&canvas(), Qt::Key_Tab);
    EXPECT_EQ(focused_item(), id_at(0));
}

// ---- the selection is the items' ---------------------------------------------------

TEST_F(ManyItems, SelectAllTakesItemsWithoutWidgetsAndDeleteRemovesThemAll)
{
    add_items();
    shown_canvas();
    activate();
    QTest::keyClick(&canvas(), Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(icons().selected_count(), kItems);
    EXPECT_EQ(canvas().get_selected_icons().size(), canvas()._icon_widgets().size());
    for (const Icon *icon : canvas()._icon_widgets())
        ASSERT_TRUE(icon->_is_selected());

    // Items that come onto the area show the selection they kept.
    resize_screen(QSize(1920 + 5 * 112, 1080));
    for (const Icon *icon : canvas()._icon_widgets())
        ASSERT_TRUE(icon->_is_selected()) << icon->item().name.toStdString();

    QTest::keyClick(&canvas(), Qt::Key_Delete);
    EXPECT_TRUE(m_engine->get_desktop_items(m_workspace).isEmpty());
    EXPECT_TRUE(icons().items().isEmpty());
    // One entry for the whole removal brings every item back.
    ASSERT_EQ(canvas().undo()._undo_stacks().at(m_workspace).size(), 1);
    canvas().undo().undo_last_workspace_action();
    EXPECT_EQ(m_engine->get_desktop_items(m_workspace).size(), kItems);
    EXPECT_EQ(icons().items().size(), kItems);
}

TEST_F(ManyItems, AnItemKeepsItsSelectionWhileItsWidgetServesAnother)
{
    add_items();
    shown_canvas();
    const qint64 chosen = id_at(16 * kRowsPerColumn + 3); // the last column on the screen
    Icon *icon = icons().widget_of(chosen);
    ASSERT_NE(icon, nullptr);
    QTest::mouseClick(icon, Qt::LeftButton, {}, QPoint(51, 54));
    ASSERT_EQ(icons().selected_ids(), QList<qint64>{chosen});

    // Off the area: the widget is pooled, the item stays selected.
    resize_screen(QSize(900, 1080));
    EXPECT_EQ(icons().widget_of(chosen), nullptr);
    EXPECT_EQ(icons().selected_ids(), QList<qint64>{chosen});
    for (const Icon *shown : canvas()._icon_widgets())
        EXPECT_FALSE(shown->_is_selected());

    resize_screen(QSize(1920, 1080));
    ASSERT_NE(icons().widget_of(chosen), nullptr);
    EXPECT_TRUE(icons().widget_of(chosen)->_is_selected());
    EXPECT_EQ(canvas().get_selected_icons(), QList<Icon *>{icons().widget_of(chosen)});
}

TEST_F(ManyItems, TheBandChoosesItemsByTheirPlaces)
{
    add_items();
    shown_canvas();
    // Over the first two columns, top to bottom.
    const QPoint from(20, 70);
    const QPoint to(200, 1050);
    QTest::mousePress(&canvas(), Qt::LeftButton, {}, from);
    QTest::mouseMove(&canvas(), to);
    QTest::mouseRelease(&canvas(), Qt::LeftButton, {}, to);
    QSet<qint64> expected;
    for (const ui::desktop::IconItem &item : icons().items()) {
        if (item.tile().intersects(QRect(from, to)))
            expected.insert(*item.id);
    }
    EXPECT_EQ(expected.size(), 2 * kRowsPerColumn);
    const QList<qint64> selected = icons().selected_ids();
    EXPECT_EQ(QSet<qint64>(selected.cbegin(), selected.cend()), expected);
    EXPECT_EQ(canvas().get_selected_icons().size(), 2 * kRowsPerColumn);
}

// ---- sorting and drags go by the items -------------------------------------------------

TEST_F(ManyItems, SortingPlacesEveryItemAndTheWidgetsFollowTheirItems)
{
    // Names run backwards over the places, so sorting by name moves all.
    add_items(kItems, grid_place, [](int index) { return kItems - 1 - index; });
    shown_canvas();

    canvas().sorter()._align_icons_to_grid(QStringLiteral("NAME"));

    QList<core::DesktopItem> stored = m_engine->get_desktop_items(m_workspace);
    ASSERT_EQ(stored.size(), kItems);
    std::sort(stored.begin(), stored.end(), [](const core::DesktopItem &a, const core::DesktopItem &b) {
        return std::tie(a.pos_x, a.pos_y) < std::tie(b.pos_x, b.pos_y);
    });
    for (int index = 0; index < kItems; ++index)
        ASSERT_EQ(stored[index].name, QStringLiteral("note %1.txt").arg(index, 4, 10, QLatin1Char('0')));
    // The list holds the new places, and the widgets show what is on the area.
    QHash<qint64, QPoint> places;
    for (const core::DesktopItem &item : std::as_const(stored))
        places.insert(*item.id, QPoint(int(item.pos_x), int(item.pos_y)));
    for (const ui::desktop::IconItem &item : icons().items())
        ASSERT_EQ(QPoint(item.x, item.y), places.value(*item.id));
    expect_widgets_for_the_area_alone();
    for (const Icon *icon : canvas()._icon_widgets())
        EXPECT_EQ(icon->pos(), places.value(*icon->item().id));
}

TEST_F(ManyItems, ADraggedSelectionCarriesItsItemsWithoutWidgets)
{
    // Two items on the screen, eight far past it.
    const auto place = [](int index) {
        return index < 2 ? grid_place(index) : QPoint(5000 + 112 * index, 80 + 116 * (index - 2));
    };
    add_items(10, place);
    shown_canvas();
    activate();
    QHash<qint64, QPoint> before;
    for (const core::DesktopItem &item : m_engine->get_desktop_items(m_workspace))
        before.insert(*item.id, QPoint(int(item.pos_x), int(item.pos_y)));
    QTest::keyClick(&canvas(), Qt::Key_A, Qt::ControlModifier);
    ASSERT_EQ(icons().selected_count(), 10);
    ASSERT_EQ(canvas()._icon_widgets().size(), 2);
    Icon *grabbed = icons().widget_of(id_at(0));
    const QPoint grab(51, 54);
    QTest::mousePress(grabbed, Qt::LeftButton, {}, grab);
    QTest::mouseMove(grabbed, grab + QPoint(200, 0));
    QTest::mouseRelease(grabbed, Qt::LeftButton, {}, grab + QPoint(200, 0));

    // Each moved as the group did, kept on the canvas on its own: the far
    // items stop at its right edge.
    const int right = canvas().width() - Icon::TILE_WIDTH - 10;
    for (const core::DesktopItem &item : m_engine->get_desktop_items(m_workspace)) {
        const QPoint was = before.value(*item.id);
        const QPoint expected = was.x() < 1920 ? was + QPoint(200, 0) : QPoint(right, was.y());
        EXPECT_EQ(QPoint(int(item.pos_x), int(item.pos_y)), expected) << item.name.toStdString();
    }
    settle();
    EXPECT_EQ(canvas()._icon_widgets().size(), 10) << "all on the canvas now";
    expect_widgets_for_the_area_alone();

    // One undo entry puts every item back, widgets or not.
    canvas().undo().undo_last_workspace_action();
    for (const core::DesktopItem &item : m_engine->get_desktop_items(m_workspace))
        EXPECT_EQ(QPoint(int(item.pos_x), int(item.pos_y)), before.value(*item.id)) << item.name.toStdString();
    EXPECT_EQ(canvas()._icon_widgets().size(), 2);
}

} // namespace KESTRUNE_TEST_FILE
} // namespace kestrune
