// Target sync across two runs of the program on one database and real
// files: a first service watches as the canvas sets it up, runs its
// start-up comparison (filling in what the tracked rows lack), is stopped
// and destroyed; the disk changes while nobody watches; a second service
// on the same database compares again and reports what happened meanwhile.
//
// Under the linux profile the identity is the device and inode, found again
// by a walk around the old folder: a renamed or moved target with an
// identity is relinked, one without (a serial of 0) is missing, as there is
// no tracking shortcut there. Under the windows profile drive E is played by
// a folder named "E:" in the current folder, so "E:/Docs/x.txt" is both a
// Windows path and a real file here: the identity and shortcut stand-ins
// find renamed files by identity and moved ones by tracking shortcut.

#include "core/sync/target_sync.h"

#include "core/engine/engine.h"
#include "core/sync/windows_drive_stage.h"
#include "platform/linux/file_identity.h"
#include "base/profile.h"
#include "support/worlds/engine_fixture.h"
#include "support/event_wait.h"
#include "support/logs/flight_log.h"
#include "support/qt_printers.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSemaphore>
#include <QTimer>
#include <QUuid>

#include <atomic>
#include <functional>
#include <latch>
#include <memory>
#include <mutex>
#include <ostream>
#include <thread>
#include <vector>

namespace KESTRUNE_TEST_FILE {

using namespace kestrune;
using core::SyncPayload;
using core::TargetSyncService;
using platform::PlatformProfile;
using platform::ScopedProfile;
namespace win = platform::windows;

namespace {

struct SyncEvent
{
    QString kind;
    QString old_path;
    QString new_path;
    SyncPayload payload;
};

QStringList keys_of(const SyncPayload &object)
{
    QStringList keys;
    for (auto it = object.begin(); it != object.end(); ++it)
        keys << QString::fromStdString(it.key());
    return keys;
}

QString text_of(const SyncPayload &value)
{
    return QString::fromStdString(value.get<std::string>());
}

// The top-level keys of each kind's payload, in the order consumers store them.
QStringList payload_keys(const QString &kind)
{
    if (kind == QLatin1String("renamed") || kind == QLatin1String("moved"))
        return {"changed",   "affected_workspaces", "affected_virtual_folders", "custom_label_kept",
                "extension_changed", "old_ext", "new_ext", "nested_count", "layer"};
    if (kind == QLatin1String("missing"))
        return {"locations", "layer", "startup"};
    if (kind == QLatin1String("restored"))
        return {"locations", "layer"};
    if (kind == QLatin1String("app_uninstalled"))
        return {"entry", "locations", "startup"};
    if (kind == QLatin1String("reconcile_summary"))
        return {"updated", "missing"};
    return {};
}

// Sets the current folder for the life of the object.
class CurrentFolder
{
public:
    explicit CurrentFolder(const QString &folder)
        : m_previous(QDir::currentPath())
    {
        EXPECT_TRUE(QDir::setCurrent(folder));
    }
    ~CurrentFolder() { QDir::setCurrent(m_previous); }
    CurrentFolder(const CurrentFolder &) = delete;
    CurrentFolder &operator=(const CurrentFolder &) = delete;

private:
    QString m_previous;
};

// Drive E played by the folder "E:" below `root`, which becomes the current
// folder so that "E:/..." names a real file here.
struct WindowsDrive
{
    explicit WindowsDrive(const QString &root)
        : made(QDir(root).mkpath(QStringLiteral("E:")))
        , here(root)
    {
    }
    bool made;
    CurrentFolder here;
    ScopedProfile profile{PlatformProfile::windows};
    test::WindowsDriveStage stage{QStringLiteral("E:")};
};

// ---- the two runs ------------------------------------------------------------

class RestartFixture : public test::EngineFixture
{
protected:
    void SetUpProfile(PlatformProfile profile)
    {
        if (profile == PlatformProfile::windows) {
            m_drive = std::make_unique<WindowsDrive>(m_root);
            ASSERT_TRUE(m_drive->made);
        } else {
            m_linux = std::make_unique<ScopedProfile>(profile);
        }
    }

    void TearDown() override
    {
        m_sync.reset();
        m_drive.reset();
        m_linux.reset();
    }

    bool windows() const { return m_drive != nullptr; }

    // The stored target of a file below the tracked area ("" stays "").
    QString path(const QString &relative) const
    {
        if (relative.isEmpty())
            return QString();
        return (windows() ? QStringLiteral("E:") : m_root) + QLatin1Char('/') + relative;
    }

    void write(const QString &relative, const QByteArray &bytes = "content")
    {
        const QString target = path(relative);
        ASSERT_TRUE(QDir().mkpath(QFileInfo(target).path()));
        QFile out(target);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(bytes);
    }

