// Start-up: the file-open filter, each step with its outside world swapped
// for recorders, the whole sequence in this process with real boxes, and
// the real program binary started in this test's sandbox.

#include "app/file_open_filter.h"
#include "app/startup.h"

#include "core/blackbox.h"
#include "core/config.h"
#include "core/database.h"
#include "core/factory_reset.h"
#include "core/sqlite.h"
#include "platform/profile.h"

#include "support/engine_fixture.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QFileOpenEvent>
#include <QFont>
#include <QFontDatabase>
#include <QMessageBox>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>
#include <QTimer>
#include <QUrl>

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

#include <functional>
#include <stdexcept>

using namespace kestrune;
using app::FirstAction;
using app::MacFileOpenFilter;

namespace {

#ifdef KESTRUNE_PROGRAM_PATH
const QString kProgram = QStringLiteral(KESTRUNE_PROGRAM_PATH);
#else
const QString kProgram;
#endif

// Runs the event loop for `ms` milliseconds, timers included.
void pump_for(int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
}

bool wait_until(const std::function<bool()> &done, int timeout_ms)
{
    QDeadlineTimer deadline(timeout_ms);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(10);
    }
    return true;
}

// Runs `work` with standard output going to a file and returns what it
// printed.
QByteArray capture_stdout(const std::function<void()> &work)
{
    const QString path = test::makeTempDir(QStringLiteral("stdout")) + QStringLiteral("/out.txt");
    std::fflush(stdout);
    const int saved = ::dup(1);
    const int file = ::open(path.toLocal8Bit().constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(file, 1);
    ::close(file);
    work();
    std::fflush(stdout);
    ::dup2(saved, 1);
    ::close(saved);
    return test::readFile(path);
}

// One flight-log record: its category and its message with the fields.
struct Record
{
    QString category;
    QString text;
};

QList<Record> read_records(const QString &log_path)
{
    static const QRegularExpression line(QStringLiteral("^\\[[^\\]]*\\] \\[(\\S+)\\s*\\] (.*)$"));
    QList<Record> records;
    for (const QByteArray &raw : test::readFile(log_path).split('\n')) {
        const QRegularExpressionMatch match = line.match(QString::fromUtf8(raw));
        if (match.hasMatch())
            records.append({match.captured(1), match.captured(2)});
    }
    return records;
}

QString flight_log_path()
{
    return core::BlackboxLogger::get_instance().get_log_paths().value(0);
}

const QString kInitialized = QStringLiteral("Kestrune application initialized | version=1.9.2");

// Makes the database file unreadable as a database, whoever runs the test.
QString break_database()
{
    const QString path = config::get_default_db_path();
    test::writeFile(path, QByteArray(4096, 'x'));
    return path;
}

// The error text opening that file gives.
QString database_error_text(const QString &path)
{
    try {
        core::DatabaseManager db(path);
    } catch (const std::exception &error) {
        return QString::fromUtf8(error.what());
    }
    return QString();
}

// ---------------------------------------------------------------- filter

// Delivers a file-open event to the application object, as the system does.
void send_file_open(const QString &file)
{
    QFileOpenEvent event(file);
    QCoreApplication::sendEvent(QCoreApplication::instance(), &event);
}

bool filter_takes(MacFileOpenFilter &filter, QEvent &event)
{
    return filter.eventFilter(QCoreApplication::instance(), &event);
}

struct FilterRow
{
    const char *name;
    std::function<QEvent *()> make;
    bool taken;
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
    app::start_file_open_handler(filter, [&handled](const QString &path) { handled << path; });
    EXPECT_EQ(handled, (QStringList{QStringLiteral("/w/one.kestrune"), QStringLiteral("/w/two.kestrune"),
                                    QStringLiteral("/w/one.kestrune")}));
    EXPECT_TRUE(filter.pending.isEmpty());

    send_file_open(QStringLiteral("/w/three.kestrune"));
    ASSERT_EQ(handled.size(), 4);
    EXPECT_EQ(handled.last(), QStringLiteral("/w/three.kestrune"));
    EXPECT_TRUE(filter.pending.isEmpty());
    qApp->removeEventFilter(&filter);
}

// ---------------------------------------------------------- recorders

// Services whose outside world is a script: a fake clock that the sleeps
// advance, a probe that answers from a list, boxes that only record.
struct Recorder
{
    app::StartupServices services;
    std::chrono::steady_clock::time_point clock{};
    QList<bool> probe_answers;
    QList<bool> probes;  // the `activate` of each probe
    QList<qint64> sleeps;
    QList<bool> policies;
    int resets = 0;
    QStringList boxes;  // "title|text"

    Recorder()
    {
        services.now = [this] { return clock; };
        services.sleep = [this](std::chrono::milliseconds pause) {
            sleeps << pause.count();
            clock += pause;
        };
        services.probe = [this](bool activate) {
            probes << activate;
            clock += std::chrono::milliseconds(300);
            return probe_answers.isEmpty() ? false : probe_answers.takeFirst();
        };
        services.set_activation_policy = [this](bool accessory) {
            policies << accessory;
            return true;
        };
        services.apply_pending_factory_reset = [this] {
            ++resets;
            return false;
        };
        services.information = [this](const QString &title, const QString &text) { boxes << title + '|' + text; };
        services.critical = services.information;
        services.app_options.tray_available = [] { return false; };
    }
};

// ------------------------------------------------------ activation policy

struct DockIconRow
{
    const char *name;
    std::optional<QByteArray> value;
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
    qunsetenv(app::SHOW_DOCK_ICON_ENV);
}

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
    const auto rows = app::font_substitutions(QStringLiteral("Sys Sans"));
    const QList<std::pair<QString, QString>> expected{
        {QStringLiteral("Segoe UI"), QStringLiteral("Sys Sans")},
        {QStringLiteral("Segoe UI Variable"), QStringLiteral("Sys Sans")},
        {QStringLiteral("Segoe UI Semibold"), QStringLiteral("Sys Sans")},
        {QStringLiteral("Segoe UI Variable Display"), QStringLiteral("Sys Sans")},
        {QStringLiteral("Segoe UI Emoji"), QStringLiteral("Apple Color Emoji")},
        {QStringLiteral("Consolas"), QStringLiteral("Menlo")},
    };
    EXPECT_EQ(rows, expected);

    app::install_font_substitutions();
    const QString general = QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
    // Qt keeps substitutes in lower case.
    EXPECT_TRUE(QFont::substitutes(QStringLiteral("Segoe UI")).contains(general, Qt::CaseInsensitive));
    EXPECT_TRUE(QFont::substitutes(QStringLiteral("Consolas")).contains(QStringLiteral("Menlo"), Qt::CaseInsensitive));
}

