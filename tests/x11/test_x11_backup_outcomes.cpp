// The desktop (canvas and dock, built as the program builds them) on a real
// X server with a window manager, with Qt's own message boxes: an import the
// database refuses (an item of a type it does not store) ends with one
// "Import Failed" box, and once that is dismissed from the keyboard nothing
// modal is left, a click reaches the canvas and the dock opens its menu on
// a click; and Backup & Restore closed from the window manager while its
// restore runs still leaves the dock showing the restored workspaces.

#include "core/sharing/backup.h"
#include "core/storage/database.h"
#include "core/engine/engine.h"
#include "core/storage/sqlite.h"
#include "base/profile.h"
#include "support/prompts/dialog_driver.h"
#include "support/event_wait.h"
#include "support/test_env.h"
#include "support/x11/x11_client.h"
#include "support/x11/x11_session.h"
#include "ui/desktop/canvas/canvas.h"
#include "ui/desktop/dock/dock.h"
#include "ui/desktop/dock/dock_workspace_button.h"
#include "ui/desktop/screens.h"
#include "ui/desktop/session/desktop_session.h"
#include "ui/dialogs/sharing/backup_dialogs.h"
#include "ui/modal_runner.h"
#include "ui/widgets/smooth_button.h"
#include "ui/styles/palette.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QGuiApplication>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QProgressDialog>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include <memory>
#include <optional>

namespace kestrune {
namespace {

using test::wait_until;

constexpr std::uint32_t XK_Return = 0xff0d;
constexpr std::uint32_t XK_Escape = 0xff1b;

xcb_window_t id(QWidget *widget)
{
    return static_cast<xcb_window_t>(widget->windowHandle()->winId());
}

bool shown_on_server(QWidget *widget)
{
    return widget && widget->isVisible() && widget->windowHandle() && test::viewable_on_server(id(widget));
}

int progress_boxes_alive()
{
    int count = 0;
    for (QWidget *widget : QApplication::allWidgets()) {
        if (qobject_cast<QProgressDialog *>(widget))
            ++count;
    }
    return count;
}

// The presses that reach `target` or a widget inside it.
class PressesInto final : public QObject
{
public:
    explicit PressesInto(QWidget *target)
        : m_target(target)
    {
        qApp->installEventFilter(this);
    }
    ~PressesInto() override { qApp->removeEventFilter(this); }

    int presses = 0;

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *widget = qobject_cast<QWidget *>(watched);
        if (event->type() == QEvent::MouseButtonPress && widget && m_target
            && (widget == m_target || m_target->isAncestorOf(widget)))
            ++presses;
        return QObject::eventFilter(watched, event);
    }

private:
    QPointer<QWidget> m_target;
};

// Every message box that opens, with what else was alive at that moment.
class BoxLog final : public QObject
{
public:
    struct Box
    {
        QString title;
        QString text;
        int progress_boxes;
    };

    BoxLog() { qApp->installEventFilter(this); }
    ~BoxLog() override { qApp->removeEventFilter(this); }

    QList<Box> boxes;

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show) {
            if (auto *box = qobject_cast<QMessageBox *>(watched))
                boxes.append({box->windowTitle(), box->text(), progress_boxes_alive()});
        }
        return QObject::eventFilter(watched, event);
    }
};

class X11BackupOutcomes : public ::testing::Test
{
protected:
    void SetUp() override
    {
        KESTRUNE_REQUIRE_X11_SESSION();
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
        ui::styles::set_active_theme(QStringLiteral("mica_dark"));
        ui::desktop::set_canvas_screens(nullptr);
        m_dir = test::makeTempDir(QStringLiteral("x11-backup-outcomes"));
        m_db = std::make_shared<core::DatabaseManager>(m_dir + QStringLiteral("/kestrune.db"));
        m_engine = std::make_unique<core::VirtualEngine>(m_db);
        m_db->transaction([](core::Connection &conn) { conn.execute(QStringLiteral("DELETE FROM workspaces")); });
        m_alpha = *m_engine->create_workspace(QStringLiteral("Alpha")).id;
        m_beta = *m_engine->create_workspace(QStringLiteral("Beta")).id;
        m_engine->set_active_workspace(m_alpha);
        m_keyboard = std::make_unique<test::OtherClient>(test::x11_session()->display());
        ASSERT_TRUE(m_keyboard->connected());
        m_canvas = ui::desktop::DesktopSession::build_canvas(m_db);
        m_canvas->show();
        m_dock = m_canvas->dock();
        ASSERT_TRUE(wait_until([&] { return shown_on_server(m_canvas.get()) && shown_on_server(m_dock); }));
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
        if (m_canvas)
            m_canvas->close();
        m_canvas.reset();
        ui::styles::set_active_theme(std::nullopt);
    }