    void rename(const QString &from, const QString &to)
    {
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path(to)).path()));
        ASSERT_TRUE(QDir().rename(path(from), path(to))) << from.toStdString();
    }

    static QString uuid() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

    // What a user set up in earlier sessions: two rows from before tracking
    // data existed (one of them also linked into a virtual folder), one on
    // a drive without a volume serial, and two added with their tracking
    // data captured at once. `ahead` adds rows before these.
    void seed(const std::function<void()> &ahead = {})
    {
        m_ws = addWorkspace(QStringLiteral("Desk"));
        write(QStringLiteral("Docs/report.txt"), "quarterly figures");
        write(QStringLiteral("Docs/plan.txt"), "the plan");
        write(QStringLiteral("Docs/old.txt"), "old notes");
        write(QStringLiteral("Apps/Tool/tool.exe"), "MZ");
        if (ahead)
            ahead();
        m_reportUuid = uuid();
        m_planUuid = uuid();
        m_report = insertItem(m_ws, QStringLiteral("report.txt"), path(QStringLiteral("Docs/report.txt")),
                              QStringLiteral("FILE"), m_reportUuid);
        m_plan = insertItem(m_ws, QStringLiteral("plan.txt"), path(QStringLiteral("Docs/plan.txt")),
                            QStringLiteral("FILE"), m_planUuid);
        exec(QStringLiteral("UPDATE workspace_desktop_items SET vol_serial = 0, file_index = 0 WHERE id = ?"),
             {m_plan});
        m_old = *m_engine
                     .add_desktop_item(m_ws, QStringLiteral("FILE"), QStringLiteral("old.txt"),
                                       path(QStringLiteral("Docs/old.txt")))
                     .id;
        m_tool = *m_engine
                      .add_desktop_item(m_ws, QStringLiteral("APP"), QStringLiteral("Tool"),
                                        path(QStringLiteral("Apps/Tool/tool.exe")))
                      .id;
        m_entry = insertEntry(path(QStringLiteral("Docs/report.txt")), QStringLiteral("report.txt"),
                              QStringLiteral("txt"));
        linkEntry(addFolder(m_ws, QStringLiteral("Inbox")), m_entry, 0);
    }

    // A service as the canvas sets it up: watching first, then comparing.
    // With `keep_history` every "missing" and "app_uninstalled" report is
    // stored open, as the notifier would store it.
    void startService(bool keep_history, double pair_window_sec = 2.5)
    {
        m_events.clear();
        m_reloads = 0;
        m_sync = std::make_unique<TargetSyncService>(&m_engine, 20, pair_window_sec);
        QObject::connect(m_sync.get(), &TargetSyncService::target_event, m_sync.get(),
                         [this, keep_history](const QString &kind, const QString &old_path, const QString &new_path,
                                              const QVariant &payload) {
                             m_events.push_back({kind, old_path, new_path, core::sync_payload_of(payload)});
                             if (keep_history
                                 && (kind == QLatin1String("missing") || kind == QLatin1String("app_uninstalled")))
                                 m_engine.record_file_change_event(kind, old_path, QString(), QString(), QString(),
                                                                   {}, {}, nullptr, false);
                         });
        QObject::connect(m_sync.get(), &TargetSyncService::reload_needed, m_sync.get(), [this] { ++m_reloads; });
        m_sync->sync_watched_paths();
        m_sync->start_startup_reconcile();
    }

    void awaitReconcile()
    {
        ASSERT_TRUE(m_sync->reconcile_started());
        ASSERT_TRUE(test::run_events_until(
            [this] { return !m_sync->reconcile_running(); }, 30000))
            << "the comparison never came back";
    }

    // A reload was emitted or its debounce runs.
    bool reloadAsked() const
    {
        const QTimer *timer = m_sync->findChild<QTimer *>();
        return m_reloads > 0 || (timer && timer->isActive());
    }

    // Stopped twice (the second finds nothing to do) and destroyed.
    void endService()
    {
        m_sync->stop();
        EXPECT_TRUE(m_sync->stopped());
        EXPECT_TRUE(m_sync->watched_directories().isEmpty());
        EXPECT_EQ(m_sync->_observer(), nullptr);
        m_sync->stop();
        EXPECT_TRUE(m_sync->stopped());
        m_sync->start_startup_reconcile();
        EXPECT_FALSE(m_sync->reconcile_running()) << "a stopped service launches nothing";
        m_sync.reset();
    }

    // Without the line end, which the windows profile writes as CR LF.
    QStringList reconcileLines() const
    {
        QStringList lines;
        for (const QString &line : m_log.lines().filter(QStringLiteral("file_sync_reconcile")))
            lines << line.trimmed();
        return lines;
    }

    QString target(qint64 item) { return itemColumn(item, QStringLiteral("target_path")).toString(); }

    qint64 openReports()
    {
        return scalar(QStringLiteral("SELECT COUNT(*) FROM file_change_events WHERE is_resolved = 0")).toLongLong();
    }

    // The kernel reports paths as the watch was given: the canonical form
    // keeps them equal to the stored targets.
    QString m_root = QFileInfo(test::makeTempDir(QStringLiteral("restart"))).canonicalFilePath();
    std::unique_ptr<WindowsDrive> m_drive;
    std::unique_ptr<ScopedProfile> m_linux;
    std::unique_ptr<TargetSyncService> m_sync;
    std::vector<SyncEvent> m_events;
    int m_reloads = 0;
    test::FlightLogReader m_log;
    qint64 m_ws = 0;
    qint64 m_report = 0;
    qint64 m_plan = 0;
    qint64 m_old = 0;
    qint64 m_tool = 0;
    qint64 m_entry = 0;
    QString m_reportUuid;
    QString m_planUuid;
};

