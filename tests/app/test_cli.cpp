// The command line: option order, path cleaning, the workspace-file search,
// the JSON diagnostics byte for byte, and the hand-over to a running
// instance (a real server in this process) with its fall-backs.

#include "app/cli.h"
#include "app/single_instance.h"

#include "base/config.h"
#include "core/storage/database.h"
#include "core/engine/engine.h"
#include "platform/macos.h"
#include "platform/native/win32/package_identity.h"
#include "base/profile.h"

#include "app/channel_test_helpers.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <QLockFile>

#include <functional>
#include <memory>

using namespace kestrune;

namespace {

// The tests hand this name both to run() and to the servers and locks they set up, so a launch
// finds an instance here exactly when a test has made one under the same name.
const QString kChannel = QStringLiteral("Kestrune_Test_Cli");

// An empty status means the command line left the launch to go on as a normal start. Zero is
// different: the request was dealt with and the launch ends there.
struct CliRun
{
    std::optional<int> status;
    std::string out;
};

// Shortened waits, so that the cases in which nobody answers end quickly. The answer wait stays
// the longest, because a reply has to come from a server living in this same process.
app::ChannelTimings quick_timings()
{
    app::ChannelTimings timings;
    timings.connect_ms = 200;
    timings.answer_ms = 2000;
    timings.retry_window_ms = 400;
    timings.retry_pause_ms = 50;
    return timings;
}

// Runs the command line as a launch does, on a thread of its own, so a
// server in this process can answer it.
CliRun run(QStringList args)
{
    // Tests pass only what a user types. Position 0 is the program's own path and is skipped by
    // the search for a workspace file, so without this the first real argument would be lost.
    args.prepend("/usr/bin/kestrune");
    // Capturing redirects the standard output of the whole process, not just of one thread. It
    // must begin before the command runs and end after off_thread has given its result, and two
    // captures cannot be open at once.
    testing::internal::CaptureStdout();
    CliRun result;
    result.status =
        test::off_thread([&] { return app::handle_cli_commands(args, kChannel, quick_timings()); });
    result.out = testing::internal::GetCapturedStdout();
    return result;
}

using test::pump_until;

} // namespace

// Each case starts without a default database, whatever ran before it.
class CommandLine : public testing::Test
{
protected:
    // Several cases take the absence of the database file as proof that nothing was written, which
    // would fail on a file left by an earlier case.
    void SetUp() override { test::remove_default_database(); }
};

namespace {

} // namespace

TEST(CleanCliPath, Table)
{
    // The first row passes through each step: outer spaces go, then the double quotes, then the
    // spaces inside them, and the bare drive "C:" gains its backslash. Only a letter counts as a
    // drive, so "1:" stays. Single quotes and double quotes in the middle of a path are part of
    // the name.
    const QList<std::pair<QString, QString>> rows{
        {"  \" C: \"  ", "C:\\"},
        {"\"\"/tmp/a b\"\"", "/tmp/a b"},
        {"'quoted'", "'quoted'"},
        {"C:", "C:\\"},
        {"Cx", "Cx"},
        {"1:", "1:"},
        {"", ""},
        {"   ", ""},
        {" /a/\"in\"side ", "/a/\"in\"side"},
    };
    for (const auto &[input, expected] : rows) {
        SCOPED_TRACE(input.toStdString());
        EXPECT_EQ(app::clean_cli_path(input), expected);
    }
}

