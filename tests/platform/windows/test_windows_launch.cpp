// Launching item targets under the windows profile against the stand-in
// shell, and the other-system branch through the recording launcher: the
// forms in their order, the file manager's argument whitelist, the system
// tools, files and folders, and every refusal with its one log line.

#include "platform/macos.h"
#include "platform/native/process_launcher.h"
#include "platform/native/shell/shell_execute_standin.h"
#include "base/profile.h"
#include "platform/windows.h"
#include "platform/windows/windows_command_line.h"

#include "support/test_env.h"
#include "support/logs/windows_log.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace KESTRUNE_TEST_FILE {

using namespace kestrune;
using platform::PlatformProfile;
using platform::ScopedProfile;

namespace {

struct LaunchWorld
{
    explicit LaunchWorld(PlatformProfile profile = PlatformProfile::windows)
        : scoped(profile)
        , shell(std::make_shared<platform::native::StandInShellExecute>())
        , launcher(std::make_shared<platform::native::StandInProcessLauncher>())
    {
        // This folder differs from the C:\Windows fallback, so an expected path beginning with
        // D:\Win shows that the variable was really read.
        qputenv("SystemRoot", "D:\\Win");
        platform::native::set_shell_execute_api(shell);
        platform::native::set_process_launcher_api(launcher);
    }
    ~LaunchWorld()
    {
        platform::native::set_shell_execute_api(nullptr);
        platform::native::set_process_launcher_api(nullptr);
        qunsetenv("SystemRoot");
    }
    ScopedProfile scoped;
    // Shared with the installed API, so a test can script results and read the recorded calls
    // while the code under test uses the same object.
    std::shared_ptr<platform::native::StandInShellExecute> shell;
    std::shared_ptr<platform::native::StandInProcessLauncher> launcher;
};

// The base class's other-system branch, which the macOS class replaces
// with its own opening and reveal.
class OtherSystemObject final : public platform::WindowsIntegration
{
public:
    // Steers the inherited code away from the Windows hand-offs; everything else comes from
    // WindowsIntegration unchanged.
    bool is_windows() const override { return false; }
};

// One target with everything open_file may do with it. Both lists are compared whole, so an empty
// list asserts that nothing was called or nothing was logged.
struct FormRow
{
    const char *name;
    QString target;
    bool result;
    QStringList calls;
    QStringList log;
};

} // namespace

