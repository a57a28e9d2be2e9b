// The shell's context menu under the windows profile against the scripted
// stand-in: what is refused before anything is touched, the user's choice,
// the rename hand-back, failures, and the menu and shell objects released
// on every path.

#include "platform/native/shell/shell_menu_standin.h"
#include "base/profile.h"
#include "platform/windows.h"

#include "support/test_env.h"
#include "support/logs/windows_log.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QPoint>

#include <stdexcept>

namespace KESTRUNE_TEST_FILE {

using namespace kestrune;
using platform::PlatformProfile;
using platform::ScopedProfile;

namespace {

// Provides the windows profile, a scripted shell menu and one real file. The file has to exist
// because a missing path is refused before the menu layer is reached.
struct MenuWorld
{
    MenuWorld()
        : scoped(PlatformProfile::windows)
        , menu(std::make_shared<platform::native::StandInShellMenu>())
        , dir(test::makeTempDir("menu"))
        , file(dir + "/notes.txt")
    {
        platform::native::set_shell_menu_api(menu);
        // Has to come before the path is resolved, since canonicalFilePath() returns an empty
        // string for a file that does not exist.
        test::writeFile(file, "n");
        resolved = QFileInfo(file).canonicalFilePath();
        // Taken from the resolved path, because the temporary folder may itself lie behind a
        // symbolic link and the calls are logged with the resolved folder.
        parent = QFileInfo(resolved).absolutePath();
    }
    ~MenuWorld() { platform::native::set_shell_menu_api(nullptr); }

    // Fills in the temporary folder, which differs from run to run, so that the rows can be
    // written as constants. Each string is copied first because replace() changes it in place.
    QStringList expected(const QStringList &calls) const
    {
        QStringList out;
        for (const QString &call : calls)
            out.append(QString(call).replace("<parent>", parent));
        return out;
    }