TEST(FindCliKestruneFile, Table)
{
    const QString dir = test::makeTempDir("ws");
    test::writeFile(dir + "/exists.kestrune", "{}");
    // The link differs from its target in both name and case of the suffix, so one row shows that
    // the suffix is matched without regard to case and that the result is the target, not the
    // link.
    QFile::link(dir + "/exists.kestrune", dir + "/link.KESTRUNE");
    struct Row
    {
        const char *name;
        QStringList args;
        std::optional<QString> expected;
    };
    // The first argument with the suffix settles the search. A missing file is still returned,
    // cleaned but not resolved, even when an existing one follows. A network path also ends the
    // search, with no result, instead of letting the later file be taken.
    const QList<Row> rows{
        {"none", {"k", "--restart"}, std::nullopt},
        {"program path is never taken", {"/x/prog.kestrune"}, std::nullopt},
        {"existing file resolved", {"k", "\"" + dir + "/exists.kestrune\""}, QFileInfo(dir + "/exists.kestrune").canonicalFilePath()},
        {"capital suffix through a link", {"k", dir + "/link.KESTRUNE"}, QFileInfo(dir + "/exists.kestrune").canonicalFilePath()},
        {"missing file returned as cleaned", {"k", " " + dir + "/missing.kestrune "}, dir + "/missing.kestrune"},
        {"first match wins", {"k", dir + "/missing.kestrune", dir + "/exists.kestrune"}, dir + "/missing.kestrune"},
        {"network path refused", {"k", "\\\\server\\share\\w.kestrune", dir + "/exists.kestrune"}, std::nullopt},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(app::find_cli_kestrune_file(row.args), row.expected);
    }
}

TEST_F(CommandLine, UnknownOrAlmostOptionsStartNormally)
{
    // Options match only in their exact spelling: a capital letter or an attached "=1" makes them
    // unknown, and unknown options are passed over silently. The empty list is a launch with
    // nothing but the program path.
    for (const QStringList &args : {QStringList{}, QStringList{"--Uninstall"}, QStringList{"--uninstall=1"},
                                    QStringList{"--restart"}, QStringList{"--send-to-workspace=1"}}) {
        SCOPED_TRACE(args.join(' ').toStdString());
        const CliRun result = run(args);
        EXPECT_FALSE(result.status);
        EXPECT_EQ(result.out, "");
    }
}