struct ProfileRow
{
    const char *name;
    PlatformProfile profile;
};

void PrintTo(const ProfileRow &row, std::ostream *os)
{
    *os << row.name;
}

const ProfileRow kProfiles[] = {{"linux", PlatformProfile::linux}, {"windows", PlatformProfile::windows}};

// ---- the first run on its own ---------------------------------------------

class FirstRun : public RestartFixture, public ::testing::WithParamInterface<ProfileRow>
{
protected:
    void SetUp() override { SetUpProfile(GetParam().profile); }
};

TEST_P(FirstRun, FillsInWhatTheTrackedRowsLackAndReportsNothingElse)
{
    seed();
    ASSERT_FALSE(HasFatalFailure());
    startService(false);
    EXPECT_FALSE(m_sync->_targets_norm().isEmpty()) << "the service tracks before it compares";
    // Folders of the stand-in drive are Windows paths no host folder
    // answers to: only the linux profile watches them for real.
    if (!windows()) {
        EXPECT_FALSE(m_sync->watched_directories().isEmpty());
    }
    awaitReconcile();
    ASSERT_FALSE(HasFatalFailure());

    EXPECT_TRUE(m_events.empty()) << m_events.front().kind.toStdString();
    EXPECT_FALSE(reloadAsked()) << "back-filling alone does not reload";
    const QStringList lines = reconcileLines();
    ASSERT_EQ(lines.size(), 1);
    EXPECT_EQ(lines.front(),
              QStringLiteral("EVENT|file_sync_reconcile | updated=0 missing=0 uninstalled=0 restored=0"));

    // Fingerprints for the two rows that had none, in their own tables.
    EXPECT_FALSE(itemColumn(m_report, QStringLiteral("dna")).isNull());
    EXPECT_FALSE(itemColumn(m_plan, QStringLiteral("dna")).isNull());
    EXPECT_FALSE(scalar(QStringLiteral("SELECT dna FROM indexed_files WHERE id = ?"), {m_entry}).isNull());
    EXPECT_EQ(itemColumn(m_report, QStringLiteral("item_uuid")).toString(), m_reportUuid) << "the uuid is kept";
    // A serial of 0 counts as present: it is not asked again.
    EXPECT_EQ(itemColumn(m_plan, QStringLiteral("vol_serial")).toLongLong(), 0);

    const QString planShortcut = *win::tracking_lnk_path(m_planUuid);
    if (windows()) {
        const auto identity = win::get_file_id(path(QStringLiteral("Docs/report.txt")));
        ASSERT_TRUE(identity);
        EXPECT_EQ(itemColumn(m_report, QStringLiteral("vol_serial")).toLongLong(), test::WindowsDriveStage::kSerial);
        EXPECT_EQ(itemColumn(m_report, QStringLiteral("file_index")).toULongLong(), identity->file_index);
        EXPECT_EQ(scalar(QStringLiteral("SELECT file_index FROM indexed_files WHERE id = ?"), {m_entry}).toULongLong(),
                  identity->file_index);
        EXPECT_TRUE(QFileInfo::exists(planShortcut)) << "the lacking tracking shortcut is written";
    } else {
        const auto identity = win::get_file_id(path(QStringLiteral("Docs/report.txt")));
        ASSERT_TRUE(identity);
        EXPECT_EQ(itemColumn(m_report, QStringLiteral("vol_serial")).toLongLong(), identity->vol_serial);
        EXPECT_EQ(itemColumn(m_report, QStringLiteral("file_index")).toULongLong(), identity->file_index);
        EXPECT_EQ(scalar(QStringLiteral("SELECT file_index FROM indexed_files WHERE id = ?"), {m_entry}).toULongLong(),
                  identity->file_index);
        EXPECT_FALSE(QFileInfo::exists(planShortcut));
    }
    endService();
}

