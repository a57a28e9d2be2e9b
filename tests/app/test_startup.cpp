// Start-up: the file-open filter, each step with its outside world swapped
// for recorders, the whole sequence in this process with real boxes, and
// the real program binary started in this test's sandbox.

#include "app/channel_test_helpers.h"
#include "app/file_open_filter.h"
#include "app/startup.h"
#include "app/startup_warmup.h"

#include "base/blackbox.h"
#include "base/config.h"
#include "core/storage/database.h"
#include "core/engine/engine.h"
#include "core/sharing/factory_reset.h"
#include "core/text/i18n.h"
#include "core/storage/schema_check.h"
#include "base/runtime.h"
#include "core/storage/sqlite.h"
#include "base/profile.h"
#include "platform/windows.h"
#include "ui/common.h"
#include "ui/desktop/canvas/canvas.h"
#include "ui/desktop/dock/dock.h"
#include "ui/desktop/session/desktop_session.h"
#include "ui/modal_runner.h"
#include "ui/dialogs/sharing/sharing_dialogs.h"
#include "ui/dialogs/workspace/workspace_presets_dialog.h"
#include "ui/prompts.h"
#include "ui/scripted_prompts.h"
#include "ui/widgets/smooth_menu.h"

#include "support/event_wait.h"
#include "support/prompts/dialog_driver.h"
#include "support/worlds/engine_fixture.h"
#include "support/prompts/prompt_script.h"
#include "support/test_env.h"
#include "support/worlds/workspace_file.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QFileOpenEvent>
#include <QFont>
#include <QFontDatabase>
#include <QHelpEvent>
#include <QIcon>
#include <QMessageBox>
#include <QProcess>
#include <QRegularExpression>
#include <QTimer>
#include <QUrl>

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <stdexcept>

using namespace kestrune;
using app::FirstAction;
using app::MacFileOpenFilter;

