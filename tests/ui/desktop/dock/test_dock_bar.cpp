// The dock's bar on a real database: what a rebuild puts in it and in which
// order, that it throws the old controls away (late enough for a handler
// still running in one of them), how it narrows on a small screen, and how
// a switch between the virtual and the native desktop restyles it without a
// rebuild.

#include "core/engine/engine.h"
#include "support/event_wait.h"
#include "support/logs/flight_log.h"
#include "ui/desktop/dock/shared/dock_capsule_frame.h"
#include "ui/desktop/dock/shared/dock_collapsed_tab.h"
#include "ui/desktop/dock/dock_drag_handle.h"
#include "ui/desktop/dock/dock_workspace_button.h"
#include "ui/desktop/dock/dock_stage.h"
#include "ui/desktop/canvas/canvas.h"
#include "ui/glass/liquid_glass.h"
#include "ui/widgets/smooth_button.h"
#include "ui/desktop/session/desktop_session.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QPointer>
#include <QStackedLayout>
#include <QTextDocument>
#include <QTimer>
#include <QVariantAnimation>

#include <optional>
#include <ostream>
#include <string>

namespace kestrune {
namespace KESTRUNE_TEST_FILE {

using ui::DockWorkspaceButton;
using ui::KestruneDock;
using ui::SmoothButton;

class DockBar : public test::DockStage
{
protected:
    // The bar's widgets in layout order, by object name or class.
    QStringList bar_order()
    {
        QStringList names;
        QHBoxLayout *row = dock().capsule_layout();
        for (int i = 0; i < row->count(); ++i) {
            QWidget *widget = row->itemAt(i)->widget();
            if (qobject_cast<ui::DockDragHandle *>(widget))
                names << QStringLiteral("handle");
            else if (auto *button = qobject_cast<DockWorkspaceButton *>(widget))
                names << QStringLiteral("ws:") + button->workspace().name;
            else
                names << widget->objectName();
        }
        return names;
    }

    QList<DockWorkspaceButton *> buttons()
    {
        QList<DockWorkspaceButton *> found;
        QHBoxLayout *row = dock().capsule_layout();
        for (int i = 0; i < row->count(); ++i) {
            if (auto *button = qobject_cast<DockWorkspaceButton *>(row->itemAt(i)->widget()))
                found << button;
        }
        return found;
    }

    DockWorkspaceButton *button_for(qint64 id)
    {
        for (DockWorkspaceButton *button : buttons()) {
            if (button->workspace().id == id)
                return button;
        }
        return nullptr;
    }

    QList<qint64> active_ids()
    {
        QList<qint64> ids;
        for (DockWorkspaceButton *button : dock().findChildren<DockWorkspaceButton *>()) {
            if (button->is_active())
                ids << button->workspace().id.value_or(-1);
        }
        return ids;
    }