INSTANTIATE_TEST_SUITE_P(Profiles, FirstRun, ::testing::ValuesIn(kProfiles),
                         [](const auto &info) { return std::string(info.param.name); });

// ---- what the second run finds -----------------------------------------------

struct Expected
{
    QString kind;
    QString old_rel;
    QString new_rel;
    int layer = -1; // -1: the kind carries none worth checking
    // For a relink: the rows it changed, and how many of them lay below it.
    int changed = -1;
    int nested = -1;
};

struct Outcome
{
    std::vector<Expected> events;
    // The summary's lists: "old > new @layer" and missing targets.
    QStringList summary_updated{};
    QStringList summary_missing{};
    const char *counts = "";
    bool reload = false;
    const char *report_after = "Docs/report.txt";
    const char *plan_after = "Docs/plan.txt";
};

class Restart;

struct Scenario
{
    const char *name;
    // Before the first run (besides the common seed).
    std::function<void(Restart &)> before;
    // While no service runs.
    std::function<void(Restart &)> meanwhile;
    Outcome on_linux;
    Outcome on_windows;
    // Rows tracked ahead of the common seed.
    std::function<void(Restart &)> ahead{};
};

void PrintTo(const Scenario &row, std::ostream *os)
{
    *os << row.name;
}

class Restart : public RestartFixture, public ::testing::WithParamInterface<std::tuple<ProfileRow, Scenario>>
{
public:
    using RestartFixture::rename;
    using RestartFixture::write;
    void remove(const QString &relative) { ASSERT_TRUE(QFile::remove(path(relative))); }
    void removeFolder(const QString &relative) { ASSERT_TRUE(QDir(path(relative)).removeRecursively()); }
    void addLost(const QString &relative)
    {
        m_back = insertItem(m_ws, QFileInfo(relative).fileName(), path(relative));
    }
    void addFolderItem(const QString &relative)
    {
        m_folder = *m_engine.add_desktop_item(m_ws, QStringLiteral("FOLDER"), relative, path(relative)).id;
    }
    qint64 m_back = 0;
    qint64 m_folder = 0;

protected:
    void SetUp() override { SetUpProfile(std::get<0>(GetParam()).profile); }

    const Scenario &scenario() const { return std::get<1>(GetParam()); }
    const Outcome &outcome() const { return windows() ? scenario().on_windows : scenario().on_linux; }

    void checkEvent(const SyncEvent &event, const Expected &expected)
    {
        SCOPED_TRACE(expected.kind.toStdString());
        EXPECT_EQ(event.kind, expected.kind);
        EXPECT_EQ(event.old_path, path(expected.old_rel));
        EXPECT_EQ(event.new_path, path(expected.new_rel));
        EXPECT_EQ(keys_of(event.payload), payload_keys(expected.kind));
        if (expected.layer >= 0) {
            EXPECT_EQ(event.payload.value("layer", -1), expected.layer);
        }
        if (event.payload.contains("startup")) {
            EXPECT_EQ(event.payload["startup"], true);
        }
        if (event.payload.contains("locations")) {
            EXPECT_EQ(event.payload["locations"]["workspaces"], SyncPayload::array({"Desk"}));
        }
        if (expected.kind == QLatin1String("renamed") || expected.kind == QLatin1String("moved")) {
            EXPECT_EQ(event.payload["affected_workspaces"], SyncPayload::array({"Desk"}));
            const bool inFolder =
                expected.old_rel == QLatin1String("Docs/report.txt") || expected.old_rel == QLatin1String("Docs");
            EXPECT_EQ(event.payload["affected_virtual_folders"],
                      inFolder ? SyncPayload::array({"Inbox"}) : SyncPayload::array())
                << "the folder entry of the path is relinked with it";
        }
        if (expected.changed >= 0) {
            EXPECT_EQ(event.payload.value("changed", -1), expected.changed);
            EXPECT_EQ(event.payload.value("nested_count", -1), expected.nested);
        }
        if (expected.kind == QLatin1String("app_uninstalled")) {
            EXPECT_EQ(event.payload["entry"]["id"], m_tool);
        }
    }