namespace {

#ifdef KESTRUNE_PROGRAM_PATH
const QString kProgram = QStringLiteral(KESTRUNE_PROGRAM_PATH);
#else
// Empty when the build names no program. ProgramStart::SetUp tests for that and skips, so the
// in-process tests still run without the binary.
const QString kProgram;
#endif

// Declared ahead because run_timers_due_within uses it before its definition.
bool wait_until(const std::function<bool()> &done, int timeout_ms);

// Runs the event loop until every timer due within `ms` from now has
// fired: a timer started now with that delay (and one more millisecond)
// expires after them.
void run_timers_due_within(int ms)
{
    bool fired = false;
    // The timer's context object. If the wait below gives up, `marker` is destroyed before `fired`
    // and takes the pending timer along, so the lambda cannot write to a variable that is gone.
    QObject marker;
    QTimer::singleShot(ms + 1, &marker, [&fired] { fired = true; });
    // The limit grows with the delay: for ms = 500 the timer is due after 501 ms and the wait
    // gives up after 10500 ms, so a slow machine has ten seconds to spare.
    EXPECT_TRUE(wait_until([&fired] { return fired; }, 10000 + ms));
}

bool wait_until(const std::function<bool()> &done, int timeout_ms)
{
    return test::run_events_until(done, timeout_ms);
}

// Runs `work` with standard output going to a file and returns what it
// printed.
QByteArray capture_stdout(const std::function<void()> &work)
{
    const QString path = test::makeTempDir(QStringLiteral("stdout")) + QStringLiteral("/out.txt");
    // Empties the C library's buffer while descriptor 1 is still the old output; text printed
    // earlier would otherwise end up in the captured file.
    std::fflush(stdout);
    // A second descriptor for the real output, from which descriptor 1 is restored below. Working
    // on the descriptor, not on `stdout`, also catches output that does not go through the C
    // library.
    const int saved = ::dup(1);
    const int file = ::open(path.toLocal8Bit().constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(file, 1);
    ::close(file);
    work();
    // Has to come before descriptor 1 is switched back: what `work` printed may still sit in the
    // buffer, and would then go to the real output and be absent from the result.
    std::fflush(stdout);
    ::dup2(saved, 1);
    ::close(saved);
    return test::readFile(path);
}

// One flight-log record: its category and its message with the fields.
struct Record
{
    // The tag in the second pair of brackets, without the blanks that pad it, for example ERROR or
    // EVENT.
    QString category;
    QString text;
};

// The records from byte `from` on: the log is shared by every start in this
// process and by the programs it starts, so a test reads what it added.
QList<Record> read_records(const QString &log_path, qsizetype from = 0)
{
    // Reads lines of the form "[time] [EVENT   ] Started | a=1", which gives the category "EVENT"
    // and the text "Started | a=1". The blanks before the closing bracket are matched outside the
    // first group, so categories can be compared without trimming.
    static const QRegularExpression line(QStringLiteral("^\\[[^\\]]*\\] \\[(\\S+)\\s*\\] (.*)$"));
    QList<Record> records;
    // The cut is made on the raw bytes, before decoding, because `from` is a byte count as
    // flight_log_size returns it. Pieces that do not have the record form, such as the empty one
    // after the last line break, are passed over below.
    for (const QByteArray &raw : test::readFile(log_path).mid(from).split('\n')) {
        const QRegularExpressionMatch match = line.match(QString::fromUtf8(raw));
        if (match.hasMatch())
            records.append({match.captured(1), match.captured(2)});
    }
    return records;
}

QString flight_log_path()
{
    // value(0) gives an empty string, not a failed access, when the logger has no file.
    return core::BlackboxLogger::get_instance().get_log_paths().value(0);
}

qsizetype flight_log_size()
{
    // Taken before the work under test and handed to read_records afterwards, this marks where the
    // new records begin.
    return test::readFile(flight_log_path()).size();
}

// The whole text of the record a successful start writes, version included. Tests compare it for
// equality and count its bytes in the raw log, so it has to change together with the program's
// version.
const QString kInitialized = QStringLiteral("Kestrune application initialized | version=1.9.2");

// Makes the database file unreadable as a database, whoever runs the test.
// A program ended by the test keeps its last writes in the write-ahead log,
// which SQLite would read in place of the broken file, so the log goes too.
QString break_database()
{
    const QString path = config::get_default_db_path();
    for (const char *suffix : {"-wal", "-shm"})
        QFile::remove(path + QLatin1String(suffix));
    // A block of 'x' has no SQLite header, so opening it fails on the content. The path is
    // returned so that a test can build the message it expects.
    test::writeFile(path, QByteArray(4096, 'x'));
    return path;
}

// Removes the database with its companions, so the next start makes it anew.
void remove_database(const QString &path)
{
    // The empty suffix stands for the database file itself. Removing a file that is not there
    // merely returns false, so this may be called when no database exists yet.
    for (const char *suffix : {"", "-wal", "-shm", "-journal"})
        QFile::remove(path + QLatin1String(suffix));
}

// Another program's SQLite file: its own tables, none of ours.
void write_foreign_database(const QString &path)
{
    remove_database(path);
    core::Connection conn = core::Connection::open(path);
    // The tables are made in the order invoices, customers, while the refusal is expected to name
    // "customers, invoices": the message does not follow the order of creation.
    conn.execute(QStringLiteral("CREATE TABLE invoices (id INTEGER PRIMARY KEY, total REAL)"));
    conn.execute(QStringLiteral("CREATE TABLE customers (name TEXT)"));
    conn.execute(QStringLiteral("INSERT INTO invoices (total) VALUES (12.5)"));
    conn.commit();
}

// Our database as a newer release leaves it: version 11 recorded.
void write_newer_database(const QString &path)
{
    remove_database(path);
    { core::DatabaseManager db(path); }
    // The manager above has built the complete schema and is gone at the end of its own scope, so
    // this connection works on a finished file that no manager holds open.
    core::Connection conn = core::Connection::open(path);
    // The refusal has to name "schema version 11". The row counts as newer just as long as the
    // program's own schema is below 11; once it gets there, this number and the expected texts
    // have to go up.
    conn.execute(QStringLiteral("INSERT INTO schema_migrations (version) VALUES (11)"));
    conn.commit();
}

// Our current database with one column gone.
void write_database_without_column(const QString &path)
{
    remove_database(path);
    { core::DatabaseManager db(path); }
    core::Connection conn = core::Connection::open(path);
    // The recorded schema version stays as the manager left it, so the version gives no ground for
    // refusing the file. The refusal has to come from comparing the columns.
    conn.execute(QStringLiteral("ALTER TABLE virtual_folders DROP COLUMN fence_height"));
}

bool has_companions(const QString &path)
{
    // SQLite keeps these two files beside a database in write-ahead mode. Finding one after a
    // refused start means that the start left something next to a file it should not touch.
    return QFileInfo::exists(path + QStringLiteral("-wal")) || QFileInfo::exists(path + QStringLiteral("-shm"));
}

// The error text opening that file gives.
QString database_error_text(const QString &path)
{
    try {
        // Opening the same file the program will open gives the tests the exact error text, so
        // they need not spell out SQLite's own wording.
        core::DatabaseManager db(path);
    } catch (const std::exception &error) {
        return QString::fromUtf8(error.what());
    }
    // Empty means that the file opened. Callers assert that the text is not empty before they
    // build an expected message from it.
    return QString();
}

// ---------------------------------------------------------------- filter

// Delivers a file-open event to the application object, as the system does.
void send_file_open(const QString &file)
{
    QFileOpenEvent event(file);
    // sendEvent delivers at once and passes through the filters installed on the application, so a
    // test can look at `pending` on its next line without running the event loop. It does not take
    // ownership, which is why the event may live on the stack.
    QCoreApplication::sendEvent(QCoreApplication::instance(), &event);
}

bool filter_takes(MacFileOpenFilter &filter, QEvent &event)
{
    // Calls the filter directly because the test needs its return value: true means that the event
    // is consumed and goes no further.
    return filter.eventFilter(QCoreApplication::instance(), &event);
}

struct FilterRow
{
    const char *name;
    // Makes the event when the test runs, not when the row is built; the caller owns the result.
    std::function<QEvent *()> make;
    bool taken;
    // Read only for a row that is taken; the others expect an empty queue.
    QString path;
};

void PrintTo(const FilterRow &row, std::ostream *os)
{
    *os << row.name;
}

class FileOpenFilterRows : public ::testing::TestWithParam<FilterRow>
{
};

TEST_P(FileOpenFilterRows, TakesOnlyWorkspaceFiles)
{
    const FilterRow &row = GetParam();
    MacFileOpenFilter filter;
    std::unique_ptr<QEvent> event(row.make());
    EXPECT_EQ(filter_takes(filter, *event), row.taken);
    // The path has to be queued exactly as it came: "/w/Team.KESTRUNE" keeps its capitals and
    // "no/such/x.kestrune" stays relative, though the suffix is compared without regard to case.
    EXPECT_EQ(filter.pending, row.taken ? QStringList{row.path} : QStringList{});
}

INSTANTIATE_TEST_SUITE_P(
    Rows, FileOpenFilterRows,
    ::testing::Values(
        FilterRow{"upper_case_suffix", [] { return new QFileOpenEvent(QStringLiteral("/w/Team.KESTRUNE")); }, true,
                  QStringLiteral("/w/Team.KESTRUNE")},
        FilterRow{"mixed_case_suffix", [] { return new QFileOpenEvent(QStringLiteral("/w/a.Kestrune")); }, true,
                  QStringLiteral("/w/a.Kestrune")},
        FilterRow{"bare_suffix_name", [] { return new QFileOpenEvent(QStringLiteral("/w/.kestrune")); }, true,
                  QStringLiteral("/w/.kestrune")},
        FilterRow{"missing_file_kept_as_given", [] { return new QFileOpenEvent(QStringLiteral("no/such/x.kestrune")); },
                  true, QStringLiteral("no/such/x.kestrune")},
        FilterRow{"text_file", [] { return new QFileOpenEvent(QStringLiteral("/w/notes.txt")); }, false, QString()},
        FilterRow{"file_url_when_name_empty",
                  [] { return new QFileOpenEvent(QUrl(QStringLiteral("file:///w/My%20Set.kestrune"))); }, true,
                  QStringLiteral("/w/My Set.kestrune")},
        FilterRow{"web_address", [] { return new QFileOpenEvent(QUrl(QStringLiteral("https://e.com/x.kestrune"))); },
                  false, QString()},
        FilterRow{"other_event_type", [] { return new QEvent(QEvent::Show); }, false, QString()}),
    [](const auto &info) { return std::string(info.param.name); });

// The same file is sent twice on purpose: the queue keeps both arrivals, so three of the four
// files are pending, and the replay hands over all three in that order. The fourth has another
// suffix and is not queued.
TEST(FileOpenFilter, QueuesOnTheApplicationUntilTheHandlerThenReplaysInOrder)
{
    MacFileOpenFilter filter;
    qApp->installEventFilter(&filter);
    send_file_open(QStringLiteral("/w/one.kestrune"));
    send_file_open(QStringLiteral("/w/two.kestrune"));
    send_file_open(QStringLiteral("/w/one.kestrune"));
    send_file_open(QStringLiteral("/w/readme.md"));
    EXPECT_EQ(filter.pending, (QStringList{QStringLiteral("/w/one.kestrune"), QStringLiteral("/w/two.kestrune"),
                                           QStringLiteral("/w/one.kestrune")}));

    QStringList handled;
    // Replays the queue before it returns, which is why `handled` can be checked without an event
    // loop. From here on a file goes straight to the handler and `pending` stays empty.
    app::start_file_open_handler(filter, [&handled](const QString &path) { handled << path; });
    EXPECT_EQ(handled, (QStringList{QStringLiteral("/w/one.kestrune"), QStringLiteral("/w/two.kestrune"),
                                    QStringLiteral("/w/one.kestrune")}));
    EXPECT_TRUE(filter.pending.isEmpty());

    send_file_open(QStringLiteral("/w/three.kestrune"));
    // Three replayed paths and the new one. The assertion stops the test before last() is called
    // on a list that might be empty.
    ASSERT_EQ(handled.size(), 4);
    EXPECT_EQ(handled.last(), QStringLiteral("/w/three.kestrune"));
    EXPECT_TRUE(filter.pending.isEmpty());
    qApp->removeEventFilter(&filter);
}

// ---------------------------------------------------------- recorders

// Services whose outside world is a script: a fake clock that the sleeps
// advance, a probe that answers from a list, prompts that a test scripts.
struct Recorder
{
    // Handed to the start-up functions in place of the real services. The callbacks set in the
    // constructor hold this object's address, so a Recorder has to stay where it is and outlive
    // their use.
    app::StartupServices services;
    // Starts at the zero time point, so the fake time that has passed is simply `clock` minus a
    // default time point.
    std::chrono::steady_clock::time_point clock{};
    // Used up from the front; once the list is empty, a probe answers false, which means that no
    // other instance was found.
    QList<bool> probe_answers;
    QList<bool> probes;  // the `activate` of each probe
    QList<qint64> sleeps;
    QList<bool> policies;
    int resets = 0;
    test::PromptScript prompts;

    Recorder()
    {
        services.now = [this] { return clock; };
        // Moves the fake clock in place of waiting, so a wait of many seconds costs the test no
        // real time.
        services.sleep = [this](std::chrono::milliseconds pause) {
            sleeps << pause.count();
            clock += pause;
        };
        services.probe = [this](bool activate) {
            probes << activate;
            // A probe costs 300 ms of fake time. A wait that counted its pauses alone and not the
            // probes would therefore be off against the clock.
            clock += std::chrono::milliseconds(300);
            return probe_answers.isEmpty() ? false : probe_answers.takeFirst();
        };
        services.set_activation_policy = [this](bool accessory) {
            policies << accessory;
            return true;
        };
        // Answers that no reset was pending, and counts the calls so that a test can tell whether
        // the start got this far.
        services.apply_pending_factory_reset = [this] {
            ++resets;
            return false;
        };
        // Without a tray by default, so a sequence makes no tray icon unless its test replaces
        // this answer.
        services.app_options.tray_available = [] { return false; };
    }
};

// ------------------------------------------------------ activation policy

struct DockIconRow
{
    const char *name;
    // Nothing means that the variable is not set at all, which is a different case from an empty
    // value.
    std::optional<QByteArray> value;
    // True expects one call asking for the accessory policy. False expects no call, not a call
    // with false.
    bool accessory_set;
};

void PrintTo(const DockIconRow &row, std::ostream *os)
{
    *os << row.name;
}

class DockIconRows : public ::testing::TestWithParam<DockIconRow>
{
};

TEST_P(DockIconRows, OnlyExactlyOneKeepsTheDockIcon)
{
    const DockIconRow &row = GetParam();
    if (row.value)
        qputenv(app::SHOW_DOCK_ICON_ENV, *row.value);
    else
        qunsetenv(app::SHOW_DOCK_ICON_ENV);
    Recorder recorder;
    app::apply_activation_policy(recorder.services);
    EXPECT_EQ(recorder.policies, row.accessory_set ? QList<bool>{true} : QList<bool>{});
    // Environment variables belong to the whole process. The full start further down expects the
    // accessory policy and would find the dock icon kept if "1" were left behind.
    qunsetenv(app::SHOW_DOCK_ICON_ENV);
}

// The rows pin an exact comparison: "true" does not count as one, and " 1" is not trimmed first.
INSTANTIATE_TEST_SUITE_P(Rows, DockIconRows,
                         ::testing::Values(DockIconRow{"absent", std::nullopt, true},
                                           DockIconRow{"empty", QByteArray(""), true},
                                           DockIconRow{"zero", QByteArray("0"), true},
                                           DockIconRow{"true", QByteArray("true"), true},
                                           DockIconRow{"blank_then_one", QByteArray(" 1"), true},
                                           DockIconRow{"one", QByteArray("1"), false}),
                         [](const auto &info) { return std::string(info.param.name); });

// ------------------------------------------------------------ fonts

TEST(StartupFonts, SixSubstitutionsInOrderWithTheSystemFamilyFirst)
{
    // Given the system family as an argument, the function returns a plain list, so the rows can
    // be checked with a made-up font name that no machine needs to have.
    const auto rows = app::font_substitutions(QStringLiteral("Sys Sans"));
    const QList<std::pair<QString, QString>> expected{
        {QStringLiteral("Segoe UI"), QStringLiteral("Sys Sans")},
        {QStringLiteral("Segoe UI Variable"), QStringLiteral("Sys Sans")},
        {QStringLiteral("Segoe UI Semibold"), QStringLiteral("Sys Sans")},
        {QStringLiteral("Segoe UI Variable Display"), QStringLiteral("Sys Sans")},
        {QStringLiteral("Segoe UI Emoji"), QStringLiteral("Apple Color Emoji")},
        {QStringLiteral("Consolas"), QStringLiteral("Menlo")},
    };
    // Comparing whole lists also pins the order and rules out a seventh row.
    EXPECT_EQ(rows, expected);

    // Fills Qt's substitution table, which is shared by the whole process and is not put back
    // after this test.
    app::install_font_substitutions();
    const QString general = QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
    // Qt keeps substitutes in lower case.
    EXPECT_TRUE(QFont::substitutes(QStringLiteral("Segoe UI")).contains(general, Qt::CaseInsensitive));
    EXPECT_TRUE(QFont::substitutes(QStringLiteral("Consolas")).contains(QStringLiteral("Menlo"), Qt::CaseInsensitive));
}

// ------------------------------------------------------------ warm-up

TEST(StartupWarmup, FillsTheSchemaAndTheTextsWhichBelongToTheApplicationThread)
{
    {
        // The scope ends before the checks because they rely on the warm-up's work being finished
        // once its object is gone.
        const app::StartupWarmup warmup;
    }
    EXPECT_FALSE(core::current_schema_columns().value(QStringLiteral("workspace_desktop_items")).isEmpty());
    // Made on the worker when it asks first: an object left to a finished
    // thread would never get its queued calls or deferred deletes.
    EXPECT_EQ(core::get_i18n()->thread(), QCoreApplication::instance()->thread());
    // A key without a translation gives the fallback passed with it, which shows that the object
    // made by the warm-up can be used.
    EXPECT_EQ(core::get_i18n()->translate(QStringLiteral("no.such.key"), QStringLiteral("Kept")), QStringLiteral("Kept"));
}

// ----------------------------------------------------- single instance

struct InstanceRow
{
    const char *name;
    // True for a start that follows a restart request: it waits for the old instance to go before
    // it gives up.
    bool restarting;
    int answers_true;  // probes that find the instance before it goes (-1: it stays)
    // Only the beginning of the probe list is compared, since the number of probes in the row that
    // waits to the deadline depends on RESTART_WAIT.
    QList<bool> expected_probes_head;
    bool running;
};

void PrintTo(const InstanceRow &row, std::ostream *os)
{
    *os << row.name;
}

class InstanceRows : public ::testing::TestWithParam<InstanceRow>
{
};

TEST_P(InstanceRows, ProbesAndWaitsAsTheLaunchAsks)
{
    const InstanceRow &row = GetParam();
    Recorder recorder;
    // For an instance that stays, 200 answers of true are queued. At 300 ms for a probe and 250 ms
    // for a pause they last about 110 s of fake time. They have to outlast RESTART_WAIT: an empty
    // list answers false, which would look like the old instance leaving.
    for (int i = 0; i < (row.answers_true < 0 ? 200 : row.answers_true); ++i)
        recorder.probe_answers << true;
    const bool running = app::another_instance_running(row.restarting, recorder.services);
    EXPECT_EQ(running, row.running);
    ASSERT_GE(recorder.probes.size(), row.expected_probes_head.size());
    EXPECT_EQ(recorder.probes.mid(0, row.expected_probes_head.size()), row.expected_probes_head);
    // Every pause is 0.25 s and comes between two probes.
    for (qint64 pause : recorder.sleeps)
        EXPECT_EQ(pause, 250);
    if (row.restarting && row.answers_true < 0) {
        // Waited to the deadline without telling it anything, then one
        // activating probe.
        ASSERT_FALSE(recorder.probes.isEmpty());
        EXPECT_EQ(recorder.probes.last(), true);
        // Activating brings the old instance to the front, so it must not happen while that one
        // may still be shutting down. It is done once, after the wait has failed.
        EXPECT_EQ(recorder.probes.count(true), 1);
        EXPECT_GE(recorder.clock - std::chrono::steady_clock::time_point{}, app::RESTART_WAIT);
        // The last quiet probe and the activating one have no pause between them. Four quiet
        // probes, for instance, have three pauses, and the activating one makes five probes: 5 - 2
        // = 3.
        EXPECT_EQ(recorder.sleeps.size(), recorder.probes.size() - 2);
    } else if (row.restarting) {
        EXPECT_EQ(recorder.probes.count(true), 0);
        // Here the probes end with the first false answer. With three answers of true there are
        // four probes and three pauses, and none of the probes activates anything.
        EXPECT_EQ(recorder.sleeps.size(), recorder.probes.size() - 1);
    }
}

// A plain start asks with `activate` set, so an instance that is found comes forward at once. A
// restart asks quietly, and the row whose old instance goes after three answers expects four quiet
// probes, the last one finding nothing.
INSTANTIATE_TEST_SUITE_P(
    Rows, InstanceRows,
    ::testing::Values(InstanceRow{"plain_start_none_running", false, 0, {true}, false},
                      InstanceRow{"plain_start_one_running", false, 1, {true}, true},
                      InstanceRow{"restart_none_running", true, 0, {false}, false},
                      InstanceRow{"restart_old_goes_after_three_probes", true, 3, {false, false, false, false}, false},
                      InstanceRow{"restart_old_stays", true, -1, {false, false}, true}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(StartupInstance, PlainStartProbesExactlyOnce)
{
    Recorder recorder;
    recorder.probe_answers << true;
    // The other instance is there and would answer, yet a plain start neither asks again nor
    // pauses.
    EXPECT_TRUE(app::another_instance_running(false, recorder.services));
    EXPECT_EQ(recorder.probes, QList<bool>{true});
    EXPECT_TRUE(recorder.sleeps.isEmpty());
}

// ----------------------------------------------------- factory reset

struct ResetRow
{
    const char *name;
    // Stands in for the real reset: true for a reset carried out, false for none pending, an
    // exception for one that failed.
    std::function<bool()> apply;
    QByteArray printed;
};

void PrintTo(const ResetRow &row, std::ostream *os)
{
    *os << row.name;
}

class ResetRows : public ::testing::TestWithParam<ResetRow>
{
};

TEST_P(ResetRows, ReportsOnTheConsoleAndNeverStopsTheStart)
{
    Recorder recorder;
    recorder.services.apply_pending_factory_reset = GetParam().apply;
    // The step has to catch the exception of the "failed" row itself; if it let it through, the
    // start would end there. The whole output is compared, so a start with no pending reset has to
    // print nothing.
    const QByteArray out = capture_stdout([&] { app::apply_factory_reset_step(recorder.services); });
    EXPECT_EQ(out, GetParam().printed);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, ResetRows,
    ::testing::Values(ResetRow{"applied", [] { return true; },
                               "[Kestrune] Factory reset applied: starting with default settings.\n"},
                      ResetRow{"none_pending", [] { return false; }, ""},
                      ResetRow{"failed",
                               []() -> bool { throw std::runtime_error("cannot list the data folder"); },
                               "[Kestrune] Factory reset failed: cannot list the data folder\n"}),
    [](const auto &info) { return std::string(info.param.name); });

// ------------------------------------------------------------ database

TEST(StartupDatabase, UnreadableDatabaseIsPrintedShownAndLoggedAndGivesNoManager)
{
    // Needed here for its prompt script alone: open_database_step takes no services.
    Recorder recorder;
    recorder.prompts->expect(ui::PromptKind::Critical);
    const QString path = break_database();
    // Taken before the log is measured, so that anything this extra opening might write is not
    // counted as a record of the step.
    const QString error = database_error_text(path);
    ASSERT_FALSE(error.isEmpty());

    const qsizetype log_start = flight_log_size();
    std::shared_ptr<core::DatabaseManager> db;
    // The step reports failure by returning no manager, not by an exception, and its caller has to
    // test for that.
    const QByteArray out = capture_stdout([&] { db = app::open_database_step(); });

    EXPECT_EQ(db, nullptr);
    EXPECT_EQ(QString::fromUtf8(out),
              QStringLiteral("[Kestrune] Failed to open workspace database '%1': %2\n").arg(path, error));
    EXPECT_EQ(recorder.prompts.asked(),
              QStringList{QStringLiteral("Kestrune \u2014 Database Error|Kestrune could not open its workspace "
                                         "database:\n\n%1\n\nError: %2\n\nCheck file permissions or restore a "
                                         "backup before restarting.")
                              .arg(path, error)});
    const QList<Record> records = read_records(flight_log_path(), log_start);
    // One failure gives one record. The check also keeps the next lines from reading an empty
    // list.
    ASSERT_EQ(records.size(), 1);
    EXPECT_EQ(records[0].category, QStringLiteral("ERROR"));
    EXPECT_TRUE(records[0].text.startsWith(QStringLiteral("Workspace database could not be opened | path=") + path));
}

TEST(StartupDatabase, StartLogLineListsTheFilesInPythonListForm)
{
    // Paths are put in single quotes and parted by a comma and a blank; no files give "[]".
    // named_log_path below finds the first path by these quotes.
    EXPECT_EQ(app::flight_log_line({QStringLiteral("/a/blackbox.log"), QStringLiteral("/b/c.log")}),
              QStringLiteral("[Kestrune Blackbox] Recording flight log at: ['/a/blackbox.log', '/b/c.log']"));
    EXPECT_EQ(app::flight_log_line({}), QStringLiteral("[Kestrune Blackbox] Recording flight log at: []"));
}

// ------------------------------------------------- first deferred action

struct DockRecorder
{
    // A start without a dock answers false here, and then neither of the two other actions may be
    // called.
    bool has_dock = true;
    QStringList calls;

    app::DockActions actions()
    {
        // In order: whether there is a dock, the import of a path, the presets chooser. The
        // lambdas hold this object's address, so it has to outlive the timers that call them.
        return {[this] { return has_dock; }, [this](const QString &path) { calls << QStringLiteral("import:") + path; },
                [this] { calls << QStringLiteral("presets"); }};
    }
};

struct FirstRunRow
{
    const char *name;
    // Nothing leaves the setting unwritten, which is not the same as storing some other text.
    std::optional<QString> setting;  // stored value before the start
    int items;                       // desktop items on some workspace
    bool cli_file;                   // a workspace file on the command line
    bool has_dock;
    FirstAction action;
    QStringList calls;                  // dock calls after the timers ran
    std::optional<QString> setting_after;
    // Last and with a default, so that rows about ordinary files can leave it out.
    const char *item_type = "FILE";     // of the items added
};

void PrintTo(const FirstRunRow &row, std::ostream *os)
{
    *os << row.name;
}

class FirstRunRows : public test::EngineFixture, public ::testing::WithParamInterface<FirstRunRow>
{
};

TEST_P(FirstRunRows, SchedulesExactlyOneDeferredAction)
{
    const FirstRunRow &row = GetParam();
    const QString key = QString::fromLatin1(app::PRESETS_CONFIGURED_SETTING);
    if (row.setting)
        m_db->set_setting(key, *row.setting);
    // The items are put into a workspace added for the test, so the count has to look beyond the
    // workspace that is active.
    const qint64 workspace = addWorkspace(QStringLiteral("Second"));
    for (int i = 0; i < row.items; ++i)
        insertItem(workspace, QStringLiteral("n%1").arg(i), QStringLiteral("/t/%1").arg(i),
                   QString::fromLatin1(row.item_type));
    const QString file = m_dir + QStringLiteral("/set.kestrune");
    // The file has to exist: canonicalFilePath, used below for the expected call, gives an empty
    // string for a missing one. Its content does not matter, as the recorder never reads it.
    test::writeFile(file, "{}");
    QStringList args{QStringLiteral("kestrune")};
    if (row.cli_file)
        args << file;

    DockRecorder dock;
    dock.has_dock = row.has_dock;
    QObject context;
    EXPECT_EQ(app::schedule_first_action(args, *m_db, dock.actions(), &context), row.action);
    // Nothing opens before the event loop has run the timers.
    EXPECT_TRUE(dock.calls.isEmpty());
    // Waits out the chooser's delay in the rows that expect no call as well; a wrongly scheduled
    // action would otherwise fire after the test had passed.
    run_timers_due_within(app::PRESETS_DELAY_MS);
    QStringList calls = row.calls;
    calls.replaceInStrings(QStringLiteral("<file>"), QFileInfo(file).canonicalFilePath());
    EXPECT_EQ(dock.calls, calls);
    EXPECT_EQ(m_db->get_setting(key), row.setting_after);
}

const std::optional<QString> kTrue = QStringLiteral("true");

// The setting counts only as exactly "true". "TRUE" without items still offers the chooser and is
// left as it was, while "true " with one item is treated as unset and replaced by "true". A file
// on the command line comes before this test and leaves the setting alone, and without a dock
// nothing is counted or written, even with three items present.
INSTANTIATE_TEST_SUITE_P(
    Rows, FirstRunRows,
    ::testing::Values(
        FirstRunRow{"unset_without_items_offers_the_chooser", std::nullopt, 0, false, true, FirstAction::PresetsChooser,
                    {QStringLiteral("presets")}, std::nullopt},
        FirstRunRow{"unset_with_items_marks_configured", std::nullopt, 2, false, true, FirstAction::MarkedConfigured,
                    {}, kTrue},
        FirstRunRow{"a_web_link_counts_like_any_item", std::nullopt, 1, false, true, FirstAction::MarkedConfigured,
                    {}, kTrue, "LINK"},
        FirstRunRow{"a_folder_reference_counts_like_any_item", std::nullopt, 1, false, true,
                    FirstAction::MarkedConfigured, {}, kTrue, "VIRTUAL_FOLDER"},
        FirstRunRow{"upper_case_true_is_not_true", QStringLiteral("TRUE"), 0, false, true,
                    FirstAction::PresetsChooser, {QStringLiteral("presets")}, QStringLiteral("TRUE")},
        FirstRunRow{"true_with_blank_is_not_true", QStringLiteral("true "), 1, false, true,
                    FirstAction::MarkedConfigured, {}, kTrue},
        FirstRunRow{"configured_does_nothing", QStringLiteral("true"), 0, false, true, FirstAction::Nothing, {}, kTrue},
        FirstRunRow{"workspace_file_opens_the_import_only", std::nullopt, 0, true, true, FirstAction::ImportFile,
                    {QStringLiteral("import:<file>")}, std::nullopt},
        FirstRunRow{"no_dock_counts_and_writes_nothing", std::nullopt, 3, false, false, FirstAction::Nothing, {},
                    std::nullopt},
        FirstRunRow{"no_dock_with_file_falls_back_to_nothing", std::nullopt, 0, true, false, FirstAction::Nothing,
                    {}, std::nullopt}),
    [](const auto &info) { return std::string(info.param.name); });

class StartupOrder : public test::EngineFixture
{
};

TEST_F(StartupOrder, CommandLineImportComesBeforeTheReplayedFilesInArrivalOrder)
{
    MacFileOpenFilter filter;
    qApp->installEventFilter(&filter);
    send_file_open(QStringLiteral("/w/first.kestrune"));
    send_file_open(QStringLiteral("/w/second.kestrune"));

    // A missing file is passed on as it was given, so the expected call uses this very path.
    const QString named = m_dir + QStringLiteral("/named.kestrune"); // need not exist
    DockRecorder dock;
    QObject context;
    EXPECT_EQ(app::schedule_first_action({QStringLiteral("kestrune"), named}, *m_db, dock.actions(), &context),
              FirstAction::ImportFile);
    // Has to follow schedule_first_action. Both put their imports off to the event loop, and the
    // order in which they do so is the order of the reviews; the other way round, the waiting
    // files would come before the one the user named.
    app::start_file_open_handler(filter, app::make_open_shared(dock.actions(), &context));
    EXPECT_TRUE(filter.pending.isEmpty());
    // The queue is already empty but the dock has not been called: the replay has handed the paths
    // to deferred tasks.
    EXPECT_TRUE(dock.calls.isEmpty());

    // Waits for the three earlier imports before sending the next file, so that the last place in
    // the list is not left to chance.
    ASSERT_TRUE(wait_until([&] { return dock.calls.size() == 3; }, 5000));
    send_file_open(QStringLiteral("/w/later.kestrune"));
    ASSERT_TRUE(wait_until([&] { return dock.calls.size() == 4; }, 5000));
    EXPECT_EQ(dock.calls, (QStringList{QStringLiteral("import:") + named, QStringLiteral("import:/w/first.kestrune"),
                                       QStringLiteral("import:/w/second.kestrune"),
                                       QStringLiteral("import:/w/later.kestrune")}));
    // An import does not count as setting up the presets, so a later start still makes its
    // first-run test.
    EXPECT_EQ(m_db->get_setting(QString::fromLatin1(app::PRESETS_CONFIGURED_SETTING)), std::nullopt);
    qApp->removeEventFilter(&filter);
}

TEST_F(StartupOrder, TasksOfAContextThatIsGoneDoNothing)
{
    DockRecorder dock;
    auto context = std::make_unique<QObject>();
    const app::OpenShared open = app::make_open_shared(dock.actions(), context.get());
    // The two calls cover both cases: this task is scheduled while the context lives and must be
    // dropped with it, and the one after the reset must notice that the context is gone. `open`
    // therefore may not rely on the bare pointer it was made from.
    open(QStringLiteral("/w/a.kestrune"));
    context.reset();
    open(QStringLiteral("/w/b.kestrune"));
    run_timers_due_within(app::IMPORT_DELAY_MS);
    EXPECT_TRUE(dock.calls.isEmpty());
}

// ------------------------------- the first deferred action on the real dock

// The application object as start-up builds it, on a database of this
// test's own, with a stand-in for the user who notes each window the dock
// opens and closes it as Escape does.
class FirstActionOnTheDock : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_dir = test::makeTempDir(QStringLiteral("first"));
        m_db = std::make_shared<core::DatabaseManager>(m_dir + QStringLiteral("/kestrune.db"));
    }

    // Every workspace counts as shown before, so the canvas adds no starter
    // items to it.
    void mark_all_shown()
    {
        // The canvas reads these settings when it first loads, so this has to run before build().
        // For workspace 3 the key is "ws_seeded_3".
        for (const core::Workspace &workspace : core::VirtualEngine(m_db).list_workspaces())
            m_db->set_setting(QStringLiteral("ws_seeded_%1").arg(*workspace.id), QStringLiteral("true"));
    }

    void build()
    {
        app::KestruneApp::Options options;
        // An unpackaged application without a tray keeps the test away from the platform's
        // start-at-login service and from the real tray.
        options.packaged = false;
        options.tray_available = [] { return false; };
        m_app = std::make_unique<app::KestruneApp>(m_db, options);
        m_app->show();
    }

    FirstAction schedule(const QStringList &arguments = {})
    {
        // Puts the program name first, as on a real command line, and makes the application object
        // the context of the scheduled tasks, so that they end with it.
        return app::schedule_first_action(QStringList{QStringLiteral("kestrune")} + arguments, *m_db,
                                          app::dock_actions_of(*m_app), m_app.get());
    }

    // A workspace file of another installation, under its own uuid.
    QString workspace_file(const QString &name, const QString &uuid)
    {
        const QString path = m_dir + QLatin1Char('/') + name;
        // The file's own uuid is what the review lists, so the uuids in m_opened tell which file
        // was opened.
        EXPECT_TRUE(test::write_workspace_file(path, uuid, QStringLiteral("Shared ") + name, m_dir));
        return path;
    }

    qint64 desktop_items() const
    {
        // Counts over all workspaces, without a filter, and so sees starter items wherever the
        // canvas put them.
        return m_db->connection([](core::Connection &conn) {
            return conn.query_one(QStringLiteral("SELECT COUNT(*) AS cnt FROM workspace_desktop_items"))
                ->value(u"cnt")
                .toLongLong();
        });
    }

    std::optional<QString> configured() const
    {
        return m_db->get_setting(QString::fromLatin1(app::PRESETS_CONFIGURED_SETTING));
    }

    QString m_dir;
    std::shared_ptr<core::DatabaseManager> m_db;
    std::unique_ptr<app::KestruneApp> m_app;
    // "presets", or "review:" with the uuids the review lists; "!" marks a
    // window that did not stand over the dock.
    QStringList m_opened;
    // Declared last so that it is destroyed first: its callback uses m_app and m_opened, and both
    // must still exist while a dialog can reach it.
    const ui::dialogs::ScopedModalRunner m_runner{test::driving([this](QDialog &dialog) {
        // Compared with the dock's window, not the dock itself, because Qt gives a dialog the
        // top-level window of the widget it is opened on as its parent.
        const QString over = dialog.parentWidget() == m_app->dock()->window() ? QString() : QStringLiteral("!");
        if (qobject_cast<ui::dialogs::WorkspacePresetsDialog *>(&dialog))
            m_opened << over + QStringLiteral("presets");
        else if (auto *review = qobject_cast<ui::dialogs::ImportWorkspaceDialog *>(&dialog))
            m_opened << over + QStringLiteral("review:") + review->get_selections().keys().join(QLatin1Char(','));
        else
            m_opened << QString::fromLatin1(dialog.metaObject()->className());
        // Ends the dialog's modal loop, without which the test would hang here. Rejecting also
        // means that no preset is applied and no workspace imported.
        dialog.reject();
    })};
};

// A fresh database has no desktop items, but the canvas's first load gives
// the active workspace its starter items, and the count comes after it: so
// the chooser is not offered on a first start, nor on any later one.
TEST_F(FirstActionOnTheDock, TheStarterItemsTheCanvasAddsAreCountedAndTheChooserIsNeverOffered)
{
    ASSERT_EQ(desktop_items(), 0);
    build();
    // Without starter items the answer below would be the chooser, and the test would not show
    // that the count comes after the canvas's first load.
    ASSERT_GT(desktop_items(), 0) << "the first load added no starter items";

    EXPECT_EQ(schedule(), FirstAction::MarkedConfigured);
    EXPECT_EQ(configured(), QStringLiteral("true"));
    run_timers_due_within(app::PRESETS_DELAY_MS);
    EXPECT_TRUE(m_opened.isEmpty()) << m_opened.join(QLatin1Char(' ')).toStdString();

    // The next start finds the setting and asks nothing.
    EXPECT_EQ(schedule(), FirstAction::Nothing);
}

// Only where every workspace was shown before and is empty now does the
// dock's chooser open, after the delay; closing it without a choice leaves
// the setting unset, so the next start offers it again.
TEST_F(FirstActionOnTheDock, EmptyDesktopsEverywhereOpenTheChooserOverTheDockAfterTheDelay)
{
    // Has to come before build(), whose first load would otherwise add starter items and so rule
    // the chooser out.
    mark_all_shown();
    build();
    ASSERT_EQ(desktop_items(), 0);

    EXPECT_EQ(schedule(), FirstAction::PresetsChooser);
    EXPECT_TRUE(m_opened.isEmpty()) << "opened before the event loop ran its timers";
    ASSERT_TRUE(wait_until([&] { return !m_opened.isEmpty(); }, 10000));
    // The chooser has opened by now; running the loop for another full delay would bring up a
    // second one, and the comparison below allows for one.
    run_timers_due_within(app::PRESETS_DELAY_MS);
    EXPECT_EQ(m_opened, QStringList{QStringLiteral("presets")});
    EXPECT_EQ(configured(), std::nullopt);

    // Only the returned action counts here. The event loop does not run again in this test, so
    // this second chooser does not open.
    EXPECT_EQ(schedule(), FirstAction::PresetsChooser);
}

// A workspace file named at start opens its review instead; the chooser
// waits for a start without one.
TEST_F(FirstActionOnTheDock, AFileOnTheCommandLineOpensOnlyItsReviewAndLeavesTheTestToTheNextStart)
{
    mark_all_shown();
    build();
    const QString uuid = QStringLiteral("0a1b2c3d-4e5f-4061-8273-94a5b6c7d8e9");
    const QString file = workspace_file(QStringLiteral("team.kestrune"), uuid);

    EXPECT_EQ(schedule({file}), FirstAction::ImportFile);
    EXPECT_TRUE(m_opened.isEmpty());
    ASSERT_TRUE(wait_until([&] { return !m_opened.isEmpty(); }, 10000));
    // Runs past the chooser's delay to show that it does not follow the review, although all the
    // desktops are empty.
    run_timers_due_within(app::PRESETS_DELAY_MS);
    EXPECT_EQ(m_opened, QStringList{QStringLiteral("review:") + uuid});
    EXPECT_EQ(configured(), std::nullopt);

    // Nothing was stored by the import, so the same empty desktops now lead to the chooser.
    EXPECT_EQ(schedule(), FirstAction::PresetsChooser);
}

// A named file that is not there is still handed to the dock, which says
// it could not read it.
TEST_F(FirstActionOnTheDock, AMissingFileStillStartsTheImportAndTheDockSaysItFailed)
{
    // The starter items are left in place: the named file decides the action before any items are
    // counted.
    build();
    const QString missing = m_dir + QStringLiteral("/gone/missing.kestrune");
    test::PromptScript prompts;
    prompts->expect(ui::PromptKind::Critical);

    EXPECT_EQ(schedule({missing}), FirstAction::ImportFile);
    EXPECT_TRUE(prompts.asked().isEmpty());
    // The box comes from the deferred import, so it appears only once the event loop runs.
    ASSERT_TRUE(wait_until([&] { return !prompts.asked().isEmpty(); }, 10000));
    EXPECT_EQ(test::shown_prompts(prompts),
              QStringList{QStringLiteral("Import Failed|Could not read any valid workspaces from:\n") + missing});
    EXPECT_TRUE(m_opened.isEmpty());
}

// Files the system opened while the program was starting are reviewed in
// the order they came, after the file of the command line; one opened
// later goes straight to its review.
TEST_F(FirstActionOnTheDock, FilesOpenedWhileStartingAreReviewedInOrderAfterTheCommandLineFile)
{
    build();
    const QString first = QStringLiteral("11111111-1111-4111-8111-111111111111");
    const QString second = QStringLiteral("22222222-2222-4222-8222-222222222222");
    const QString named = QStringLiteral("33333333-3333-4333-8333-333333333333");
    const QString later = QStringLiteral("44444444-4444-4444-8444-444444444444");
    MacFileOpenFilter filter;
    qApp->installEventFilter(&filter);
    // Sent before the handler exists, so both paths wait in the filter's queue.
    send_file_open(workspace_file(QStringLiteral("first.kestrune"), first));
    send_file_open(workspace_file(QStringLiteral("second.kestrune"), second));

    // The action of the command line is scheduled before the handler replays the queue, which puts
    // the named file ahead of the two that arrived earlier.
    EXPECT_EQ(schedule({workspace_file(QStringLiteral("named.kestrune"), named)}), FirstAction::ImportFile);
    app::start_file_open_handler(filter, app::make_open_shared(app::dock_actions_of(*m_app), m_app.get()));
    EXPECT_TRUE(filter.pending.isEmpty());
    ASSERT_TRUE(wait_until([&] { return m_opened.size() == 3; }, 15000)) << m_opened.join(' ').toStdString();
    // The handler is in place now, so this file does not wait in `pending`.
    send_file_open(workspace_file(QStringLiteral("later.kestrune"), later));
    EXPECT_TRUE(filter.pending.isEmpty());
    ASSERT_TRUE(wait_until([&] { return m_opened.size() == 4; }, 10000));
    qApp->removeEventFilter(&filter);

    EXPECT_EQ(m_opened, (QStringList{QStringLiteral("review:") + named, QStringLiteral("review:") + first,
                                     QStringLiteral("review:") + second, QStringLiteral("review:") + later}));
}

// A workspace file on another machine is read by nothing, whichever road
// it takes into the running program.
TEST_F(FirstActionOnTheDock, AFileOnAnotherMachineReachesNoReviewByAnyRoad)
{
    // The desktops are not marked as shown, so there are starter items, and the start without a
    // usable file ends in MarkedConfigured.
    build();
    test::PromptScript prompts; // fails the test on any box
    const QString remote = QStringLiteral("//fileserver/team/shared.kestrune");

    // Named at start, it is no workspace file at all: the first-run test
    // runs as without one.
    EXPECT_EQ(schedule({remote}), FirstAction::MarkedConfigured);

    MacFileOpenFilter filter;
    qApp->installEventFilter(&filter);
    // Sent before the handler starts, to cover the road through the queue. The one after it,
    // written with backslashes, covers the direct road, so both spellings of a network path are
    // tried.
    send_file_open(remote);
    app::start_file_open_handler(filter, app::make_open_shared(app::dock_actions_of(*m_app), m_app.get()));
    send_file_open(QStringLiteral("\\\\fileserver\\team\\other.kestrune"));
    qApp->removeEventFilter(&filter);

    // Handed over by a later launch, through the running instance's channel.
    for (const QString &path : {remote, QStringLiteral("\\\\fileserver\\team\\third.kestrune")}) {
        // The request is one line, "IMPORT|" with the path. A refusal is still an answer: the
        // status has to be Answered with `ok` false and the reason given, not a request left
        // without a reply.
        const app::ChannelAnswer answer = test::request_off_thread("IMPORT|" + path.toUtf8() + "\n", QString());
        EXPECT_EQ(answer.status, app::ChannelAnswer::Status::Answered) << path.toStdString();
        EXPECT_FALSE(answer.ok) << path.toStdString();
        EXPECT_EQ(answer.reason, QStringLiteral("network paths are not accepted")) << path.toStdString();
    }

    // Leaves time for a review or box that was scheduled by mistake to show up before the lists
    // are checked.
    run_timers_due_within(app::PRESETS_DELAY_MS);
    EXPECT_TRUE(m_opened.isEmpty()) << m_opened.join(' ').toStdString();
    EXPECT_TRUE(prompts.asked().isEmpty());
}

// --------------------------------------------- the sequence in-process

char *program_name()
{
    // The arguments of a program are writable `char *`, which a string literal does not convert
    // to, and a static array is still valid after the function returns.
    static char name[] = "kestrune";
    return name;
}

// Closes the first message box that shows up, after noting its title and
// text: the program has no such thing, the test does it for the user.
class BoxCloser : public QObject
{
public:
    // One entry per closed box, as "title|text"; its size tells how many boxes came up.
    QStringList seen;

    BoxCloser()
    {
        // Asks every 20 ms. Timers go on firing in the event loop a modal box runs, so the box can
        // be closed from here while app::run waits for it.
        m_timer.setInterval(20);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            for (QWidget *widget : QApplication::topLevelWidgets()) {
                auto *box = qobject_cast<QMessageBox *>(widget);
                if (box && box->isVisible()) {
                    seen << box->windowTitle() + '|' + box->text();
                    // Ends the box as if OK had been pressed and lets the blocked call return.
                    box->done(QMessageBox::Ok);
                }
            }
        });
        m_timer.start();
    }

private:
    QTimer m_timer;
};