TEST_F(CommandLine, UninstallWinsAndTurnsStartAtLoginOff)
{
    platform::ScopedProfile profile(platform::PlatformProfile::linux);
    platform::MacIntegration integration;
    // Start at login has to be on first, otherwise the final check would pass even if the
    // uninstall did nothing.
    ASSERT_TRUE(integration.set_autostart(true));
    // The uninstall option stands behind a diagnostic, a workspace file and ahead of a send, so
    // its place in the line cannot be what makes it win. The empty output below shows that the
    // diagnostic did not run.
    const CliRun result = run({"--smoke-test-apps", "x.kestrune", "--uninstall", "--send-to-workspace", "1", "/tmp"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, "");
    EXPECT_FALSE(integration.is_autostart_enabled());
}

TEST_F(CommandLine, UninstallOfAPackagedWindowsBuildUndoesNothing)
{
    platform::ScopedProfile profile(platform::PlatformProfile::windows);
    auto package = std::make_shared<platform::native::StandInPackageIdentity>(true);
    // The test keeps its own shared pointer so that it can read the change counter after the run.
    platform::native::set_package_identity_api(package);
    EXPECT_EQ(run({"--uninstall"}).status, 0);
    EXPECT_EQ(package->startup_task_changes(), 0);
    // The replacement is set for the whole process and would reach later tests. The checks above
    // are EXPECT, not ASSERT, so a failed one still gets to this line.
    platform::native::set_package_identity_api(nullptr);
}

TEST_F(CommandLine, DiagnosticsExactLines)
{
    const QString dir = test::makeTempDir("diag");
    // The folder has to exist, so that its row is refused for being a folder and not for being
    // missing.
    QDir(dir).mkpath("folder");
    struct Row
    {
        const char *name;
        QStringList args;
        int status;
        std::string out;
    };
    const QList<Row> rows{
        {"apps on this desktop", {"--smoke-test-apps"}, 2,
         "{\"ok\": false, \"start_count\": 0, \"store_count\": 0, \"sample_store_app\": null, "
         "\"store_installed_ok\": false, \"tracking_lnk_ok\": true}\n"},
        {"lnk as last argument", {"--smoke-test-lnk"}, 2,
         "{\"ok\": false, \"error\": \"ArgumentError: --smoke-test-lnk needs a file argument\"}\n"},
        {"empty lnk", {"--smoke-test-lnk", "  "}, 2, "{\"ok\": false, \"error\": \"invalid_lnk\", \"lnk\": \"\"}\n"},
        {"folder lnk", {"--smoke-test-lnk", dir + "/folder"}, 2,
         "{\"ok\": false, \"error\": \"invalid_lnk\", \"lnk\": \"" + (dir + "/folder").toStdString() + "\"}\n"},
        {"network lnk", {"--smoke-test-lnk", "//srv/share/a.lnk"}, 2,
         "{\"ok\": false, \"error\": \"invalid_lnk\", \"lnk\": \"//srv/share/a.lnk\"}\n"},
        {"non-ASCII escaped", {"--smoke-test-lnk", "/nowhere/caf\u00e9\U0001F600.lnk"}, 2,
         "{\"ok\": false, \"error\": \"invalid_lnk\", \"lnk\": \"/nowhere/caf\\u00e9\\ud83d\\ude00.lnk\"}\n"},
        {"diagnostic beats import and send", {"--send-to-workspace", "1", "a.kestrune", "--smoke-test-apps"}, 2,
         "{\"ok\": false, \"start_count\": 0, \"store_count\": 0, \"sample_store_app\": null, "
         "\"store_installed_ok\": false, \"tracking_lnk_ok\": true}\n"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const CliRun result = run(row.args);
        EXPECT_EQ(result.status, row.status);
        EXPECT_EQ(result.out, row.out);
    }
}

TEST_F(CommandLine, ShortcutDiagnosticOfARealFile)
{
    const QString file = test::makeTempDir("diag") + "/notes.txt";
    test::writeFile(file, "x");
    const CliRun result = run({"--smoke-test-lnk", file});
    // For a file that is no shortcut, the target is the file itself. The expected piece stops
    // before the value of icon_null, which depends on the machine.
    const std::string prefix = "\"lnk\": \"" + file.toStdString() + "\", \"target\": \"" + file.toStdString()
        + "\", \"name\": \"notes.txt\", \"resolved\": true, \"no_overlay_ok\": true, \"icon_null\": ";
    EXPECT_NE(result.out.find(prefix), std::string::npos) << result.out;
    const bool icon_null = result.out.find("\"icon_null\": true") != std::string::npos;
    // Whether the desktop has an icon theme decides "ok" and the status.
    EXPECT_EQ(result.status, icon_null ? 2 : 0);
    // rfind with position 0 can match only at the start, so this is a "starts with" test.
    EXPECT_EQ(result.out.rfind(icon_null ? "{\"ok\": false, " : "{\"ok\": true, ", 0), 0u);
    if (icon_null) {
        EXPECT_NE(result.out.find("\"icon_sizes\": []}\n"), std::string::npos);
    }
}

TEST_F(CommandLine, ImportWithoutInstanceStartsNormally)
{
    const QString file = test::makeTempDir("ws") + "/w.kestrune";
    test::writeFile(file, "{}");
    // No server listens here. An import then yields no status and the launch carries on, unlike a
    // send, which finishes the work itself and ends with 0.
    const CliRun result = run({file});
    EXPECT_FALSE(result.status);
    EXPECT_EQ(result.out, "");
}

TEST_F(CommandLine, ImportAndSendReachTheRunningInstance)
{
    app::SingleInstanceServer server(kChannel);
    ASSERT_TRUE(server.listen());
    QStringList events;
    // These handlers never touch a reply, yet the launches below end with 0: a request that no
    // handler refuses counts as done.
    QObject::connect(&server, &app::SingleInstanceServer::import_requested, [&](const QString &p) { events << "import:" + p; });
    QObject::connect(&server, &app::SingleInstanceServer::add_item_requested,
                     [&](int id, const QString &p) { events << QStringLiteral("add:%1:%2").arg(id).arg(p); });

    const QString dir = test::makeTempDir("ws");
    test::writeFile(dir + "/w.kestrune", "{}");
    // The temporary folder may itself be reached through a link, so the expected path is resolved
    // the same way as the forwarded one.
    const QString resolved = QFileInfo(dir + "/w.kestrune").canonicalFilePath();

    CliRun result = run({dir + "/w.kestrune"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, "[Kestrune] Forwarded '" + resolved.toStdString() + "' to running instance for import.\n");
    // The size is asserted because takeFirst() needs a non-empty list. Taking the event out also
    // empties the list, so the next size check counts only its own launch.
    ASSERT_EQ(events.size(), 1);
    EXPECT_EQ(events.takeFirst(), "import:" + resolved);

    // A send whose path is a workspace file is an import of that file.
    result = run({"--send-to-workspace", "3", dir + "/w.kestrune"});
    EXPECT_EQ(result.status, 0);
    ASSERT_EQ(events.size(), 1);
    EXPECT_EQ(events.takeFirst(), "import:" + resolved);

    // The path keeps a bar and a carriage return; a relative path is made
    // absolute where it was typed.
    result = run({"--send-to-workspace", " 3 ", "\"/tmp/carriage\rreturn|x\""});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, "[Kestrune] Sent '/tmp/carriage\rreturn|x' to active workspace 3.\n");
    ASSERT_EQ(events.size(), 1);
    EXPECT_EQ(events.takeFirst(), "add:3:/tmp/carriage\rreturn|x");
    result = run({"--send-to-workspace", "3", "relative.txt"});
    EXPECT_EQ(result.status, 0);
    ASSERT_EQ(events.size(), 1);
    // No relative.txt is created: a send passes on a path without asking whether the file is
    // there.
    EXPECT_EQ(events.takeFirst(), "add:3:" + QDir::current().absoluteFilePath("relative.txt"));
}

TEST_F(CommandLine, ARefusalOfTheRunningInstanceEndsWithAFailingStatus)
{
    app::SingleInstanceServer server(kChannel);
    ASSERT_TRUE(server.listen());
    // This handler takes the third argument, the reply, through which it can refuse. Its text
    // travels back to the launch and appears after the colon in the output, here "workspace 9999
    // does not exist".
    QObject::connect(&server, &app::SingleInstanceServer::add_item_requested,
                     [](int id, const QString &, app::ChannelReply *reply) {
                         reply->refuse(QStringLiteral("workspace %1 does not exist").arg(id));
                     });
    QObject::connect(&server, &app::SingleInstanceServer::import_requested,
                     [](const QString &) { throw std::runtime_error("import failed"); });
    const CliRun result = run({"--send-to-workspace", "9999", "/tmp/a.txt"});
    EXPECT_EQ(result.status, app::HAND_OVER_FAILED_STATUS);
    EXPECT_EQ(result.out, "[Kestrune] The running instance did not add '/tmp/a.txt': workspace 9999 does not exist.\n");
    // Nothing falls back to writing the database behind the instance's back.
    EXPECT_FALSE(QFileInfo::exists(config::get_default_db_path()));
}

TEST_F(CommandLine, ALiveInstanceThatDoesNotAnswerIsReportedAndNothingIsWritten)
{
    const std::optional<QString> path = app::ipc_socket_path(kChannel);
    ASSERT_TRUE(path);
    // Holding the lock file beside the socket without listening looks like an instance that is
    // alive but stuck. The lock is released when the test ends, leaving the channel free for the
    // next one.
    QLockFile lock(*path + ".lock");
    ASSERT_TRUE(lock.tryLock(0));
    const QString file = test::makeTempDir("files") + "/a.txt";
    test::writeFile(file, "x");
    const QString workspace_file = test::makeTempDir("ws") + "/w.kestrune";
    test::writeFile(workspace_file, "{}");
    // Both kinds of request must fail here. The import in particular must not fall through to a
    // normal start, as it does when no instance holds the lock.
    for (const QStringList &args : {QStringList{"--send-to-workspace", "1", file}, QStringList{workspace_file}}) {
        SCOPED_TRACE(args.join(' ').toStdString());
        const CliRun result = run(args);
        EXPECT_EQ(result.status, app::HAND_OVER_FAILED_STATUS);
        EXPECT_EQ(result.out.rfind("[Kestrune] Kestrune is running but does not answer; ", 0), 0u) << result.out;
    }
    EXPECT_FALSE(QFileInfo::exists(config::get_default_db_path()));
}

TEST_F(CommandLine, BadSendArgumentsEndWithoutWriting)
{
    struct Row
    {
        const char *name;
        QStringList args;
        const char *problem;
    };
    // Each problem is compared as the start of the message after the fixed prefix. Requests on the
    // channel end with a line feed, so a path containing one would be cut there and its rest read
    // as another request. The message shows it as a backslash and an n, which keeps the output on
    // one line.
    const QList<Row> rows{
        {"nothing after the option", {"--send-to-workspace"}, "a workspace id and a path are required"},
        {"no path", {"--send-to-workspace", "1"}, "a path is required after the workspace id"},
        {"id not a number", {"--send-to-workspace", "one", "/tmp"}, "workspace id 'one' is not an integer"},
        {"network path", {"--send-to-workspace", "1", "\\\\server\\share\\f.txt"}, "network paths are not accepted"},
        {"empty path", {"--send-to-workspace", "1", " \"\" "}, "the path is empty"},
        {"line feed in the path", {"--send-to-workspace", "1", "/tmp/a\nADD_ITEM|2|/etc/passwd"},
         "the path contains a line feed: '/tmp/a\\nADD_ITEM|2|/etc/passwd'"},
    };
    // A listening server gives the count of zero its meaning: the arguments are turned down before
    // anything is sent, not for want of a receiver.
    app::SingleInstanceServer server(kChannel);
    ASSERT_TRUE(server.listen());
    int requests = 0;
    QObject::connect(&server, &app::SingleInstanceServer::add_item_requested, [&] { ++requests; });
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const CliRun result = run(row.args);
        EXPECT_EQ(result.status, app::INVALID_ARGUMENTS_STATUS);
        EXPECT_EQ(result.out.rfind(std::string("[Kestrune] Invalid --send-to-workspace arguments: ") + row.problem, 0),
                  0u)
            << result.out;
    }
    EXPECT_EQ(requests, 0);
    EXPECT_FALSE(QFileInfo::exists(config::get_default_db_path()));
}

TEST_F(CommandLine, SendWithoutInstanceWritesTheDatabase)
{
    const QString file = test::makeTempDir("files") + "/offline.txt";
    test::writeFile(file, "x");
    CliRun result = run({"--send-to-workspace", "1", file});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, "[Kestrune] Added 'offline.txt' to workspace 1 in database.\n");
    // Opened only after the launch has ended, so the row read here is one it had already stored. A
    // single item also shows that workspace 1 of a new database starts empty.
    auto db = std::make_shared<core::DatabaseManager>(config::get_default_db_path());
    const QList<core::DesktopItem> items = core::VirtualEngine(db).get_desktop_items(1);
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items.first().pos_x, 40);
    EXPECT_EQ(items.first().pos_y, 80);

    // The database exists by now, and the unknown workspace is still refused with the same status
    // that a running instance's refusal gives.
    result = run({"--send-to-workspace", "9999", file});
    EXPECT_EQ(result.status, app::HAND_OVER_FAILED_STATUS);
    EXPECT_EQ(result.out, "[Kestrune] Workspace 9999 does not exist; '" + file.toStdString() + "' was not added.\n");
}