    void checkSummary(const SyncPayload &payload)
    {
        QStringList updated;
        for (const SyncPayload &row : payload["updated"]) {
            EXPECT_EQ(keys_of(row), QStringList({"old_path", "new_path", "layer", "details"}));
            updated << QStringLiteral("%1 > %2 @%3")
                           .arg(text_of(row["old_path"]), text_of(row["new_path"]))
                           .arg(row["layer"].get<int>());
        }
        QStringList expectedUpdated;
        for (const QString &line : outcome().summary_updated) {
            const QStringList parts = line.split(QLatin1Char(' '));
            expectedUpdated << QStringLiteral("%1 > %2 %3").arg(path(parts[0]), path(parts[2]), parts[3]);
        }
        EXPECT_EQ(updated, expectedUpdated);
        QStringList missing;
        for (const SyncPayload &entry : payload["missing"])
            missing << text_of(entry["target_path"]);
        QStringList expectedMissing;
        for (const QString &relative : outcome().summary_missing)
            expectedMissing << path(relative);
        EXPECT_EQ(missing, expectedMissing);
    }
};

TEST_P(Restart, TheSecondRunReportsWhatChangedWhileNothingWatched)
{
    if (scenario().ahead)
        seed([this] { scenario().ahead(*this); });
    else
        seed();
    if (scenario().before)
        scenario().before(*this);
    ASSERT_FALSE(HasFatalFailure());
    startService(true);
    awaitReconcile();
    ASSERT_FALSE(HasFatalFailure());
    endService();

    scenario().meanwhile(*this);
    ASSERT_FALSE(HasFatalFailure());
    m_log.reset();
    startService(false);
    awaitReconcile();
    ASSERT_FALSE(HasFatalFailure());

    const Outcome &expected = outcome();
    ASSERT_EQ(m_events.size(), expected.events.size()) << (m_events.empty() ? "" : m_events.back().kind.toStdString());
    for (std::size_t i = 0; i < m_events.size(); ++i)
        checkEvent(m_events[i], expected.events[i]);
    if (!m_events.empty() && m_events.back().kind == QLatin1String("reconcile_summary"))
        checkSummary(m_events.back().payload);

    const QStringList lines = reconcileLines();
    ASSERT_EQ(lines.size(), 1);
    EXPECT_EQ(lines.front(), QStringLiteral("EVENT|file_sync_reconcile | ") + QLatin1String(expected.counts));

    // Compared in their normalised forms: a path relinked below a folder
    // is joined with the profile's separator, where the stand-in drive's
    // own paths use "/".
    const auto stored = [](const QVariant &value) { return core::_norm_fs_path(value.toString()); };
    const auto wanted = [this](const char *relative) { return core::_norm_fs_path(path(QLatin1String(relative))); };
    EXPECT_EQ(stored(target(m_report)), wanted(expected.report_after));
    EXPECT_EQ(stored(scalar(QStringLiteral("SELECT original_path FROM indexed_files WHERE id = ?"), {m_entry})),
              wanted(expected.report_after))
        << "the folder entry of the same file follows it";
    EXPECT_EQ(stored(target(m_plan)), wanted(expected.plan_after));
    EXPECT_EQ(openReports(), 0) << "a target that came back closes its open report";
    EXPECT_EQ(reloadAsked(), expected.reload);
    if (expected.reload) {
        EXPECT_TRUE(test::run_events_until([this] { return m_reloads == 1; }));
    }
    endService();
}

const QString kReport = QStringLiteral("Docs/report.txt");
const QString kPlan = QStringLiteral("Docs/plan.txt");

void renameReport(Restart &t)
{
    t.rename(kReport, QStringLiteral("Docs/report-final.txt"));
}
void movePlan(Restart &t)
{
    t.rename(kPlan, QStringLiteral("Archive/plan.txt"));
}
void deleteOld(Restart &t)
{
    t.remove(QStringLiteral("Docs/old.txt"));
}
void uninstallTool(Restart &t)
{
    t.removeFolder(QStringLiteral("Apps/Tool"));
}