TEST(StartupSequence, UnreadableDatabaseShowsTheCriticalBoxAndEndsWithAFailingStatus)
{
    // Nothing overrides the prompts here: these are the boxes the program
    // itself shows.
    ASSERT_NE(dynamic_cast<ui::QtPrompts *>(&ui::prompts()), nullptr);
    const QString path = break_database();
    const QString error = database_error_text(path);
    app::StartupServices services;
    // Replaces just the probe, so that an instance running on this machine cannot end the start
    // early. The other services stay as the program sets them.
    services.probe = [](bool) { return false; };
    BoxCloser closer;
    // Cleared because an earlier start in this process may have set it; the comparison below has
    // to see the icon this run sets.
    QApplication::setWindowIcon(QIcon());
    int argc = 1;
    char *argv[] = {program_name(), nullptr};
    const qsizetype log_start = flight_log_size();

    // A value that differs from the failure status, so the check cannot pass on the starting
    // value.
    int status = -1;
    const QByteArray out = capture_stdout([&] { status = app::run(argc, argv, services); });

    EXPECT_EQ(status, app::DATABASE_FAILURE_STATUS);
    EXPECT_NE(status, 0);
    ASSERT_EQ(closer.seen.size(), 1);
    EXPECT_EQ(QApplication::windowIcon().cacheKey(), ui::get_app_icon().cacheKey())
        << "the program's icon is set before its box";
    EXPECT_TRUE(closer.seen[0].startsWith(QStringLiteral("Kestrune \u2014 Database Error|Kestrune could not open its "
                                                         "workspace database:\n\n")
                                          + path));
    EXPECT_TRUE(out.contains("[Kestrune] Failed to open workspace database"));
    // A start that failed must not announce its flight log, nor write the record of a completed
    // start, although the error itself is logged.
    EXPECT_FALSE(out.contains("Recording flight log"));
    for (const Record &record : read_records(flight_log_path(), log_start))
        EXPECT_NE(record.text, kInitialized);
}

