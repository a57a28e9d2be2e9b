// The fence widget on its own: its size and opacity from the folder and the
// settings, its header buttons and the signals they send, and its entries.

#include "core/database.h"
#include "core/engine.h"
#include "support/test_env.h"
#include "ui/desktop/fence.h"
#include "ui/styles/palette.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <ostream>

using namespace kestrune;
using core::DatabaseManager;
using core::VirtualEngine;
using ui::desktop::DesktopFenceWidget;

namespace {

// Checks one folder's fence widget against a real database in a temporary directory. SetUp gives
// each test its own database, engine and workspace; folder() creates a folder there and make()
// shows a parentless fence for it. The tests then read the fence's getters, look up its child
// widgets by object name, or record its signals. What a fence takes in at construction, such as
// the stored opacity or the first entries, has to be in place before make() runs. The table tests
// derive from the same fixture, so their rows start equally fresh.
class FenceWidget : public ::testing::Test
{
protected:
    // The order matters: the directory holds the database file, the engine works on that database,
    // and the workspace id comes from the engine. The last step relies on a newly made database
    // already having an active workspace with an id.
    void SetUp() override
    {
        m_dir = test::makeTempDir(QStringLiteral("fence"));
        m_db = std::make_shared<DatabaseManager>(m_dir + QStringLiteral("/kestrune.db"));
        m_engine = std::make_unique<VirtualEngine>(m_db);
        m_workspace = *m_engine->get_active_workspace().id;
    }

    // Returns the folder by value, so a test may change fields such as fence_width on its copy and
    // hand that to make(); nothing is written back to the database.
    core::VirtualFolder folder(const QString &name = QStringLiteral("Projects"))
    {
        return m_engine->create_virtual_folder(m_workspace, name);
    }

    // The desktop item is built in memory only and supplies the position; the name and size come
    // from the folder. The fence is shown here because isVisible() on a child button is false
    // while its window is hidden.
    std::unique_ptr<DesktopFenceWidget> make(const core::VirtualFolder &vf, QPoint at = QPoint(40, 80))
    {
        core::DesktopItem item;
        // A fixed id for the item, separate from the folder's: the header signals are expected to
        // carry the folder's id, not this one.
        item.id = 7;
        item.item_type = QStringLiteral("VIRTUAL_FOLDER");
        item.name = vf.name;
        item.pos_x = at.x();
        item.pos_y = at.y();
        // With no parent the fence is a window of its own, so the returned pointer is its only
        // owner and its geometry is in screen coordinates.
        auto fence = std::make_unique<DesktopFenceWidget>(m_db, item, vf, nullptr);
        fence->show();
        return fence;
    }

    // Creates a real one-byte file beside the database, so a test has an existing path to link
    // into a folder.
    QString file(const QString &name)
    {
        const QString path = QDir(m_dir).filePath(name);
        test::writeFile(path, "x");
        return path;
    }