const Scenario kScenarios[] = {
    {"nothing_changed", nullptr, [](Restart &) {},
     Outcome{{}, {}, {}, "updated=0 missing=0 uninstalled=0 restored=0"},
     Outcome{{}, {}, {}, "updated=0 missing=0 uninstalled=0 restored=0"}},
    {"renamed_in_its_folder", nullptr, renameReport,
     Outcome{{{"renamed", kReport, "Docs/report-final.txt", 2, 2, 0}},
             {},
             {},
             "updated=1 missing=0 uninstalled=0 restored=0",
             true,
             "Docs/report-final.txt"},
     Outcome{{{"renamed", kReport, "Docs/report-final.txt", 2, 2, 0}},
             {},
             {},
             "updated=1 missing=0 uninstalled=0 restored=0",
             true,
             "Docs/report-final.txt"}},
    {"moved_to_another_folder", nullptr, movePlan,
     Outcome{{{"missing", kPlan, "", 2}}, {}, {}, "updated=0 missing=1 uninstalled=0 restored=0"},
     Outcome{{{"moved", kPlan, "Archive/plan.txt", 3, 1, 0}},
             {},
             {},
             "updated=1 missing=0 uninstalled=0 restored=0",
             true,
             "Docs/report.txt",
             "Archive/plan.txt"}},
    {"deleted", nullptr, deleteOld,
     Outcome{{{"missing", "Docs/old.txt", "", 2}}, {}, {}, "updated=0 missing=1 uninstalled=0 restored=0"},
     Outcome{{{"missing", "Docs/old.txt", "", 2}}, {}, {}, "updated=0 missing=1 uninstalled=0 restored=0"}},
    {"program_uninstalled", nullptr, uninstallTool,
     Outcome{{{"app_uninstalled", "Apps/Tool/tool.exe", ""}}, {}, {}, "updated=0 missing=0 uninstalled=1 restored=0"},
     Outcome{{{"app_uninstalled", "Apps/Tool/tool.exe", ""}}, {}, {}, "updated=0 missing=0 uninstalled=1 restored=0"}},
    {"missing_one_put_back", [](Restart &t) { t.addLost(QStringLiteral("Docs/back.txt")); },
     [](Restart &t) { t.write(QStringLiteral("Docs/back.txt")); },
     Outcome{{{"restored", "Docs/back.txt", "Docs/back.txt", 2}},
             {},
             {},
             "updated=0 missing=0 uninstalled=0 restored=1",
             true},
     Outcome{{{"restored", "Docs/back.txt", "Docs/back.txt", 2}},
             {},
             {},
             "updated=0 missing=0 uninstalled=0 restored=1",
             true}},
    {"program_reinstalled", uninstallTool, [](Restart &t) { t.write(QStringLiteral("Apps/Tool/tool.exe"), "MZ"); },
     Outcome{{{"restored", "Apps/Tool/tool.exe", "Apps/Tool/tool.exe", 2}},
             {},
             {},
             "updated=0 missing=0 uninstalled=0 restored=1",
             true},
     Outcome{{{"restored", "Apps/Tool/tool.exe", "Apps/Tool/tool.exe", 2}},
             {},
             {},
             "updated=0 missing=0 uninstalled=0 restored=1",
             true}},
    // The folder and everything tracked in it: every path is relinked on
    // its own, and the folder's relink finds its contents already moved.
    // Under linux the plan has no identity: the folder's relink carries it
    // along, so it is not missing either.
    {"folder_renamed", [](Restart &t) { t.addFolderItem(QStringLiteral("Docs")); },
     [](Restart &t) { t.rename(QStringLiteral("Docs"), QStringLiteral("Documents")); },
     Outcome{{{"reconcile_summary", "", ""}},
             {"Docs/report.txt > Documents/report.txt @2", "Docs/old.txt > Documents/old.txt @2",
              "Docs > Documents @2"},
             {},
             "updated=3 missing=0 uninstalled=0 restored=0",
             true,
             "Documents/report.txt",
             "Documents/plan.txt"},
     Outcome{{{"reconcile_summary", "", ""}},
             {"Docs/report.txt > Documents/report.txt @2", "Docs/plan.txt > Documents/plan.txt @3",
              "Docs/old.txt > Documents/old.txt @2", "Docs > Documents @2"},
             {},
             "updated=4 missing=0 uninstalled=0 restored=0",
             true,
             "Documents/report.txt",
             "Documents/plan.txt"}},
    // Tracked ahead of its contents, the folder's relink takes them along:
    // their own relinks then change nothing and one rename is reported.
    {"folder_renamed_tracked_first", nullptr,
     [](Restart &t) { t.rename(QStringLiteral("Docs"), QStringLiteral("Documents")); },
     Outcome{{{"renamed", "Docs", "Documents", 2, 5, 4}},
             {},
             {},
             "updated=1 missing=0 uninstalled=0 restored=0",
             true,
             "Documents/report.txt",
             "Documents/plan.txt"},
     // The folder's own row, and below it three items and the folder entry.
     Outcome{{{"renamed", "Docs", "Documents", 2, 5, 4}},
             {},
             {},
             "updated=1 missing=0 uninstalled=0 restored=0",
             true,
             "Documents/report.txt",
             "Documents/plan.txt"},
     [](Restart &t) { t.addFolderItem(QStringLiteral("Docs")); }},
    {"everything_at_once", nullptr,
     [](Restart &t) {
         renameReport(t);
         movePlan(t);
         deleteOld(t);
         uninstallTool(t);
     },
     Outcome{{{"app_uninstalled", "Apps/Tool/tool.exe", ""}, {"reconcile_summary", "", ""}},
             {"Docs/report.txt > Docs/report-final.txt @2"},
             {kPlan, "Docs/old.txt"},
             "updated=1 missing=2 uninstalled=1 restored=0",
             true,
             "Docs/report-final.txt"},
     Outcome{{{"app_uninstalled", "Apps/Tool/tool.exe", ""}, {"reconcile_summary", "", ""}},
             {"Docs/report.txt > Docs/report-final.txt @2", "Docs/plan.txt > Archive/plan.txt @3"},
             {"Docs/old.txt"},
             "updated=2 missing=1 uninstalled=1 restored=0",
             true,
             "Docs/report-final.txt",
             "Archive/plan.txt"}},
};

