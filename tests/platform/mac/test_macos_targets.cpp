#include "platform/macos.h"
#include "base/profile.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QString>
#include <QStringList>

#include <optional>

namespace KESTRUNE_TEST_FILE {

using namespace kestrune::platform;
using namespace kestrune::platform::macos;

namespace {

// Collects the warnings of the module's logger while alive.
class WarningLog
{
public:
    WarningLog()
    {
        s_lines.clear();
        m_previous = qInstallMessageHandler(&WarningLog::record);
    }
    ~WarningLog() { qInstallMessageHandler(m_previous); }
    WarningLog(const WarningLog &) = delete;
    WarningLog &operator=(const WarningLog &) = delete;

    const QStringList &lines() const { return s_lines; }

private:
    static void record(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        if (type == QtWarningMsg && QLatin1String(context.category) == QLatin1String("kestrune.platform.macos"))
            s_lines.append(message);
    }

    static inline QStringList s_lines;
    QtMessageHandler m_previous = nullptr;
};

// This host has no macOS application folders, so every application resolves
// to its first candidate.
const QString kCalculator = QStringLiteral("/System/Applications/Calculator.app");
const QString kTerminal = QStringLiteral("/System/Applications/Utilities/Terminal.app");
const QString kActivityMonitor = QStringLiteral("/System/Applications/Utilities/Activity Monitor.app");
const QString kTextEdit = QStringLiteral("/System/Applications/TextEdit.app");
const QString kSettings = QStringLiteral("/System/Applications/System Settings.app");
const QString kHome = QStringLiteral("<home>");
const QString kSame = QStringLiteral("<same, trimmed>");

struct Row
{
    const char *name;
    const char *target;
    QString expected; // kHome: the home folder; kSame: the trimmed target
    bool refused = false;
};

const Row kRows[] = {
    {"empty", "", QString()},
    {"blanks only", " \t\u00a0", QString()},
    {"explorer computer folder", "explorer.exe shell:MyComputerFolder", "mac:computer"},
    {"explorer computer folder in capitals", "EXPLORER.EXE SHELL:MYCOMPUTERFOLDER", "mac:computer"},
    {"computer folder alone", "shell:MyComputerFolder", "mac:computer"},
    {"computer class id in capitals", "::{20D04FE0-3AEA-1069-A2D8-08002B30309D}", "mac:computer"},
    {"explorer recycle bin", "explorer.exe shell:RecycleBinFolder", "mac:trash"},
    {"explorer recycle bin quoted", "explorer.exe \"shell:RecycleBinFolder\"", "mac:trash"},
    {"only the first explorer piece counts", "explorer.exe shell:RecycleBinFolder shell:personal", "mac:trash"},
    {"recycle bin class id", "::{645ff040-5081-101b-9f08-00aa002f954e}", "mac:trash"},
    {"bare explorer", "explorer.exe", kHome},
    {"bare explorer with blanks", "  explorer.exe \t", kHome},
    {"explorer personal folder", "explorer.exe shell:personal", kHome},
    {"explorer without a blank before its argument", "explorer.exeshell:Downloads", kHome},
    {"explorer selection is refused", "explorer.exe /select,C:\\Users\\a.txt", kSame, true},
    {"explorer class id is refused", "explorer.exe ::{20D04FE0-3AEA-1069-A2D8-08002B30309D}", kSame, true},
    {"quoted shell name with a blank is refused", "explorer.exe \"shell:My Folder\"", kSame, true},
    {"empty quoted piece is refused", "explorer.exe \"\"", kSame, true},
    {"refused with blanks around comes back trimmed", "  explorer.exe C:\\Temp  ", kSame, true},
    {"shell followed by a class id", "shell:::{20D04FE0-3AEA-1069-A2D8-08002B30309D}", kHome},
    {"other shell location", "Shell:Downloads", kHome},
    {"network connections control panel", "control.exe ncpa.cpl", "mac:network"},
    {"network places", "shell:NetworkPlacesFolder", "mac:network"},
    {"network class id", "::{F02C1A0D-BE21-4350-88B0-7367FC96EF3C}", "mac:network"},
    {"control panel by full path", "C:\\Windows\\System32\\control.exe", kSettings},
    {"control panel bare", "control.exe", kSettings},
    {"settings scheme alone", "ms-settings:", kSettings},
    {"settings page", "ms-settings:startupapps", kSettings},
    {"control panel by forward-slash path", "C:/Windows/System32/control.exe", kSame},
    {"control panel with another argument", "control.exe /name Microsoft.Mouse", kSame},
    {"calculator by full path", "C:\\Windows\\System32\\calc.exe", kCalculator},
    {"calculator by forward-slash path", "C:/Windows/System32/calc.exe", kCalculator},
    {"calculator in capitals", "C:\\WINDOWS\\SYSTEM32\\CALC.EXE", kCalculator},
    {"calculator bare", "calc.exe", kCalculator},
    {"powershell by full path", "C:\\Windows\\System32\\WindowsPowerShell\\v1.0\\powershell.exe", kTerminal},
    {"windows terminal", "wt.exe", kTerminal},
    {"powershell core", "pwsh.exe", kTerminal},
    {"command prompt", "cmd.exe", kTerminal},
    {"task manager", "C:\\Windows\\System32\\Taskmgr.exe", kActivityMonitor},
    {"notepad", "notepad.exe", kTextEdit},
    {"notepad with a file", "notepad.exe C:\\a.txt", kSame},
    {"command prompt with a switch", "cmd.exe /k", kSame},
    {"mac special target", "mac:computer", kSame},
    {"mac path", "/Users/a/Documents", kSame},
    {"web address", "https://example.com/page", kSame},
    {"mac path with blanks around", "  /Users/a/f.txt  ", kSame},
};

QString expectedFor(const Row &row)
{
    if (row.expected == kHome)
        return QDir::homePath();
    if (row.expected == kSame)
        return QString::fromUtf8(row.target).trimmed();
    return row.expected;
}

TEST(TranslateWindowsTarget, TableRowsUnderEveryProfile)
{
    for (PlatformProfile profile : {PlatformProfile::mac, PlatformProfile::windows, PlatformProfile::linux}) {
        ScopedProfile scoped(profile);
        for (const Row &row : kRows) {
            SCOPED_TRACE(std::string(row.name) + " [" + profile_name(profile).toStdString() + "]");
            WarningLog log;
            EXPECT_EQ(translate_windows_target(QString::fromUtf8(row.target)), expectedFor(row));
            if (row.refused) {
                ASSERT_EQ(log.lines().size(), 1);
                EXPECT_EQ(log.lines().first(),
                          QStringLiteral("Blocked unsafe explorer.exe arguments: ") + expectedFor(row));
            } else {
                EXPECT_TRUE(log.lines().isEmpty());
            }
        }
    }
}

TEST(TranslateWindowsTarget, AbsentGivesEmptyText)
{
    EXPECT_EQ(translate_windows_target(std::nullopt), QString());
}

// A target is stored text from files and other people; a line break in it
// must not be able to start a forged log line.
TEST(TranslateWindowsTarget, LineBreaksInRefusedTargetAreEscapedInTheLog)
{
    WarningLog log;
    const QString target = QStringLiteral("explorer.exe C:\\a\r\nFAKE LINE");
    EXPECT_EQ(translate_windows_target(target), target);
    ASSERT_EQ(log.lines().size(), 1);
    EXPECT_EQ(log.lines().first(),
              QStringLiteral("Blocked unsafe explorer.exe arguments: explorer.exe C:\\a\\r\\nFAKE LINE"));
}

// ---------------------------------------------------------------------------

TEST(SystemApplications, FirstExistingCandidateAsGiven)
{
    const QString root = kestrune::test::makeTempDir(QStringLiteral("apps"));
    ASSERT_TRUE(QDir().mkpath(root + "/Second.app"));
    ASSERT_TRUE(kestrune::test::writeFile(root + "/third.txt", "x"));
    ASSERT_TRUE(QFile::link(root + "/Second.app", root + "/link.app"));
    ASSERT_TRUE(QFile::link(root + "/nowhere", root + "/dangling.app"));

    struct FirstRow
    {
        const char *name;
        QStringList candidates;
        std::optional<QString> expected;
    };
    const FirstRow rows[] = {
        {"skips empty and missing", {QString(), root + "/First.app", root + "/Second.app", root + "/third.txt"},
         root + "/Second.app"},
        {"a plain file counts", {root + "/third.txt", root + "/Second.app"}, root + "/third.txt"},
        {"a link is returned unresolved", {root + "/link.app"}, root + "/link.app"},
        {"a dangling link does not exist", {root + "/dangling.app"}, std::nullopt},
        {"nothing exists", {root + "/a", root + "/b"}, std::nullopt},
        {"no candidates", {}, std::nullopt},
    };
    for (const FirstRow &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(_first_existing(row.candidates), row.expected);
    }
}

TEST(SystemApplications, FallBackToTheFirstCandidate)
{
    if (QFileInfo::exists(QStringLiteral("/System/Applications")) || QFileInfo::exists(QStringLiteral("/Applications")))
        GTEST_SKIP() << "this host has macOS application folders";
    EXPECT_EQ(system_app(QStringLiteral("Utilities/Terminal")), kTerminal);
    EXPECT_EQ(system_app(QStringLiteral("Calculator")), kCalculator);
    EXPECT_EQ(system_settings_app(), kSettings);
}

TEST(SystemApplications, LookedForInTheSystemFolderThenTheApplicationsFolder)
{
    struct AppRow
    {
        const char *name;
        QStringList installed; // folders made below the stand-in root
        QString settings;
        QString terminal;
    };
    const QString systemSettings = QStringLiteral("/System/Applications/System Settings.app");
    const QString systemPreferences = QStringLiteral("/System/Applications/System Preferences.app");
    const QString olderPreferences = QStringLiteral("/Applications/System Preferences.app");
    const QString systemTerminal = QStringLiteral("/System/Applications/Utilities/Terminal.app");
    const QString otherTerminal = QStringLiteral("/Applications/Utilities/Terminal.app");
    const AppRow rows[] = {
        {"nothing installed", {}, systemSettings, systemTerminal},
        {"preferences under the system folder only", {systemPreferences}, systemPreferences, systemTerminal},
        {"preferences under applications only", {olderPreferences}, olderPreferences, systemTerminal},
        {"every settings candidate: the newest name wins", {olderPreferences, systemPreferences, systemSettings},
         systemSettings, systemTerminal},
        {"terminal under applications only", {otherTerminal}, systemSettings, otherTerminal},
        {"terminal in both folders", {otherTerminal, systemTerminal}, systemSettings, systemTerminal},
    };
    for (PlatformProfile profile : {PlatformProfile::mac, PlatformProfile::linux}) {
        ScopedProfile scoped(profile);
        for (const AppRow &row : rows) {
            SCOPED_TRACE(std::string(row.name) + " [" + profile_name(profile).toStdString() + "]");
            const QString root = kestrune::test::makeTempDir(QStringLiteral("system"));
            for (const QString &folder : row.installed)
                ASSERT_TRUE(QDir().mkpath(root + folder));
            const ScopedSystemRoot system(root);
            EXPECT_EQ(system_settings_app(), row.settings);
            EXPECT_EQ(system_app(QStringLiteral("Utilities/Terminal")), row.terminal);
        }
    }
}

// ---------------------------------------------------------------------------

TEST(NetworkTarget, SharesRemoteFilesAndNetworkSchemes)
{
    struct NetRow
    {
        const char *name;
        std::optional<QString> target;
        bool remote;
    };
    const NetRow rows[] = {
        {"absent", std::nullopt, false},
        {"empty", QString(), false},
        {"blanks only", QStringLiteral("   "), false},
        {"smb share", QStringLiteral("smb://server/share"), true},
        {"smb share in capitals", QStringLiteral("SMB://SERVER/share"), true},
        {"afp share", QStringLiteral("afp://server/vol"), true},
        {"davs address", QStringLiteral("davs://host/dav"), true},
        {"file address with a host", QStringLiteral("file://server/share/f.txt"), true},
        {"file address of a local path", QStringLiteral("file:///Users/a/f.txt"), false},
        {"file address of localhost", QStringLiteral("FILE://LOCALHOST/Users/a"), false},
        {"file scheme and slashes alone", QStringLiteral("file://"), true},
        {"localhost without trailing slash", QStringLiteral("file://localhost"), true},
        {"unc path", QStringLiteral("  \\\\server\\share  "), true},
        {"local path", QStringLiteral("/Users/a/f.txt"), false},
        {"web address", QStringLiteral("https://example.com"), false},
        {"nfs export", QStringLiteral("nfs://server/export"), true},
        {"ftp address", QStringLiteral("ftp://host/f"), true},
        {"sftp address", QStringLiteral("sftp://host/f"), true},
        {"webdav address", QStringLiteral("webdav://host/d"), true},
        {"vnc address", QStringLiteral("vnc://host"), true},
        {"file address with two backslashes after the scheme", QStringLiteral("file:\\\\server\\share"), true},
        {"file address of a drive", QStringLiteral("file://c:/x"), true},
        {"nt prefix", QStringLiteral("\\??\\C:\\x"), true},
        {"smb lookalike inside a path", QStringLiteral("/Users/a/smb://x"), false},
    };
    for (PlatformProfile profile : {PlatformProfile::mac, PlatformProfile::linux}) {
        ScopedProfile scoped(profile);
        for (const NetRow &row : rows) {
            SCOPED_TRACE(std::string(row.name) + " [" + profile_name(profile).toStdString() + "]");
            EXPECT_EQ(is_network_target(row.target), row.remote);
        }
    }
}

} // namespace

// Plain paths of this machine are answered from their characters; every
// mix of the pieces near the edge of what counts as plain, and every row
// above, must get the answers of the general rules.
TEST(PlainPathShortcut, TranslationAndNetworkTestAnswerAsTheirRules)
{
    const QStringList starts{QStringLiteral("/"), QStringLiteral("//"), QStringLiteral("/\\"), QStringLiteral("/?"),
                             QStringLiteral("/?" "?/"), QStringLiteral(" /"), QStringLiteral("\u00a0/"), QString()};
    const QStringList middles{QString(),
                              QStringLiteral("Users/a"),
                              QStringLiteral("shell:MyComputerFolder"),
                              QStringLiteral("x/NCPA.cpl"),
                              QStringLiteral("caf\u00e9"),
                              QStringLiteral("smb://server"),
                              QStringLiteral("file://host/x"),
                              QStringLiteral("C:\\Windows\\System32")};
    const QStringList ends{QString(),
                           QStringLiteral("/"),
                           QStringLiteral("\\control.exe"),
                           QStringLiteral("/calc.EXE"),
                           QStringLiteral("/wt.exe"),
                           QStringLiteral("/notes.txt"),
                           QStringLiteral(" "),
                           QStringLiteral("\u3000"),
                           QStringLiteral(":")};
    QList<std::optional<QString>> targets{std::nullopt};
    for (const QString &start : starts)
        for (const QString &middle : middles)
            for (const QString &end : ends)
                targets << start + middle + end;
    for (const Row &row : kRows)
        targets << QString::fromUtf8(row.target);
    // Refused explorer commands are logged by both roads: kept out of the output.
    const WarningLog refusals;
    for (PlatformProfile profile : {PlatformProfile::mac, PlatformProfile::windows, PlatformProfile::linux}) {
        ScopedProfile scoped(profile);
        for (const std::optional<QString> &target : std::as_const(targets)) {
            SCOPED_TRACE(target.value_or(QStringLiteral("<absent>")).toStdString() + " [" + profile_name(profile).toStdString() + "]");
            EXPECT_EQ(translate_windows_target(target), _translate_windows_target_by_rules(target));
            EXPECT_EQ(is_network_target(target), _is_network_target_by_rules(target));
        }
    }
}

// The shortcut looks for the tools' ".exe" and the network panel's name by
// hand: names that overlap them, stop just short of them, or hold them in
// another case are where a hand-written search would slip.
TEST(PlainPathShortcut, NamesNearTheToolsAndThePanel)
{
    struct PlainRow
    {
        const char *name;
        QString text;
        bool plain;
    };
    const PlainRow rows[] = {
        {"the root", QStringLiteral("/"), true},
        {"empty", QString(), false},
        {"relative", QStringLiteral("a/b"), false},
        {"blank inside", QStringLiteral("/a b"), true},
        {"tab at the end", QStringLiteral("/a\t"), false},
        {"colon inside", QStringLiteral("/a:b"), false},
        {"accent inside", QStringLiteral("/caf\u00e9"), false},
        {"panel", QStringLiteral("/Users/a/ncpa.cpl"), false},
        {"panel right after the root", QStringLiteral("/ncpa.cpl"), false},
        {"panel after another n", QStringLiteral("/Users/a/nncpa.cpl"), false},
        {"panel in mixed case inside a name", QStringLiteral("/Users/a/NcPa.CpL.txt"), false},
        {"panel cut short at the end", QStringLiteral("/Users/a/ncpa.cp"), true},
        {"panel with another mark", QStringLiteral("/Users/a/ncpa_cpl"), true},
        {"n at the end", QStringLiteral("/n"), true},
        {"panel then an accent", QStringLiteral("/ncpa.cp\u00ec"), false},
        {"tool", QStringLiteral("/x.exe"), false},
        {"tool in capitals", QStringLiteral("/x.EXE"), false},
        {"tool in mixed case", QStringLiteral("/x.ExE"), false},
        {"suffix alone", QStringLiteral("/.exe"), false},
        {"suffix without its dot", QStringLiteral("/exe"), true},
        {"suffix cut short", QStringLiteral("/x.ex"), true},
        {"suffix before another", QStringLiteral("/x.exe.txt"), true},
        {"suffix before a slash", QStringLiteral("/x.exe/"), true},
        {"suffix before a blank", QStringLiteral("/x.exe "), false},
        {"suffix before a no-break space", QStringLiteral("/x.exe\u00a0"), false},
    };
    const WarningLog refusals;
    for (const PlainRow &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(is_plain_posix_path(row.text), row.plain);
        for (PlatformProfile profile : {PlatformProfile::mac, PlatformProfile::windows, PlatformProfile::linux}) {
            ScopedProfile scoped(profile);
            SCOPED_TRACE(profile_name(profile).toStdString());
            EXPECT_EQ(translate_windows_target(row.text), _translate_windows_target_by_rules(row.text));
            EXPECT_EQ(is_network_target(row.text), _is_network_target_by_rules(row.text));
        }
    }
}

TEST(ExistingAbsolute, ResolvesExistingAbsolutePathsOnly)
{
    const QString root = QFileInfo(kestrune::test::makeTempDir()).canonicalFilePath();
    kestrune::test::writeFile(root + "/real/file.txt", "x");
    ASSERT_TRUE(QFile::link(root + "/real", root + "/link"));
    ASSERT_TRUE(QDir().mkpath(QDir::homePath() + "/Desktop"));
    const QString home = QFileInfo(QDir::homePath()).canonicalFilePath();
    ASSERT_TRUE(QDir::setCurrent(root + "/real"));

    struct Case
    {
        const char *name;
        std::optional<QString> input;
        std::optional<QString> expected;
    };
    const Case cases[] = {
        {"absent", std::nullopt, std::nullopt},
        {"empty", QString(), std::nullopt},
        {"blanks only", QStringLiteral("  \t"), std::nullopt},
        {"existing file", root + "/real/file.txt", root + "/real/file.txt"},
        {"relative step resolved", root + "/real/../real/file.txt", root + "/real/file.txt"},
        {"through a link", root + "/link/file.txt", root + "/real/file.txt"},
        {"home folder with a tilde", QStringLiteral("~/Desktop"), home + "/Desktop"},
        {"the tilde alone", QStringLiteral("~"), home},
        {"missing path", root + "/real/missing.txt", std::nullopt},
        {"blanks around are not stripped", " " + root + "/real/file.txt", std::nullopt},
        // A relative text would name whatever sits in the working folder.
        {"relative text is refused", QStringLiteral("file.txt"), std::nullopt},
        {"dot-relative text is refused", QStringLiteral("./file.txt"), std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(_existing_absolute(c.input), c.expected) << c.name;
}

} // namespace KESTRUNE_TEST_FILE