// ----------------------------------------------------- single instance

struct InstanceRow
{
    const char *name;
    bool restarting;
    int answers_true;  // probes that find the instance before it goes (-1: it stays)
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
        EXPECT_EQ(recorder.probes.count(true), 1);
        EXPECT_GE(recorder.clock - std::chrono::steady_clock::time_point{}, app::RESTART_WAIT);
        EXPECT_EQ(recorder.sleeps.size(), recorder.probes.size() - 2);
    } else if (row.restarting) {
        EXPECT_EQ(recorder.probes.count(true), 0);
        EXPECT_EQ(recorder.sleeps.size(), recorder.probes.size() - 1);
    }
}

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
    EXPECT_TRUE(app::another_instance_running(false, recorder.services));
    EXPECT_EQ(recorder.probes, QList<bool>{true});
    EXPECT_TRUE(recorder.sleeps.isEmpty());
}

// ----------------------------------------------------- factory reset

struct ResetRow
{
    const char *name;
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
    Recorder recorder;
    const QString path = break_database();
    const QString error = database_error_text(path);
    ASSERT_FALSE(error.isEmpty());

    std::shared_ptr<core::DatabaseManager> db;
    const QByteArray out = capture_stdout([&] { db = app::open_database_step(recorder.services); });

    EXPECT_EQ(db, nullptr);
    EXPECT_EQ(QString::fromUtf8(out),
              QStringLiteral("[Kestrune] Failed to open workspace database '%1': %2\n").arg(path, error));
    EXPECT_EQ(recorder.boxes,
              QStringList{QStringLiteral("Kestrune \u2014 Database Error|Kestrune could not open its workspace "
                                         "database:\n\n%1\n\nError: %2\n\nCheck file permissions or restore a "
                                         "backup before restarting.")
                              .arg(path, error)});
    const QList<Record> records = read_records(flight_log_path());
    ASSERT_EQ(records.size(), 1);
    EXPECT_EQ(records[0].category, QStringLiteral("ERROR"));
    EXPECT_TRUE(records[0].text.startsWith(QStringLiteral("Workspace database could not be opened | path=") + path));
}

