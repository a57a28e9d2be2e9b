// Shortcuts under the windows profile against the shell-link stand-in: the
// name taken from the given path, the order in which a target is looked
// for, network paths left alone, the once-only warning, and the program of
// a registered shell command.

#include "platform/native/shell/com_runtime_standin.h"
#include "platform/native/shell/shell_links_standin.h"
#include "base/profile.h"
#include "platform/windows.h"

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
using platform::WindowsIntegration;

namespace {

struct LinkWorld
{
    explicit LinkWorld(PlatformProfile profile = PlatformProfile::windows)
        : scoped(profile)
        , log(std::make_shared<platform::native::CallLog>())
        , com(std::make_shared<platform::native::StandInComRuntime>(log))
        , links(std::make_shared<platform::native::StandInShellLinkApi>())
        , dir(test::makeTempDir("links"))
    {
        WindowsIntegration::reset_class_state();
        links->set_call_log(log);
        platform::native::set_com_runtime_api(com);
        platform::native::set_shell_link_api(links);
    }
    ~LinkWorld()
    {
        platform::native::set_com_runtime_api(nullptr);
        platform::native::set_shell_link_api(nullptr);
        WindowsIntegration::reset_class_state();
    }
    // A stand-in shortcut file pointing at `target`.
    QString write_link(const QString &name, const QString &target) const
    {
        const QString path = dir + "/" + name;
        test::writeFile(path, "{\"target\": \"" + target.toUtf8() + "\"}");
        return path;
    }
    ScopedProfile scoped;
    std::shared_ptr<platform::native::CallLog> log;
    std::shared_ptr<platform::native::StandInComRuntime> com;
    std::shared_ptr<platform::native::StandInShellLinkApi> links;
    QString dir;
};

} // namespace

