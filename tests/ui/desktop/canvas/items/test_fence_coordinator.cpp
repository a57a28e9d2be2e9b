// The fence coordinator on a plain widget with a stand-in canvas: where a
// new fence is shown, how a reload sorts the fences of the last load, the
// list losing a fence destroyed elsewhere, and the drop target over
// overlapping fences.

#include "core/storage/database.h"
#include "core/engine/engine.h"
#include "support/test_env.h"
#include "ui/desktop/canvas/shared/fence_canvas.h"
#include "ui/desktop/canvas/items/fence_coordinator.h"
#include "ui/desktop/fence/fence.h"

#include <gtest/gtest.h>

#include <QPointer>
#include <QWidget>

#include <memory>
#include <ostream>

namespace KESTRUNE_TEST_FILE {

using namespace kestrune;
using ui::desktop::DesktopFenceWidget;
using ui::desktop::FenceCoordinator;

namespace {

// Records what the coordinator asks of its canvas; retired widgets are
// held here and deleted with the stand-in.
class RecordingFenceCanvas final : public ui::desktop::FenceCanvas
{
public:
    core::VirtualEngine *engine() const override { return m_engine; }
    const std::shared_ptr<core::DatabaseManager> &db() const override { return m_db; }
    platform::WindowsIntegration *win() const override { return nullptr; }
    ui::KestruneDock *dock() const override { return nullptr; }
    int _icon_area_height() const override { return 800; }
    void _restack_canvas_layers() override { ++restacks; }
    void load_workspace_icons(bool) override { ++reloads; }
    void retire_widgets(const QList<QWidget *> &widgets) override
    {
        for (QWidget *widget : widgets) {
            widget->hide();
            retired << widget;
        }
    }
    void connect_fence(DesktopFenceWidget *fence) override { connected << fence; }

    ~RecordingFenceCanvas() override
    {
        for (const QPointer<QWidget> &widget : std::as_const(retired))
            delete widget.data();
    }

    core::VirtualEngine *m_engine = nullptr;
    std::shared_ptr<core::DatabaseManager> m_db;
    int restacks = 0;
    int reloads = 0;
    QList<QPointer<QWidget>> retired;
    QList<DesktopFenceWidget *> connected;
};

class FenceCoordinatorStage : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_dir = test::makeTempDir(QStringLiteral("fence-coordinator"));
        m_host.m_db = std::make_shared<core::DatabaseManager>(m_dir + QStringLiteral("/kestrune.db"));
        m_engine = std::make_unique<core::VirtualEngine>(m_host.m_db);
        m_host.m_engine = m_engine.get();
        m_workspace = *m_engine->get_active_workspace().id;
        m_canvas.resize(1000, 800);
    }

    // A folder of the workspace with its desktop item at `at`.
    std::pair<core::DesktopItem, core::VirtualFolder> folder(const QString &name, const QPoint &at)
    {
        const core::VirtualFolder made = m_engine->create_virtual_folder(m_workspace, name);
        const core::DesktopItem item =
            m_engine->add_desktop_item(m_workspace, QStringLiteral("VIRTUAL_FOLDER"), name,
                                       QStringLiteral("virtual://%1").arg(*made.id), at.x(), at.y());
        return {item, *m_engine->get_virtual_folder(*made.id)};
    }

    DesktopFenceWidget *create(const QString &name, const QPoint &at)
    {
        const auto [item, made] = folder(name, at);
        return m_fences.create(item, made);
    }

    QString m_dir;
    std::unique_ptr<core::VirtualEngine> m_engine;
    qint64 m_workspace = 0;
    // The canvas goes first and takes its fences with it, while the list
    // they leave and the stand-in are still there.
    RecordingFenceCanvas m_host;
    FenceCoordinator m_fences{&m_canvas, m_host};
    QWidget m_canvas;
};

struct PlaceCase
{
    const char *name;
    QPoint stored;
    // The shown place, from the fence's size: -1 stands for "as far right
    // (or down) as the margin allows".
    QPoint shown;
};

std::ostream &operator<<(std::ostream &out, const PlaceCase &row)
{
    return out << row.name;
}

class FenceCoordinatorPlaces : public FenceCoordinatorStage, public ::testing::WithParamInterface<PlaceCase>
{
};

