// The dock's workspace buttons on a real X server with a window manager: a
// button dragged by the mouse onto another reorders the workspaces through
// Qt's own drag, and the entries of a button's real popup menu reach the
// dock. In both the bar lets go of the button from inside the button's own
// drag or menu loop; the button and its menu must outlive that loop.

#include "core/storage/database.h"
#include "core/engine/engine.h"
#include "core/storage/sqlite.h"
#include "base/profile.h"
#include "support/event_wait.h"
#include "support/test_env.h"
#include "support/x11/x11_client.h"
#include "support/x11/x11_session.h"
#include "ui/desktop/screens.h"
#include "ui/desktop/dock/dock.h"
#include "ui/desktop/dock/dock_workspace_button.h"
#include "ui/modal_runner.h"
#include "ui/scripted_prompts.h"
#include "ui/styles/palette.h"
#include "x11/step_pacer.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QMenu>
#include <QPointer>
#include <QTimer>
#include <QWindow>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace kestrune {
namespace {

using test::wait_until;
using ui::DockWorkspaceButton;

class X11WorkspaceButton : public ::testing::Test
{
protected:
    void SetUp() override
    {
        KESTRUNE_REQUIRE_X11_SESSION();
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
        ui::styles::set_active_theme(QStringLiteral("mica_dark"));
        ui::desktop::set_canvas_screens(nullptr);
        const QString dir = test::makeTempDir(QStringLiteral("x11-dock-button"));
        m_db = std::make_shared<core::DatabaseManager>(dir + QStringLiteral("/kestrune.db"));
        m_engine = std::make_unique<core::VirtualEngine>(m_db);
        m_db->transaction([](core::Connection &conn) { conn.execute(QStringLiteral("DELETE FROM workspaces")); });
        for (const char *name : {"Alpha", "Beta", "Gamma"})
            m_ids.push_back(*m_engine->create_workspace(QString::fromLatin1(name)).id);
        m_engine->set_active_workspace(m_ids[0]);
        m_pointer = std::make_unique<test::OtherClient>(test::x11_session()->display());
        ASSERT_TRUE(m_pointer->connected());
        m_dock = std::make_unique<ui::KestruneDock>(m_db);
        // The bar's own buttons: a reorder or an edit rebuilds the bar and
        // lets go of the very button whose drag or menu is still running.
        m_dock->refresh_dock();
        for (DockWorkspaceButton *button : m_dock->findChildren<DockWorkspaceButton *>())
            m_buttons.emplace_back(button);
        m_dock->show();
        ASSERT_TRUE(wait_until([&] { return m_dock->windowHandle() && m_dock->windowHandle()->isExposed(); }));
        m_dock->activateWindow();
        // Placed on the next turns of the event loop: wait until it stays.
        QPoint last(-1, -1);
        ASSERT_TRUE(wait_until([&] {
            const QPoint now = m_dock->pos();
            const bool still = now == last;
            last = now;
            test::run_events_for(100);
            return still;
        }));
    }

    void TearDown() override
    {
        m_dock.reset();
        ui::styles::set_active_theme(std::nullopt);
    }

    DockWorkspaceButton *button_of(qint64 id) const
    {
        for (DockWorkspaceButton *button : m_buttons) {
            if (button && button->workspace().id == id)
                return button;
        }
        return nullptr;
    }

    QList<qint64> stored_order() const
    {
        QList<qint64> ids;
        for (const core::Workspace &ws : m_engine->list_workspaces())
            ids << *ws.id;
        return ids;
    }

    // Runs the steps on the event loop, which keeps turning inside a
    // drag's or a menu's own loop, each once Qt has taken in the last.
    void pace(std::vector<std::function<void()>> steps) { m_pacer.emplace(*m_pointer, std::move(steps)); }
    bool paced() const { return !m_pacer || m_pacer->done(); }