TEST(WindowsShortcuts, AnythingElseAnswersItselfAndItsStem)
{
    struct Row
    {
        const char *name;
        QString path;
        QString stem;
    };
    const Row rows[] = {
        {"two dots", "C:\\Users\\u\\Documents\\report.final.pdf", "report.final"},
        {"folder", "D:\\Projects", "Projects"},
        {"forward slashes", "C:/Tools/app.exe", "app"},
        {"leading dot", "C:\\u\\.profile", ".profile"},
        {"trailing dot", "C:\\u\\name.", "name."},
        {"web address", "https://example.com/a.html", "a"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        LinkWorld world;
        test::WindowsLog log;
        EXPECT_EQ(WindowsIntegration().resolve_shortcut(row.path), platform::ShortcutTarget(row.path, row.stem));
        EXPECT_TRUE(world.log->calls().isEmpty());
        EXPECT_TRUE(log.lines_seen().isEmpty());
    }
}

TEST(WindowsShortcuts, ResolutionOrder)
{
    struct Row
    {
        const char *name;
        // Builds the case in the world; returns (path to resolve, expected target).
        std::function<std::pair<QString, QString>(LinkWorld &)> make;
        bool native_called;
        QStringList log; // <lnk> stands for the shortcut path
    };
    const Row rows[] = {
        {"shell link target", [](LinkWorld &w) {
             test::writeFile(w.dir + "/app.exe", "x");
             return std::pair{w.write_link("App.lnk", w.dir + "/app.exe"), w.dir + "/app.exe"};
         },
         true, {}},
        {"suffix in capitals", [](LinkWorld &w) {
             test::writeFile(w.dir + "/mail.exe", "x");
             return std::pair{w.write_link("Mail.LNK", w.dir + "/mail.exe"), w.dir + "/mail.exe"};
         },
         true, {}},
        {"deleted target", [](LinkWorld &w) {
             const QString lnk = w.write_link("Gone.lnk", w.dir + "/gone.exe");
             return std::pair{lnk, lnk};
         },
         true, {"debug: Shortcut has no filesystem target (likely shell PIDL): '<lnk>'"}},
        {"shell item without a path", [](LinkWorld &w) {
             const QString lnk = w.write_link("Control.lnk", "");
             return std::pair{lnk, lnk};
         },
         true, {"debug: Shortcut has no filesystem target (likely shell PIDL): '<lnk>'"}},
        {"missing shortcut", [](LinkWorld &w) {
             const QString lnk = w.dir + "/Missing.lnk";
             return std::pair{lnk, lnk};
         },
         false, {}},
        {"target on another machine is not tested", [](LinkWorld &w) {
             const QString lnk = w.write_link("Share.lnk", "\\\\\\\\server\\\\share\\\\app.exe");
             return std::pair{lnk, lnk};
         },
         true, {"debug: Shortcut has no filesystem target (likely shell PIDL): '<lnk>'"}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        LinkWorld world;
        const auto [lnk, target] = row.make(world);
        test::WindowsLog log;
        const platform::ShortcutTarget answer = WindowsIntegration().resolve_shortcut(lnk);
        EXPECT_EQ(answer.first, target);
        EXPECT_EQ(answer.second, QFileInfo(lnk).completeBaseName());
        EXPECT_EQ(world.log->count("CoCreateInstance"), row.native_called ? 1 : 0);
        EXPECT_EQ(world.links->live_objects(), 0);
        EXPECT_EQ(world.com->initialize_calls(), world.com->uninitialize_calls());
        QStringList expected;
        for (const QString &line : row.log)
            expected.append(QString(line).replace("<lnk>", lnk));
        EXPECT_EQ(log.lines_seen(), expected);
    }
}

TEST(WindowsShortcuts, NetworkShortcutsAreNeverRead)
{
    LinkWorld world;
    for (const QString &path : {QStringLiteral("\\\\server\\share\\Tool.lnk"), QStringLiteral("//server/share/Tool.lnk")}) {
        EXPECT_EQ(WindowsIntegration().resolve_shortcut(path), platform::ShortcutTarget(path, "Tool"));
        EXPECT_EQ(WindowsIntegration::_resolve_lnk_natcall(path), QString());
    }
    EXPECT_TRUE(world.log->calls().isEmpty());
}

TEST(WindowsShortcuts, SymbolicLinkTargetComesFirst)
{
    // The Qt step answers before the shell is asked. Under the windows
    // profile a link's POSIX target is normalised to backslashes that this
    // host cannot find, so the step is shown with the host's own rules.
    LinkWorld world(PlatformProfile::linux);
    ASSERT_TRUE(QDir().mkpath(world.dir + "/bin"));
    ASSERT_TRUE(test::writeFile(world.dir + "/app.exe", "x"));
    const QString lnk = world.dir + "/Tool.lnk";
    ASSERT_TRUE(QFile::link(world.dir + "/bin/../app.exe", lnk));
    EXPECT_EQ(WindowsIntegration().resolve_shortcut(lnk), platform::ShortcutTarget(world.dir + "/app.exe", "Tool"));
    EXPECT_TRUE(world.log->calls().isEmpty());
}

TEST(WindowsShortcuts, NativeResolutionOnlyOnWindows)
{
    LinkWorld world;
    test::writeFile(world.dir + "/app.exe", "x");
    const QString lnk = world.write_link("App.lnk", world.dir + "/app.exe");
    EXPECT_EQ(WindowsIntegration::_resolve_lnk_natcall(lnk), world.dir + "/app.exe");
    ScopedProfile mac(PlatformProfile::mac);
    EXPECT_EQ(WindowsIntegration::_resolve_lnk_natcall(lnk), QString());
}

TEST(WindowsShortcuts, UnreadableShortcutsWarnOnce)
{
    LinkWorld world;
    const QString broken = world.dir + "/Broken.lnk";
    test::writeFile(broken, "not a shortcut");
    world.links->set_creation_failure(platform::native::kREGDB_E_CLASSNOTREG);
    test::WindowsLog log;
    EXPECT_EQ(WindowsIntegration::_resolve_lnk_natcall(broken), QString());
    EXPECT_TRUE(WindowsIntegration::_lnk_resolve_warned());
    EXPECT_EQ(WindowsIntegration::_resolve_lnk_natcall(broken), QString());
    world.links->set_creation_failure(std::nullopt);
    EXPECT_EQ(WindowsIntegration::_resolve_lnk_natcall(broken), QString());
    EXPECT_EQ(log.lines_seen(), QStringList{"warning: Could not read shortcut '" + broken
                                       + "': CoCreateInstance(CLSID_ShellLink) failed: hr=-0x7ffbfeac"});
    EXPECT_EQ(world.links->live_objects(), 0);
}

TEST(WindowsShortcuts, ProgramOfAShellCommand)
{
    ScopedProfile windows(PlatformProfile::windows);
    qputenv("ProgramFiles", "C:\\Program Files");
    struct Row
    {
        const char *name;
        std::optional<QString> command;
        QString program;
    };
    const Row rows[] = {
        {"quoted program", "\"C:\\Program Files\\Browser\\browser.exe\" -osint -url \"%1\"",
         "C:\\Program Files\\Browser\\browser.exe"},
        {"unquoted program", "C:\\Program Files\\Browser\\browser.exe -osint -url \"%1\"",
         "C:\\Program Files\\Browser\\browser.exe"},
        {"variable expanded, placeholder kept", "\"%ProgramFiles%\\Browser\\browser.exe\" \"%1\"",
         "C:\\Program Files\\Browser\\browser.exe"},
        {"variable name in another case", "\"%PROGRAMFILES%\\B\\b.exe\"", "C:\\Program Files\\B\\b.exe"},
        {"unknown variable stays", "%NoSuchVariable%\\b.exe", "%NoSuchVariable%\\b.exe"},
        {"unclosed quote", "\"C:\\Tools\\app.exe -a", "C:\\Tools\\app.exe"},
        {"case kept, separators normalised", "C:/Tools/app.EXE", "C:\\Tools\\app.EXE"},
        {"first .exe followed by a dot", "C:\\Tools\\app.exe.old\\run.exe --x", "C:\\Tools\\app.exe.old\\run.exe --x"},
        {"exe followed by a single quote", "C:\\T\\a.exe'x", "C:\\T\\a.exe"},
        {"quotes around white space", "\"   \"", ""},
        {"empty", "", ""},
        {"absent", std::nullopt, ""},
        {"no exe", "\"C:\\Tools\\run.bat", "C:\\Tools\\run.bat"},
        {"empty quotes first", "\"\"C:\\a.exe", "C:\\a.exe"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(platform::windows::_extract_exe_from_shell_command(row.command), row.program);
    }
    qunsetenv("ProgramFiles");
}

} // namespace KESTRUNE_TEST_FILE
