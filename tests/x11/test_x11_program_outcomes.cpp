// The whole program on a real X server, used from outside as a user uses
// it: keys and clicks come through XTEST from another client, windows are
// found on the server by their title and the process that owns them, and
// the bar the dock builds is read from the flight log.
//
// A workspace file named at start whose item has a type the database
// refuses: its review applies on Return, the progress box that showed while
// the import waited goes, one "Import Failed" box comes and goes with
// Return, and then the canvas and the dock open their menus on a click.
//
// Backup & Restore, opened from the dock's menu, closed from the window
// manager while its restore waits for the database: once the restore has
// run, the dock has rebuilt its bar with the restored workspaces.

#include "base/blackbox.h"
#include "base/config.h"
#include "core/sharing/backup_folder.h"
#include "core/storage/database.h"
#include "core/engine/engine.h"
#include "core/storage/sqlite.h"
#include "support/test_env.h"
#include "support/worlds/workspace_file.h"
#include "support/x11/x11_client.h"
#include "support/x11/x11_program.h"
#include "support/x11/x11_session.h"
#include "ui/desktop/dock/dock.h"
#include "ui/dialogs/sharing/backup_dialogs.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QLayout>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>

#include <memory>
#include <set>

namespace kestrune {
namespace {

using test::Program;
using test::popups_of;
using test::wait_for;
using test::windows_of;

constexpr std::uint32_t XK_Return = 0xff0d;
constexpr std::uint32_t XK_Escape = 0xff1b;
constexpr std::uint32_t XK_Right = 0xff53;
constexpr std::uint32_t XK_Down = 0xff54;
constexpr std::uint8_t kRightButton = 3;

// Long enough for a start-up on a busy machine; an event ends each wait.
constexpr int kDeadlineMs = 60000;

const QString kProgram = test::program_path();
const QString kReviewTitle = QStringLiteral("Import Workspaces (.kestrune)");
const QString kFailureTitle = QStringLiteral("Import Failed");
const QString kManagerTitle = QStringLiteral("Backup & Restore");

// The progress boxes of work in progress carry the program's name.
std::vector<xcb_window_t> progress_boxes(qint64 pid)
{
    return windows_of(pid, QStringLiteral("Kestrune"), "_NET_WM_WINDOW_TYPE_DIALOG");
}

xcb_window_t only(const std::vector<xcb_window_t> &windows)
{
    return windows.size() == 1 ? windows.front() : xcb_window_t(XCB_WINDOW_NONE);
}

// The workspace ids of every bar the dock has built, oldest first.
QList<QList<qint64>> bars_built()
{
    static const QRegularExpression line(QStringLiteral("\\[DOCK\\s*\\] refresh_dock \\| workspace_ids=([0-9,]*)"));
    const QString path = core::BlackboxLogger::get_instance().get_log_paths().value(0);
    QList<QList<qint64>> bars;
    for (auto match = line.globalMatch(QString::fromUtf8(test::readFile(path))); match.hasNext();) {
        QList<qint64> ids;
        for (const QString &id : match.next().captured(1).split(QLatin1Char(','), Qt::SkipEmptyParts))
            ids << id.toLongLong();
        bars << ids;
    }
    return bars;
}

// The names of the program's workspaces, read while it runs; nothing while
// the program is writing.
std::optional<QMap<qint64, QString>> stored_workspaces()
{
    try {
        core::Connection conn = core::Connection::open(config::get_default_db_path());
        QMap<qint64, QString> names;
        for (const core::Row &row : conn.query_all(QStringLiteral("SELECT id, name FROM workspaces")))
            names.insert(row.value(u"id").toLongLong(), row.value(u"name").toString());
        return names;
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

// What the last bar built shows, by the names the database holds for its
// workspaces now.
QStringList last_bar_names()
{
    const QList<QList<qint64>> bars = bars_built();
    const std::optional<QMap<qint64, QString>> names = stored_workspaces();
    QStringList shown;
    if (bars.isEmpty() || !names)
        return shown;
    for (const qint64 id : bars.constLast())
        shown << names->value(id, QStringLiteral("<gone>"));
    return shown;
}

// A write lock on the program's database, taken by this process: the
// program's next write waits for it, for as long as its busy wait lasts.
class DatabaseHold
{
public:
    DatabaseHold()
        : m_conn(core::Connection::open(config::get_default_db_path()))
    {
        m_conn.execute(QStringLiteral("BEGIN IMMEDIATE"));
    }
    ~DatabaseHold() { release(); }

    void release()
    {
        if (m_held)
            m_conn.execute(QStringLiteral("ROLLBACK"));
        m_held = false;
    }

private:
    core::Connection m_conn;
    bool m_held = true;
};

// The backup manager as the program lays it out, built in this process
// over the same backups folder and never put on the server: where its
// controls lie inside the program's window.
class ManagerTwin
{
public:
    ManagerTwin()
        : m_db(std::make_shared<core::DatabaseManager>(test::makeTempDir(QStringLiteral("twin")) +
                                                       QStringLiteral("/twin.db")))
        , m_dialog(m_db)
    {
        m_dialog.setAttribute(Qt::WA_DontShowOnScreen);
        m_dialog.show();
        settle();
    }

    QSize size() const { return m_dialog.size(); }

    // The centre of the named control, in the window's own coordinates.
    QPoint centre_of(const char *name) const
    {
        const auto *control = m_dialog.findChild<QWidget *>(QString::fromLatin1(name));
        EXPECT_NE(control, nullptr) << name;
        return control ? control->mapTo(&m_dialog, control->rect().center()) : QPoint();
    }

    // What the window does when its row's Restore is pressed, and when its
    // restore has started.
    void ask_about_restore()
    {
        m_dialog.findChild<QPushButton *>(QStringLiteral("btnRowRestore"))->click();
        settle();
    }
    void show_busy()
    {
        m_dialog.findChild<QProgressBar *>(QStringLiteral("backupBusy"))->show();
        settle();
    }

private:
    void settle()
    {
        QCoreApplication::sendPostedEvents();
        m_dialog.layout()->activate();
        QCoreApplication::sendPostedEvents();
    }

    std::shared_ptr<core::DatabaseManager> m_db;
    ui::dialogs::BackupManagerDialog m_dialog;
};

class X11ProgramOutcomes : public ::testing::Test
{
protected:
    void SetUp() override
    {
        KESTRUNE_REQUIRE_X11_SESSION();
        if (kProgram.isEmpty())
            GTEST_SKIP() << "built without the program";
        m_input = std::make_unique<test::OtherClient>(test::x11_session()->display());
        ASSERT_TRUE(m_input->connected());
    }

    // Waits until a press at `at` reaches `window`, right-clicks there and
    // waits for a menu of the program; the menu is closed with Escape.
    void expect_menu_on_a_right_click(Program &program, xcb_window_t window, QPoint at, const char *what)
    {
        ASSERT_TRUE(wait_for([&] { return test::on_top_at(window, at); }, kDeadlineMs)) << what << " is covered";
        ASSERT_TRUE(popups_of(program.pid()).empty());
        m_input->click(at, kRightButton);
        ASSERT_TRUE(wait_for([&] { return popups_of(program.pid()).size() == 1; }, kDeadlineMs))
            << what << " opened no menu";
        m_input->press({XK_Escape});
        EXPECT_TRUE(wait_for([&] { return popups_of(program.pid()).empty(); }, kDeadlineMs))
            << "the menu of " << what << " did not close on Escape";
    }

    // The dock's window once it has stopped moving into its place.
    xcb_window_t settled_dock(Program &program)
    {
        xcb_window_t dock = XCB_WINDOW_NONE;
        QRect last;
        int still = 0;
        const bool settled = wait_for(
            [&] {
                dock = only(windows_of(program.pid(), QString(), "_NET_WM_WINDOW_TYPE_UTILITY"));
                const QRect now = dock ? test::server_geometry(dock) : QRect();
                still = now.isValid() && now == last ? still + 1 : 0;
                last = now;
                return still >= 3;
            },
            kDeadlineMs);
        EXPECT_TRUE(settled) << "the dock did not come to rest";
        return settled ? dock : xcb_window_t(XCB_WINDOW_NONE);
    }

    // A point of the dock's own bar left of its controls, where a press
    // opens the dock's menu.
    static QPoint dock_menu_spot(xcb_window_t dock)
    {
        const QRect bar = test::server_geometry(dock);
        return QPoint(bar.left() + 8, bar.top() + ui::DOCK_BAR_HEIGHT / 2);
    }

    std::unique_ptr<test::OtherClient> m_input;
};

// The "Import Failed" boxes seen so far, and whether a progress box was
// there beside one.
struct FailureBoxes
{
    std::set<xcb_window_t> seen;
    bool beside_progress = false;

    std::vector<xcb_window_t> look(qint64 pid)
    {
        const std::vector<xcb_window_t> boxes = windows_of(pid, kFailureTitle);
        seen.insert(boxes.begin(), boxes.end());
        if (!boxes.empty() && !progress_boxes(pid).empty())
            beside_progress = true;
        return boxes;
    }
};

// How long the import runs before it fails: at once, or held at its first
// write until its progress box has shown.
struct RefusedImportRow
{
    const char *name;
    bool held;
};

class X11RefusedImport : public X11ProgramOutcomes, public ::testing::WithParamInterface<RefusedImportRow>
{
};

TEST_P(X11RefusedImport, EndsWithOneFailureBoxAndThenTheProgramTakesInput)
{
    const QString dir = test::makeTempDir(QStringLiteral("shared"));
    const QString file = dir + QStringLiteral("/links.kestrune");
    ASSERT_TRUE(test::write_workspace_file(file, QStringLiteral("0b1c2d3e-4f50-4a6b-8c7d-9e0f1a2b3c4d"),
                                           QStringLiteral("Links"), dir, QStringLiteral("URL")));

    Program program({QFileInfo(file).canonicalFilePath()});
    ASSERT_TRUE(program.running());
    xcb_window_t review = XCB_WINDOW_NONE;
    ASSERT_TRUE(wait_for(
        [&] {
            review = only(windows_of(program.pid(), kReviewTitle));
            return review && test::active_window() == review;
        },
        kDeadlineMs))
        << "the review did not open or did not take the keyboard";

    if (GetParam().held) {
        DatabaseHold hold;
        m_input->press({XK_Return});
        ASSERT_TRUE(wait_for([&] { return !progress_boxes(program.pid()).empty(); }, kDeadlineMs))
            << "no progress box while the import waited";
    } else {
        m_input->press({XK_Return});
    }

    FailureBoxes failures;
    xcb_window_t box = XCB_WINDOW_NONE;
    ASSERT_TRUE(wait_for(
        [&] {
            box = only(failures.look(program.pid()));
            return box && test::active_window() == box;
        },
        kDeadlineMs))
        << "no \"Import Failed\" box took the keyboard";
    m_input->press({XK_Return});
    ASSERT_TRUE(wait_for([&] { return failures.look(program.pid()).empty(); }, kDeadlineMs))
        << "the box did not close on Return";
    EXPECT_EQ(failures.seen.size(), 1u);
    EXPECT_FALSE(failures.beside_progress) << "the progress box was still there under the outcome";
    EXPECT_TRUE(progress_boxes(program.pid()).empty());
    EXPECT_TRUE(windows_of(program.pid(), kReviewTitle).empty());

    // Nothing modal is left: the middle of the canvas (its icons stand at
    // the left, its notices at the lower right) and the dock's bar both
    // open their menus.
    const xcb_window_t canvas = only(windows_of(program.pid(), QString(), "_NET_WM_WINDOW_TYPE_DESKTOP"));
    ASSERT_NE(canvas, XCB_WINDOW_NONE);
    ASSERT_NO_FATAL_FAILURE(
        expect_menu_on_a_right_click(program, canvas, test::server_geometry(canvas).center(), "the canvas"));
    const xcb_window_t dock = settled_dock(program);
    ASSERT_NE(dock, XCB_WINDOW_NONE);
    ASSERT_NO_FATAL_FAILURE(expect_menu_on_a_right_click(program, dock, dock_menu_spot(dock), "the dock"));
    EXPECT_EQ(failures.look(program.pid()).size(), 0u);
    EXPECT_TRUE(program.running());
}

INSTANTIATE_TEST_SUITE_P(Rows, X11RefusedImport,
                         ::testing::Values(RefusedImportRow{"at_once", false},
                                           RefusedImportRow{"after_its_progress_box", true}),
                         [](const auto &info) { return std::string(info.param.name); });

// The program's database as an earlier session left it: three workspaces
// saved in a backup in the backups folder, then one renamed and one
// deleted, so the bar shows other names than the backup holds. Returns the
// backup's path.
QString seed_renamed_since_backup()
{
    auto db = std::make_shared<core::DatabaseManager>(config::get_default_db_path());
    core::VirtualEngine engine(db);
    db->transaction([](core::Connection &conn) { conn.execute(QStringLiteral("DELETE FROM workspaces")); });
    const qint64 alpha = *engine.create_workspace(QStringLiteral("Alpha")).id;
    const qint64 beta = *engine.create_workspace(QStringLiteral("Beta")).id;
    const qint64 gamma = *engine.create_workspace(QStringLiteral("Gamma")).id;
    engine.set_active_workspace(alpha);
    // The first-run chooser would open over an empty desktop: this one is set up.
    db->set_setting(QStringLiteral("workspace_presets_configured"), QStringLiteral("true"));
    const std::optional<QString> backup = core::create_auto_backup(db);
    EXPECT_TRUE(backup.has_value());
    EXPECT_TRUE(engine.rename_workspace(beta, QStringLiteral("Renamed")));
    EXPECT_TRUE(engine.delete_workspace(gamma));
    return backup.value_or(QString());
}

TEST_F(X11ProgramOutcomes, ClosingBackupAndRestoreDuringARestoreLeavesTheDockShowingTheRestoredWorkspaces)
{
    ASSERT_FALSE(seed_renamed_since_backup().isEmpty());
    const QStringList before{QStringLiteral("Alpha"), QStringLiteral("Renamed")};

    Program program({});
    ASSERT_TRUE(program.running());
    ASSERT_TRUE(wait_for([&] { return last_bar_names() == before; }, kDeadlineMs))
        << "the bar shows " << last_bar_names().join(QStringLiteral(", ")).toStdString();
    const xcb_window_t dock = settled_dock(program);
    ASSERT_NE(dock, XCB_WINDOW_NONE);

    // Dock menu > Workspaces & Backup > Backup & Restore..., from the keyboard.
    const QPoint spot = dock_menu_spot(dock);
    ASSERT_TRUE(wait_for([&] { return test::on_top_at(dock, spot); }, kDeadlineMs)) << "the dock is covered";
    m_input->click(spot, kRightButton);
    ASSERT_TRUE(wait_for([&] { return popups_of(program.pid()).size() == 1; }, kDeadlineMs)) << "no dock menu";
    m_input->press({XK_Down});
    m_input->press({XK_Right});
    ASSERT_TRUE(wait_for([&] { return popups_of(program.pid()).size() == 2; }, kDeadlineMs)) << "no submenu";
    m_input->press({XK_Down});
    m_input->press({XK_Down});
    m_input->press({XK_Down});
    m_input->press({XK_Return});
    xcb_window_t manager = XCB_WINDOW_NONE;
    ASSERT_TRUE(wait_for([&] { return (manager = only(windows_of(program.pid(), kManagerTitle))) != 0; }, kDeadlineMs))
        << "Backup & Restore did not open";

    ManagerTwin twin;
    const auto laid_out_as_twin = [&] { return test::server_geometry(manager).size() == twin.size(); };
    ASSERT_TRUE(wait_for(laid_out_as_twin, kDeadlineMs))
        << "the window is " << test::server_geometry(manager).width() << "x" << test::server_geometry(manager).height()
        << ", its twin " << twin.size().width() << "x" << twin.size().height();
    const auto at = [&](const char *control) {
        return test::server_geometry(manager).topLeft() + twin.centre_of(control);
    };
    ASSERT_TRUE(wait_for([&] { return test::on_top_at(manager, at("btnRowRestore")); }, kDeadlineMs));
    m_input->click(at("btnRowRestore"));
    twin.ask_about_restore();
    ASSERT_TRUE(wait_for(laid_out_as_twin, kDeadlineMs)) << "the row did not ask about the restore";

    test::ForeignClient window_manager_user(test::x11_session()->display());
    ASSERT_TRUE(window_manager_user.connected());
    {
        // The restore waits at its first write while its window is closed.
        DatabaseHold hold;
        m_input->click(at("btnRowConfirmOk"));
        twin.show_busy();
        ASSERT_TRUE(wait_for(laid_out_as_twin, kDeadlineMs)) << "the restore did not start";
        window_manager_user.close_window(manager);
        ASSERT_TRUE(wait_for([&] { return windows_of(program.pid(), kManagerTitle).empty(); }, kDeadlineMs))
            << "the window did not close";
        EXPECT_EQ(last_bar_names(), before);
    }

    const QStringList restored{QStringLiteral("Alpha"), QStringLiteral("Beta"), QStringLiteral("Gamma")};
    EXPECT_TRUE(wait_for([&] { return last_bar_names() == restored; }, kDeadlineMs))
        << "the bar shows " << last_bar_names().join(QStringLiteral(", ")).toStdString();
    EXPECT_TRUE(popups_of(program.pid()).empty());
    EXPECT_TRUE(program.running());
}

} // namespace
} // namespace kestrune
