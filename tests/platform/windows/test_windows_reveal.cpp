// Revealing an item in the file manager under the windows profile against
// the stand-in shell and COM, and the other-system branch through the
// recording launcher.

#include "platform/native/shell/com_runtime_standin.h"
#include "platform/native/process_launcher.h"
#include "platform/native/shell/shell_execute_standin.h"
#include "base/profile.h"
#include "platform/windows.h"

#include "support/test_env.h"
#include "support/logs/windows_log.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>

namespace KESTRUNE_TEST_FILE {

using namespace kestrune;
using platform::PlatformProfile;
using platform::ScopedProfile;

namespace {

struct RevealWorld
{
    explicit RevealWorld(PlatformProfile profile = PlatformProfile::windows)
        : scoped(profile)
        , log(std::make_shared<platform::native::CallLog>())
        , com(std::make_shared<platform::native::StandInComRuntime>(log))
        , shell(std::make_shared<platform::native::StandInShellExecute>(log))
        , launcher(std::make_shared<platform::native::StandInProcessLauncher>())
        , dir(test::makeTempDir("reveal"))
    {
        qputenv("SystemRoot", "D:\\Win");
        platform::native::set_com_runtime_api(com);
        platform::native::set_shell_execute_api(shell);
        platform::native::set_process_launcher_api(launcher);
    }
    ~RevealWorld()
    {
        platform::native::set_com_runtime_api(nullptr);
        platform::native::set_shell_execute_api(nullptr);
        platform::native::set_process_launcher_api(nullptr);
        qunsetenv("SystemRoot");
    }
    ScopedProfile scoped;
    std::shared_ptr<platform::native::CallLog> log;
    std::shared_ptr<platform::native::StandInComRuntime> com;
    std::shared_ptr<platform::native::StandInShellExecute> shell;
    std::shared_ptr<platform::native::StandInProcessLauncher> launcher;
    QString dir;
};

// The base class's other-system branch, which the macOS class replaces
// with its own opening and reveal.
class OtherSystemObject final : public platform::WindowsIntegration
{
public:
    bool is_windows() const override { return false; }
};

} // namespace

TEST(WindowsReveal, RefusedTargets)
{
    struct Row
    {
        const char *name;
        QString target;
        QStringList log;
    };
    const Row rows[] = {
        {"empty", "", {}},
        {"white space", "  \n", {}},
        {"NUL character", QStringLiteral("a") + QChar(u'\0'), {}},
        {"UNC path", "\\\\server\\share\\f.txt", {"warning: Blocked revealing UNC/network path: \\\\server\\share\\f.txt"}},
        {"shell location", "shell:Downloads",
         {"critical: Cannot reveal non-existent file: " + QDir::current().absoluteFilePath("shell:Downloads")}},
        {"web address", "https://example.com",
         {"critical: Cannot reveal non-existent file: " + QDir::cleanPath(QDir::current().absoluteFilePath("https://example.com"))}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        RevealWorld world;
        test::WindowsLog log;
        EXPECT_FALSE(platform::WindowsIntegration().reveal_in_explorer(row.target));
        EXPECT_EQ(log.lines_seen(), row.log);
        EXPECT_TRUE(world.log->calls().isEmpty());
    }
}

TEST(WindowsReveal, MissingFileIsNamedByItsAbsolutePath)
{
    RevealWorld world;
    ASSERT_TRUE(QDir::setCurrent(world.dir));
    test::WindowsLog log;
    EXPECT_FALSE(platform::WindowsIntegration().reveal_in_explorer("gone.txt"));
    EXPECT_EQ(log.lines_seen(),
              QStringList{"critical: Cannot reveal non-existent file: " + QFileInfo(world.dir).canonicalFilePath() + "/gone.txt"});
}

TEST(WindowsReveal, TheShellSelectsTheItem)
{
    struct Row
    {
        const char *name;
        std::function<void(RevealWorld &)> script;
        QStringList calls; // <path> stands for the resolved path
        QStringList log;
    };
    const Row rows[] = {
        {"selected by the shell", [](RevealWorld &) {},
         {"CoInitializeEx(2)", "ILCreateFromPathW(<path>)", "SHOpenFolderAndSelectItems(4096, 0, 0)", "ILFree(4096)",
          "CoUninitialize"},
         {}},
        {"selection fails: file manager fallback", [](RevealWorld &w) { w.shell->set_select_result(platform::native::kE_FAIL); },
         {"CoInitializeEx(2)", "ILCreateFromPathW(<path>)", "SHOpenFolderAndSelectItems(4096, 0, 0)", "ILFree(4096)",
          "CoUninitialize", "CreateProcessW(\"D:\\Win\\explorer.exe\" /select,\"<path>\")"},
         {}},
        {"null list: nothing freed, COM balanced", [](RevealWorld &w) { w.shell->set_item_id_list(0); },
         {"CoInitializeEx(2)", "ILCreateFromPathW(<path>)", "CoUninitialize",
          "CreateProcessW(\"D:\\Win\\explorer.exe\" /select,\"<path>\")"},
         {}},
        {"thread in another apartment", [](RevealWorld &w) { w.com->set_initialize_result(platform::native::kRPC_E_CHANGED_MODE); },
         {"CoInitializeEx(2)", "ILCreateFromPathW(<path>)", "SHOpenFolderAndSelectItems(4096, 0, 0)", "ILFree(4096)"},
         {}},
        {"shell unreachable", [](RevealWorld &w) { w.shell->set_item_id_list_throws(true); },
         {"CoInitializeEx(2)", "ILCreateFromPathW(<path>)", "CoUninitialize",
          "CreateProcessW(\"D:\\Win\\explorer.exe\" /select,\"<path>\")"},
         {"debug: SHOpenFolderAndSelectItems fallback for <path>: shell32 could not be reached"}},
        {"no COM libraries", [](RevealWorld &w) { w.com->set_libraries_available(false); },
         {"CreateProcessW(\"D:\\Win\\explorer.exe\" /select,\"<path>\")"},
         {"debug: SHOpenFolderAndSelectItems fallback for <path>: ole32 cannot be loaded"}},
        {"fallback fails", [](RevealWorld &w) {
             w.shell->set_select_result(platform::native::kE_FAIL);
             w.shell->set_process_failure(QStringLiteral("denied"));
         },
         {"CoInitializeEx(2)", "ILCreateFromPathW(<path>)", "SHOpenFolderAndSelectItems(4096, 0, 0)", "ILFree(4096)",
          "CoUninitialize", "CreateProcessW(\"D:\\Win\\explorer.exe\" /select,\"<path>\")"},
         {"critical: Failed to reveal file in explorer <path>: denied"}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        RevealWorld world;
        row.script(world);
        // A folder with a space: shown selected in its parent, and whole in
        // the fallback's command line.
        const QString target = world.dir + "/My Folder";
        ASSERT_TRUE(QDir().mkpath(target));
        const QString resolved = QFileInfo(target).canonicalFilePath();
        test::WindowsLog log;
        const bool failing = !row.log.isEmpty() && row.log.first().startsWith("critical");
        EXPECT_EQ(platform::WindowsIntegration().reveal_in_explorer(target), !failing);
        QStringList expected_calls;
        for (const QString &call : row.calls)
            expected_calls.append(QString(call).replace("<path>", resolved));
        QStringList expected_log;
        for (const QString &line : row.log)
            expected_log.append(QString(line).replace("<path>", resolved));
        EXPECT_EQ(world.log->calls(), expected_calls);
        EXPECT_EQ(log.lines_seen(), expected_log);
    }
}

TEST(WindowsReveal, SystemFolderDefaultsToCWindows)
{
    RevealWorld world;
    qunsetenv("SystemRoot");
    world.shell->set_item_id_list(0);
    EXPECT_TRUE(platform::WindowsIntegration().reveal_in_explorer(world.dir));
    ASSERT_FALSE(world.log->calls().isEmpty());
    EXPECT_EQ(world.log->calls().last(),
              "CreateProcessW(\"C:\\Windows\\explorer.exe\" /select,\"" + QFileInfo(world.dir).canonicalFilePath() + "\")");
}

TEST(WindowsReveal, OtherSystemsOpenTheParentFolder)
{
    RevealWorld world(PlatformProfile::linux);
    ASSERT_TRUE(test::writeFile(world.dir + "/a.txt", "a"));
    const auto object = std::make_unique<OtherSystemObject>();
    using Start = platform::native::StandInProcessLauncher::Start;
    EXPECT_TRUE(object->reveal_in_explorer(world.dir + "/a.txt"));
    EXPECT_EQ(world.launcher->starts(), QList<Start>({{"/usr/bin/xdg-open", {QFileInfo(world.dir).canonicalFilePath()}}}));
    EXPECT_TRUE(world.log->calls().isEmpty());

    world.launcher->set_failure(QStringLiteral("not found"));
    test::WindowsLog log;
    EXPECT_FALSE(object->reveal_in_explorer(world.dir + "/a.txt"));
    EXPECT_EQ(log.lines_seen(), QStringList{"critical: Failed to reveal file in explorer "
                                       + QFileInfo(world.dir + "/a.txt").canonicalFilePath() + ": not found"});
}

} // namespace KESTRUNE_TEST_FILE