TEST(StartupSequence, AnotherInstanceEndsTheStartBeforeResetAndDatabase)
{
    // With no file at the beginning, finding none at the end shows that the start stopped before
    // it opened the database.
    remove_database(config::get_default_db_path());
    Recorder recorder;
    recorder.probe_answers << true;
    recorder.prompts->expect(ui::PromptKind::Information);
    QApplication::setWindowIcon(QIcon());
    int argc = 1;
    char *argv[] = {program_name(), nullptr};

    int status = -1;
    // Finding another instance is an ordinary end with status 0, unlike the failures, but it must
    // leave a pending reset and the data to the instance that is running.
    const QByteArray out = capture_stdout([&] { status = app::run(argc, argv, recorder.services); });

    EXPECT_EQ(status, 0);
    EXPECT_FALSE(QApplication::windowIcon().isNull()) << "the box goes up with the program's icon";
    EXPECT_EQ(out, "[Kestrune] Another instance of Kestrune is already running. Foregrounding.\n");
    EXPECT_EQ(recorder.probes, QList<bool>{true});
    EXPECT_EQ(recorder.prompts.asked(), QStringList{QStringLiteral("Kestrune|Kestrune is already running.\n\nThe active "
                                                         "workspace has been brought to the foreground.")});
    EXPECT_EQ(recorder.resets, 0);
    EXPECT_FALSE(QFileInfo::exists(config::get_default_db_path()));
}