    QStringList bar_names() const
    {
        QStringList names;
        for (const ui::DockWorkspaceButton *button : m_dock->findChildren<ui::DockWorkspaceButton *>()) {
            if (!button->isHidden())
                names << button->workspace().name;
        }
        return names;
    }

    // A workspace file from another installation whose one item has a type
    // the database refuses to store.
    QString refused_workspace_file()
    {
        const qint64 shared = *m_engine->create_workspace(QStringLiteral("Shared")).id;
        m_engine->add_desktop_item(shared, QStringLiteral("FILE"), QStringLiteral("Site"), m_dir + QStringLiteral("/site"),
                                   10, 10);
        const QString path = m_dir + QStringLiteral("/shared.kestrune");
        EXPECT_TRUE(core::BackupManager(m_db).export_workspaces_kestrune(path, QList<qint64>{shared}));
        EXPECT_TRUE(m_engine->delete_workspace(shared));
        QByteArray bytes = test::readFile(path);
        EXPECT_TRUE(bytes.contains("\"item_type\": \"FILE\""));
        bytes.replace(QByteArrayLiteral("\"item_type\": \"FILE\""), QByteArrayLiteral("\"item_type\": \"URL\""));
        EXPECT_TRUE(test::writeFile(path, bytes));
        return path;
    }

    // Opens the dock's backup menu with a real click on its button and
    // closes it from the keyboard; the menu's entries, none when it never
    // came. The menu runs its own loop, so it is found from a timer.
    QStringList menu_from_a_click()
    {
        QStringList entries;
        bool closed = false;
        QTimer finder;
        finder.setInterval(30);
        QObject::connect(&finder, &QTimer::timeout, [&] {
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            if (!menu || !shown_on_server(menu) || closed)
                return;
            for (const QAction *action : menu->actions())
                entries << action->text();
            closed = true;
            m_keyboard->press({XK_Escape});
        });
        finder.start();
        QWidget *button = m_dock->_btn_backup();
        const QPoint at = button->mapToGlobal(button->rect().center());
        EXPECT_TRUE(wait_until([&] { return test::on_top_at(id(m_dock), at); }));
        m_keyboard->click(at);
        EXPECT_TRUE(wait_until([&] { return closed && !QApplication::activePopupWidget(); })) << "no menu opened";
        return entries;
    }

    platform::ScopedProfile m_profile{platform::PlatformProfile::linux};
    QString m_dir;
    std::shared_ptr<core::DatabaseManager> m_db;
    std::unique_ptr<core::VirtualEngine> m_engine;
    qint64 m_alpha = 0;
    qint64 m_beta = 0;
    std::unique_ptr<test::OtherClient> m_keyboard;
    std::unique_ptr<KestruneCanvas> m_canvas;
    ui::KestruneDock *m_dock = nullptr;
};

