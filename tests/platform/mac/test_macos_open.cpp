// Opening and reveal through the macOS platform object, under the mac
// profile (the exact "/usr/bin/open" arguments) and the linux profile
// (xdg-open, gio launch and the file manager on the session bus), against
// the recording launcher and file manager; and once against a real xdg-open
// with a temporary handler.

#include "platform/macos.h"
#include "platform/native/file_manager.h"
#include "platform/native/process_launcher.h"
#include "base/profile.h"

#include "support/logs/category_log.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>
#include <QUrl>

#include <functional>
#include <memory>

namespace KESTRUNE_TEST_FILE {

using namespace kestrune;
using platform::MacIntegration;
using platform::PlatformProfile;
using platform::ScopedProfile;
using Start = platform::native::StandInProcessLauncher::Start;

namespace {

constexpr auto kCategory = "kestrune.platform.macos";

// The recording launcher and file manager in place for one profile.
struct OpenWorld
{
    explicit OpenWorld(PlatformProfile profile)
        : scoped(profile)
        , launcher(std::make_shared<platform::native::StandInProcessLauncher>())
        , files(std::make_shared<platform::native::StandInFileManager>())
    {
        platform::native::set_process_launcher_api(launcher);
        platform::native::set_file_manager_api(files);
    }
    ~OpenWorld()
    {
        platform::native::set_process_launcher_api(nullptr);
        platform::native::set_file_manager_api(nullptr);
    }
    ScopedProfile scoped;
    std::shared_ptr<platform::native::StandInProcessLauncher> launcher;
    std::shared_ptr<platform::native::StandInFileManager> files;
};

QString canonical(const QString &path)
{
    return QFileInfo(path).canonicalFilePath();
}

QString linux_trash()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/Trash/files";
}

Start mac_open(const QStringList &args)
{
    return {"/usr/bin/open", args};
}

Start xdg_open(const QString &target)
{
    return {"/usr/bin/xdg-open", {target}};
}

// Files the rows open: a plain file, one reached through a link and the
// home folder's tilde, a bundle, a desktop entry.
struct Places
{
    Places()
        : dir(canonical(test::makeTempDir("open")))
    {
        test::writeFile(dir + "/real/a b.txt", "a");
        test::writeFile(dir + "/unknown.nothing-opens-this", "x");
        test::writeFile(dir + "/tool.desktop", "[Desktop Entry]\nType=Application\nName=Tool\nExec=/bin/true\n");
        QDir(dir).mkpath("Mail.app");
        QFile::link(dir + "/real", dir + "/link");
        test::writeFile(QDir::homePath() + "/Documents/report.txt", "r");
        test::writeFile(dir + "/relative.txt", "r");
        QDir::setCurrent(dir);
    }
    QString dir;
};

struct OpenRow
{
    const char *name;
    QString input;
    bool result;
    QList<Start> mac_starts;
    QList<Start> linux_starts;
    QStringList log; // the same under both profiles
};

QList<OpenRow> open_rows(const Places &places)
{
    const QString file = places.dir + "/real/a b.txt";
    const QString home_report = canonical(QDir::homePath() + "/Documents/report.txt");
    const QString missing = "/" + QString(499, QLatin1Char('m'));
    const QStringList network_mac_args = QFileInfo("/Network").isDir() ? QStringList{"-a", "Finder", "/Network"}
                                                                        : QStringList{"-a", "Finder"};
    return {
        {"empty", "", false, {}, {}, {}},
        {"blanks only", " \t ", false, {}, {}, {}},
        {"smb share", "smb://server/share", false, {}, {}, {"Blocked launching network path: smb://server/share"}},
        {"smb share with credentials and a query", "smb://me:secret@server/share?ticket=1", false, {}, {},
         {"Blocked launching network path: smb://server/share"}},
        {"unc path", " \\\\server\\share\\f.txt ", false, {}, {},
         {"Blocked launching network path: \\\\server\\share\\f.txt"}},
        {"file address with a host", "file://server/share/f.txt", false, {}, {},
         {"Blocked launching network path: file://server/share/f.txt"}},
        {"explorer selection is refused", "explorer.exe /select,C:\\a.txt", false, {}, {},
         {"Blocked unsafe explorer.exe arguments: explorer.exe /select,C:\\a.txt"}},
        {"recycle bin", "explorer.exe shell:RecycleBinFolder", true, {mac_open({QDir::homePath() + "/.Trash"})},
         {xdg_open(linux_trash())}, {}},
        {"computer", "mac:computer", true, {mac_open({"/"})}, {xdg_open("/")}, {}},
        {"trash", "mac:trash", true, {mac_open({QDir::homePath() + "/.Trash"})}, {xdg_open(linux_trash())}, {}},
        {"network", "mac:network", true, {mac_open(network_mac_args)}, {xdg_open("network:///")}, {}},
        {"special target in capitals is no special target", "MAC:COMPUTER", false, {}, {},
         {"Cannot open non-existent file: MAC:COMPUTER"}},
        {"web address as given", "https://example.com/a?b=1", true, {mac_open({"https://example.com/a?b=1"})},
         {xdg_open("https://example.com/a?b=1")}, {}},
        {"mail address", "mailto:a@example.com", true, {mac_open({"mailto:a@example.com"})},
         {xdg_open("mailto:a@example.com")}, {}},
        {"local file address", "file:///tmp/x.txt", true, {mac_open({"file:///tmp/x.txt"})},
         {xdg_open("file:///tmp/x.txt")}, {}},
        {"scheme in capitals is no address", "HTTPS://example.com/?t=1", false, {}, {},
         {"Cannot open non-existent file: HTTPS://example.com/"}},
        {"existing file", file, true, {mac_open({file})}, {xdg_open(file)}, {}},
        {"blanks around an existing file", "  " + file + "  ", true, {mac_open({file})}, {xdg_open(file)}, {}},
        {"through a link", places.dir + "/link/a b.txt", true, {mac_open({file})}, {xdg_open(file)}, {}},
        {"home folder by tilde", "~/Documents/report.txt", true, {mac_open({home_report})},
         {xdg_open(home_report)}, {}},
        {"no application for it", places.dir + "/unknown.nothing-opens-this", true,
         {mac_open({places.dir + "/unknown.nothing-opens-this"})}, {xdg_open(places.dir + "/unknown.nothing-opens-this")},
         {}},
        {"bundle", places.dir + "/Mail.app", true, {mac_open({places.dir + "/Mail.app"})},
         {xdg_open(places.dir + "/Mail.app")}, {}},
        {"desktop entry is launched, not edited", places.dir + "/tool.desktop", true,
         {mac_open({places.dir + "/tool.desktop"})}, {{"/usr/bin/gio", {"launch", places.dir + "/tool.desktop"}}}, {}},
        // The working folder holds this name; a relative text must not open it.
        {"relative text is refused", "relative.txt", false, {}, {}, {"Cannot open non-existent file: relative.txt"}},
        {"missing path cut to 300 characters", missing, false, {}, {},
         {"Cannot open non-existent file: " + missing.left(300)}},
        {"translated tool that is not installed", "C:\\Windows\\System32\\calc.exe", false, {}, {},
         {"Cannot open non-existent file: /System/Applications/Calculator.app"}},
    };
}

TEST(MacOpen, OpensByTheRulesUnderEachProfile)
{
    if (QFileInfo::exists("/System/Applications/Calculator.app"))
        GTEST_SKIP() << "this host has macOS applications";
    const Places places;
    for (const PlatformProfile profile : {PlatformProfile::mac, PlatformProfile::linux}) {
        for (const OpenRow &row : open_rows(places)) {
            SCOPED_TRACE(std::string(row.name) + " [" + platform::profile_name(profile).toStdString() + "]");
            OpenWorld world(profile);
            test::CategoryLog log(kCategory);
            MacIntegration object;
            EXPECT_EQ(object.open_file(row.input), row.result);
            EXPECT_EQ(world.launcher->starts(), profile == PlatformProfile::mac ? row.mac_starts : row.linux_starts);
            EXPECT_EQ(log.captured(), row.log);
            EXPECT_TRUE(world.files->requests().isEmpty());
        }
    }
}

TEST(MacOpen, ToolThatCannotStartIsReportedWithItsArguments)
{
    struct Row
    {
        PlatformProfile profile;
        QString input;
        QString log;
    };
    const QList<Row> rows{
        {PlatformProfile::mac, "mac:computer", "open ['/'] failed: no such program"},
        {PlatformProfile::mac, "https://me:pw@example.com/p?token=1",
         "open ['https://example.com/p'] failed: no such program"},
        {PlatformProfile::linux, "mac:computer", "xdg-open ['/'] failed: no such program"},
        {PlatformProfile::linux, "https://example.com/p?token=1", "xdg-open ['https://example.com/p'] failed: no such program"},
        {PlatformProfile::linux, "https://example.com/a\nb", "xdg-open ['https://example.com/a\\nb'] failed: no such program"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.input.toStdString());
        OpenWorld world(row.profile);
        world.launcher->set_failure(QStringLiteral("no such program"));
        test::CategoryLog log(kCategory);
        EXPECT_FALSE(MacIntegration().open_file(row.input));
        EXPECT_EQ(log.captured(), QStringList{row.log});
    }
}

// ---- reveal ------------------------------------------------------------------

TEST(MacReveal, ShowsExistingItemsOnly)
{
    const Places places;
    const QString file = places.dir + "/real/a b.txt";
    const QString missing = "/" + QString(499, QLatin1Char('m'));
    struct Row
    {
        const char *name;
        QString input;
        bool shown;
        QStringList log;
    };
    const QList<Row> rows{
        {"existing file", file, true, {}},
        {"through a link", places.dir + "/link/a b.txt", true, {}},
        {"trash", "mac:trash", false, {"Cannot reveal non-existent file: mac:trash"}},
        {"web address", "https://example.com/a?token=1", false, {"Cannot reveal non-existent file: https://example.com/a"}},
        {"network path", "smb://me:pw@server/share", false, {"Blocked revealing network path: smb://server/share"}},
        {"unc path", "\\\\server\\share", false, {"Blocked revealing network path: \\\\server\\share"}},
        {"relative text", "relative.txt", false, {"Cannot reveal non-existent file: relative.txt"}},
        {"explorer command", "explorer.exe /select,C:\\a.txt", false,
         {"Blocked unsafe explorer.exe arguments: explorer.exe /select,C:\\a.txt",
          "Cannot reveal non-existent file: explorer.exe /select,C:\\a.txt"}},
        {"missing path cut to 300 characters", missing, false, {"Cannot reveal non-existent file: " + missing.left(300)}},
        {"empty", "", false, {"Cannot reveal non-existent file: "}},
    };
    for (const PlatformProfile profile : {PlatformProfile::mac, PlatformProfile::linux}) {
        for (const Row &row : rows) {
            SCOPED_TRACE(std::string(row.name) + " [" + platform::profile_name(profile).toStdString() + "]");
            for (const bool second_name : {false, true}) {
                OpenWorld world(profile);
                test::CategoryLog log(kCategory);
                MacIntegration object;
                EXPECT_EQ(second_name ? object.reveal_in_finder(row.input) : object.reveal_in_explorer(row.input),
                          row.shown);
                EXPECT_EQ(log.captured(), row.log);
                const bool mac = profile == PlatformProfile::mac;
                EXPECT_EQ(world.launcher->starts(),
                          row.shown && mac ? QList<Start>{mac_open({"-R", file})} : QList<Start>{});
                EXPECT_EQ(world.files->requests(), row.shown && !mac
                                                       ? QList<QStringList>{{QUrl::fromLocalFile(file).toString(QUrl::FullyEncoded)}}
                                                       : QList<QStringList>{});
            }
        }
    }
}

TEST(MacReveal, LinuxOpensTheFolderWhenNoFileManagerAnswers)
{
    const Places places;
    OpenWorld world(PlatformProfile::linux);
    world.files->set_answers(false);
    EXPECT_TRUE(MacIntegration().reveal_in_explorer(places.dir + "/real/a b.txt"));
    EXPECT_EQ(world.files->requests().size(), 1);
    EXPECT_EQ(world.launcher->starts(), QList<Start>{xdg_open(places.dir + "/real")});

    world.launcher->set_failure(QStringLiteral("gone"));
    test::CategoryLog log(kCategory);
    EXPECT_FALSE(MacIntegration().reveal_in_explorer(places.dir + "/real/a b.txt"));
    EXPECT_TRUE(log.captured().contains("xdg-open ['" + places.dir + "/real'] failed: gone"));
}

// ---- shortcuts -----------------------------------------------------------------

// {URL: "https://example.org/b"} in the binary property-list form.
QByteArray binary_webloc()
{
    QByteArray bytes("bplist00");
    bytes += QByteArray::fromHex("d10102");   // dict of one pair: key 1, value 2
    bytes += QByteArray::fromHex("53") + "URL"; // ascii string of 3
    bytes += QByteArray::fromHex("5f1015") + "https://example.org/b";
    bytes += QByteArray::fromHex("080b0f");   // offsets of the three objects
    bytes += QByteArray::fromHex("000000000000" "01" "01" "0000000000000003" "0000000000000000" "0000000000000027");
    return bytes;
}

TEST(MacShortcutFiles, ResolveTheSameUnderBothProfiles)
{
    const QString dir = canonical(test::makeTempDir("links"));
    test::writeFile(dir + "/Binary.webloc", binary_webloc());
    test::writeFile(dir + "/Empty.webloc", "<plist version=\"1.0\"><dict><key>URL</key><string></string></dict></plist>");
    test::writeFile(dir + "/Array.webloc", "<plist version=\"1.0\"><array><string>URL</string></array></plist>");
    QFile::link(dir + "/Binary.webloc", dir + "/linked.webloc");
    struct Row
    {
        const char *name;
        QString path;
        QString target;
        QString display;
    };
    const QList<Row> rows{
        {"binary web location", dir + "/Binary.webloc", "https://example.org/b", "Binary"},
        {"empty address", dir + "/Empty.webloc", dir + "/Empty.webloc", "Empty"},
        {"top level is no dictionary", dir + "/Array.webloc", dir + "/Array.webloc", "Array"},
        {"a link named .webloc gives the link's target", dir + "/linked.webloc", dir + "/Binary.webloc", "linked"},
    };
    for (const PlatformProfile profile : {PlatformProfile::mac, PlatformProfile::linux}) {
        ScopedProfile scoped(profile);
        for (const Row &row : rows) {
            SCOPED_TRACE(row.name);
            EXPECT_EQ(MacIntegration().resolve_shortcut(row.path), platform::ShortcutTarget(row.target, row.display));
        }
    }
}

// ---- a real xdg-open -------------------------------------------------------------

bool write_executable(const QString &path, const QByteArray &text)
{
    if (!test::writeFile(path, text))
        return false;
    return QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

TEST(MacOpenDesktop, RealXdgOpenRunsTheRegisteredHandler)
{
    for (const char *tool : {"/usr/bin/xdg-open", "/usr/bin/update-mime-database", "/usr/bin/mimetype"}) {
        if (!QFileInfo(tool).isExecutable())
            GTEST_SKIP() << tool << " is not installed (xdg-utils, shared-mime-info, libfile-mimeinfo-perl)";
    }
    const QString dir = canonical(test::makeTempDir("handler"));
    if (dir.contains(' '))
        GTEST_SKIP() << "the sandbox path holds a blank, which xdg-open's Exec parsing splits";
    const QString data_home = qEnvironmentVariable("XDG_DATA_HOME");
    const QString config_home = qEnvironmentVariable("XDG_CONFIG_HOME");
    const QString marker = dir + "/opened";

    // A made-up file type, a handler that writes the file it was given into
    // the marker, and that handler as the type's default application.
    ASSERT_TRUE(test::writeFile(
        data_home + "/mime/packages/kestrune-probe.xml",
        "<?xml version=\"1.0\"?>\n"
        "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
        "  <mime-type type=\"application/x-kestrune-probe\">\n"
        "    <comment>Kestrune probe</comment>\n"
        "    <glob pattern=\"*.kestruneprobe\"/>\n"
        "  </mime-type>\n"
        "</mime-info>\n"));
    QProcess update;
    update.start("/usr/bin/update-mime-database", {data_home + "/mime"});
    ASSERT_TRUE(update.waitForFinished(60000));
    ASSERT_EQ(update.exitCode(), 0) << update.readAllStandardError().toStdString();

    ASSERT_TRUE(write_executable(dir + "/handler.sh", "#!/bin/sh\nprintf '%s' \"$1\" > \"" + marker.toUtf8()
                                                          + ".part\" && mv \"" + marker.toUtf8() + ".part\" \""
                                                          + marker.toUtf8() + "\"\n"));
    ASSERT_TRUE(test::writeFile(data_home + "/applications/kestrune-probe.desktop",
                                "[Desktop Entry]\nType=Application\nName=Kestrune Probe\nExec=" + dir.toUtf8()
                                    + "/handler.sh %f\nMimeType=application/x-kestrune-probe;\n"));
    ASSERT_TRUE(test::writeFile(config_home + "/mimeapps.list",
                                "[Default Applications]\napplication/x-kestrune-probe=kestrune-probe.desktop\n"));

    // xdg-open's generic path: no desktop's own opener, a display it only
    // checks for.
    qputenv("XDG_CURRENT_DESKTOP", "X-Generic");
    qunsetenv("BROWSER");
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("WAYLAND_DISPLAY", "kestrune-test-none");

    const QString file = dir + "/sample.kestruneprobe";
    ASSERT_TRUE(test::writeFile(file, "probe"));
    ScopedProfile profile(PlatformProfile::linux);
    platform::native::set_process_launcher_api(nullptr);
    ASSERT_TRUE(MacIntegration().open_file(file));

    QDeadlineTimer deadline(60000);
    while (!QFileInfo::exists(marker) && !deadline.hasExpired())
        QThread::msleep(50);
    ASSERT_TRUE(QFileInfo::exists(marker)) << "the handler never ran";
    EXPECT_EQ(test::readFile(marker), file.toUtf8());
}

} // namespace

} // namespace KESTRUNE_TEST_FILE