TEST(StartupSequence, FullStartSetsUpTheApplicationAndRunsUntilQuit)
{
    remove_database(config::get_default_db_path());
    Recorder recorder;
    int argc = 1;
    char *argv[] = {program_name(), nullptr};
    bool windows_up = false;
    // Set before the run but fired by the event loop inside it, when the windows should be up.
    // Leaving with 7 also shows that app::run passes on the loop's own exit status.
    QTimer::singleShot(0, [&] {
        for (QWidget *widget : QApplication::topLevelWidgets())
            windows_up = windows_up || widget->isVisible();
        QCoreApplication::exit(7);
    });
    const qsizetype log_start = flight_log_size();

    int status = -1;
    const QByteArray out = capture_stdout([&] { status = app::run(argc, argv, recorder.services); });

    EXPECT_EQ(status, 7);
    EXPECT_TRUE(windows_up);
    EXPECT_EQ(recorder.resets, 1);
    // One call asking for the accessory policy, which relies on the dock icon variable not being
    // set.
    EXPECT_EQ(recorder.policies, QList<bool>{true});
    // Closing the last window must not end the program.
    EXPECT_FALSE(QApplication::quitOnLastWindowClosed());
    EXPECT_EQ(QCoreApplication::applicationName(), QStringLiteral("Kestrune"));
    EXPECT_EQ(QCoreApplication::organizationName(), QStringLiteral("Kestrune"));
    EXPECT_FALSE(QApplication::windowIcon().isNull());
    EXPECT_TRUE(out.contains("[Kestrune Blackbox] Recording flight log at: ['" + flight_log_path().toUtf8() + "']"));
    const QList<Record> records = read_records(flight_log_path(), log_start);
    ASSERT_FALSE(records.isEmpty());
    int initialized = 0;
    for (const Record &record : records)
        initialized += record.category == QLatin1String("EVENT") && record.text == kInitialized;
    // Exactly one: a missing record and a doubled one both fail.
    EXPECT_EQ(initialized, 1);
}

