#include "core/storage/database.h"
#include "core/engine/engine.h"
#include "core/storage/sqlite.h"
#include "support/event_wait.h"
#include "support/test_env.h"
#include "ui/desktop/canvas/canvas.h"
#include "ui/desktop/dock/dock.h"
#include "ui/desktop/dock/shared/dock_capsule_frame.h"
#include "ui/desktop/dock/dock_drag_handle.h"
#include "ui/desktop/dock/dock_workspace_button.h"
#include "ui/glass/glass_backdrop.h"
#include "ui/glass/liquid_glass.h"
#include "ui/widgets/smooth_button.h"
#include "ui/styles/palette.h"
#include "ui/desktop/session/desktop_session.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QScreen>
#include <QTextDocument>
#include <QTimer>

#include <memory>
#include <optional>
#include <ostream>
#include <string>

namespace KESTRUNE_TEST_FILE {

using kestrune::core::DatabaseManager;
using kestrune::core::VirtualEngine;
using kestrune::ui::KestruneDock;
using kestrune::ui::SmoothButton;
namespace styles = kestrune::ui::styles;

// The program's canvas over a one-colour wallpaper: the glass finds it as
// the visible top-level widget of that class name and reads the colour of
// the workspace it shows.
namespace dock_test {

class WallpaperCanvas
{
public:
    WallpaperCanvas(std::shared_ptr<DatabaseManager> db, qint64 workspace_id, const QColor &color)
        : m_engine(db)
        , m_workspace_id(workspace_id)
    {
        store(color);
        m_canvas = kestrune::ui::desktop::DesktopSession::build_canvas(std::move(db));
    }

    void show() { m_canvas->show(); }
    ::KestruneCanvas &canvas() { return *m_canvas; }
    QRect geometry() const { return m_canvas->geometry(); }

    // Shows the workspace again with its new colour.
    void set_color(const QColor &color)
    {
        store(color);
        m_canvas->switch_workspace(m_workspace_id);
    }

private:
    void store(const QColor &color)
    {
        m_engine.update_workspace_wallpaper(m_workspace_id, QStringLiteral("COLOR"), color.name());
    }

    VirtualEngine m_engine;
    qint64 m_workspace_id;
    std::unique_ptr<::KestruneCanvas> m_canvas;
};

} // namespace dock_test

namespace {

const QColor kLightWall(0xF4, 0xF1, 0xE8);
const QColor kDarkWall(0x10, 0x14, 0x24);

class DockTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        styles::set_active_theme(QStringLiteral("liquid_glass"));
        m_dir = kestrune::test::makeTempDir(QStringLiteral("dock"));
        m_db = std::make_shared<DatabaseManager>(m_dir + QStringLiteral("/kestrune.db"));
        m_engine = std::make_unique<VirtualEngine>(m_db);
        // Only the workspaces of the test, not the starter set.
        m_db->transaction([](kestrune::core::Connection &conn) { conn.execute(QStringLiteral("DELETE FROM workspaces")); });
        m_work = *m_engine->create_workspace(QStringLiteral("Work")).id;
        m_home = *m_engine->create_workspace(QStringLiteral("Home")).id;
        m_engine->set_active_workspace(m_work);
    }

    void TearDown() override { styles::set_active_theme(std::nullopt); }

    KestruneDock &dock()
    {
        if (!m_dock)
            m_dock = std::make_unique<KestruneDock>(m_db);
        return *m_dock;
    }

    // The buttons of `of`, or of the fixture's own dock.
    QList<SmoothButton *> workspaceButtons(KestruneDock *of = nullptr)
    {
        QList<SmoothButton *> buttons;
        KestruneDock &owner = of ? *of : dock();
        for (SmoothButton *button : owner.findChildren<SmoothButton *>(QStringLiteral("dockWorkspaceButton"))) {
            if (!button->isHidden())
                buttons << button;
        }
        std::sort(buttons.begin(), buttons.end(), [](const QWidget *a, const QWidget *b) { return a->x() < b->x(); });
        return buttons;
    }

    SmoothButton *buttonFor(qint64 workspace_id, KestruneDock *of = nullptr)
    {
        for (SmoothButton *button : workspaceButtons(of)) {
            if (button->property("workspace_id").toLongLong() == workspace_id)
                return button;
        }
        return nullptr;
    }