// Pins how open_file sorts a target. Blank text and NUL characters are refused silently, and UNC
// paths are refused with a warning. Shell, settings, class-id and web prefixes match only in lower
// case, while explorer.exe and tool names match in any case. Whatever matches no form is treated
// as a file, which is why ftp: and HTTPS: end in the non-existent file message.
TEST(WindowsLaunch, TargetFormsInTheirOrder)
{
    // For explorer.exe, one argument outside the whitelist refuses the whole command, even after a
    // valid one. Accepted are shell: and /select, arguments, the latter without checking that the
    // file exists. The quoted path with a space fails because it splits into /select,"C:\a and
    // b\f.txt", and the second piece is neither form. A quoted "shell:Downloads" fails because the
    // token keeps its quotes and so does not begin with shell:. In accepted rows the program is
    // replaced by its full path under SystemRoot, while the arguments keep their case.
    const FormRow rows[] = {
        {"empty", "", false, {}, {}},
        {"white space only", " \t\n ", false, {}, {}},
        {"NUL character", QStringLiteral("C:\\a") + QChar(u'\0') + QStringLiteral("b"), false, {}, {}},
        {"UNC path", "\\\\server\\share\\f.txt", false, {},
         {"warning: Blocked launching UNC/network path: \\\\server\\share\\f.txt"}},
        {"UNC with slashes", "//server/share", false, {}, {"warning: Blocked launching UNC/network path: //server/share"}},
        {"shell location", "shell:Downloads", true, {"ShellExecuteW(shell:Downloads, 1)"}, {}},
        {"trimmed shell location", "  shell:Downloads \n", true, {"ShellExecuteW(shell:Downloads, 1)"}, {}},
        {"settings page", "ms-settings:display", true, {"ShellExecuteW(ms-settings:display, 1)"}, {}},
        {"class-id path", "::{20D04FE0-3AEA-1069-A2D8-08002B30309D}", true,
         {"ShellExecuteW(::{20D04FE0-3AEA-1069-A2D8-08002B30309D}, 1)"}, {}},
        {"store application", "shell:AppsFolder\\Microsoft.App_8wekyb3d8bbwe!App", true,
         {"ShellExecuteW(shell:AppsFolder\\Microsoft.App_8wekyb3d8bbwe!App, 1)"}, {}},
        {"capitalised shell form is a file", "SHELL:Downloads", false, {},
         {"critical: Cannot open non-existent file: SHELL:Downloads"}},
        {"capitalised web form is a file", "HTTPS://example.com", false, {},
         {"critical: Cannot open non-existent file: HTTPS://example.com"}},
        {"other scheme is a file", "ftp://example.com/x", false, {},
         {"critical: Cannot open non-existent file: ftp://example.com/x"}},
        {"web address", "https://example.com/a", true, {"OpenBrowser(https://example.com/a)"}, {}},
        {"plain web address", "http://example.com", true, {"OpenBrowser(http://example.com)"}, {}},
        {"mail address", "mailto:someone@example.com", true, {"OpenBrowser(mailto:someone@example.com)"}, {}},
        {"file manager alone", "explorer.exe", true, {"CreateProcessW(D:\\Win\\explorer.exe)"}, {}},
        {"recycle bin", "explorer.exe shell:RecycleBinFolder", true,
         {"CreateProcessW(D:\\Win\\explorer.exe shell:RecycleBinFolder)"}, {}},
        {"capitals everywhere", "EXPLORER.EXE SHELL:RecycleBinFolder", true,
         {"CreateProcessW(D:\\Win\\explorer.exe SHELL:RecycleBinFolder)"}, {}},
        {"no space after the prefix", "explorer.exeshell:Downloads", true,
         {"CreateProcessW(D:\\Win\\explorer.exe shell:Downloads)"}, {}},
        {"select of a missing local file", "explorer.exe /select,C:\\missing\\f.txt", true,
         {"CreateProcessW(D:\\Win\\explorer.exe /select,C:\\missing\\f.txt)"}, {}},
        {"select and shell", "explorer.exe /SELECT,C:\\a.txt shell:Downloads", true,
         {"CreateProcessW(D:\\Win\\explorer.exe /SELECT,C:\\a.txt shell:Downloads)"}, {}},
        {"select of a UNC path", "explorer.exe /select,\\\\srv\\s\\f", false, {},
         {"warning: Blocked UNC /select target in explorer.exe: explorer.exe /select,\\\\srv\\s\\f"}},
        {"select of a quoted UNC path", "explorer.exe /select,\"\\\\srv\\s\\f\"", false, {},
         {"warning: Blocked UNC /select target in explorer.exe: explorer.exe /select,\"\\\\srv\\s\\f\""}},
        {"bare folder", "explorer.exe C:\\Users", false, {},
         {"warning: Blocked unsafe explorer.exe arguments: explorer.exe C:\\Users"}},
        {"other switch", "explorer.exe /e,C:\\x", false, {},
         {"warning: Blocked unsafe explorer.exe arguments: explorer.exe /e,C:\\x"}},
        {"valid select then another argument", "explorer.exe /select,C:\\a.txt /e", false, {},
         {"warning: Blocked unsafe explorer.exe arguments: explorer.exe /select,C:\\a.txt /e"}},
        {"quoted select path with a space splits", "explorer.exe /select,\"C:\\a b\\f.txt\"", false, {},
         {"warning: Blocked unsafe explorer.exe arguments: explorer.exe /select,\"C:\\a b\\f.txt\""}},
        {"quoted shell argument", "explorer.exe \"shell:Downloads\"", false, {},
         {"warning: Blocked unsafe explorer.exe arguments: explorer.exe \"shell:Downloads\""}},
        {"unclosed quote", "explorer.exe \"shell:Downloads", false, {},
         {"warning: Error launching explorer command explorer.exe \"shell:Downloads: No closing quotation"}},
        {"calculator in capitals", "CALC.EXE", true, {"CreateProcessW(D:\\Win\\System32\\calc.exe)"}, {}},
        {"command prompt", "cmd.exe", true, {"CreateProcessW(D:\\Win\\System32\\cmd.exe)"}, {}},
        {"tool without .exe is a file", "calc", false, {}, {"critical: Cannot open non-existent file: calc"}},
        {"tool with a folder is a file", "C:\\Windows\\calc.exe", false, {},
         {"critical: Cannot open non-existent file: C:\\Windows\\calc.exe"}},
        {"line break inside is logged escaped", "C:\\a\nb", false, {}, {"critical: Cannot open non-existent file: C:\\a\\nb"}},
    };
    for (const FormRow &row : rows) {
        SCOPED_TRACE(row.name);
        // A new world for each row starts with an empty call list, so calls cannot carry over from
        // the row before.
        LaunchWorld world;
        test::WindowsLog log;
        platform::WindowsIntegration object;
        EXPECT_EQ(object.open_file(row.target), row.result);
        EXPECT_EQ(world.shell->log()->calls(), row.calls);
        EXPECT_EQ(log.lines_seen(), row.log);
        EXPECT_TRUE(world.launcher->starts().isEmpty());
    }
}