    ScopedProfile scoped;
    std::shared_ptr<platform::native::StandInShellMenu> menu;
    QString dir;
    QString file;
    QString resolved;
    QString parent;
};

// The calls shared by the rows in which the menu is shown at (10, 20) for window 77. Command ids
// start at 1, which leaves 0 free to mean that nothing was chosen.
const QStringList kShown = {"ContextMenuFor(<parent>, notes.txt, 77)", "CreatePopupMenu",
                            "QueryContextMenu(0, 1, 32767, 0x94)", "TrackPopupMenu(0x102, 10, 20, 77)"};

} // namespace

TEST(WindowsContextMenu, ChoicesAndTheirResults)
{
    struct Row
    {
        const char *name;
        // The command id returned by the menu. The shell is addressed by offset from the first id,
        // so choice 5 is looked up and invoked as 4.
        int choice;
        QByteArray verb; // empty: the verb cannot be read
        bool with_handler;
        platform::native::HResult invoke_result;
        QStringList after; // calls after the menu was shown
        bool handler_called;
        QStringList log;
    };
    // A rename verb is matched in any letter case and goes to the handler instead of the shell,
    // but without a handler it is invoked like other commands. A verb that cannot be read does not
    // stop the command. A cancelled follow-up leaves a debug line: 0x800704c7 prints as
    // -0x7ff8fb39.
    const Row rows[] = {
        {"dismissed", 0, {}, true, 0, {"DestroyMenu", "ReleaseContextMenu"}, false, {}},
        {"open command", 3, "open", true, 0,
         {"GetCommandString(2)", "InvokeCommand(2, 77, 1)", "DestroyMenu", "ReleaseContextMenu"}, false, {}},
        {"rename handed back", 5, "Rename", true, 0,
         {"GetCommandString(4)", "DestroyMenu", "ReleaseContextMenu"}, true, {}},
        {"rename without a handler", 5, "rename", false, 0,
         {"GetCommandString(4)", "InvokeCommand(4, 77, 1)", "DestroyMenu", "ReleaseContextMenu"}, false, {}},
        {"unreadable verb is invoked by offset", 9, {}, true, 0,
         {"GetCommandString(8)", "InvokeCommand(8, 77, 1)", "DestroyMenu", "ReleaseContextMenu"}, false, {}},
        {"cancelled follow-up", 3, "delete", true, platform::native::kHRESULT_ERROR_CANCELLED,
         {"GetCommandString(2)", "InvokeCommand(2, 77, 1)", "DestroyMenu", "ReleaseContextMenu"}, false,
         {"debug: Native context menu invocation completed or cancelled: hr=-0x7ff8fb39"}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        MenuWorld world;
        world.menu->set_choice(row.choice);
        if (!row.verb.isEmpty())
            world.menu->set_verb(static_cast<unsigned>(row.choice - 1), row.verb);
        world.menu->set_invoke_result(row.invoke_result);
        QStringList renamed;
        // Stays empty unless the row asks for a handler; an empty handler is how a caller says
        // that it cannot rename.
        platform::RenameHandler handler;
        if (row.with_handler)
            handler = [&renamed, &world](const QString &path) {
                // The menu is already gone when the handler runs.
                EXPECT_EQ(world.menu->live_menus(), 0);
                renamed.append(path);
            };
        test::WindowsLog log;
        // True in every row, including dismissal and cancellation: the result says that the native
        // menu was shown, not that a command ran.
        EXPECT_TRUE(platform::WindowsIntegration().show_native_context_menu(world.file, QPoint(10, 20), 77, handler));
        // The whole list is compared, so an extra call, a missing release or a changed order fails
        // the row.
        EXPECT_EQ(world.menu->log()->calls(), world.expected(kShown + row.after));
        // The handler receives the resolved path rather than the one passed in, and is called
        // once.
        EXPECT_EQ(renamed, row.handler_called ? QStringList{world.resolved} : QStringList{});
        EXPECT_EQ(log.lines_seen(), row.log);
        EXPECT_EQ(world.menu->live_menus(), 0);
        EXPECT_EQ(world.menu->live_context_menus(), 0);
    }
}

TEST(WindowsContextMenu, RefusedBeforeAnythingIsTouched)
{
    struct Row
    {
        const char *name;
        PlatformProfile profile;
        QString path;
        QStringList log;
    };
    const Row rows[] = {
        {"not Windows", PlatformProfile::linux, "<file>", {}},
        {"missing path", PlatformProfile::windows, "/no/such/file.txt", {}},
        {"empty", PlatformProfile::windows, "", {}},
        {"NUL character", PlatformProfile::windows, QStringLiteral("a") + QChar(u'\0'), {}},
        {"UNC path", PlatformProfile::windows, "\\\\server\\share\\f.txt",
         {"warning: Blocked native context menu for UNC/network path: \\\\server\\share\\f.txt"}},
        {"file URL to a host", PlatformProfile::windows, "file://server/share/f.txt",
         {"warning: Blocked native context menu for UNC/network path: file://server/share/f.txt"}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        MenuWorld world;
        // Overrides the windows profile set by MenuWorld. It is declared later and therefore
        // undone first, which restores the profiles in the right order.
        ScopedProfile scoped(row.profile);
        // Created while the row's profile is in force, so the first row asks for the integration
        // of a system other than Windows.
        const auto object = platform::create_platform_integration();
        test::WindowsLog log;
        const QString path = QString(row.path).replace("<file>", world.file);
        EXPECT_FALSE(object->show_native_context_menu(path, QPoint(1, 2)));
        EXPECT_TRUE(world.menu->log()->calls().isEmpty());
        EXPECT_EQ(log.lines_seen(), row.log);
    }
}

TEST(WindowsContextMenu, FailuresAreLoggedAndEverythingReleased)
{
    struct Row
    {
        const char *name;
        std::function<void(platform::native::StandInShellMenu &)> script;
        bool handler_throws;
        QString error;
    };
    const Row rows[] = {
        {"context menu cannot be built", [](auto &menu) { menu.set_build_failure(true); }, false,
         "IShellFolder::GetUIObjectOf failed: hr=-0x7fffbffb"},
        {"menu cannot be filled", [](auto &menu) { menu.set_query_result(platform::native::kE_FAIL); }, false,
         "IContextMenu::QueryContextMenu failed: hr=-0x7fffbffb"},
        {"rename handler fails", [](auto &menu) {
             menu.set_choice(2);
             // The verb belongs to offset 1 because the chosen id is 2. A mismatch here would
             // leave the verb unreadable, and the handler would not be reached.
             menu.set_verb(1, "rename");
         },
         true, "cannot rename"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        MenuWorld world;
        row.script(*world.menu);
        test::WindowsLog log;
        const platform::RenameHandler handler = [&row](const QString &) {
            if (row.handler_throws)
                throw std::runtime_error("cannot rename");
        };
        // An exception from the caller's handler must not escape either: it becomes the result
        // false and one critical line, just like a failing shell call.
        EXPECT_FALSE(platform::WindowsIntegration().show_native_context_menu(world.file, QPoint(), 0, handler));
        EXPECT_EQ(log.lines_seen(), QStringList{"critical: Failed to display native Windows context menu for '" + world.file
                                           + "': " + row.error});
        // Checked after the failures as well, since a leaked menu would not show in the return
        // value.
        EXPECT_EQ(world.menu->live_menus(), 0);
        EXPECT_EQ(world.menu->live_context_menus(), 0);
    }
}

TEST(WindowsContextMenu, DefaultsAndRelativePaths)
{
    MenuWorld world;
    // The relative name below is resolved against this folder, and the shell is expected to
    // receive the absolute parent.
    ASSERT_TRUE(QDir::setCurrent(world.dir));
    // Only the path and the point: window handle 0 and no rename handler.
    world.menu->set_choice(2);
    world.menu->set_verb(1, "rename");
    // With no handler given, even the rename verb goes to the shell, here with window handle 0:
    // InvokeCommand(1, 0, 1).
    EXPECT_TRUE(platform::WindowsIntegration().show_native_context_menu("notes.txt", QPoint(3, 4)));
    EXPECT_EQ(world.menu->log()->calls(),
              world.expected({"ContextMenuFor(<parent>, notes.txt, 0)", "CreatePopupMenu",
                              "QueryContextMenu(0, 1, 32767, 0x94)", "TrackPopupMenu(0x102, 3, 4, 0)",
                              "GetCommandString(1)", "InvokeCommand(1, 0, 1)", "DestroyMenu", "ReleaseContextMenu"}));
}

} // namespace KESTRUNE_TEST_FILE