TEST(StartupDatabase, StartLogLineListsTheFilesInPythonListForm)
{
    EXPECT_EQ(app::flight_log_line({QStringLiteral("/a/blackbox.log"), QStringLiteral("/b/c.log")}),
              QStringLiteral("[Kestrune Blackbox] Recording flight log at: ['/a/blackbox.log', '/b/c.log']"));
    EXPECT_EQ(app::flight_log_line({}), QStringLiteral("[Kestrune Blackbox] Recording flight log at: []"));
}

// ------------------------------------------------- first deferred action

struct DockRecorder
{
    bool has_dock = true;
    QStringList calls;

    app::DockActions actions()
    {
        return {[this] { return has_dock; }, [this](const QString &path) { calls << QStringLiteral("import:") + path; },
                [this] { calls << QStringLiteral("presets"); }};
    }
};

struct FirstRunRow
{
    const char *name;
    std::optional<QString> setting;  // stored value before the start
    int items;                       // desktop items on some workspace
    bool cli_file;                   // a workspace file on the command line
    bool has_dock;
    FirstAction action;
    QStringList calls;                  // dock calls after the timers ran
    std::optional<QString> setting_after;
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
    const qint64 workspace = addWorkspace(QStringLiteral("Second"));
    for (int i = 0; i < row.items; ++i)
        insertItem(workspace, QStringLiteral("n%1").arg(i), QStringLiteral("/t/%1").arg(i));
    const QString file = m_dir + QStringLiteral("/set.kestrune");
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
    pump_for(600);
    QStringList calls = row.calls;
    calls.replaceInStrings(QStringLiteral("<file>"), QFileInfo(file).canonicalFilePath());
    EXPECT_EQ(dock.calls, calls);
    EXPECT_EQ(m_db->get_setting(key), row.setting_after);
}

const std::optional<QString> kTrue = QStringLiteral("true");