KestruneCanvas *shown_canvas()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        // Hidden canvases are passed over, so null means that no desktop is on screen.
        if (auto *canvas = qobject_cast<KestruneCanvas *>(widget); canvas && canvas->isVisible())
            return canvas;
    }
    return nullptr;
}

// The application's style sheet comes after the desktop's first paint: set
// before the canvas is built it slows the making of every desktop widget.
TEST(StartupSequence, ApplicationStyleSheetIsSetOnlyAfterTheDesktopsFirstPaint)
{
    remove_database(config::get_default_db_path());
    // The tests share one application object, and an earlier start may have left its sheet on it.
    // The watch below would take that for this run's sheet.
    qApp->setStyleSheet(QString());
    Recorder recorder;
    int argc = 1;
    char *argv[] = {program_name(), nullptr};
    // Stays -1 if the sheet turns up without a visible canvas, which fails the check for more than
    // 0 paints.
    int paints_when_set = -1;
    bool set_before_the_loop = true;
    QTimer watch;
    // Waits for the sheet to appear, then notes how often the canvas has painted by then and ends
    // the run. A count of 0 would mean that the sheet came before the first paint.
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (qApp->styleSheet().isEmpty())
            return;
        KestruneCanvas *canvas = shown_canvas();
        paints_when_set = canvas ? canvas->_paint_count() : -1;
        QCoreApplication::exit(7);
    });
    // Runs in an early turn of the event loop: it notes whether the sheet was already there and
    // only then starts the watch, so a sheet set during construction is told apart from one set
    // later.
    QTimer::singleShot(0, [&] {
        set_before_the_loop = !qApp->styleSheet().isEmpty();
        watch.start(5);
    });
    QTimer give_up;
    give_up.setSingleShot(true);
    // A status of its own, so that a run which never sets the sheet ends after 30 s and fails on 8
    // instead of hanging.
    QObject::connect(&give_up, &QTimer::timeout, [] { QCoreApplication::exit(8); });
    give_up.start(30000);

    int status = -1;
    capture_stdout([&] { status = app::run(argc, argv, recorder.services); });

    EXPECT_EQ(status, 7) << "the sheet was never set";
    EXPECT_FALSE(set_before_the_loop);
    EXPECT_GT(paints_when_set, 0);
    EXPECT_EQ(qApp->styleSheet(), ui::FLUENT_TOOLTIP_STYLESHEET);
}

// The tray's menu, once the tray icon is made.
ui::SmoothMenu *tray_menu()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        auto *menu = qobject_cast<ui::SmoothMenu *>(widget);
        // Recognised by the text of its first entry, since the application may have other menus of
        // this type. The test for an empty menu has to come first, as first() needs an element.
        if (menu && !menu->actions().isEmpty() && menu->actions().first()->text().contains(QStringLiteral("Toggle Kestrune")))
            return menu;
    }
    return nullptr;
}

// The tray follows the first frame: its icon and menu are made right after
// the canvas's first paint for the screen, not before the windows show.
TEST(StartupSequence, TheTrayIsMadeRightAfterTheDesktopsFirstFrame)
{
    remove_database(config::get_default_db_path());
    Recorder recorder;
    // Replaces the Recorder's answer, under which no tray would be made.
    recorder.services.app_options.tray_available = [] { return true; };
    int argc = 1;
    char *argv[] = {program_name(), nullptr};
    int paints_when_made = -1;
    bool made_before_the_loop = true;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (!tray_menu())
            return;
        // Read as soon as the menu is found. More than 0 paints shows that the first frame did not
        // have to wait for the tray.
        KestruneCanvas *canvas = shown_canvas();
        paints_when_made = canvas ? canvas->_paint_count() : -1;
        QCoreApplication::exit(7);
    });
    QTimer::singleShot(0, [&] {
        made_before_the_loop = tray_menu() != nullptr;
        // Looks every millisecond to catch the menu soon after it is made, so that the paint count
        // belongs to that moment and not to a much later one.
        watch.start(1);
    });
    QTimer give_up;
    give_up.setSingleShot(true);
    QObject::connect(&give_up, &QTimer::timeout, [] { QCoreApplication::exit(8); });
    give_up.start(30000);

    int status = -1;
    capture_stdout([&] { status = app::run(argc, argv, recorder.services); });

    EXPECT_EQ(status, 7) << "the tray was never made";
    EXPECT_FALSE(made_before_the_loop);
    EXPECT_GT(paints_when_made, 0);
    // The menu is a top-level widget, so it would still be found here if it had outlived the run.
    EXPECT_EQ(tray_menu(), nullptr) << "it went with the application object";
}

// A tooltip asked for before that still gets the sheet's look: the sheet is
// set as the request arrives, before the tooltip's label is made.
TEST(StartupSequence, TooltipBeforeTheApplicationStyleSheetSetsItAtOnce)
{
    remove_database(config::get_default_db_path());
    qApp->setStyleSheet(QString());
    Recorder recorder;
    int argc = 1;
    char *argv[] = {program_name(), nullptr};
    bool empty_before = false;
    QString sheet_after;
    // Looks and sends the request within one callback: the empty sheet before it and the full one
    // after it then differ through the tooltip request alone, as no other event is handled by the
    // loop in between.
    QTimer::singleShot(0, [&] {
        KestruneCanvas *canvas = shown_canvas();
        empty_before = qApp->styleSheet().isEmpty();
        if (canvas) {
            // A point just inside the canvas, given both in its own coordinates and on the screen.
            // sendEvent returns after the request is handled, so the sheet can be read right away.
            QHelpEvent help(QEvent::ToolTip, QPoint(1, 1), canvas->mapToGlobal(QPoint(1, 1)));
            QApplication::sendEvent(canvas, &help);
        }
        sheet_after = qApp->styleSheet();
        QCoreApplication::exit(7);
    });

    int status = -1;
    capture_stdout([&] { status = app::run(argc, argv, recorder.services); });

    EXPECT_EQ(status, 7);
    EXPECT_TRUE(empty_before);
    EXPECT_EQ(sheet_after, ui::FLUENT_TOOLTIP_STYLESHEET);
}