    QString m_dir;
    std::shared_ptr<DatabaseManager> m_db;
    std::unique_ptr<VirtualEngine> m_engine;
    qint64 m_workspace = 0;
};

// ------------------------------------------------------------ size

struct SizeRow
{
    // Serves as the printed value and as the test's name suffix, so it must be unique in its table
    // and use only letters, digits and underscores, or GoogleTest rejects it.
    const char *name;
    qint64 width;
    qint64 height;
    QSize expected;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of the row
// type; without it a failing row is printed as raw bytes.
void PrintTo(const SizeRow &row, std::ostream *os)
{
    *os << row.name;
}

class FenceSize : public FenceWidget, public ::testing::WithParamInterface<SizeRow>
{
};

TEST_P(FenceSize, FromTheFolderWithinTheLimits)
{
    const SizeRow &row = GetParam();
    core::VirtualFolder vf = folder();
    vf.fence_width = row.width;
    vf.fence_height = row.height;
    const auto fence = make(vf, QPoint(120, 90));
    // Compares the whole rectangle, so a size that gets corrected must also leave the top left
    // corner at (120, 90).
    EXPECT_EQ(fence->geometry(), QRect(QPoint(120, 90), row.expected));
}

// Each side is limited by itself, width to 240..1200 and height to 170..900, bounds included: 5000
// by 2000 becomes 1200 by 900. Zero means nothing stored and gives the default 360 by 270, while
// -10 counts as a number and is raised to the minimum.
INSTANTIATE_TEST_SUITE_P(Rows, FenceSize,
                         ::testing::Values(SizeRow{"none_stored_gives_360_by_270", 0, 0, {360, 270}},
                                           SizeRow{"kept_as_stored", 500, 400, {500, 400}},
                                           SizeRow{"too_small_grows", 100, 100, {240, 170}},
                                           SizeRow{"too_large_shrinks", 5000, 2000, {1200, 900}},
                                           SizeRow{"at_the_limits", 240, 900, {240, 900}},
                                           SizeRow{"negative_grows", -10, -10, {240, 170}}),
                         [](const auto &info) { return std::string(info.param.name); });

// ------------------------------------------------------------ opacity

struct OpacityRow
{
    const char *name;
    // An empty optional leaves the setting unwritten, which is a different case from storing text
    // that is no number, though both end at the default.
    std::optional<QString> stored;
    int expected;
};

void PrintTo(const OpacityRow &row, std::ostream *os)
{
    *os << row.name;
}

class FenceOpacityStart : public FenceWidget, public ::testing::WithParamInterface<OpacityRow>
{
};

TEST_P(FenceOpacityStart, FromTheSettingClamped)
{
    const OpacityRow &row = GetParam();
    // Written before the fence is made, since the test reads the opacity the fence starts with.
    if (row.stored)
        m_db->set_setting(QStringLiteral("fence_opacity"), *row.stored);
    // The temporary fence lives until the end of the full expression, long enough for its opacity
    // to be read.
    EXPECT_EQ(make(folder())->opacity_pct(), row.expected);
}

// The limits are 20 and 95 and the default is 77. The text " 60.5 " shows two rules at once:
// surrounding blanks are ignored, and a half goes to the even neighbour, giving 60 where rounding
// up would give 61.
INSTANTIATE_TEST_SUITE_P(Rows, FenceOpacityStart,
                         ::testing::Values(OpacityRow{"nothing_stored", std::nullopt, 77},
                                           OpacityRow{"a_stored_value", QStringLiteral("60"), 60},
                                           OpacityRow{"below_the_floor", QStringLiteral("10"), 20},
                                           OpacityRow{"above_the_ceiling", QStringLiteral("150"), 95},
                                           OpacityRow{"a_half_rounds_to_even", QStringLiteral(" 60.5 "), 60},
                                           OpacityRow{"not_a_number", QStringLiteral("dim"), 77}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(FenceWidget, OpacityIsClampedWhenSet)
{
    const auto fence = make(folder());
    // The three values go to the same fence in turn, so 42 arriving after the clamped 20 also
    // shows that an earlier limit does not stick.
    for (const auto &[given, shown] : {std::pair{150, 95}, std::pair{5, 20}, std::pair{42, 42}}) {
        fence->set_opacity_pct(given);
        EXPECT_EQ(fence->opacity_pct(), shown) << given;
    }
}

// A fence made on a widget that is no canvas has no database: it still
// shows, at the default opacity and without entries.
TEST_F(FenceWidget, WithoutACanvasParentItShowsNoEntries)
{
    // Declared before the fence so that it is destroyed after it: a parent that went first would
    // try to delete a child living on the stack.
    QWidget host;
    core::VirtualFolder vf = folder();
    // A stored value other than the default: if the fence did reach the database it would show 30
    // and the check below would fail.
    m_db->set_setting(QStringLiteral("fence_opacity"), QStringLiteral("30"));
    DesktopFenceWidget fence(core::DesktopItem{}, vf, &host);
    EXPECT_EQ(fence.opacity_pct(), ui::desktop::DEFAULT_FENCE_OPACITY);
    EXPECT_TRUE(fence.entry_names().isEmpty());
}

// ------------------------------------------------------------ order buttons

struct OrderRow
{
    const char *name;
    bool can_up;
    bool can_down;
};

void PrintTo(const OrderRow &row, std::ostream *os)
{
    *os << row.name;
}

class FenceOrderButtons : public FenceWidget, public ::testing::WithParamInterface<OrderRow>
{
};

// The pair and its separator appear together as soon as one direction is possible, and the
// impossible direction stays visible but disabled. For top_of_a_column (up false, down true) both
// buttons show and only the down button can be clicked.
TEST_P(FenceOrderButtons, ShownWhenEitherMayBeUsedEnabledEachByItsOwnFlag)
{
    const OrderRow &row = GetParam();
    const auto fence = make(folder());
    auto *up = fence->findChild<QToolButton *>(QStringLiteral("btn_move_up"));
    auto *down = fence->findChild<QToolButton *>(QStringLiteral("btn_move_down"));
    auto *sep = fence->findChild<QFrame *>(QStringLiteral("_hdr_sep"));
    // Stops the test here if a name no longer matches a child, as the pointers are used without
    // further checks.
    ASSERT_TRUE(up && down && sep);
    // From the opposite state, so each flag has to change.
    fence->set_move_order_enabled(!row.can_up, !row.can_down);

    fence->set_move_order_enabled(row.can_up, row.can_down);

    const bool shown = row.can_up || row.can_down;
    EXPECT_EQ(up->isVisible(), shown);
    EXPECT_EQ(down->isVisible(), shown);
    EXPECT_EQ(sep->isVisible(), shown);
    EXPECT_EQ(up->isEnabled(), row.can_up);
    EXPECT_EQ(down->isEnabled(), row.can_down);
    EXPECT_EQ(fence->can_move_up(), row.can_up);
    EXPECT_EQ(fence->can_move_down(), row.can_down);
}

INSTANTIATE_TEST_SUITE_P(Rows, FenceOrderButtons,
                         ::testing::Values(OrderRow{"neither_hides_both", false, false},
                                           OrderRow{"top_of_a_column", false, true},
                                           OrderRow{"middle_of_a_column", true, true},
                                           OrderRow{"bottom_of_a_column", true, false}),
                         [](const auto &info) { return std::string(info.param.name); });

// Without a call to set_move_order_enabled() both buttons stay hidden, even though the fence
// itself is shown.
TEST_F(FenceWidget, ANewFenceShowsNoOrderButtons)
{
    const auto fence = make(folder());
    EXPECT_FALSE(fence->findChild<QToolButton *>(QStringLiteral("btn_move_up"))->isVisible());
    EXPECT_FALSE(fence->findChild<QToolButton *>(QStringLiteral("btn_move_down"))->isVisible());
}

// ------------------------------------------------------------ header signals

TEST_F(FenceWidget, HeaderButtonsSendTheirRequests)
{
    const core::VirtualFolder vf = folder(QStringLiteral("Design"));
    const auto fence = make(vf);
    // Both directions must be allowed first, or the two order buttons would be hidden and disabled
    // and their clicks would send nothing.
    fence->set_move_order_enabled(true, true);
    QStringList heard;
    // All four handlers append to one list, so the single comparison at the end covers the
    // arguments, the order and any extra signal among these four.
    QObject::connect(fence.get(), &DesktopFenceWidget::move_order_requested,
                     [&](qint64 id, int direction) { heard << QStringLiteral("order %1 %2").arg(id).arg(direction); });
    QObject::connect(fence.get(), &DesktopFenceWidget::send_to_right_requested,
                     [&](qint64 id) { heard << QStringLiteral("right %1").arg(id); });
    QObject::connect(fence.get(), &DesktopFenceWidget::open_window_requested,
                     [&](qint64 id, const QString &name) { heard << QStringLiteral("open %1 %2").arg(id).arg(name); });
    QObject::connect(fence.get(), &DesktopFenceWidget::collapse_requested,
                     [&](qint64 id) { heard << QStringLiteral("collapse %1").arg(id); });

    for (const char *name : {"btn_move_up", "btn_move_down", "btn_send_right", "btn_open", "btn_collapse"}) {
        auto *button = fence->findChild<QToolButton *>(QString::fromLatin1(name));
        ASSERT_NE(button, nullptr) << name;
        QTest::mouseClick(button, Qt::LeftButton);
    }

    const qint64 id = *vf.id;
    // The two order buttons share one signal and differ in the direction: -1 for up, 1 for down.
    // The open request also carries the folder's name.
    EXPECT_EQ(heard, (QStringList{QStringLiteral("order %1 -1").arg(id), QStringLiteral("order %1 1").arg(id),
                                  QStringLiteral("right %1").arg(id), QStringLiteral("open %1 Design").arg(id),
                                  QStringLiteral("collapse %1").arg(id)}));
}

TEST_F(FenceWidget, ADisabledOrderButtonSendsNothing)
{
    const auto fence = make(folder());
    // Down is allowed so that the up button is visible though disabled; the silence then comes
    // from its disabled state and not from its being hidden.
    fence->set_move_order_enabled(false, true);
    QSignalSpy spy(fence.get(), &DesktopFenceWidget::move_order_requested);

    QTest::mouseClick(fence->findChild<QToolButton *>(QStringLiteral("btn_move_up")), Qt::LeftButton);

    EXPECT_EQ(spy.count(), 0);
}

// ------------------------------------------------------------ entries and title

TEST_F(FenceWidget, ReloadReadsTheFoldersEntriesAgain)
{
    const core::VirtualFolder vf = folder();
    ASSERT_TRUE(m_engine->link_path_to_virtual_folder(*vf.id, file(QStringLiteral("a.txt"))).has_value());
    const auto fence = make(vf);
    EXPECT_EQ(fence->entry_names(), QStringList{QStringLiteral("a.txt")});

    ASSERT_TRUE(m_engine->link_path_to_virtual_folder(*vf.id, file(QStringLiteral("b.txt"))).has_value());
    // The fence keeps the list it loaded: a link added through the engine shows up only after
    // reload_items().
    EXPECT_EQ(fence->entry_names(), QStringList{QStringLiteral("a.txt")});
    fence->reload_items();

    EXPECT_EQ(fence->entry_names(), (QStringList{QStringLiteral("a.txt"), QStringLiteral("b.txt")}));
    const auto *count = fence->findChild<QLabel *>(QStringLiteral("FenceCount"));
    ASSERT_NE(count, nullptr);
    // The count label has to follow the reload too, not just the list of names.
    EXPECT_EQ(count->text(), QStringLiteral("2"));
}

TEST_F(FenceWidget, TheTitleShowsTheNameAsPlainText)
{
    const auto fence = make(folder(QStringLiteral("<b>x</b>")));
    // Handles the events still pending after show() before the label is read.
    QCoreApplication::processEvents();
    const auto *title = fence->findChild<QLabel *>(QStringLiteral("FenceTitle"));
    ASSERT_NE(title, nullptr);
    // With automatic format detection Qt would take this name for markup and draw a bold x; plain
    // text shows the tags as typed.
    EXPECT_EQ(title->textFormat(), Qt::PlainText);
    EXPECT_EQ(title->text(), QStringLiteral("<b>x</b>"));
}

TEST_F(FenceWidget, ALongTitleIsElidedToItsRoom)
{
    const QString name = QStringLiteral("A folder name far longer than any fence could show in its header");
    const auto fence = make(folder(name));
    QCoreApplication::processEvents();
    const auto *title = fence->findChild<QLabel *>(QStringLiteral("FenceTitle"));
    ASSERT_NE(title, nullptr);
    EXPECT_NE(title->text(), name);
    // U+2026 is the ellipsis character. Only the label is shortened; folder_name() below must
    // still return the full name.
    EXPECT_TRUE(title->text().endsWith(QChar(0x2026)));
    EXPECT_EQ(fence->folder_name(), name);
}

TEST_F(FenceWidget, DropHoverIsStoredAndCleanupIsRepeatable)
{
    const auto fence = make(folder());
    fence->set_drop_hovered(true);
    EXPECT_TRUE(fence->drop_hovered());
    fence->set_drop_hovered(false);
    EXPECT_FALSE(fence->drop_hovered());
    fence->cleanup_signals();
    // The second call is the point of the test: cleaning up a fence that is already disposed must
    // do no harm.
    fence->cleanup_signals();
    EXPECT_TRUE(fence->disposed());
}

// Pictures of two fences, one with its order buttons, under two themes,
// for a person to look at; made only when a folder for them is named.
TEST_F(FenceWidget, Pictures)
{
    const QString shots = qEnvironmentVariable("KESTRUNE_SHOTS_DIR");
    if (shots.isEmpty())
        GTEST_SKIP() << "KESTRUNE_SHOTS_DIR names no folder for pictures";
    core::VirtualFolder work = folder(QStringLiteral("Work <b>drafts</b>"));
    for (const char *name : {"Budget 2027.xlsx", "Roadmap.pdf", "Team notes.md", "Logo.svg"})
        m_engine->link_path_to_virtual_folder(*work.id, file(QString::fromLatin1(name)));
    core::VirtualFolder media = folder(QStringLiteral("Media"));
    for (const char *name : {"Holiday.mp4", "Song.mp3"})
        m_engine->link_path_to_virtual_folder(*media.id, file(QString::fromLatin1(name)));
    media.fence_width = 300;
    media.fence_height = 200;
    for (const char *theme : {"liquid_glass", "mica_dark"}) {
        // Set before the fences are built, so that they are created under the theme being
        // pictured.
        ui::styles::set_active_theme(QString::fromLatin1(theme));
        // Made anew for each theme. It owns the two fences below, which go with it at the end of
        // the pass.
        QWidget backdrop;
        backdrop.resize(760, 340);
        // A painted backdrop: a style sheet on it would cascade into the fences.
        QLinearGradient gradient(0, 0, 760, 340);
        gradient.setColorAt(0, QColor(0x3B, 0x5B, 0x8C));
        gradient.setColorAt(1, QColor(0x7A, 0x4E, 0x8C));
        QPalette palette = backdrop.palette();
        palette.setBrush(QPalette::Window, gradient);
        backdrop.setPalette(palette);
        backdrop.setAutoFillBackground(true);
        core::DesktopItem item;
        item.id = 1;
        item.pos_x = 20;
        item.pos_y = 20;
        auto *with_order = new DesktopFenceWidget(m_db, item, work, &backdrop);
        with_order->set_move_order_enabled(false, true);
        // The same item is reused for the second fence, moved right to stand beside the first; at
        // 300 wide it ends at 720, inside the 760 of the backdrop.
        item.pos_x = 420;
        auto *plain = new DesktopFenceWidget(m_db, item, media, &backdrop);
        plain->set_opacity_pct(55);
        backdrop.show();
        QCoreApplication::processEvents();
        // Saving does not create directories, so a named folder that does not exist makes this
        // check fail.
        EXPECT_TRUE(backdrop.grab().save(QStringLiteral("%1/fences_%2.png").arg(shots, QString::fromLatin1(theme))));
    }
    // The active theme outlives the fixture, so it is put back for the tests that run later in the
    // same process.
    ui::styles::set_active_theme(std::nullopt);
}

} // namespace