    SmoothButton *child(const char *name) { return dock().findChild<SmoothButton *>(QLatin1String(name)); }

    // Whether the bar marks the button's workspace as the active one.
    static bool isCurrent(SmoothButton *button)
    {
        auto *workspace = qobject_cast<kestrune::ui::DockWorkspaceButton *>(button);
        return workspace && workspace->is_active();
    }

    static QString workspaceName(SmoothButton *button)
    {
        auto *workspace = qobject_cast<kestrune::ui::DockWorkspaceButton *>(button);
        return workspace ? workspace->workspace().name : QString();
    }

    QString m_dir;
    std::shared_ptr<DatabaseManager> m_db;
    std::unique_ptr<VirtualEngine> m_engine;
    std::unique_ptr<KestruneDock> m_dock;
    qint64 m_work = 0;
    qint64 m_home = 0;
};

// What the dock emitted while this object lived.
struct DockSignals
{
    explicit DockSignals(KestruneDock &dock)
    {
        QObject::connect(&dock, &KestruneDock::toggle_virtual_desktop, &context, [this] { ++toggled; });
        QObject::connect(&dock, &KestruneDock::changes_bell_clicked, &context, [this] { ++bell; });
        QObject::connect(&dock, &KestruneDock::workspace_switched, &context,
                         [this](qint64 id) { switched << id; });
    }

    QObject context;
    int toggled = 0;
    int bell = 0;
    QList<qint64> switched;
};

// The text colour a button's style sheet gives it.
QString styleColor(const QWidget *button)
{
    const QString sheet = button->styleSheet();
    const qsizetype at = sheet.indexOf(QStringLiteral("color: "));
    return at < 0 ? QString() : sheet.mid(at + 7, 7);
}

// A push button's text as it shows on screen: "&&" is one "&", a single "&"
// only marks the shortcut letter after it.
QString shownText(const QPushButton *button)
{
    const QString text = button->text();
    QString shown;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != QLatin1Char('&'))
            shown += text[i];
        else if (i + 1 < text.size() && text[i + 1] == QLatin1Char('&'))
            shown += text[++i];
    }
    return shown;
}

TEST_F(DockTest, IsAFramelessTranslucentWindowAtTheTopCentreOfThePrimaryScreen)
{
    const Qt::WindowFlags flags = dock().windowFlags();
    EXPECT_TRUE(flags.testFlag(Qt::Window));
    EXPECT_TRUE(flags.testFlag(Qt::Tool));
    EXPECT_TRUE(flags.testFlag(Qt::FramelessWindowHint));
    EXPECT_EQ(dock().parentWidget(), nullptr);
    EXPECT_TRUE(dock().testAttribute(Qt::WA_TranslucentBackground));
    // A tool window: it floats with the program and has no taskbar entry.
    EXPECT_TRUE(flags.testFlag(Qt::Tool));
    EXPECT_EQ(dock().canvas(), nullptr);

    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_EQ(dock().height(), kestrune::ui::DOCK_BAR_HEIGHT + kestrune::ui::SHADOW_SPACE);
    EXPECT_EQ(dock().y(), area.top() + 8);
    EXPECT_LE(std::abs(dock().geometry().center().x() - area.center().x()), 1);
    EXPECT_LE(dock().width(), area.width() - 20);
}

// The dock paints in the theme stored for it, and makes it the active one.
TEST_F(DockTest, OtherThemesLeaveNoShadowBandBelowTheBar)
{
    m_db->set_setting(QStringLiteral("dock_theme"), QStringLiteral("mica_dark"));
    EXPECT_EQ(dock().height(), kestrune::ui::DOCK_BAR_HEIGHT);
    EXPECT_EQ(dock().capsule()->height(), kestrune::ui::DOCK_BAR_HEIGHT);
    EXPECT_EQ(dock()._expanded_height(), kestrune::ui::DOCK_BAR_HEIGHT);
    EXPECT_EQ(styles::active_theme(), QStringLiteral("mica_dark"));
}