struct RefusedRow
{
    const char *name;
    // Writes the refused file to the path it is given, replacing what was there.
    std::function<void(const QString &path)> build;
    QString names;    // what the box and the console line say
    bool untouched;   // the file is byte-identical afterwards
};

void PrintTo(const RefusedRow &row, std::ostream *os)
{
    *os << row.name;
}

class RefusedDatabaseRows : public ::testing::TestWithParam<RefusedRow>
{
};

TEST_P(RefusedDatabaseRows, StartShowsTheDatabaseBoxAndEndsWithAFailingStatus)
{
    const RefusedRow &row = GetParam();
    const QString path = config::get_default_db_path();
    row.build(path);
    // Kept for the comparison at the end. The assertion after it makes sure the builder wrote
    // something, as two empty files would also compare equal.
    const QByteArray before = test::readFile(path);
    ASSERT_FALSE(before.isEmpty());
    Recorder recorder;
    recorder.prompts->expect(ui::PromptKind::Critical);
    int argc = 1;
    char *argv[] = {program_name(), nullptr};
    // A start that takes the file would run its event loop until quit; this
    // ends it with a status of its own, and goes with the test.
    QObject limit;
    QTimer::singleShot(5000, &limit, [] { QCoreApplication::exit(99); });

    int status = -1;
    const QByteArray out = capture_stdout([&] { status = app::run(argc, argv, recorder.services); });

    EXPECT_EQ(status, app::DATABASE_FAILURE_STATUS);
    ASSERT_EQ(recorder.prompts->asked().size(), 1);
    const ui::AskedPrompt &box = recorder.prompts->asked()[0];
    EXPECT_EQ(box.title, QStringLiteral("Kestrune \u2014 Database Error"));
    EXPECT_TRUE(box.text.contains(path)) << box.text.toStdString();
    // The same words are looked for in the box, the console line and the log record, so the user
    // and the log give one reason.
    EXPECT_TRUE(box.text.contains(row.names)) << box.text.toStdString();
    EXPECT_TRUE(out.contains("[Kestrune] Failed to open workspace database")) << out.constData();
    EXPECT_TRUE(QString::fromUtf8(out).contains(row.names)) << out.constData();
    EXPECT_FALSE(out.contains("Recording flight log"));
    // Reads the whole log and looks at its last record: the refusal has to be the last thing this
    // start wrote.
    const QList<Record> records = read_records(flight_log_path());
    ASSERT_FALSE(records.isEmpty());
    EXPECT_EQ(records.last().category, QStringLiteral("ERROR"));
    EXPECT_TRUE(records.last().text.contains(row.names)) << records.last().text.toStdString();
    if (row.untouched) {
        // Comparing bytes also catches a change that leaves the data intact, such as a migration
        // or a switch of the journal mode.
        EXPECT_EQ(test::readFile(path), before);
        EXPECT_FALSE(has_companions(path));
    }
    // Leaves no refused file at the default path, where later starts in this process would meet
    // it.
    remove_database(path);
}

// Each builder goes with the words its refusal has to contain: the foreign tables, the version
// number, or the table with its missing column.
INSTANTIATE_TEST_SUITE_P(
    Rows, RefusedDatabaseRows,
    ::testing::Values(
        RefusedRow{"another_programs_file", write_foreign_database,
                   QStringLiteral("it holds the tables of another program (customers, invoices)"), true},
        RefusedRow{"written_by_a_newer_release", write_newer_database, QStringLiteral("schema version 11"), true},
        RefusedRow{"a_column_missing", write_database_without_column,
                   QStringLiteral("virtual_folders lacks its column fence_height"), true}),
    [](const auto &info) { return std::string(info.param.name); });

// The packaged program's first question to the platform, made by the
// application object once the database is open.
class FailingStartAtLogin : public platform::WindowsIntegration
{
public:
    std::optional<bool> known_autostart_state() override
    {
        // The tests look for this text in the box, on the console and in the log, so the
        // exception's message has to get through unchanged.
        throw std::runtime_error("the start-at-login service does not answer");
    }
};

TEST(StartupSequence, AFailureAfterTheDatabaseShowsTheStartupBoxAndEndsWithAFailingStatus)
{
    remove_database(config::get_default_db_path());
    Recorder recorder;
    // Both options are needed: the packaged program is the one that asks, and the platform given
    // here is the one that throws.
    recorder.services.app_options.packaged = true;
    recorder.services.app_options.platform = std::make_shared<FailingStartAtLogin>();
    recorder.prompts->expect(ui::PromptKind::Critical);
    int argc = 1;
    char *argv[] = {program_name(), nullptr};

    int status = -1;
    const QByteArray out = capture_stdout([&] { status = app::run(argc, argv, recorder.services); });

    // A status that belongs to failures after the database was opened; a database that does not
    // open ends with DATABASE_FAILURE_STATUS.
    EXPECT_EQ(status, app::STARTUP_FAILURE_STATUS);
    EXPECT_NE(status, 0);
    EXPECT_EQ(recorder.prompts.asked(),
              QStringList{QStringLiteral("Kestrune \u2014 Start-up Error|Kestrune could not start:\n\n"
                                         "the start-at-login service does not answer")});
    EXPECT_TRUE(out.contains("[Kestrune] Start-up failed: the start-at-login service does not answer\n"))
        << out.constData();
    const QList<Record> records = read_records(flight_log_path());
    ASSERT_FALSE(records.isEmpty());
    EXPECT_EQ(records.last().category, QStringLiteral("ERROR"));
    EXPECT_TRUE(records.last().text.startsWith(
        QStringLiteral("Start-up failed | error=the start-at-login service does not answer")))
        << records.last().text.toStdString();
    // The failure comes while the application object is being made, so what it had already built
    // has to be taken down again before run returns.
    for (QWidget *widget : QApplication::topLevelWidgets())
        EXPECT_FALSE(widget->isVisible()) << "a window of the failed start stayed up";
}

TEST(StartupSequence, ACanvasThatFailsAfterMakingItsDockTakesTheDockAlongAndEndsWithTheStartupBox)
{
    remove_database(config::get_default_db_path());
    // Throws at a point where the dock exists and the canvas is still being made. The hook is set
    // for the whole process and not for one session.
    kestrune::ui::desktop::DesktopSession::set_after_dock_hook([](KestruneCanvas &) { throw std::runtime_error("the first load failed"); });
    Recorder recorder;
    recorder.prompts->expect(ui::PromptKind::Critical);
    int argc = 1;
    char *argv[] = {program_name(), nullptr};
    QObject limit;
    // If the failure were swallowed, the start would go on to its event loop. This ends it after 5
    // s with 99, which fails the status check.
    QTimer::singleShot(5000, &limit, [] { QCoreApplication::exit(99); });

    int status = -1;
    const QByteArray out = capture_stdout([&] { status = app::run(argc, argv, recorder.services); });
    // Cleared right after the run and before the checks, so that later starts do not throw,
    // whatever the checks find.
    kestrune::ui::desktop::DesktopSession::set_after_dock_hook(nullptr);

    EXPECT_EQ(status, app::STARTUP_FAILURE_STATUS);
    EXPECT_NE(status, 0);
    EXPECT_EQ(recorder.prompts.asked(),
              QStringList{QStringLiteral("Kestrune \u2014 Start-up Error|Kestrune could not start:\n\n"
                                         "the first load failed")});
    EXPECT_TRUE(out.contains("[Kestrune] Start-up failed: the first load failed\n")) << out.constData();
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        EXPECT_FALSE(widget->isVisible()) << "a window of the failed start stayed up: "
                                          << widget->metaObject()->className();
        // Stricter than the check for visible windows: a dock that is merely hidden fails here
        // too.
        EXPECT_EQ(qobject_cast<ui::KestruneDock *>(widget), nullptr) << "the dock outlived its canvas";
    }
}

// ------------------------------------------------ the real program binary

// The program started in this test's sandbox (it inherits HOME and the XDG
// folders) on the offscreen platform.
class Program
{
public:
    explicit Program(const QStringList &args = {})
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Set on a copy of the environment, so the child needs no screen while the test's own
        // process keeps its platform.
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        m_process.setProcessEnvironment(env);
        m_process.start(kProgram, args);
    }
    // Ends the child also when a failed assertion leaves the test early.
    ~Program() { stop(); }

    bool wait_for_output(const QByteArray &text, int timeout_ms = 60000)
    {
        // Output is collected in m_out over several calls, so text that came during an earlier
        // wait is found at once.
        QDeadlineTimer deadline(timeout_ms);
        while (!m_out.contains(text)) {
            // A child that has ended can print nothing more, so waiting out the time limit would
            // be of no use.
            if (deadline.hasExpired() || m_process.state() == QProcess::NotRunning)
                break;
            // Waits in slices of 50 ms so that the deadline and the state of the child are looked
            // at in between.
            m_process.waitForReadyRead(50);
            m_out += m_process.readAllStandardOutput();
        }
        // Picks up what was still unread when the loop ended, for instance the last lines of a
        // child that has just exited.
        m_out += m_process.readAllStandardOutput();
        return m_out.contains(text);
    }

    bool running() const { return m_process.state() == QProcess::Running; }

    void stop()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        // Ends the child without giving it a chance to shut down, so the database may keep its
        // last writes in the write-ahead log. The wait makes sure that it no longer writes when
        // the files are looked at.
        m_process.kill();
        m_process.waitForFinished(10000);
    }

    // What the waits have read so far; it does not fetch new output itself.
    QByteArray out() const { return m_out; }

private:
    QProcess m_process;
    QByteArray m_out;
};

// Ends with the opening quote, so the first path begins right after a match.
const QByteArray kLogLine = "[Kestrune Blackbox] Recording flight log at: ['";