TEST_P(FenceCoordinatorPlaces, ANewFenceIsShownInsideTheCanvasAndItsStoredPlaceStays)
{
    const PlaceCase &row = GetParam();
    DesktopFenceWidget *fence = create(QStringLiteral("Docs"), row.stored);

    const QSize size = fence->size();
    const QPoint expected(row.shown.x() < 0 ? 1000 - size.width() - 10 : row.shown.x(),
                          row.shown.y() < 0 ? 800 - size.height() - 10 : row.shown.y());
    EXPECT_EQ(fence->pos(), expected);
    // Only shown there: the item keeps the place it was stored with.
    const core::DesktopItem stored = *m_engine->get_desktop_item_by_id(*fence->desktop_item().id);
    EXPECT_EQ(QPoint(int(stored.pos_x), int(stored.pos_y)), row.stored);
    // Made once, wired once, on show and over the icons.
    EXPECT_EQ(m_fences.widgets(), QList<DesktopFenceWidget *>{fence});
    EXPECT_EQ(m_host.connected, QList<DesktopFenceWidget *>{fence});
    EXPECT_TRUE(fence->isVisibleTo(&m_canvas));
    EXPECT_GE(m_host.restacks, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Places, FenceCoordinatorPlaces,
    ::testing::Values(PlaceCase{"inside", QPoint(100, 120), QPoint(100, 120)},
                      PlaceCase{"left_of_and_above", QPoint(-50, 10), QPoint(10, 60)},
                      PlaceCase{"past_the_right_and_bottom", QPoint(990, 790), QPoint(-1, -1)},
                      PlaceCase{"under_the_top_margin", QPoint(400, 59), QPoint(400, 60)}),
    [](const ::testing::TestParamInfo<PlaceCase> &info) { return std::string(info.param.name); });

TEST_F(FenceCoordinatorStage, AFenceDestroyedByAnotherRoadLeavesTheList)
{
    DesktopFenceWidget *first = create(QStringLiteral("One"), QPoint(100, 100));
    DesktopFenceWidget *second = create(QStringLiteral("Two"), QPoint(500, 100));

    delete first;

    EXPECT_EQ(m_fences.widgets(), QList<DesktopFenceWidget *>{second});
}

TEST_F(FenceCoordinatorStage, AReloadKeepsTheUnchangedFenceSparesForeignOnesAndRetiresTheRest)
{
    DesktopFenceWidget *unchanged = create(QStringLiteral("Same"), QPoint(100, 100));
    DesktopFenceWidget *renamed = create(QStringLiteral("Renamed"), QPoint(500, 100));
    const QList<DesktopFenceWidget *> previous = m_fences.take_all();
    ASSERT_TRUE(m_fences.widgets().isEmpty());

    core::VirtualFolder new_name = renamed->virtual_folder();
    new_name.name = QStringLiteral("Renamed again");
    const QList<std::pair<core::DesktopItem, core::VirtualFolder>> wanted{
        {unchanged->desktop_item(), unchanged->virtual_folder()},
        {renamed->desktop_item(), new_name},
    };

    // The same workspace again: a changed fence is built anew.
    QList<DesktopFenceWidget *> spare;
    const QHash<qint64, DesktopFenceWidget *> kept = m_fences.keep_unchanged(previous, wanted, m_workspace, spare);
    EXPECT_EQ(kept.value(unchanged->folder_id()), unchanged);
    EXPECT_EQ(kept.size(), 1);
    EXPECT_TRUE(spare.isEmpty());
    EXPECT_EQ(m_host.retired, QList<QPointer<QWidget>>{renamed});

    // A switch: a fence of the last workspace may show the next one's
    // folder, so it is kept aside instead.
    QList<DesktopFenceWidget *> spare_on_switch;
    const QHash<qint64, DesktopFenceWidget *> kept_on_switch =
        m_fences.keep_unchanged({unchanged}, {}, m_workspace + 1, spare_on_switch);
    EXPECT_TRUE(kept_on_switch.isEmpty());
    EXPECT_EQ(spare_on_switch, QList<DesktopFenceWidget *>{unchanged});
    EXPECT_EQ(m_host.retired.size(), 1);
}

TEST_F(FenceCoordinatorStage, TakingTheFencesRetiresOneMadeOutsideTheList)
{
    DesktopFenceWidget *listed = create(QStringLiteral("Listed"), QPoint(100, 100));
    const auto [item, made] = folder(QStringLiteral("Stray"), QPoint(500, 100));
    auto *stray = new DesktopFenceWidget(m_host.m_db, m_engine.get(), nullptr, item, made, &m_canvas);

    EXPECT_EQ(m_fences.take_all(), QList<DesktopFenceWidget *>{listed});
    EXPECT_EQ(m_host.retired, QList<QPointer<QWidget>>{stray});
}

TEST_F(FenceCoordinatorStage, TheDropTargetIsTheTopFenceUnderThePointAndNoOther)
{
    DesktopFenceWidget *lower = create(QStringLiteral("Lower"), QPoint(100, 100));
    DesktopFenceWidget *upper = create(QStringLiteral("Upper"), QPoint(150, 150));
    m_canvas.show();
    const QPoint both(160, 160);
    ASSERT_TRUE(lower->geometry().contains(both) && upper->geometry().contains(both));

    EXPECT_EQ(m_fences.fence_at(both), upper);
    EXPECT_EQ(m_fences.fence_at(QPoint(110, 110)), lower);
    EXPECT_EQ(m_fences.fence_at(QPoint(990, 790)), nullptr);

    m_fences.show_drop_target(m_fences.fence_at(both));
    EXPECT_TRUE(upper->drop_hovered());
    EXPECT_FALSE(lower->drop_hovered());
    m_fences.show_drop_target(nullptr);
    EXPECT_FALSE(upper->drop_hovered());
    EXPECT_FALSE(lower->drop_hovered());

    // A hidden fence takes no drop: the one below it does.
    upper->hide();
    EXPECT_EQ(m_fences.fence_at(both), lower);
}

} // namespace

} // namespace KESTRUNE_TEST_FILE
