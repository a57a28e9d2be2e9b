// A fence's opacity popover on a real X server with a window manager: it is
// a real popup, opened by a real click on the fence's button, dragged with
// the real pointer, closed by a real click outside it (which commits its
// percent exactly once and lets the header actions go), reset, dismissed
// unchanged and opened again afresh.

#include "core/storage/database.h"
#include "core/engine/engine.h"
#include "base/profile.h"
#include "support/event_wait.h"
#include "support/slider_handle.h"
#include "support/test_env.h"
#include "support/x11/x11_client.h"
#include "support/x11/x11_session.h"
#include "ui/desktop/canvas/canvas.h"
#include "ui/desktop/fence/fence.h"
#include "ui/desktop/session/desktop_session.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QSlider>
#include <QWindow>

#include <memory>

namespace kestrune {
namespace {

using test::wait_until;
using ui::desktop::DesktopFenceWidget;
using ui::desktop::FenceOpacityPopover;

// Counts the pointer moves a widget has been given, so a step of the real
// pointer is known to have arrived before the next one is sent.
class MoveCounter : public QObject
{
public:
    int moves = 0;
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::MouseMove)
            ++moves;
        return false;
    }
};

QPoint handle_centre(QSlider *slider)
{
    return slider->mapToGlobal(test::slider_handle_centre(slider));
}

class X11FencePopover : public ::testing::Test
{
protected:
    void SetUp() override
    {
        KESTRUNE_REQUIRE_X11_SESSION();
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
        const QString dir = test::makeTempDir(QStringLiteral("x11-fence-popover"));
        m_db = std::make_shared<core::DatabaseManager>(dir + QStringLiteral("/kestrune.db"));
        core::VirtualEngine engine(m_db);
        const qint64 workspace = *engine.get_active_workspace().id;
        const core::VirtualFolder made = engine.create_virtual_folder(workspace, QStringLiteral("Projects"));
        engine.set_virtual_folder_fence_state(*made.id, true, 360, 270);
        engine.add_desktop_item(workspace, QStringLiteral("VIRTUAL_FOLDER"), made.name,
                                QStringLiteral("virtual://%1").arg(*made.id), 400, 300);

        m_canvas = kestrune::ui::desktop::DesktopSession::build_canvas(m_db);
        m_canvas->show();
        ASSERT_TRUE(wait_until([&] { return m_canvas->isVisible() && m_canvas->_fence_widgets().size() == 1; }));
        m_fence = m_canvas->_fence_widgets().constFirst();
        ASSERT_TRUE(wait_until([&] { return m_fence->isVisible(); }));
        m_mouse = std::make_unique<test::OtherClient>(test::x11_session()->display());
        ASSERT_TRUE(m_mouse->connected());
        QObject::connect(m_fence.data(), &DesktopFenceWidget::opacity_committed,
                         [this](int pct) { m_committed << pct; });
    }

    void TearDown() override
    {
        m_mouse.reset();
        m_canvas.reset();
    }

    QString stored() const
    {
        return m_db->get_setting(QStringLiteral("fence_opacity"), QStringLiteral("unset")).value_or(QString());
    }

    QList<int> committed() const { return m_committed; }

    FenceOpacityPopover *shown() const
    {
        FenceOpacityPopover *popover = m_fence ? m_fence->opacity_popover() : nullptr;
        return popover && popover->isVisible() ? popover : nullptr;
    }

    // A point of the canvas well away from the fence and the dock.
    QPoint outside() const { return m_canvas->mapToGlobal(QPoint(120, m_canvas->height() / 2)); }

    // Brings the pointer over the fence from outside, so its actions show,
    // then clicks the opacity button.
    FenceOpacityPopover *open()
    {
        m_mouse->move_to(outside());
        EXPECT_TRUE(wait_until([&] { return QCursor::pos() == outside(); }));
        m_mouse->move_to(m_fence->mapToGlobal(QPoint(m_fence->width() / 2, 18)));
        EXPECT_TRUE(wait_until([&] { return m_fence->btn_opacity()->isVisible(); })) << "the actions show";
        m_mouse->click(m_fence->btn_opacity()->mapToGlobal(m_fence->btn_opacity()->rect().center()));
        EXPECT_TRUE(wait_until([&] { return shown() != nullptr; })) << "a real click opens it";
        return shown();
    }