    platform::ScopedProfile m_profile{platform::PlatformProfile::linux};
    std::shared_ptr<core::DatabaseManager> m_db;
    std::unique_ptr<core::VirtualEngine> m_engine;
    std::vector<qint64> m_ids;
    std::unique_ptr<test::OtherClient> m_pointer;
    std::unique_ptr<ui::KestruneDock> m_dock;
    std::vector<QPointer<DockWorkspaceButton>> m_buttons;
    std::optional<test::StepPacer> m_pacer;
    // The dock's own handlers answer too: its edit window is cancelled and
    // its delete question is scripted by the test that asks it.
    ui::dialogs::ScopedModalRunner m_modal{[](QDialog &) { return int(QDialog::Rejected); }};
    ui::ScriptedPrompts m_prompts{[](const QString &failure) { ADD_FAILURE() << failure.toStdString(); }};
    ui::ScopedPrompts m_prompts_scope{m_prompts};
};

TEST_F(X11WorkspaceButton, AButtonDraggedOntoAnotherReordersTheWorkspaces)
{
    DockWorkspaceButton *alpha = button_of(m_ids[0]);
    DockWorkspaceButton *gamma = button_of(m_ids[2]);
    ASSERT_NE(alpha, nullptr);
    ASSERT_NE(gamma, nullptr);
    const QPointer<DockWorkspaceButton> source(alpha);
    int changes = 0;
    QObject::connect(m_dock.get(), &ui::KestruneDock::workspaces_changed, [&] {
        ++changes;
        // The bar lets go of the dragged button while its drag still runs.
        m_dock->_retire_bar_widget(source);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(source.isNull()) << "the dragged button went inside its own drag";
    });
    // Where the buttons are when the pointer gets there: the dock may still
    // be settling into its place when the first step runs.
    const auto from = [alpha] { return alpha->mapToGlobal(alpha->rect().center()); };
    const auto to = [gamma] { return gamma->mapToGlobal(gamma->rect().center()); };
    std::vector<std::function<void()>> steps{[&] { m_pointer->move_to(from()); }, [&] { m_pointer->button(true); }};
    for (int step = 1; step <= 10; ++step)
        steps.push_back([&, step] { m_pointer->move_to(from() + (to() - from()) * step / 10); });
    steps.push_back([&] { m_pointer->move_to(to() + QPoint(1, 0)); });
    steps.push_back([&] { m_pointer->button(false); });
    pace(std::move(steps));

    ASSERT_TRUE(wait_until([&] { return paced() && changes == 1; })) << "no reorder arrived";
    EXPECT_EQ(stored_order(), (QList<qint64>{m_ids[1], m_ids[2], m_ids[0]}));
    EXPECT_TRUE(wait_until([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return source.isNull();
    })) << "the let-go button was never deleted";
    EXPECT_EQ(m_dock->_nested_loops(), 0);
}

struct MenuChoice
{
    const char *name;
    int entry; // index among the menu's actions
    bool rename;
};

void PrintTo(const MenuChoice &row, std::ostream *os)
{
    *os << row.name;
}

class X11WorkspaceMenu : public X11WorkspaceButton, public ::testing::WithParamInterface<MenuChoice>
{
};

TEST_P(X11WorkspaceMenu, AnEntryClickedInTheRealMenuReachesTheDock)
{
    const MenuChoice &row = GetParam();
    if (!row.rename)
        m_prompts.expect(ui::PromptKind::Question, ui::PromptAnswer::press(QMessageBox::No));
    DockWorkspaceButton *beta = button_of(m_ids[1]);
    ASSERT_NE(beta, nullptr);
    const QPointer<DockWorkspaceButton> button(beta);
    QPointer<QMenu> menu;
    std::optional<qint64> asked;
    bool alive_in_handler = false;
    bool menu_was_the_buttons = false;
    const auto handler = [&](qint64 id) {
        asked = id;
        // As the dock's own handlers do: the bar is rebuilt and lets go of
        // the button whose menu is still running.
        m_dock->refresh_dock();
        m_dock->_retire_bar_widget(button);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        alive_in_handler = !button.isNull() && !menu.isNull();
        menu_was_the_buttons = menu && menu->parent() == button;
    };
    QObject::connect(beta, row.rename ? &DockWorkspaceButton::rename_requested : &DockWorkspaceButton::delete_requested,
                     handler);

    // The menu runs its own loop: it is found and clicked from timers that
    // fire inside that loop. Should the click go astray, the menu is closed
    // so the test fails instead of waiting for ever.
    QTimer finder;
    finder.setInterval(50);
    QObject::connect(&finder, &QTimer::timeout, [&] {
        auto *popup = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!popup || !popup->windowHandle() || !popup->windowHandle()->isExposed())
            return;
        finder.stop();
        menu = popup;
        const QPoint target = popup->mapToGlobal(popup->actionGeometry(popup->actions().at(row.entry)).center());
        pace({[this, target] { m_pointer->move_to(target); },
              [this, target] { m_pointer->move_to(target + QPoint(2, 0)); },
              [this, target] { m_pointer->click(target + QPoint(2, 0)); }});
    });
    finder.start();
    QTimer rescue;
    rescue.setSingleShot(true);
    QObject::connect(&rescue, &QTimer::timeout, [&] {
        if (menu)
            menu->close();
    });
    rescue.start(20000);
    // As a right-click does: the button's own context-menu request.
    const QPoint pos = beta->rect().center();
    QTimer::singleShot(0, beta, [beta, pos] { Q_EMIT beta->customContextMenuRequested(pos); });

    ASSERT_TRUE(wait_until([&] { return asked.has_value(); })) << "the entry was not chosen";
    EXPECT_EQ(*asked, m_ids[1]);
    EXPECT_TRUE(menu_was_the_buttons);
    EXPECT_TRUE(alive_in_handler) << "the button or its menu went inside the menu's loop";
    EXPECT_TRUE(wait_until([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return button.isNull() && menu.isNull();
    }));
    EXPECT_EQ(m_dock->_nested_loops(), 0);
}

INSTANTIATE_TEST_SUITE_P(Rows, X11WorkspaceMenu,
                         ::testing::Values(MenuChoice{"edit", 0, true}, MenuChoice{"delete", 3, false}),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
} // namespace kestrune