    void add_workspaces(int count)
    {
        for (int i = 0; i < count; ++i)
            m_engine->create_workspace(QStringLiteral("Space %1").arg(i));
    }
};

TEST_F(DockBar, HoldsEveryControlInItsOrder)
{
    const QStringList expected{QStringLiteral("handle"),          QStringLiteral("ws:Work"),
                               QStringLiteral("ws:Home"),         QStringLiteral("dockAddButton"),
                               QStringLiteral("dockSeparator"),   QStringLiteral("dockNativeToggle"),
                               QStringLiteral("dockBackupButton"), QStringLiteral("dockChangesBell"),
                               QStringLiteral("dockCloseButton")};
    EXPECT_EQ(bar_order(), expected);
    // Without a known update there is no badge: the close button follows
    // the bell.
    EXPECT_EQ(dock().btn_update_badge(), nullptr);
    EXPECT_EQ(dock().brand_handle(), dock().capsule_layout()->itemAt(0)->widget());
    EXPECT_EQ(dock().btn_native()->objectName(), QStringLiteral("dockNativeToggle"));
    EXPECT_EQ(dock()._btn_backup()->objectName(), QStringLiteral("dockBackupButton"));
    for (QWidget *widget : dock().capsule()->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        EXPECT_FALSE(widget->isHidden()) << widget->objectName().toStdString();
}

TEST_F(DockBar, FixedControlsHaveTheirSizes)
{
    const std::map<QString, QSize> sizes{{QStringLiteral("dockAddButton"), {32, 32}},
                                         {QStringLiteral("dockSeparator"), {1, 20}},
                                         {QStringLiteral("dockBackupButton"), {32, 32}},
                                         {QStringLiteral("dockChangesBell"), {32, 32}},
                                         {QStringLiteral("dockCloseButton"), {28, 32}}};
    for (const auto &[name, size] : sizes) {
        auto *widget = dock().capsule()->findChild<QWidget *>(name);
        ASSERT_NE(widget, nullptr) << name.toStdString();
        EXPECT_EQ(widget->minimumSize(), size) << name.toStdString();
        EXPECT_EQ(widget->maximumSize(), size) << name.toStdString();
    }
    // The toggle: fixed at the bar's usual width, or wider where its label
    // in the look's font needs more.
    SmoothButton *toggle = dock().btn_native();
    EXPECT_EQ(toggle->minimumSize(), toggle->maximumSize());
    EXPECT_EQ(toggle->height(), 32);
    EXPECT_GE(toggle->width(), 136);
    EXPECT_GE(toggle->width(), toggle->sizeHint().width());
    EXPECT_EQ(dock().btn_close()->contextMenuPolicy(), Qt::CustomContextMenu);
    EXPECT_EQ(dock().brand_handle()->maximumHeight(), 32);
}

TEST_F(DockBar, MarksOnlyTheActiveWorkspace)
{
    EXPECT_EQ(active_ids(), QList<qint64>{m_work});
    m_engine->set_active_workspace(m_home);
    dock().refresh_dock();
    EXPECT_EQ(active_ids(), QList<qint64>{m_home});
    EXPECT_EQ(dock().active_workspace().id, m_home);
}

// Each rebuild makes new controls; the old ones leave the dock's children
// at once (the drop code looks buttons up there) and are deleted afterwards.
TEST_F(DockBar, ARebuildReplacesEveryControl)
{
    QList<QPointer<QWidget>> old;
    for (int i = 0; i < dock().capsule_layout()->count(); ++i)
        old << dock().capsule_layout()->itemAt(i)->widget();
    m_engine->rename_workspace(m_home, QStringLiteral("Family"));

    dock().refresh_dock();

    EXPECT_EQ(dock().findChildren<DockWorkspaceButton *>().size(), 2);
    ASSERT_NE(button_for(m_home), nullptr);
    EXPECT_EQ(button_for(m_home)->workspace().name, QStringLiteral("Family"));
    for (const QPointer<QWidget> &widget : old) {
        ASSERT_FALSE(widget.isNull());
        EXPECT_TRUE(widget->isHidden());
        EXPECT_EQ(widget->parentWidget(), nullptr);
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (const QPointer<QWidget> &widget : old)
        EXPECT_TRUE(widget.isNull());
}

// A rebuild from a workspace button's own menu entry runs inside that
// menu's loop: the button must outlive the loop.
TEST_F(DockBar, ControlsLetGoOfInsideAMenuLiveUntilItReturns)
{
    QPointer<DockWorkspaceButton> own = button_for(m_home);
    {
        ui::DockNestedLoop menu(&dock());
        dock().refresh_dock();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(own.isNull()) << "deleted while its menu still runs";
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(own.isNull());
}

TEST_F(DockBar, AClickSelectsTheWorkspaceTheButtonWasMadeFor)
{
    QList<qint64> switched;
    QObject::connect(&dock(), &KestruneDock::workspace_switched, [&](qint64 id) { switched << id; });
    button_for(m_home)->click();
    EXPECT_EQ(switched, QList<qint64>{m_home});
    EXPECT_EQ(m_engine->get_active_workspace().id, m_home);
    EXPECT_EQ(active_ids(), QList<qint64>{m_home});
}

TEST_F(DockBar, IconOnlyDensityShowsIconsAndAnEmptyToggle)
{
    set(QStringLiteral("dock_density"), QStringLiteral("icon_only"));
    for (DockWorkspaceButton *button : buttons())
        EXPECT_TRUE(button->icon_only());
    EXPECT_EQ(dock().btn_native()->text(), QString());
    EXPECT_EQ(dock().btn_native()->size(), QSize(38, 32));
}

TEST_F(DockBar, FewControlsStillMakeTheFloorWidth)
{
    EXPECT_GE(dock().width(), 360);
    EXPECT_EQ(dock().capsule()->width(), dock().width());
    set(QStringLiteral("dock_density"), QStringLiteral("icon_only"));
    m_dock.reset();
    EXPECT_GE(dock().width(), 240);
}

// On a small screen the workspace buttons give way: below 48 px each
// becomes its icon with the name as tooltip, never narrower than 28 px.
struct NarrowRow
{
    const char *name;
    int screen_width;
    int extra_workspaces;
    bool compact;
    // A narrowed bar whose content fits takes the full allowed width.
    std::optional<int> dock_w;
};

void PrintTo(const NarrowRow &row, std::ostream *os)
{
    *os << row.name;
}

class DockBarNarrow : public DockBar, public ::testing::WithParamInterface<NarrowRow>
{
};

TEST_P(DockBarNarrow, ButtonsGiveWayWithinTheScreen)
{
    const NarrowRow &row = GetParam();
    m_screen->full = QRect(0, 0, row.screen_width, 900);
    m_screen->available = QRect(0, 25, row.screen_width, 875);
    m_engine->rename_workspace(m_home, QStringLiteral("<b>R&D</b>"));
    add_workspaces(row.extra_workspaces);

    dock();

    const int max_dock_w = std::max(480, row.screen_width - 24);
    EXPECT_LE(dock().width(), std::max(max_dock_w, row.screen_width - 8));
    EXPECT_LE(dock().width(), row.screen_width - 8);
    const QList<DockWorkspaceButton *> all = buttons();
    ASSERT_EQ(all.size(), row.extra_workspaces + 2);
    for (DockWorkspaceButton *button : all) {
        EXPECT_EQ(button->icon_only(), row.compact);
        if (row.compact) {
            EXPECT_TRUE(button->text().isEmpty());
            EXPECT_GE(button->width(), 28);
            EXPECT_LE(button->width(), 38);
            EXPECT_EQ(button->width(), all.front()->width()) << "every icon gets one width";
            QTextDocument tip;
            tip.setHtml(button->toolTip());
            EXPECT_EQ(tip.toPlainText(), button->workspace().name);
        } else {
            EXPECT_GE(button->width(), 48);
            EXPECT_LE(std::abs(button->width() - all.front()->width()), 1) << "the room is shared out";
            EXPECT_FALSE(button->toolTip().contains(button->workspace().name));
        }
    }
    if (row.dock_w) {
        EXPECT_EQ(dock().width(), *row.dock_w);
    }
}

INSTANTIATE_TEST_SUITE_P(Screens, DockBarNarrow,
                         ::testing::Values(NarrowRow{"many_on_800", 800, 40, true, 792},
                                           NarrowRow{"many_on_1280", 1280, 40, true, std::nullopt},
                                           NarrowRow{"some_on_1280", 1280, 12, false, 1256}),
                         [](const auto &info) { return std::string(info.param.name); });

// ---- switching between the virtual and the native desktop ---------------

TEST_F(DockBar, NativeDesktopInFrontMarksNothingAndSaysVirtualDesktop)
{
    QTimer *level = dock()._zorder_timer();
    ASSERT_NE(level, nullptr);
    test::FlightLogReader log;

    dock().set_virtual_desktop_visibility(false);

    EXPECT_EQ(dock().btn_native()->text(), QStringLiteral(" Virtual Desktop"));
    // The bar's usual width, or more where the font needs it for the
    // longer name: never cut.
    EXPECT_EQ(dock().btn_native()->height(), 32);
    EXPECT_GE(dock().btn_native()->width(), 136);
    EXPECT_GE(dock().btn_native()->width(), dock().btn_native()->sizeHint().width());
    EXPECT_TRUE(active_ids().isEmpty());
    EXPECT_TRUE(level->isActive());
    EXPECT_TRUE(log.lines().contains(QStringLiteral("DOCK|set_virtual_desktop_visibility -> False")));

    // A rebuild meanwhile keeps it that way.
    dock().refresh_dock();
    EXPECT_EQ(dock().btn_native()->text(), QStringLiteral(" Virtual Desktop"));
    EXPECT_TRUE(active_ids().isEmpty());

    log.reset();
    dock().set_virtual_desktop_visibility(true);
    EXPECT_EQ(dock().btn_native()->text(), QStringLiteral(" Native Desktop"));
    EXPECT_EQ(active_ids(), QList<qint64>{m_work});
    EXPECT_FALSE(level->isActive());
    EXPECT_TRUE(log.lines().contains(QStringLiteral("DOCK|set_virtual_desktop_visibility -> True")));
}

TEST_F(DockBar, SwitchingDesktopsRestylesWithoutARebuild)
{
    const QPointer<DockWorkspaceButton> work = button_for(m_work);
    const QPointer<QWidget> toggle = dock().btn_native();
    dock().set_virtual_desktop_visibility(false);
    dock().set_virtual_desktop_visibility(true);
    EXPECT_EQ(button_for(m_work), work.data());
    EXPECT_EQ(dock().btn_native(), toggle.data());
}

// The glass is taken again only when the visibility flips: over a light
// wallpaper that turned dark, the same value again keeps the light
// judgement, a flip brings the dark one. The canvas's own dock follows the
// canvas's repaints; this dock learns of nothing but its own calls.
TEST_F(DockBar, OnlyAFlipTakesTheBackdropAgain)
{
    m_engine->update_workspace_wallpaper(m_work, QStringLiteral("COLOR"), QStringLiteral("#F4F1E8"));
    const std::unique_ptr<::KestruneCanvas> canvas_owner = kestrune::ui::desktop::DesktopSession::build_canvas(m_db);
    ::KestruneCanvas &canvas = *canvas_owner;
    canvas.show();
    dock().show();
    ASSERT_TRUE(test::run_events_until([&] { return dock().glass_is_light(); }, 60000))
        << "the glass judges a light backdrop light";

    m_engine->update_workspace_wallpaper(m_work, QStringLiteral("COLOR"), QStringLiteral("#101424"));
    canvas.switch_workspace(m_work);
    test::run_events_for(400);
    // A refresh of the backdrop cross-fades to the new glass.
    QVariantAnimation *fade = dock()._glass_anim();
    ASSERT_NE(fade->state(), QAbstractAnimation::Running);
    dock().set_virtual_desktop_visibility(true);
    test::run_events_for(50);
    EXPECT_NE(fade->state(), QAbstractAnimation::Running) << "the same value again leaves the backdrop";

    dock().set_virtual_desktop_visibility(false);
    EXPECT_TRUE(test::run_events_until([&] { return fade->state() == QAbstractAnimation::Running; }))
        << "a flip takes it again";
    EXPECT_EQ(dock().btn_native()->text(), QStringLiteral(" Virtual Desktop"));
    EXPECT_TRUE(dock()._zorder_timer()->isActive());
}

TEST_F(DockBar, ARebuildWhileCollapsedKeepsTheTab)
{
    set(QStringLiteral("dock_autohide"), QStringLiteral("true"));
    dock().show();
    dock().collapse_dock();
    ASSERT_TRUE(dock().is_collapsed());

    dock().refresh_dock();

    EXPECT_TRUE(dock().is_collapsed());
    EXPECT_EQ(dock().root_layout()->currentWidget(), dock().collapsed_tab());
    EXPECT_FALSE(dock().collapsed_tab()->isHidden());
    EXPECT_EQ(dock().height(), 22);
}

TEST_F(DockBar, TheHandleFollowsTheCentreLock)
{
    EXPECT_EQ(dock().brand_handle()->cursor().shape(), Qt::ArrowCursor);
    dock().toggle_lock_center();
    dock()._sync_drag_handle_lock_state();
    EXPECT_EQ(dock().brand_handle()->cursor().shape(), Qt::SizeAllCursor);
}

} // namespace
} // namespace kestrune