TEST_F(DockTest, UnderGlassTheWindowIsTallerThanItsCapsuleByTheShadowBand)
{
    EXPECT_EQ(dock().height(), kestrune::ui::DOCK_BAR_HEIGHT + kestrune::ui::GLASS_SHADOW_SPACE);
    EXPECT_EQ(dock()._expanded_height(), 62);
    EXPECT_EQ(dock().capsule()->height(), kestrune::ui::DOCK_BAR_HEIGHT);
    // The capsule keeps the bar's height however often it is fixed again.
    dock()._apply_shadow_space();
    EXPECT_EQ(dock().capsule()->height(), kestrune::ui::DOCK_BAR_HEIGHT);
    EXPECT_EQ(dock().height(), 62);
}

struct ButtonSignalRow
{
    const char *name;
    const char *button; // object name; empty for the "Home" workspace button
    const char *signal;
};

void PrintTo(const ButtonSignalRow &row, std::ostream *os)
{
    *os << row.name;
}

class DockButtonSignals : public DockTest, public ::testing::WithParamInterface<ButtonSignalRow>
{
};

TEST_P(DockButtonSignals, ClickEmitsOnlyItsSignalOnce)
{
    const ButtonSignalRow &row = GetParam();
    const DockSignals emitted(dock());
    SmoothButton *button = *row.button ? child(row.button) : buttonFor(m_home);
    ASSERT_NE(button, nullptr);

    button->click();

    const QString signal = QLatin1String(row.signal);
    EXPECT_EQ(emitted.toggled, signal == QLatin1String("toggle") ? 1 : 0);
    EXPECT_EQ(emitted.bell, signal == QLatin1String("bell") ? 1 : 0);
    const QList<qint64> expected = signal == QLatin1String("switched") ? QList<qint64>{m_home} : QList<qint64>{};
    EXPECT_EQ(emitted.switched, expected);
}