INSTANTIATE_TEST_SUITE_P(Runs, Restart,
                         ::testing::Combine(::testing::ValuesIn(kProfiles), ::testing::ValuesIn(kScenarios)),
                         [](const auto &info) {
                             return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
                         });

// ---- stopping ------------------------------------------------------------------

class Stopping : public RestartFixture
{
protected:
    void SetUp() override { SetUpProfile(PlatformProfile::linux); }
};

TEST_F(Stopping, APendingDeletionNeverExpiresAfterTheStop)
{
    seed();
    ASSERT_FALSE(HasFatalFailure());
    startService(false, 1.0);
    awaitReconcile();
    ASSERT_FALSE(HasFatalFailure());
    if (!m_sync->_observer())
        GTEST_SKIP() << "the inotify observer cannot start here";
    std::atomic<int> expired{0};
    QObject::connect(m_sync.get(), &TargetSyncService::_sig_delete_expired, m_sync.get(), [&] { ++expired; },
                     Qt::DirectConnection);

    // A witness with a longer window: once its deletion expired, the
    // stopped service's earlier and shorter one would have too.
    write(QStringLiteral("Witness/w.txt"));
    TargetSyncService witness(nullptr, 20, 2.0);
    std::atomic<int> witnessed{0};
    QObject::connect(&witness, &TargetSyncService::_sig_delete_expired, &witness, [&] { ++witnessed; },
                     Qt::DirectConnection);
    witness.sync_watched_paths(QStringList{path(QStringLiteral("Witness/w.txt"))});
    ASSERT_NE(witness._observer(), nullptr);

    ASSERT_TRUE(QFile::remove(path(QStringLiteral("Docs/old.txt"))));
    ASSERT_TRUE(test::run_events_until([this] { return !m_sync->_pending_delete_keys().isEmpty(); }))
        << "the deletion was never seen";
    m_sync->stop();
    EXPECT_TRUE(m_sync->_pending_delete_keys().isEmpty());
    ASSERT_TRUE(QFile::remove(path(QStringLiteral("Witness/w.txt"))));
    ASSERT_TRUE(test::run_events_until([&] { return witnessed.load() == 1; }, 10000));
    QCoreApplication::processEvents();

    EXPECT_EQ(expired.load(), 0);
    EXPECT_TRUE(m_events.empty()) << m_events.front().kind.toStdString();
    EXPECT_TRUE(m_sync->_missing_targets_norm().isEmpty()) << "nothing was recorded as gone after the stop";
    endService();
}

TEST_F(Stopping, AFirstRunClosedBeforeItsComparisonEndedLeavesTheWorkToTheNext)
{
    seed();
    ASSERT_FALSE(HasFatalFailure());
    std::latch entered(1);
    std::latch release(1);
    m_sync = std::make_unique<TargetSyncService>(&m_engine, 20, 2.5);
    m_sync->_set_worker_gate([&](const char *) {
        entered.count_down();
        release.wait();
    });
    std::atomic<int> posted{0};
    QObject::connect(m_sync.get(), &TargetSyncService::_sig_reconcile_finished, m_sync.get(), [&] { ++posted; },
                     Qt::DirectConnection);
    m_sync->sync_watched_paths();
    m_sync->start_startup_reconcile();
    entered.wait();
    m_sync->stop();
    release.count_down();
    m_sync.reset(); // joins the worker, which compares nothing once stopped

    EXPECT_EQ(posted.load(), 0);
    EXPECT_TRUE(itemColumn(m_report, QStringLiteral("dna")).isNull()) << "nothing was stored for the closed run";
    EXPECT_TRUE(reconcileLines().isEmpty());

    m_log.reset();
    startService(false);
    awaitReconcile();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_FALSE(itemColumn(m_report, QStringLiteral("dna")).isNull()) << "the next run fills it in";
    EXPECT_EQ(reconcileLines(),
              QStringList{QStringLiteral("EVENT|file_sync_reconcile | updated=0 missing=0 uninstalled=0 restored=0")});
    endService();
}

