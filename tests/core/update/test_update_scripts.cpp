#include "core/update/update_download.h"
#include "core/update/update_scripts.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

namespace KESTRUNE_TEST_FILE {

using namespace kestrune;
using core::MacSwap;
using core::UpdatePackageError;
using core::WindowsPatch;

namespace {

void write_file(const QString &path, const QByteArray &bytes, QFile::Permissions permissions = {})
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    file.write(bytes);
    file.close();
    if (permissions)
        file.setPermissions(permissions);
}

QByteArray read_file(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

constexpr auto kExecutable = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;

// A folder with an installed bundle, an unpacked new one, and on PATH an
// `open` and an `xattr` that write their arguments to a log instead of
// acting; the swap script runs in it under real bash.
class MacSwapWorld
{
public:
    explicit MacSwapWorld(const QString &apps_folder_name = QStringLiteral("Applications"))
    {
        m_apps = m_root.filePath(apps_folder_name);
        swap.bundle = QDir(m_apps).filePath(QStringLiteral("Kestrune.app"));
        swap.backup = QDir(m_apps).filePath(QStringLiteral("Kestrune.app.bak"));
        swap.new_bundle = m_root.filePath(QStringLiteral("updates/mac_stage_1.9.3/Kestrune.app"));
        write_file(swap.bundle + QStringLiteral("/Contents/version"), "old");
        write_file(swap.new_bundle + QStringLiteral("/Contents/version"), "new");
        for (const char *tool : {"open", "xattr"}) {
            write_file(bin(QString::fromLatin1(tool)),
                       QByteArray("#!/bin/bash\necho \"") + tool + " $*\" >> \"$KZ_TOOL_LOG\"\n", kExecutable);
        }
    }

    QString bin(const QString &tool) const { return m_root.filePath(QStringLiteral("bin/") + tool); }
    QString root() const { return m_root.path(); }
    QString version_at(const QString &bundle) const { return QString::fromUtf8(read_file(bundle + QStringLiteral("/Contents/version"))); }
    QStringList tool_log() const
    {
        return QString::fromUtf8(read_file(m_root.filePath(QStringLiteral("tools.log")))).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    // Starts the script for a process that is still running; lets it go
    // on only when that process has ended, and waits for the script.
    int run_after_child_exit()
    {
        QProcess child;
        child.start(QStringLiteral("/bin/sleep"), {QStringLiteral("60")});
        EXPECT_TRUE(child.waitForStarted());
        swap.pid = child.processId();
        const QString script = m_root.filePath(QStringLiteral("run_mac_update.sh"));
        core::write_update_script(script, core::mac_update_script(swap), 0755);

        QProcess bash;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("PATH"), m_root.filePath(QStringLiteral("bin")) + QStringLiteral(":/usr/bin:/bin"));
        environment.insert(QStringLiteral("KZ_TOOL_LOG"), m_root.filePath(QStringLiteral("tools.log")));
        environment.insert(QStringLiteral("KZ_FAIL_MV"), fail_mv_from);
        bash.setProcessEnvironment(environment);
        bash.setWorkingDirectory(m_root.path());
        bash.start(QStringLiteral("/bin/bash"), {script});
        EXPECT_TRUE(bash.waitForStarted());
        // While the program lives, the script only polls.
        EXPECT_FALSE(bash.waitForFinished(700));
        EXPECT_EQ(version_at(swap.bundle), QStringLiteral("old"));

        child.kill();
        child.waitForFinished();
        EXPECT_TRUE(bash.waitForFinished(15000));
        return bash.exitCode();
    }

    MacSwap swap;
    QString fail_mv_from;

private:
    QTemporaryDir m_root;
    QString m_apps;
};

} // namespace

TEST(UpdateScripts, MacScriptTextLineByLine)
{
    const MacSwap swap{4242, QStringLiteral("/Applications/Kestrune.app"), QStringLiteral("/Applications/Kestrune.app.bak"),
                       QStringLiteral("/Users/u/Library/Application Support/Kestrune/updates/mac_stage_1.9.3/Kestrune.app")};
    const QByteArray expected =
        "#!/bin/bash\n"
        "while kill -0 4242 2>/dev/null; do sleep 0.3; done\n"
        "rm -rf \"/Applications/Kestrune.app.bak\"\n"
        "mv \"/Applications/Kestrune.app\" \"/Applications/Kestrune.app.bak\" || { open -n \"/Applications/Kestrune.app\"; exit 1; }\n"
        "if mv \"/Users/u/Library/Application Support/Kestrune/updates/mac_stage_1.9.3/Kestrune.app\" \"/Applications/Kestrune.app\"; then\n"
        "    xattr -dr com.apple.quarantine \"/Applications/Kestrune.app\" 2>/dev/null || true\n"
        "    rm -rf \"/Applications/Kestrune.app.bak\"\n"
        "    open -n \"/Applications/Kestrune.app\"\n"
        "else\n"
        "    mv \"/Applications/Kestrune.app.bak\" \"/Applications/Kestrune.app\"\n"
        "    open -n \"/Applications/Kestrune.app\"\n"
        "fi\n";
    EXPECT_EQ(core::mac_update_script(swap), expected);
    EXPECT_FALSE(core::mac_update_script(swap).contains('\r'));
}

TEST(UpdateScripts, BashQuotingKeepsEveryCharacterText)
{
    struct Row {
        const char *text;
        const char *quoted;
    };
    const Row rows[] = {
        {"/a b", "\"/a b\""},
        {"/x$HOME", "\"/x\\$HOME\""},
        {"/x`id`", "\"/x\\`id\\`\""},
        {"/x\"y", "\"/x\\\"y\""},
        {"/x\\", "\"/x\\\\\""},
        {"/x'y!", "\"/x'y!\""},
    };
    for (const Row &row : rows)
        EXPECT_EQ(core::bash_double_quoted(QString::fromUtf8(row.text)), QString::fromUtf8(row.quoted)) << row.text;
}

TEST(UpdateScripts, WindowsScriptsEndEveryLineInCrLf)
{
    EXPECT_EQ(core::windows_reinstall_script(QStringLiteral("C:\\Users\\u\\AppData\\Roaming\\Kestrune\\updates\\Setup.exe")),
              QByteArray("@echo off\r\n"
                         "timeout /t 2 /nobreak >nul\r\n"
                         "start \"\" \"C:\\Users\\u\\AppData\\Roaming\\Kestrune\\updates\\Setup.exe\"\r\n"));
    WindowsPatch patch{77, QStringLiteral("C:\\K\\updates\\extracted_1.9.3"), QStringLiteral("C:\\Program Files\\Kestrune"),
                       QStringLiteral("C:\\Program Files\\Kestrune\\Kestrune.exe"), true};
    const QByteArray head = "@echo off\r\n"
                            ":waitloop\r\n"
                            "tasklist /FI \"PID eq 77\" 2>NUL | find /I \"77\" >NUL\r\n"
                            "if not errorlevel 1 (\r\n"
                            "    timeout /t 1 /nobreak >nul\r\n"
                            "    goto waitloop\r\n"
                            ")\r\n"
                            "xcopy /E /Y /I \"C:\\K\\updates\\extracted_1.9.3\\*\" \"C:\\Program Files\\Kestrune\\\" >nul\r\n";
    EXPECT_EQ(core::windows_patch_script(patch), head + "start \"\" \"C:\\Program Files\\Kestrune\\Kestrune.exe\"\r\n");
    patch.packaged = false;
    EXPECT_EQ(core::windows_patch_script(patch), head + "start \"\" \"C:\\Program Files\\Kestrune\\Kestrune.exe\" -m kestrune\r\n");
}

TEST(UpdateScripts, WindowsScriptsRefuseAPathCmdWouldReadAsMore)
{
    const char *const paths[] = {"C:\\a\"b", "C:\\100%\\x", "C:\\%PATH%", "C:\\a\nb", "C:\\a\rb"};
    for (const char *path : paths) {
        const QString text = QString::fromUtf8(path);
        EXPECT_THROW(core::windows_reinstall_script(text), UpdatePackageError) << path;
        for (int field = 0; field < 3; ++field) {
            WindowsPatch bad{1, QStringLiteral("C:\\x"), QStringLiteral("C:\\p"), QStringLiteral("C:\\p\\k.exe"), true};
            QString *const fields[] = {&bad.extraction_folder, &bad.program_folder, &bad.executable};
            *fields[field] = text;
            EXPECT_THROW(core::windows_patch_script(bad), UpdatePackageError) << path << " in field " << field;
        }
    }
}

TEST(UpdateScripts, WrittenScriptReplacesALinkAndTakesItsMode)
{
    QTemporaryDir dir;
    const QString elsewhere = dir.filePath(QStringLiteral("elsewhere"));
    write_file(elsewhere, "untouched");
    const QString script = dir.filePath(QStringLiteral("run_mac_update.sh"));
    ASSERT_TRUE(QFile::link(elsewhere, script));

    core::write_update_script(script, "#!/bin/bash\n", 0755);

    EXPECT_FALSE(QFileInfo(script).isSymLink());
    EXPECT_EQ(read_file(script), "#!/bin/bash\n");
    EXPECT_EQ(read_file(elsewhere), "untouched");
    EXPECT_EQ(QFileInfo(script).permissions(),
              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadUser | QFile::WriteUser | QFile::ExeUser
                  | QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
}

TEST(MacSwapScript, SwapsAfterTheProgramEndedAndStartsTheNewBundle)
{
    MacSwapWorld world(QStringLiteral("Apps with blanks"));
    EXPECT_EQ(world.run_after_child_exit(), 0);

    EXPECT_EQ(world.version_at(world.swap.bundle), QStringLiteral("new"));
    EXPECT_FALSE(QFileInfo::exists(world.swap.backup));
    EXPECT_FALSE(QFileInfo::exists(world.swap.new_bundle));
    EXPECT_EQ(world.tool_log(), (QStringList{QStringLiteral("xattr -dr com.apple.quarantine ") + world.swap.bundle,
                                             QStringLiteral("open -n ") + world.swap.bundle}));
}

TEST(MacSwapScript, ShellCharactersInPathsStayText)
{
    MacSwapWorld world(QStringLiteral("Apps $(touch pwned1) `touch pwned2` \"q\" $HOME \\"));
    EXPECT_EQ(world.run_after_child_exit(), 0);

    EXPECT_EQ(world.version_at(world.swap.bundle), QStringLiteral("new"));
    EXPECT_FALSE(QFileInfo::exists(world.swap.backup));
    EXPECT_FALSE(QFileInfo::exists(QDir(world.root()).filePath(QStringLiteral("pwned1"))));
    EXPECT_FALSE(QFileInfo::exists(QDir(world.root()).filePath(QStringLiteral("pwned2"))));
    EXPECT_EQ(world.tool_log().value(1), QStringLiteral("open -n ") + world.swap.bundle);
}

TEST(MacSwapScript, AFailedMoveAsideLeavesTheOldBundleAloneAndStartsIt)
{
    MacSwapWorld world;
    // An `mv` that cannot move the installed bundle, as on a locked file.
    write_file(world.bin(QStringLiteral("mv")),
               "#!/bin/bash\nif [ \"$1\" = \"$KZ_FAIL_MV\" ]; then exit 1; fi\nexec /bin/mv \"$@\"\n", kExecutable);
    world.fail_mv_from = world.swap.bundle;

    EXPECT_NE(world.run_after_child_exit(), 0);

    EXPECT_EQ(world.version_at(world.swap.bundle), QStringLiteral("old"));
    EXPECT_FALSE(QFileInfo::exists(world.swap.bundle + QStringLiteral("/Kestrune.app")));
    EXPECT_EQ(world.version_at(world.swap.new_bundle), QStringLiteral("new"));
    EXPECT_EQ(world.tool_log(), QStringList{QStringLiteral("open -n ") + world.swap.bundle});
}

TEST(MacSwapScript, AFailedMoveInPutsTheOldBundleBack)
{
    MacSwapWorld world;
    QDir(world.swap.new_bundle).removeRecursively();

    EXPECT_EQ(world.run_after_child_exit(), 0);

    EXPECT_EQ(world.version_at(world.swap.bundle), QStringLiteral("old"));
    EXPECT_FALSE(QFileInfo::exists(world.swap.backup));
    EXPECT_EQ(world.tool_log(), QStringList{QStringLiteral("open -n ") + world.swap.bundle});
}

} // namespace KESTRUNE_TEST_FILE