INSTANTIATE_TEST_SUITE_P(Buttons, DockButtonSignals,
                         ::testing::Values(ButtonSignalRow{"native_toggle", "dockNativeToggle", "toggle"},
                                           ButtonSignalRow{"bell", "dockChangesBell", "bell"},
                                           ButtonSignalRow{"workspace", "", "switched"}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(DockTest, WorkspaceClickMakesItCurrentAndActive)
{
    buttonFor(m_home)->click();

    EXPECT_EQ(*m_engine->get_active_workspace().id, m_home);
    EXPECT_TRUE(isCurrent(buttonFor(m_home)));
    EXPECT_FALSE(isCurrent(buttonFor(m_work)));
}

TEST_F(DockTest, SelectingAnUnknownWorkspaceDoesNothing)
{
    const DockSignals emitted(dock());

    dock().select_workspace_by_id(m_home + 1000);

    EXPECT_TRUE(emitted.switched.isEmpty());
    EXPECT_EQ(*m_engine->get_active_workspace().id, m_work);
    EXPECT_TRUE(isCurrent(buttonFor(m_work)));
}

TEST_F(DockTest, SelectingShowsTheVirtualDesktopAgain)
{
    dock().set_virtual_desktop_visibility(false);
    const DockSignals emitted(dock());

    dock().select_workspace_by_id(m_work);

    EXPECT_EQ(emitted.switched, QList<qint64>{m_work});
    EXPECT_TRUE(dock().is_virtual_desktop_visible());
    EXPECT_TRUE(isCurrent(buttonFor(m_work)));
}

struct BadgeRow
{
    const char *name;
    int count;
    int kept;
    const char *text;
};

void PrintTo(const BadgeRow &row, std::ostream *os)
{
    *os << row.name;
}

class DockBadge : public DockTest, public ::testing::WithParamInterface<BadgeRow>
{
};

TEST_P(DockBadge, KeepsTheCountAndShowsItOnTheBell)
{
    const BadgeRow &row = GetParam();
    const int quietWidth = dock().width();

    dock().set_changes_badge_count(row.count);

    EXPECT_EQ(dock().changes_badge_count(), row.kept);
    SmoothButton *bell = child("dockChangesBell");
    ASSERT_NE(bell, nullptr);
    EXPECT_EQ(bell->text(), QLatin1String(row.text));
    if (row.kept == 0) {
        EXPECT_EQ(bell->size(), QSize(32, 32));
        EXPECT_EQ(dock().width(), quietWidth);
    } else {
        EXPECT_GE(bell->width(), 44);
        // The bar is fitted again around the wider bell.
        EXPECT_GT(dock().width(), quietWidth);
    }
}

INSTANTIATE_TEST_SUITE_P(Counts, DockBadge,
                         ::testing::Values(BadgeRow{"negative", -3, 0, ""}, BadgeRow{"zero", 0, 0, ""},
                                           BadgeRow{"one", 1, 1, " 1"}, BadgeRow{"ninety_nine", 99, 99, " 99"},
                                           BadgeRow{"over_ninety_nine", 100, 100, " 99+"}),
                         [](const auto &info) { return std::string(info.param.name); });

// Each change of the count fits the width again around the bell, with the
// wider floor of that refit; the next rebuild gives the bar's own width.
TEST_F(DockTest, BadgeGoesQuietAgain)
{
    const int quietWidth = dock().width();
    dock().set_changes_badge_count(12);
    dock().set_changes_badge_count(0);

    EXPECT_EQ(child("dockChangesBell")->text(), QString());
    EXPECT_EQ(child("dockChangesBell")->size(), QSize(32, 32));
    EXPECT_EQ(dock().width(), 660);
    dock().refresh_dock();
    EXPECT_EQ(dock().width(), quietWidth);
}

TEST_F(DockTest, VisibilityIsRecordedAndShownOnTheToggle)
{
    SmoothButton *toggle = child("dockNativeToggle");
    ASSERT_NE(toggle, nullptr);
    QTimer *level = dock()._zorder_timer();
    ASSERT_NE(level, nullptr);
    EXPECT_TRUE(dock().is_virtual_desktop_visible());
    EXPECT_EQ(toggle->text(), QStringLiteral(" Native Desktop"));
    EXPECT_FALSE(level->isActive());

    dock().set_virtual_desktop_visibility(false);
    EXPECT_FALSE(dock().is_virtual_desktop_visible());
    EXPECT_EQ(toggle->text(), QStringLiteral(" Virtual Desktop"));
    // No workspace is on screen while the native desktop is.
    EXPECT_FALSE(isCurrent(buttonFor(m_work)));
    // The level is watched while the native desktop is in front.
    EXPECT_TRUE(level->isActive());
    EXPECT_EQ(level->interval(), 200);

    const int remaining = level->remainingTime();
    dock().set_virtual_desktop_visibility(false);
    EXPECT_FALSE(dock().is_virtual_desktop_visible());
    EXPECT_TRUE(level->isActive());
    EXPECT_LE(level->remainingTime(), remaining) << "a running watch is not started over";

    dock().set_virtual_desktop_visibility(true);
    EXPECT_TRUE(dock().is_virtual_desktop_visible());
    EXPECT_EQ(toggle->text(), QStringLiteral(" Native Desktop"));
    EXPECT_TRUE(isCurrent(buttonFor(m_work)));
    EXPECT_FALSE(level->isActive());
}

// The grip comes first in the bar; every rebuild puts a new one there and
// the old one goes, so the bar never holds two.
TEST_F(DockTest, TheBarBeginsWithItsGrip)
{
    using kestrune::ui::DockDragHandle;
    const QPointer<DockDragHandle> first = dock().brand_handle();
    ASSERT_FALSE(first.isNull());
    EXPECT_EQ(dock().capsule_layout()->itemAt(0)->widget(), first.data());
    EXPECT_EQ(first->parentWidget(), dock().capsule());
    EXPECT_EQ(first->minimumHeight(), 32);
    EXPECT_EQ(first->maximumHeight(), 32);

    dock().refresh_dock();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    DockDragHandle *second = dock().brand_handle();
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(first.isNull()) << "the old grip is deleted";
    EXPECT_EQ(dock().capsule_layout()->itemAt(0)->widget(), second);
    EXPECT_EQ(dock().capsule()->findChildren<DockDragHandle *>().size(), 1);
}

TEST_F(DockTest, RefreshShowsAddedRenamedAndRemovedWorkspacesInOrder)
{
    ASSERT_EQ(workspaceButtons().size(), 2);
    SmoothButton *work = buttonFor(m_work);

    const qint64 added = *m_engine->create_workspace(QStringLiteral("Added")).id;
    ASSERT_TRUE(m_engine->rename_workspace(m_work, QStringLiteral("Renamed")));
    dock().refresh_dock();

    const QList<SmoothButton *> buttons = workspaceButtons();
    ASSERT_EQ(buttons.size(), 3);
    EXPECT_EQ(workspaceName(buttons[0]), QStringLiteral("Renamed"));
    EXPECT_EQ(workspaceName(buttons[1]), QStringLiteral("Home"));
    EXPECT_EQ(workspaceName(buttons[2]), QStringLiteral("Added"));
    EXPECT_EQ(buttons[2]->property("workspace_id").toLongLong(), added);
    // The bar is built anew: the old button has left it.
    EXPECT_FALSE(buttons.contains(work));

    ASSERT_TRUE(m_engine->delete_workspace(m_home));
    dock().refresh_dock();
    const QList<SmoothButton *> left = workspaceButtons();
    ASSERT_EQ(left.size(), 2);
    EXPECT_EQ(workspaceName(left[0]), QStringLiteral("Renamed"));
    EXPECT_EQ(workspaceName(left[1]), QStringLiteral("Added"));
    EXPECT_EQ(left[1]->property("workspace_id").toLongLong(), added);
}

TEST_F(DockTest, AButtonLeadsToItsCurrentWorkspaceAfterARefresh)
{
    ASSERT_TRUE(m_engine->delete_workspace(m_work));
    dock().refresh_dock();
    const QList<SmoothButton *> buttons = workspaceButtons();
    ASSERT_EQ(buttons.size(), 1);
    const DockSignals emitted(dock());

    buttons[0]->click();

    EXPECT_EQ(emitted.switched, QList<qint64>{m_home});
}

struct NameRow
{
    const char *name;
    const char *workspace;
    // What the button shows after its leading blank.
    const char *shown;
};

void PrintTo(const NameRow &row, std::ostream *os)
{
    *os << row.name;
}

class DockNames : public DockTest, public ::testing::WithParamInterface<NameRow>
{
};

TEST_P(DockNames, NamesShowAsPlainText)
{
    const QString name = QString::fromUtf8(GetParam().workspace);
    ASSERT_TRUE(m_engine->rename_workspace(m_home, name));
    dock().refresh_dock();

    SmoothButton *button = buttonFor(m_home);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(shownText(button), QLatin1Char(' ') + QString::fromUtf8(GetParam().shown));
    EXPECT_TRUE(button->toolTip().isEmpty()) << "a button showing its name needs no tool tip";

    // The compact button shows the name only as its tool tip.
    dock()._toggle_density_mode();
    button = buttonFor(m_home);
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(button->text().isEmpty());
    // A tool tip is read as markup only when it looks like markup.
    const QString tooltip = button->toolTip();
    QTextDocument tip;
    if (Qt::mightBeRichText(tooltip))
        tip.setHtml(tooltip);
    else
        tip.setPlainText(tooltip);
    EXPECT_EQ(tip.toPlainText(), name);
}

INSTANTIATE_TEST_SUITE_P(Names, DockNames,
                         ::testing::Values(NameRow{"markup", "<b>Bold</b>", "<b>Bold</b>"},
                                           NameRow{"ampersand", "R&D", "R&D"},
                                           NameRow{"double_ampersand", "A&&B", "A&&B"},
                                           NameRow{"entity", "&amp; more", "&amp; more"}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(DockTest, AlwaysOnTopFlipsAndIsRemembered)
{
    EXPECT_FALSE(dock().is_always_on_top());
    EXPECT_TRUE(dock().toggle_always_on_top());
    EXPECT_TRUE(dock().is_always_on_top());
    EXPECT_EQ(m_db->get_setting(QStringLiteral("dock_always_on_top")), QStringLiteral("true"));

    KestruneDock again(m_db);
    EXPECT_TRUE(again.is_always_on_top());

    EXPECT_FALSE(dock().toggle_always_on_top());
    EXPECT_EQ(m_db->get_setting(QStringLiteral("dock_always_on_top")), QStringLiteral("false"));
}

// Without auto-hide the hot key asks the canvas for the other desktop; with
// it, the key tucks the dock into its tab and brings it back. The dock
// itself is never hidden by its own key.
struct HotKeyRow
{
    const char *name;
    bool auto_hide;
    QList<bool> collapsed; // after each of two presses
    int toggles;           // toggle_virtual_desktop emitted over both
};

void PrintTo(const HotKeyRow &row, std::ostream *os)
{
    *os << row.name;
}

class DockHotKey : public DockTest, public ::testing::WithParamInterface<HotKeyRow>
{
};

TEST_P(DockHotKey, SwitchesDesktopsOrFoldsTheDock)
{
    const HotKeyRow &row = GetParam();
    m_db->set_setting(QStringLiteral("dock_autohide"), row.auto_hide ? QStringLiteral("true") : QStringLiteral("false"));
    dock().show();
    const DockSignals emitted(dock());

    QList<bool> collapsed;
    for (int press = 0; press < 2; ++press) {
        dock()._toggle_dock_hotkey();
        collapsed << dock().is_collapsed();
        EXPECT_TRUE(dock().isVisible());
    }

    EXPECT_EQ(collapsed, row.collapsed);
    EXPECT_EQ(emitted.toggled, row.toggles);
}

INSTANTIATE_TEST_SUITE_P(Rows, DockHotKey,
                         ::testing::Values(HotKeyRow{"auto_hide_off", false, {false, false}, 2},
                                           HotKeyRow{"auto_hide_on", true, {true, false}, 0}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(DockTest, TrayFlagIsKept)
{
    EXPECT_FALSE(dock()._is_minimized_to_tray());
    dock().set_minimized_to_tray(true);
    EXPECT_TRUE(dock()._is_minimized_to_tray());
}

struct WinDRow
{
    const char *name;
    std::optional<const char *> setting;
    bool virtual_visible;
    bool switches;
};

void PrintTo(const WinDRow &row, std::ostream *os)
{
    *os << row.name;
}

class DockWinD : public DockTest, public ::testing::WithParamInterface<WinDRow>
{
};

TEST_P(DockWinD, WithoutACanvasOnlySwitchToNativeLeavesTheVirtualDesktop)
{
    const WinDRow &row = GetParam();
    if (row.setting)
        m_db->set_setting(QStringLiteral("win_d_behavior"), QString::fromLatin1(*row.setting));
    dock().set_virtual_desktop_visibility(row.virtual_visible);
    const DockSignals emitted(dock());

    dock()._on_wind_hotkey_detected();

    EXPECT_EQ(emitted.toggled, row.switches ? 1 : 0);
    EXPECT_EQ(dock().is_virtual_desktop_visible(), row.virtual_visible && !row.switches);
}

INSTANTIATE_TEST_SUITE_P(
    Settings, DockWinD,
    ::testing::Values(WinDRow{"no_setting", std::nullopt, true, false},
                      WinDRow{"preserve_virtual", "preserve_virtual", true, false},
                      WinDRow{"switch_to_native", "switch_to_native", true, true},
                      // Without a canvas the dock cannot tell which desktop
                      // shows: the stored behaviour alone decides.
                      WinDRow{"switch_to_native_already_native", "switch_to_native", false, true},
                      WinDRow{"other_case", "Switch_To_Native", true, false},
                      WinDRow{"padded", " switch_to_native", true, false}),
    [](const auto &info) { return std::string(info.param.name); });

// With a canvas the show-desktop key and the switch are the canvas's: it
// knows whether it is in front, and reports the outcome back to the dock.
class DockWithCanvas : public DockTest, public ::testing::WithParamInterface<WinDRow>
{
};

TEST_P(DockWithCanvas, ShowDesktopKeyGoesThroughTheCanvas)
{
    const WinDRow &row = GetParam();
    if (row.setting)
        m_db->set_setting(QStringLiteral("win_d_behavior"), QString::fromLatin1(*row.setting));
    const std::unique_ptr<::KestruneCanvas> canvas_owner = kestrune::ui::desktop::DesktopSession::build_canvas(m_db);
    ::KestruneCanvas &canvas = *canvas_owner;
    KestruneDock *dock = canvas.dock();
    ASSERT_NE(dock, nullptr);
    ASSERT_EQ(dock->canvas(), &canvas);
    canvas.show();
    if (!row.virtual_visible)
        canvas.switch_to_native_desktop();
    const DockSignals emitted(*dock);

    dock->_on_wind_hotkey_detected();

    EXPECT_EQ(emitted.toggled, 0);
    EXPECT_EQ(canvas.isVisible(), row.virtual_visible && !row.switches);
    EXPECT_EQ(dock->is_virtual_desktop_visible(), row.virtual_visible && !row.switches);
}

INSTANTIATE_TEST_SUITE_P(Settings, DockWithCanvas,
                         ::testing::Values(WinDRow{"no_setting", std::nullopt, true, false},
                                           WinDRow{"preserve_virtual", "preserve_virtual", true, false},
                                           WinDRow{"switch_to_native", "switch_to_native", true, true},
                                           WinDRow{"switch_to_native_already_native", "switch_to_native", false, false}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(DockTest, SwitchToNativeGoesThroughTheCanvas)
{
    const std::unique_ptr<::KestruneCanvas> canvas_owner = kestrune::ui::desktop::DesktopSession::build_canvas(m_db);
    ::KestruneCanvas &canvas = *canvas_owner;
    canvas.show();
    KestruneDock *dock = canvas.dock();
    ASSERT_NE(dock, nullptr);
    dock->set_canvas_hwnd(1234);
    dock->set_current_topmost_state(true);
    const DockSignals emitted(*dock);

    dock->switch_to_native_desktop();

    EXPECT_FALSE(canvas.isVisible());
    EXPECT_FALSE(dock->is_virtual_desktop_visible());
    EXPECT_EQ(emitted.toggled, 0);
    // The canvas tells the dock there is no canvas window under it now.
    EXPECT_EQ(dock->canvas_hwnd(), 0);
    EXPECT_EQ(dock->_current_topmost_state(), std::nullopt);
    EXPECT_TRUE(dock->isVisible());
}

// The program's own pair: the canvas builds its dock, and the dock's glass
// reads the canvas's wallpaper behind it.
TEST_F(DockTest, DockOverTheCanvasReadsItsWallpaper)
{
    m_engine->update_workspace_wallpaper(m_work, QStringLiteral("COLOR"), QStringLiteral("#F4F1E8"));
    const std::unique_ptr<::KestruneCanvas> canvas_owner = kestrune::ui::desktop::DesktopSession::build_canvas(m_db);
    ::KestruneCanvas &canvas = *canvas_owner;
    canvas.show();
    KestruneDock *dock = canvas.dock();
    ASSERT_NE(dock, nullptr);
    EXPECT_TRUE(dock->isVisible());
    EXPECT_EQ(dock->canvas(), &canvas);
    EXPECT_TRUE(canvas.geometry().contains(dock->geometry()));
    // The dock was made before the canvas showed and found nothing behind
    // it; the canvas's first paint asks it to look again.
    ASSERT_NE(buttonFor(m_work, dock), nullptr);
    EXPECT_TRUE(kestrune::test::run_events_until([&] { return dock->glass_is_light(); }));
    EXPECT_EQ(styleColor(dock->btn_native()), QLatin1String(kestrune::ui::TEXT_ON_LIGHT));

    if (const QByteArray dir = qgetenv("KESTRUNE_SHOT_DIR"); !dir.isEmpty()) {
        QImage desk = canvas.grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
        {
            QPainter painter(&desk);
            painter.drawPixmap(dock->geometry().topLeft() - canvas.geometry().topLeft(), dock->grab());
        }
        QDir().mkpath(QString::fromLocal8Bit(dir));
        desk.copy(QRect(0, 0, desk.width(), 160)).save(QString::fromLocal8Bit(dir) + QStringLiteral("/canvas_and_dock.png"));
    }
}

// ---- glass ---------------------------------------------------------------

TEST_F(DockTest, TextColourFollowsTheLightnessBehindTheDock)
{
    dock_test::WallpaperCanvas canvas(m_db, m_work, kLightWall);
    canvas.show();
    dock().show();
    // The dock looks behind itself when it first paints at its place.
    EXPECT_TRUE(kestrune::test::run_events_until(
        [&] { return styleColor(buttonFor(m_work)) == QLatin1String(kestrune::ui::TEXT_ON_LIGHT); }));
    EXPECT_EQ(styleColor(child("dockNativeToggle")), QLatin1String(kestrune::ui::TEXT_ON_LIGHT));

    // The backdrop is kept until something refreshes it.
    canvas.set_color(kDarkWall);
    dock().set_changes_badge_count(4);
    EXPECT_EQ(styleColor(buttonFor(m_work)), QLatin1String(kestrune::ui::TEXT_ON_LIGHT));

    // Showing the native desktop asks for the glass again; it is judged
    // once control returns to the event loop.
    dock().set_virtual_desktop_visibility(false);
    EXPECT_TRUE(dock().glass_is_light());
    EXPECT_TRUE(kestrune::test::run_events_until([&] { return !dock().glass_is_light(); }));
    EXPECT_EQ(styleColor(child("dockNativeToggle")), QLatin1String(kestrune::ui::TEXT_ON_DARK));

    canvas.set_color(kLightWall);
    dock().refresh_dock();
    EXPECT_EQ(styleColor(buttonFor(m_work)), QLatin1String(kestrune::ui::TEXT_ON_LIGHT));
}

TEST_F(DockTest, WithoutAnythingBehindTheGlassTheTextIsLight)
{
    dock().show();
    EXPECT_EQ(styleColor(buttonFor(m_work)), QLatin1String(kestrune::ui::TEXT_ON_DARK));
}

struct LookRow
{
    const char *name;
    const char *theme;
    QColor wall;
    const char *text; // the colour the buttons' text settles on
};

void PrintTo(const LookRow &row, std::ostream *os)
{
    *os << row.name;
}

class DockLook : public DockTest, public ::testing::WithParamInterface<LookRow>
{
};

// Renders the dock over a stand-in wallpaper, as the desktop would show it,
// and checks the capsule is painted and the shadow band holds only shadow.
TEST_P(DockLook, PaintsItsCapsuleOverTheWallpaper)
{
    const LookRow &row = GetParam();
    m_db->set_setting(QStringLiteral("dock_theme"), QString::fromLatin1(row.theme));
    dock_test::WallpaperCanvas canvas(m_db, m_work, row.wall);
    canvas.show();
    dock().set_changes_badge_count(3);
    dock().show();
    EXPECT_TRUE(kestrune::test::run_events_until(
        [&] { return styleColor(buttonFor(m_work)) == QLatin1String(row.text); }))
        << styleColor(buttonFor(m_work)).toStdString();

    QImage shot(dock().size(), QImage::Format_ARGB32_Premultiplied);
    shot.fill(row.wall);
    {
        QPainter painter(&shot);
        dock().render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
    }
    const bool glass = QLatin1String(row.theme) == kestrune::ui::THEME_KEY;
    EXPECT_EQ(shot.height(), kestrune::ui::DOCK_BAR_HEIGHT + (glass ? kestrune::ui::SHADOW_SPACE : 0));
    // The middle of the bar differs from the wallpaper (the capsule is
    // there); the corners outside the capsule's round ends do not.
    EXPECT_NE(shot.pixelColor(shot.width() / 2, 4), row.wall);
    EXPECT_EQ(shot.pixelColor(0, 0), row.wall);
    EXPECT_EQ(shot.pixelColor(shot.width() - 1, 0), row.wall);

    if (const QByteArray dir = qgetenv("KESTRUNE_SHOT_DIR"); !dir.isEmpty()) {
        QDir().mkpath(QString::fromLocal8Bit(dir));
        shot.save(QString::fromLocal8Bit(dir) + QStringLiteral("/dock_%1.png").arg(QLatin1String(row.name)));
    }
}

INSTANTIATE_TEST_SUITE_P(Themes, DockLook,
                         ::testing::Values(LookRow{"glass_light", "liquid_glass", kLightWall, kestrune::ui::TEXT_ON_LIGHT},
                                           LookRow{"glass_dark", "liquid_glass", kDarkWall, kestrune::ui::TEXT_ON_DARK},
                                           // Off the glass the active button is white, whatever lies behind.
                                           LookRow{"mica_light", "mica_dark", kLightWall, "#FFFFFF"},
                                           LookRow{"mica_dark", "mica_dark", kDarkWall, "#FFFFFF"}),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace

} // namespace KESTRUNE_TEST_FILE