    // Presses the handle and moves the real pointer a pixel at a time, each
    // step arrived before the next, until the slider shows `value`.
    bool drag_to(QSlider *slider, int value)
    {
        MoveCounter counter;
        slider->installEventFilter(&counter);
        QPoint at = handle_centre(slider);
        m_mouse->move_to(at);
        wait_until([&] { return QCursor::pos() == at; });
        m_mouse->button(true);
        wait_until([&] { return slider->isSliderDown(); });
        for (int steps = 0; slider->value() != value && steps < 400; ++steps) {
            at.rx() += slider->value() > value ? -1 : 1;
            const int before = counter.moves;
            m_mouse->move_to(at);
            if (!wait_until([&] { return counter.moves > before; }))
                break;
        }
        m_mouse->button(false);
        wait_until([&] { return !slider->isSliderDown(); });
        slider->removeEventFilter(&counter);
        return slider->value() == value;
    }

    std::shared_ptr<core::DatabaseManager> m_db;
    std::unique_ptr<KestruneCanvas> m_canvas;
    QPointer<DesktopFenceWidget> m_fence;
    std::unique_ptr<test::OtherClient> m_mouse;
    QList<int> m_committed;
};

TEST_F(X11FencePopover, DraggedThenClosedByAClickOutsideItCommitsOnce)
{
    FenceOpacityPopover *popover = open();
    ASSERT_NE(popover, nullptr);
    EXPECT_TRUE(popover->windowHandle() && popover->windowHandle()->type() == Qt::Popup);
    EXPECT_EQ(QApplication::activePopupWidget(), popover);
    EXPECT_TRUE(m_fence->header_popup_open());

    int closed = 0;
    QObject::connect(popover, &FenceOpacityPopover::closed, [&closed] { ++closed; });
    ASSERT_TRUE(drag_to(popover->slider(), 50));
    ASSERT_TRUE(wait_until([&] { return committed() == QList<int>{50}; })) << "the release commits";
    EXPECT_EQ(stored(), QStringLiteral("50"));
    EXPECT_EQ(m_fence->get_opacity_pct(), 50);
    EXPECT_TRUE(shown()) << "a drag inside keeps it open";

    m_mouse->click(outside());
    ASSERT_TRUE(wait_until([&] { return shown() == nullptr; })) << "a click outside closes it";
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(committed(), QList<int>{50}) << "the close commits nothing twice";
    EXPECT_FALSE(m_fence->header_popup_open());
    EXPECT_TRUE(wait_until([&] { return !m_fence->actions_container()->isVisible(); }))
        << "the pointer is outside: the actions go";
}

TEST_F(X11FencePopover, ResetStoresTheDefaultAndAnUnchangedDismissStoresNothing)
{
    FenceOpacityPopover *popover = open();
    ASSERT_NE(popover, nullptr);
    ASSERT_TRUE(drag_to(popover->slider(), 60));
    ASSERT_TRUE(wait_until([&] { return committed() == QList<int>{60}; }));

    m_mouse->click(popover->btn_reset()->mapToGlobal(popover->btn_reset()->rect().center()));
    ASSERT_TRUE(wait_until([&] { return committed() == (QList<int>{60, 77}); })) << "Reset commits 77";
    EXPECT_EQ(popover->val_lbl()->text(), QStringLiteral("77%"));
    EXPECT_EQ(stored(), QStringLiteral("77"));

    m_mouse->click(outside());
    ASSERT_TRUE(wait_until([&] { return shown() == nullptr; }));
    EXPECT_EQ(committed(), (QList<int>{60, 77}));

    // Opened again unchanged and dismissed: nothing more is stored.
    const QPointer<FenceOpacityPopover> first = popover;
    FenceOpacityPopover *second = open();
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first.data()) << "no popover is reused";
    EXPECT_EQ(second->initial_pct(), 77);
    m_mouse->click(outside());
    ASSERT_TRUE(wait_until([&] { return shown() == nullptr; }));
    EXPECT_EQ(committed(), (QList<int>{60, 77}));
    EXPECT_FALSE(m_fence->header_popup_open());
}

TEST_F(X11FencePopover, TheButtonClickedWhileItIsOpenLeavesOneConsistentState)
{
    FenceOpacityPopover *popover = open();
    ASSERT_NE(popover, nullptr);
    // A step without a release, as a key or the wheel makes it.
    popover->slider()->triggerAction(QAbstractSlider::SliderSingleStepSub);
    ASSERT_EQ(popover->slider()->value(), 76);

    // The press closes the popup (committing the pending change); whether
    // the click then reaches the button is the window system's business.
    m_mouse->click(m_fence->btn_opacity()->mapToGlobal(m_fence->btn_opacity()->rect().center()));
    ASSERT_TRUE(wait_until([&] { return !popover->isVisible(); }));
    test::run_events_for(500);

    EXPECT_EQ(committed(), QList<int>{76});
    EXPECT_EQ(m_fence->header_popup_open(), shown() != nullptr);
    if (FenceOpacityPopover *again = shown()) {
        EXPECT_EQ(again->initial_pct(), 76);
    }
}

} // namespace
} // namespace kestrune