INSTANTIATE_TEST_SUITE_P(
    Rows, FirstRunRows,
    ::testing::Values(
        FirstRunRow{"unset_without_items_offers_the_chooser", std::nullopt, 0, false, true, FirstAction::PresetsChooser,
                    {QStringLiteral("presets")}, std::nullopt},
        FirstRunRow{"unset_with_items_marks_configured", std::nullopt, 2, false, true, FirstAction::MarkedConfigured,
                    {}, kTrue},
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

    const QString named = m_dir + QStringLiteral("/named.kestrune"); // need not exist
    DockRecorder dock;
    QObject context;
    EXPECT_EQ(app::schedule_first_action({QStringLiteral("kestrune"), named}, *m_db, dock.actions(), &context),
              FirstAction::ImportFile);
    app::start_file_open_handler(filter, app::make_open_shared(dock.actions(), &context));
    EXPECT_TRUE(filter.pending.isEmpty());
    EXPECT_TRUE(dock.calls.isEmpty());

    ASSERT_TRUE(wait_until([&] { return dock.calls.size() == 3; }, 5000));
    send_file_open(QStringLiteral("/w/later.kestrune"));
    ASSERT_TRUE(wait_until([&] { return dock.calls.size() == 4; }, 5000));
    EXPECT_EQ(dock.calls, (QStringList{QStringLiteral("import:") + named, QStringLiteral("import:/w/first.kestrune"),
                                       QStringLiteral("import:/w/second.kestrune"),
                                       QStringLiteral("import:/w/later.kestrune")}));
    EXPECT_EQ(m_db->get_setting(QString::fromLatin1(app::PRESETS_CONFIGURED_SETTING)), std::nullopt);
    qApp->removeEventFilter(&filter);
}

TEST_F(StartupOrder, TasksOfAContextThatIsGoneDoNothing)
{
    DockRecorder dock;
    auto context = std::make_unique<QObject>();
    const app::OpenShared open = app::make_open_shared(dock.actions(), context.get());
    open(QStringLiteral("/w/a.kestrune"));
    context.reset();
    open(QStringLiteral("/w/b.kestrune"));
    pump_for(400);
    EXPECT_TRUE(dock.calls.isEmpty());
}

// --------------------------------------------- the sequence in-process

char *program_name()
{
    static char name[] = "kestrune";
    return name;
}

// Closes the first message box that shows up, after noting its title and
// text: the program has no such thing, the test does it for the user.
class BoxCloser : public QObject
{
public:
    QStringList seen;

    BoxCloser()
    {
        m_timer.setInterval(20);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            for (QWidget *widget : QApplication::topLevelWidgets()) {
                auto *box = qobject_cast<QMessageBox *>(widget);
                if (box && box->isVisible()) {
                    seen << box->windowTitle() + '|' + box->text();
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
    const QString path = break_database();
    const QString error = database_error_text(path);
    app::StartupServices services;
    services.probe = [](bool) { return false; };
    BoxCloser closer;
    int argc = 1;
    char *argv[] = {program_name(), nullptr};

    int status = -1;
    const QByteArray out = capture_stdout([&] { status = app::run(argc, argv, services); });

    EXPECT_EQ(status, app::DATABASE_FAILURE_STATUS);
    EXPECT_NE(status, 0);
    ASSERT_EQ(closer.seen.size(), 1);
    EXPECT_TRUE(closer.seen[0].startsWith(QStringLiteral("Kestrune \u2014 Database Error|Kestrune could not open its "
                                                         "workspace database:\n\n")
                                          + path));
    EXPECT_TRUE(out.contains("[Kestrune] Failed to open workspace database"));
    EXPECT_FALSE(out.contains("Recording flight log"));
    for (const Record &record : read_records(flight_log_path()))
        EXPECT_NE(record.text, kInitialized);
}

TEST(StartupSequence, AnotherInstanceEndsTheStartBeforeResetAndDatabase)
{
    Recorder recorder;
    recorder.probe_answers << true;
    int argc = 1;
    char *argv[] = {program_name(), nullptr};

    int status = -1;
    const QByteArray out = capture_stdout([&] { status = app::run(argc, argv, recorder.services); });

    EXPECT_EQ(status, 0);
    EXPECT_EQ(out, "[Kestrune] Another instance of Kestrune is already running. Foregrounding.\n");
    EXPECT_EQ(recorder.probes, QList<bool>{true});
    EXPECT_EQ(recorder.boxes, QStringList{QStringLiteral("Kestrune|Kestrune is already running.\n\nThe active "
                                                         "workspace has been brought to the foreground.")});
    EXPECT_EQ(recorder.resets, 0);
    EXPECT_FALSE(QFileInfo::exists(config::get_default_db_path()));
}

TEST(StartupSequence, FullStartSetsUpTheApplicationAndRunsUntilQuit)
{
    Recorder recorder;
    int argc = 1;
    char *argv[] = {program_name(), nullptr};
    bool windows_up = false;
    QTimer::singleShot(0, [&] {
        for (QWidget *widget : QApplication::topLevelWidgets())
            windows_up = windows_up || widget->isVisible();
        QCoreApplication::exit(7);
    });

    int status = -1;
    const QByteArray out = capture_stdout([&] { status = app::run(argc, argv, recorder.services); });

    EXPECT_EQ(status, 7);
    EXPECT_TRUE(windows_up);
    EXPECT_EQ(recorder.resets, 1);
    EXPECT_EQ(recorder.policies, QList<bool>{true});
    EXPECT_FALSE(QApplication::quitOnLastWindowClosed());
    EXPECT_EQ(QCoreApplication::applicationName(), QStringLiteral("Kestrune"));
    EXPECT_EQ(QCoreApplication::organizationName(), QStringLiteral("Kestrune"));
    EXPECT_FALSE(QApplication::windowIcon().isNull());
    EXPECT_TRUE(out.contains("[Kestrune Blackbox] Recording flight log at: ['" + flight_log_path().toUtf8() + "']"));
    const QList<Record> records = read_records(flight_log_path());
    ASSERT_FALSE(records.isEmpty());
    int initialized = 0;
    for (const Record &record : records)
        initialized += record.category == QLatin1String("EVENT") && record.text == kInitialized;
    EXPECT_EQ(initialized, 1);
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
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        m_process.setProcessEnvironment(env);
        m_process.start(kProgram, args);
    }
    ~Program() { stop(); }

    bool wait_for_output(const QByteArray &text, int timeout_ms = 60000)
    {
        QDeadlineTimer deadline(timeout_ms);
        while (!m_out.contains(text)) {
            if (deadline.hasExpired() || m_process.state() == QProcess::NotRunning)
                break;
            m_process.waitForReadyRead(50);
            m_out += m_process.readAllStandardOutput();
        }
        m_out += m_process.readAllStandardOutput();
        return m_out.contains(text);
    }

    bool running() const { return m_process.state() == QProcess::Running; }

    void stop()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.kill();
        m_process.waitForFinished(10000);
    }

    QByteArray out() const { return m_out; }

private:
    QProcess m_process;
    QByteArray m_out;
};

const QByteArray kLogLine = "[Kestrune Blackbox] Recording flight log at: ['";

// The first flight-log file the program named on its console.
QString named_log_path(const QByteArray &out)
{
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
    }

    // Starts the program, waits until it has written its start-up record,
    // and ends it.
    QByteArray start_and_stop(const QStringList &args = {})
    {
        const QString log = QDir(config::get_logs_dir()).filePath(QStringLiteral("blackbox.log"));
        const int before = test::readFile(log).count(kInitialized.toUtf8());
        Program program(args);
        EXPECT_TRUE(program.wait_for_output(kLogLine)) << program.out().constData();
        // A factory reset may have emptied the log in between.
        EXPECT_TRUE(wait_until(
            [&] {
                const int now = test::readFile(log).count(kInitialized.toUtf8());
                return now > before || (now == 1 && program.out().contains("Factory reset applied"));
            },
            30000));
        EXPECT_TRUE(program.running());
        program.stop();
        return program.out();
    }
};

TEST_F(ProgramStart, FlightLogRecordsFollowTheStartsInOrder)
{
    const QByteArray first = start_and_stop();
    const QString log = named_log_path(first);
    EXPECT_EQ(log, QDir(config::get_logs_dir()).filePath(QStringLiteral("blackbox.log")));

    start_and_stop();

    // A third start finds the database broken: it logs why, shows its box
    // (which blocks until closed, so the test ends it) and records no start.
    break_database();
    Program broken;
    EXPECT_TRUE(broken.wait_for_output("[Kestrune] Failed to open workspace database"));
    EXPECT_TRUE(wait_until([&] { return test::readFile(log).contains("Workspace database could not be opened"); },
                           10000));
    EXPECT_TRUE(broken.running()) << "the critical box keeps the program until it is closed";
    EXPECT_FALSE(broken.out().contains(kLogLine));
    broken.stop();

    QStringList sequence;
    for (const Record &record : read_records(log)) {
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
        core::DatabaseManager db(config::get_default_db_path());
        db.set_setting(QStringLiteral("reset_probe"), QStringLiteral("old data"));
    }
    const QString data = config::get_app_data_dir();
    test::writeFile(data + QStringLiteral("/wallpapers/cached.jpg"), "jpeg");
    test::writeFile(core::reset_marker_path(), "{\"requested_at\": 1}");

    const QByteArray second = start_and_stop();

    const qsizetype reset_line = second.indexOf("[Kestrune] Factory reset applied: starting with default settings.\n");
    ASSERT_GE(reset_line, 0) << second.constData();
    EXPECT_LT(reset_line, second.indexOf(kLogLine));
    EXPECT_FALSE(QFileInfo::exists(core::reset_marker_path()));
    EXPECT_FALSE(QFileInfo::exists(data + QStringLiteral("/wallpapers/cached.jpg")));
    core::DatabaseManager db(config::get_default_db_path());
    EXPECT_EQ(db.get_setting(QStringLiteral("reset_probe")), std::nullopt);
    // The old flight log went with the rest; the new one holds this start only.
    int initialized = 0;
    for (const Record &record : read_records(log))
        initialized += record.text == kInitialized;
    EXPECT_EQ(initialized, 1);

    // The marker is gone, so the next start keeps its data.
    db.set_setting(QStringLiteral("reset_probe"), QStringLiteral("kept"));
    const QByteArray third = start_and_stop();
    EXPECT_FALSE(third.contains("Factory reset"));
    EXPECT_EQ(db.get_setting(QStringLiteral("reset_probe")), QStringLiteral("kept"));
}

} // namespace