// The first flight-log file the program named on its console.
QString named_log_path(const QByteArray &out)
{
    // For "... at: ['/a/blackbox.log', '/b/c.log']" this gives "/a/blackbox.log", the text up to
    // the next quote. Without the line the result is empty.
    const qsizetype start = out.indexOf(kLogLine);
    if (start < 0)
        return QString();
    const qsizetype from = start + kLogLine.size();
    return QString::fromUtf8(out.mid(from, out.indexOf('\'', from) - from));
}

class ProgramStart : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (kProgram.isEmpty() || !QFileInfo::exists(kProgram))
            GTEST_SKIP() << "the program binary is not built";
        // Another test of this process may have left a broken database.
        remove_database(config::get_default_db_path());
    }

    // Starts the program, waits until it has written its start-up record,
    // and ends it.
    QByteArray start_and_stop(const QStringList &args = {})
    {
        const QString log = QDir(config::get_logs_dir()).filePath(QStringLiteral("blackbox.log"));
        // The log keeps the records of earlier starts, so it is the growth of the count that shows
        // this start has written its own.
        const int before = test::readFile(log).count(kInitialized.toUtf8());
        Program program(args);
        EXPECT_TRUE(program.wait_for_output(kLogLine)) << program.out().constData();
        // A factory reset may have emptied the log in between.
        EXPECT_TRUE(wait_until(
            [&] {
                const int now = test::readFile(log).count(kInitialized.toUtf8());
                // With three earlier records, an ordinary start is ready at four. A reset empties
                // the log first, so the count then goes from 3 to 1 and would not pass 3; the
                // single record is accepted if the console reports the reset.
                return now > before || (now == 1 && program.out().contains("Factory reset applied"));
            },
            30000));
        // The program has to be still up at this point; a start that wrote its record and then
        // ended would also have satisfied the wait.
        EXPECT_TRUE(program.running());
        program.stop();
        return program.out();
    }
};

TEST_F(ProgramStart, FlightLogRecordsFollowTheStartsInOrder)
{
    // Records of other tests may already be in the log; what lies before this byte is left out of
    // the sequence.
    const qsizetype log_start = test::readFile(QDir(config::get_logs_dir()).filePath(QStringLiteral("blackbox.log"))).size();
    const QByteArray first = start_and_stop();
    const QString log = named_log_path(first);
    // The child prints the path this process works out for itself, which shows that both use the
    // same folders.
    EXPECT_EQ(log, QDir(config::get_logs_dir()).filePath(QStringLiteral("blackbox.log")));

    start_and_stop();

    // A third start finds the database broken: it logs why, shows its box
    // (which blocks until closed, so the test ends it) and records no start.
    break_database();
    Program broken;
    EXPECT_TRUE(broken.wait_for_output("[Kestrune] Failed to open workspace database"));
    // The console line and the log record are separate writes, so seeing the first does not yet
    // mean that the second is in the file.
    EXPECT_TRUE(wait_until(
        [&] { return test::readFile(log).mid(log_start).contains("Workspace database could not be opened"); }, 10000));
    EXPECT_TRUE(broken.running()) << "the critical box keeps the program until it is closed";
    EXPECT_FALSE(broken.out().contains(kLogLine));
    broken.stop();

    // Reduced to the two kinds of record that matter here; others a start may write are left out
    // and do not disturb the order.
    QStringList sequence;
    for (const Record &record : read_records(log, log_start)) {
        if (record.text == kInitialized)
            sequence << QStringLiteral("initialized");
        else if (record.category == QLatin1String("ERROR")
                 && record.text.startsWith(QStringLiteral("Workspace database could not be opened")))
            sequence << QStringLiteral("database error");
    }
    EXPECT_EQ(sequence,
              (QStringList{QStringLiteral("initialized"), QStringLiteral("initialized"), QStringLiteral("database error")}));
}

TEST_F(ProgramStart, PendingFactoryResetIsAppliedBeforeTheDatabaseAndTheFlightLog)
{
    const QByteArray first = start_and_stop();
    const QString log = named_log_path(first);
    {
        // In a scope of its own so that the manager is gone before the next program starts and the
        // reset replaces the file.
        core::DatabaseManager db(config::get_default_db_path());
        db.set_setting(QStringLiteral("reset_probe"), QStringLiteral("old data"));
    }
    const QString data = config::get_app_data_dir();
    test::writeFile(data + QStringLiteral("/wallpapers/cached.jpg"), "jpeg");
    // The marker file is what asks for the reset; the next start finds it, carries the reset out
    // and removes it.
    test::writeFile(core::reset_marker_path(), "{\"requested_at\": 1}");

    const QByteArray second = start_and_stop();

    const qsizetype reset_line = second.indexOf("[Kestrune] Factory reset applied: starting with default settings.\n");
    ASSERT_GE(reset_line, 0) << second.constData();
    // On the console the reset has to come before the flight log is announced. If the log were
    // opened first, the reset would remove a file already in use.
    EXPECT_LT(reset_line, second.indexOf(kLogLine));
    EXPECT_FALSE(QFileInfo::exists(core::reset_marker_path()));
    EXPECT_FALSE(QFileInfo::exists(data + QStringLiteral("/wallpapers/cached.jpg")));
    core::DatabaseManager db(config::get_default_db_path());
    // The value was stored before the reset, so its absence shows that the database was made anew
    // and not just opened.
    EXPECT_EQ(db.get_setting(QStringLiteral("reset_probe")), std::nullopt);
    // The old flight log went with the rest; the new one holds this start only.
    int initialized = 0;
    for (const Record &record : read_records(log))
        initialized += record.text == kInitialized;
    EXPECT_EQ(initialized, 1);

    // The marker is gone, so the next start keeps its data.
    db.set_setting(QStringLiteral("reset_probe"), QStringLiteral("kept"));
    // A marker left behind would wipe the data again at this start, so the stored value has to
    // come through it.
    const QByteArray third = start_and_stop();
    EXPECT_FALSE(third.contains("Factory reset"));
    EXPECT_EQ(db.get_setting(QStringLiteral("reset_probe")), QStringLiteral("kept"));
}

TEST_F(ProgramStart, AFileThatIsNotOursIsNewerOrLacksAColumnIsRefusedAndLeftAsItWas)
{
    struct Row
    {
        const char *name;
        void (*build)(const QString &path);
        QByteArray names;
    };
    const Row rows[] = {
        {"another program's file", write_foreign_database, "it holds the tables of another program (customers, invoices)"},
        {"a newer release's file", write_newer_database, "schema version 11"},
        {"our file without a column", write_database_without_column, "virtual_folders lacks its column fence_height"},
    };
    const QString path = config::get_default_db_path();
    for (const Row &row : rows) {
        row.build(path);
        const QByteArray before = test::readFile(path);
        Program program;
        EXPECT_TRUE(program.wait_for_output("[Kestrune] Failed to open workspace database")) << row.name;
        // A second wait, because output arrives in pieces: the beginning of the line may be there
        // before the part that gives the reason.
        EXPECT_TRUE(program.wait_for_output(row.names, 5000)) << row.name << ": " << program.out().constData();
        EXPECT_TRUE(program.running()) << row.name << ": the critical box keeps the program until it is closed";
        EXPECT_FALSE(program.out().contains(kLogLine)) << row.name;
        program.stop();
        // Compared after the program has been ended, when it can no longer change the file. A
        // killed program does not tidy up either, so companions it had made would still be there.
        EXPECT_EQ(test::readFile(path), before) << row.name;
        EXPECT_FALSE(has_companions(path)) << row.name;
    }
    remove_database(path);
}

TEST_F(ProgramStart, LeftoversOfInterruptedCacheWritesAndDownloadsAreRemovedAtStart)
{
    const QString data = config::get_app_data_dir();
    // Hidden part files in the cache folders and a partial download are to go. The files kept
    // differ from them in one point each: a finished picture, a part file outside those folders,
    // one with four characters after "part-" in place of six, and a finished download.
    const QStringList leftovers{data + QStringLiteral("/thumbs/.sky.png.part-Q1w2E3"),
                                data + QStringLiteral("/wallpapers/thumbnails/.a.jpg.part-zzzzzz"),
                                data + QStringLiteral("/updates/Kestrune-99.1.0.zip.part")};
    const QStringList kept{data + QStringLiteral("/thumbs/sky.png"), data + QStringLiteral("/.notes.part-Q1w2E3"),
                           data + QStringLiteral("/thumbs/.sky.png.part-Q1w2"),
                           data + QStringLiteral("/updates/Kestrune-99.1.0.zip")};
    // Written two minutes ago: no write is still at them.
    for (const QString &file : leftovers + kept) {
        ASSERT_TRUE(test::writeFile(file, QByteArray(1000, 'p')));
        // Set after the file is written, since writing renews the time. A fresh part file might
        // belong to a write still going on, so the age matters.
        std::filesystem::last_write_time(file.toStdString(),
                                         std::filesystem::file_time_type::clock::now() - std::chrono::minutes(2));
    }

    start_and_stop();

    for (const QString &file : leftovers)
        EXPECT_FALSE(QFileInfo::exists(file)) << file.toStdString();
    // Checked after the same start, so a clean-up whose pattern is too wide fails here even though
    // the leftovers are gone.
    for (const QString &file : kept)
        EXPECT_TRUE(QFileInfo::exists(file)) << file.toStdString();
}

TEST_F(ProgramStart, WritesNothingIntoTheCheckout)
{
    // A development run keeps a copy of its flight log in the source tree;
    // a program started by a test must not.
    ASSERT_TRUE(runtime::get_source_root());
    // The copy a development run would write; its bytes are compared before and after the starts.
    const QString copy = *runtime::get_source_root() + QStringLiteral("/logs/blackbox.log");
    const QFileInfo before(copy);
    const QByteArray bytes = test::readFile(copy);

    start_and_stop();
    // A refused start logs its error on another path than a completed one, so both kinds are run
    // before the copy is looked at.
    write_foreign_database(config::get_default_db_path());
    Program refused;
    EXPECT_TRUE(refused.wait_for_output("[Kestrune] Failed to open workspace database"));
    refused.stop();
    remove_database(config::get_default_db_path());

    const QFileInfo after(copy);
    EXPECT_EQ(after.exists(), before.exists());
    EXPECT_EQ(test::readFile(copy), bytes);
}

} // namespace