TEST_F(X11BackupOutcomes, ARefusedImportEndsWithOneBoxAndThenTheProgramTakesInput)
{
    const QString path = refused_workspace_file();
    // The review is taken as it opens: what it shows is not the point here.
    const ui::dialogs::ScopedModalRunner review(test::driving([](QDialog &dialog) { dialog.accept(); }));
    const BoxLog log;
    QList<bool> handled;
    QObject::connect(m_dock, &ui::KestruneDock::import_file_handled, [&](bool applied) { handled << applied; });
    // The box runs its own loop: it is dismissed from a timer, with Return
    // once it holds the keyboard, as a user would.
    bool pressed = false;
    QTimer hand;
    hand.setInterval(30);
    QObject::connect(&hand, &QTimer::timeout, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (pressed || !shown_on_server(box) || !box->isActiveWindow())
            return;
        pressed = true;
        m_keyboard->press({XK_Return});
    });
    hand.start();

    m_dock->open_import_workspace_dialog(path);

    ASSERT_TRUE(wait_until([&] { return !handled.isEmpty(); })) << "the box was never dismissed";
    hand.stop();
    EXPECT_EQ(handled, QList<bool>{false});
    ASSERT_EQ(log.boxes.size(), 1);
    EXPECT_EQ(log.boxes.at(0).title, QStringLiteral("Import Failed"));
    EXPECT_EQ(log.boxes.at(0).text, QStringLiteral("An error occurred while importing workspaces."));
    EXPECT_EQ(log.boxes.at(0).progress_boxes, 0) << "the progress box was still there under the outcome";
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_EQ(progress_boxes_alive(), 0);
    EXPECT_EQ(bar_names(), (QStringList{QStringLiteral("Alpha"), QStringLiteral("Beta")}));

    // An empty spot of the canvas, away from its icons and the dock.
    const PressesInto canvas_presses(m_canvas.get());
    const QRect screen = m_canvas->screen()->geometry();
    const QPoint empty_spot(screen.right() - 60, screen.bottom() - 60);
    ASSERT_TRUE(wait_until([&] { return test::on_top_at(id(m_canvas.get()), empty_spot); }));
    m_keyboard->click(empty_spot);
    EXPECT_TRUE(wait_until([&] { return canvas_presses.presses > 0; })) << "the canvas did not take the click";

    const QStringList entries = menu_from_a_click();
    EXPECT_EQ(entries.size(), 6) << "the dock did not take the click";
    EXPECT_EQ(log.boxes.size(), 1);
}

TEST_F(X11BackupOutcomes, ClosingBackupAndRestoreDuringARestoreLeavesTheDockShowingTheRestoredWorkspaces)
{
    const QString path = m_dir + QStringLiteral("/kestrune_backup_saved.json");
    ASSERT_TRUE(core::BackupManager(m_db).export_backup_json(path));
    ASSERT_TRUE(m_engine->rename_workspace(m_beta, QStringLiteral("Renamed")));
    m_dock->refresh_dock();
    ASSERT_EQ(bar_names(), (QStringList{QStringLiteral("Alpha"), QStringLiteral("Renamed")}));
    int restored = 0;
    QObject::connect(m_dock, &ui::KestruneDock::backup_restored, [&] { ++restored; });
    // The restore waits at its first write until the window has gone.
    core::Connection blocker = m_db->create_connection();
    blocker.execute(QStringLiteral("BEGIN IMMEDIATE"));
    test::ForeignClient window_manager_user(test::x11_session()->display());
    ASSERT_TRUE(window_manager_user.connected());
    QPointer<ui::dialogs::BackupManagerDialog> manager;
    bool close_asked = false;
    // The window runs its own loop: it is found and closed from a timer.
    QTimer hand;
    hand.setInterval(30);
    QObject::connect(&hand, &QTimer::timeout, [&] {
        if (close_asked)
            return;
        if (!manager) {
            for (QWidget *widget : QApplication::topLevelWidgets()) {
                auto *found = qobject_cast<ui::dialogs::BackupManagerDialog *>(widget);
                if (found && shown_on_server(found)) {
                    manager = found;
                    manager->_do_restore(path, QStringLiteral("saved"));
                }
            }
            return;
        }
        if (manager->is_working()) {
            close_asked = true;
            window_manager_user.close_window(id(manager));
        }
    });
    hand.start();

    m_dock->_open_backup_manager();

    hand.stop();
    ASSERT_TRUE(close_asked) << "the window closed before its restore started";
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(manager.isNull());
    EXPECT_EQ(restored, 0);
    blocker.execute(QStringLiteral("COMMIT"));

    EXPECT_TRUE(wait_until([&] { return bar_names() == QStringList{QStringLiteral("Alpha"), QStringLiteral("Beta")}; }))
        << "the bar shows " << bar_names().join(QStringLiteral(", ")).toStdString();
    EXPECT_EQ(restored, 1);
    EXPECT_EQ(m_engine->get_workspace(m_beta)->name, QStringLiteral("Beta"));
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

} // namespace
} // namespace kestrune