// A delivery thread that does not end when asked: it delivers what the test
// hands it, one job at a time, until the test lets it end. The thread and
// the handler it was given outlive the observer, as a thread let go of
// outlives its owner.
struct StubbornDelivery
{
    void hand(std::function<void()> job)
    {
        {
            const std::lock_guard lock(mutex);
            jobs.push_back(std::move(job));
        }
        go.release();
        delivered.acquire();
    }
    void finish()
    {
        go.release();
        thread.join();
    }

    std::shared_ptr<platform::fswatch::FsEventHandler> handler;
    std::mutex mutex;
    std::vector<std::function<void()>> jobs;
    QSemaphore go;
    QSemaphore delivered;
    QSemaphore ended;
    std::thread thread;
};

class StubbornObserver final : public platform::fswatch::FsObserver
{
public:
    explicit StubbornObserver(std::shared_ptr<StubbornDelivery> delivery)
        : m_delivery(std::move(delivery))
    {
    }
    void start() override
    {
        m_delivery->thread = std::thread([d = m_delivery] {
            for (;;) {
                d->go.acquire();
                std::function<void()> job;
                {
                    const std::lock_guard lock(d->mutex);
                    if (d->jobs.empty())
                        break;
                    job = std::move(d->jobs.front());
                    d->jobs.erase(d->jobs.begin());
                }
                job();
                d->delivered.release();
            }
            d->ended.release();
        });
    }
    bool is_alive() const override { return m_delivery->thread.joinable() && m_delivery->ended.available() == 0; }
    bool stop(int timeout_ms) override { return m_delivery->ended.tryAcquire(1, timeout_ms); }
    platform::fswatch::WatchHandle schedule(std::shared_ptr<platform::fswatch::FsEventHandler> handler,
                                            const QString &) override
    {
        m_delivery->handler = std::move(handler);
        return 1;
    }
    void unschedule(platform::fswatch::WatchHandle) override {}

private:
    std::shared_ptr<StubbornDelivery> m_delivery;
};

TEST_F(Stopping, AWatcherThatWillNotEndIsLetGoAndItsLateReportsReachNothing)
{
    write(QStringLiteral("Docs/a.txt"));
    const QString tracked = path(QStringLiteral("Docs/a.txt"));
    const auto delivery = std::make_shared<StubbornDelivery>();
    auto sync = std::make_unique<TargetSyncService>(nullptr, 20, 0.05);
    sync->_set_observer_factory([delivery] { return std::make_unique<StubbornObserver>(delivery); });
    std::atomic<int> posts{0};
    QObject::connect(sync.get(), &TargetSyncService::_sig_raw_event, sync.get(), [&] { ++posts; },
                     Qt::DirectConnection);
    sync->sync_watched_paths(QStringList{tracked});
    ASSERT_NE(delivery->handler, nullptr) << "the folder was never watched";
    const auto deleted = [&] {
        delivery->handler->on_deleted({platform::fswatch::FsEvent::Kind::Deleted, tracked, QString(), false});
    };
    const auto moved = [&] {
        delivery->handler->on_moved(
            {platform::fswatch::FsEvent::Kind::Moved, tracked, path(QStringLiteral("Docs/b.txt")), false});
    };

    QElapsedTimer waited;
    waited.start();
    sync->stop();
    const qint64 elapsed = waited.elapsed();
    EXPECT_GE(elapsed, TargetSyncService::STOP_WAIT_MS - 50) << "it waited for the thread";
    EXPECT_LT(elapsed, TargetSyncService::STOP_WAIT_MS + 5000) << "and no longer than its limit";
    EXPECT_EQ(sync->_observer(), nullptr);
    EXPECT_TRUE(sync->watched_directories().isEmpty());

    // Still running and still reporting: the stopped service takes nothing.
    delivery->hand(deleted);
    delivery->hand(moved);
    QCoreApplication::processEvents();
    EXPECT_TRUE(sync->_pending_delete_keys().isEmpty());
    EXPECT_EQ(posts.load(), 0);

    sync.reset();
    // After the service is gone its reports reach nothing at all.
    delivery->hand(deleted);
    delivery->hand(moved);
    EXPECT_EQ(posts.load(), 0);
    delivery->finish();
}

} // namespace

} // namespace KESTRUNE_TEST_FILE