// A target that passes every check can still fail when it is handed over. Each route must then
// return false and log exactly one warning with the target and the reason.
TEST(WindowsLaunch, FailedHandOffsAreReported)
{
    struct Row
    {
        const char *name;
        QString target;
        std::function<void(platform::native::StandInShellExecute &)> script;
        QString log;
    };
    // ShellExecuteW reports success only with values above 32, so the row answering 32 tests the
    // highest failing value. In that row the doubled colon in the log is right: the first ends the
    // target ms-settings: and the second belongs to the message.
    const Row rows[] = {
        {"shell refuses", "shell:Downloads", [](auto &shell) { shell.set_shell_execute_result(2); },
         "warning: Error launching shell URI shell:Downloads: ShellExecuteW failed with code 2"},
        {"shell answers 32", "ms-settings:", [](auto &shell) { shell.set_shell_execute_result(32); },
         "warning: Error launching shell URI ms-settings:: ShellExecuteW failed with code 32"},
        {"no browser could be started", "https://example.com",
         [](auto &shell) { shell.set_browser_failure(QStringLiteral("no browser")); },
         "warning: Error launching web URI https://example.com: no browser"},
        {"file manager does not start", "explorer.exe",
         [](auto &shell) { shell.set_process_failure(QStringLiteral("access denied")); },
         "warning: Error launching explorer command explorer.exe: access denied"},
        {"tool does not start", "taskmgr.exe",
         [](auto &shell) { shell.set_process_failure(QStringLiteral("access denied")); },
         "warning: Error launching system tool taskmgr.exe: access denied"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        LaunchWorld world;
        // The failure has to be in place before open_file runs, since the result is taken during
        // that call.
        row.script(*world.shell);
        test::WindowsLog log;
        EXPECT_FALSE(platform::WindowsIntegration().open_file(row.target));
        EXPECT_EQ(log.lines_seen(), QStringList{row.log});
    }
}

TEST(WindowsLaunch, SystemFolderDefaultsToCWindows)
{
    LaunchWorld world;
    // Must follow the construction of the world, which sets the variable itself.
    qunsetenv("SystemRoot");
    platform::WindowsIntegration object;
    EXPECT_TRUE(object.open_file("explorer.exe"));
    EXPECT_TRUE(object.open_file("notepad.exe"));
    EXPECT_TRUE(object.open_recycle_bin());
    // The file manager sits directly in the system folder, while the tools sit in its System32.
    // The recycle bin call yields the same command line as opening explorer.exe
    // shell:RecycleBinFolder.
    EXPECT_EQ(world.shell->log()->calls(),
              QStringList({"CreateProcessW(C:\\Windows\\explorer.exe)", "CreateProcessW(C:\\Windows\\System32\\notepad.exe)",
                           "CreateProcessW(C:\\Windows\\explorer.exe shell:RecycleBinFolder)"}));
}

TEST(WindowsLaunch, SystemFolderWithASpaceIsQuoted)
{
    LaunchWorld world;
    // The trailing backslash checks that joining the program name adds no second separator. The
    // space forces quotes, and these go round the program path alone, not round the whole command
    // line.
    qputenv("SystemRoot", "C:\\My Windows\\");
    EXPECT_TRUE(platform::WindowsIntegration().open_file("explorer.exe shell:Downloads"));
    EXPECT_EQ(world.shell->log()->calls(), QStringList{"CreateProcessW(\"C:\\My Windows\\explorer.exe\" shell:Downloads)"});
}

TEST(WindowsLaunch, FilesAndFoldersGoToTheShellOnWindows)
{
    LaunchWorld world;
    const QString dir = test::makeTempDir("launch");
    ASSERT_TRUE(test::writeFile(dir + "/report.txt", "r"));
    // Opening the link must hand over the path of the file it points to, so the first two expected
    // calls are identical.
    ASSERT_TRUE(QFile::link(dir + "/report.txt", dir + "/link.txt"));
    // Expected paths are canonical because the temporary folder may itself be reached through a
    // link.
    const QString canonical = QFileInfo(dir + "/report.txt").canonicalFilePath();
    const QString folder = QFileInfo(dir).canonicalFilePath();

    platform::WindowsIntegration object;
    EXPECT_TRUE(object.open_file(dir + "/report.txt"));
    EXPECT_TRUE(object.open_file(dir + "/link.txt"));
    EXPECT_TRUE(object.open_file(dir));
    // Makes the bare name report.txt resolve to the file in this folder, both here and in the
    // failing call below.
    ASSERT_TRUE(QDir::setCurrent(dir));
    EXPECT_TRUE(object.open_file("report.txt"));
    EXPECT_EQ(world.shell->log()->calls(),
              QStringList({"ShellExecuteW(" + canonical + ", 1)", "ShellExecuteW(" + canonical + ", 1)",
                           "ShellExecuteW(" + folder + ", 1)", "ShellExecuteW(" + canonical + ", 1)"}));

    // A refused file is logged as critical with its canonical path, unlike a refused shell URI,
    // which gives a warning with the text as given. The log capture starts only now, after the
    // successful opens.
    world.shell->set_shell_execute_result(5);
    test::WindowsLog log;
    EXPECT_FALSE(object.open_file("report.txt"));
    EXPECT_EQ(log.lines_seen(), QStringList{"critical: Failed to open file natively " + canonical
                                       + ": ShellExecuteW failed with code 5"});
}

TEST(WindowsLaunch, OtherSystemsOpenThroughXdgOpen)
{
    // The profile and the overridden is_windows must agree on a system other than Windows for this
    // branch.
    LaunchWorld world(PlatformProfile::linux);
    const QString dir = test::makeTempDir("launch");
    // The space in the name shows that the path reaches xdg-open as one list element, with no
    // quoting added.
    ASSERT_TRUE(test::writeFile(dir + "/a b.txt", "r"));
    const QString canonical = QFileInfo(dir + "/a b.txt").canonicalFilePath();
    const auto object = std::make_unique<OtherSystemObject>();
    ASSERT_FALSE(object->is_windows());

    EXPECT_TRUE(object->open_file(dir + "/a b.txt"));
    EXPECT_TRUE(object->open_file("https://example.com"));
    using Start = platform::native::StandInProcessLauncher::Start;
    EXPECT_EQ(world.launcher->starts(), QList<Start>({{"/usr/bin/xdg-open", {canonical}},
                                                       {"/usr/bin/xdg-open", {"https://example.com"}}}));
    EXPECT_TRUE(world.shell->log()->calls().isEmpty());

    // From here on starting a process fails. The reason text ends both messages, but a file gives
    // a critical line and a web address a warning.
    world.launcher->set_failure(QStringLiteral("not found"));
    test::WindowsLog log;
    EXPECT_FALSE(object->open_file(dir + "/a b.txt"));
    EXPECT_FALSE(object->open_file("https://example.com"));
    EXPECT_EQ(log.lines_seen(), QStringList({"critical: Failed to open file natively " + canonical + ": not found",
                                        "warning: Error launching web URI https://example.com: not found"}));
}

// Joining quotes an argument only when it is empty or holds a space or tab; an inner quote is
// escaped but does not cause quoting by itself.
TEST(WindowsCommandLine, ArgumentsJoinByTheWindowsRule)
{
    struct Row
    {
        const char *name;
        QStringList arguments;
        QString line;
    };
    const Row rows[] = {
        {"space", {"a b"}, "\"a b\""},
        {"empty", {""}, "\"\""},
        {"inner quote", {"a\"b"}, "a\\\"b"},
        {"backslash before a quote", {"a\\\"b"}, "a\\\\\\\"b"},
        {"trailing backslash unquoted", {"C:\\x\\"}, "C:\\x\\"},
        {"trailing backslash quoted", {"C:\\a b\\"}, "\"C:\\a b\\\\\""},
        {"several", {"x", "y z", "\"q\""}, "x \"y z\" \\\"q\\\""},
        {"tab", {"tab\there"}, "\"tab\there\""},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(platform::windows::join_command_line(row.arguments), row.line);
    }
}

// Splitting is not the reverse of joining: quotes stay in the tokens and a backslash escapes
// nothing. The whitelist for explorer.exe arguments depends on these token shapes.
TEST(WindowsCommandLine, ArgumentsSplitWithoutEscapes)
{
    struct Row
    {
        const char *name;
        QString text;
        // Holds no value when a quote is left open, which differs from the empty list that empty
        // text gives.
        std::optional<QStringList> tokens;
    };
    // A quote groups text only at the start of a token. In /select,"C:\a b\f" it comes later, so
    // the space still splits. A closing quote ends its token at once, so "a"b gives "a" and b.
    const Row rows[] = {
        {"runs of white space", " a \t b\r\nc ", QStringList{"a", "b", "c"}},
        {"quoted token keeps its quotes", "\"a b\" c", QStringList{"\"a b\"", "c"}},
        {"single quotes too", "'a b'", QStringList{"'a b'"}},
        {"text after a closing quote starts a token", "\"a\"b", QStringList{"\"a\"", "b"}},
        {"quote inside a token protects nothing", "/select,\"C:\\a b\\f\"", QStringList{"/select,\"C:\\a", "b\\f\""}},
        {"backslashes are ordinary", "a\\ b", QStringList{"a\\", "b"}},
        {"unclosed quote", "\"abc", std::nullopt},
        {"empty", "", QStringList{}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // Comparing the optionals keeps failure and an empty result apart.
        EXPECT_EQ(platform::windows::split_command_arguments(row.text), row.tokens);
    }
}

} // namespace KESTRUNE_TEST_FILE
