// Target sync's GUI-thread application of what the watcher posted: moves
// retarget the stored items and report "renamed" or "moved", targets that
// come back are "restored", a created file that looks like a lost one is
// offered for relinking, and a deletion that stayed unpaired is looked up
// (on the pool when the item carries identity data) and ends as a move, a
// restoration or a missing target. Real database, real files.

#include "core/sync/target_sync.h"

#include "core/engine/engine.h"
#include "core/engine/fingerprint.h"
#include "platform/linux/file_identity.h"
#include "platform/native/shell/com_runtime_standin.h"
#include "platform/native/shell/shell_links_standin.h"
#include "platform/native/win32/win32_files_standin.h"
#include "base/profile.h"
#include "support/logs/category_log.h"
#include "support/worlds/engine_fixture.h"
#include "support/event_wait.h"
#include "support/logs/sql_statement_log.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include <atomic>
#include <latch>
#include <memory>
#include <optional>

namespace KESTRUNE_TEST_FILE {

using namespace kestrune;
using core::SyncPayload;
using core::TargetSyncService;

namespace {

struct SeenEvent
{
    QString kind;
    QString old_path;
    QString new_path;
    SyncPayload payload;
};

class Apply : public test::EngineFixture
{
protected:
    Apply()
        : m_files(m_dir + QStringLiteral("/files"))
    {
        QDir().mkpath(m_files);
        m_ws = addWorkspace(QStringLiteral("Desk"));
        m_sync = std::make_unique<TargetSyncService>(&m_engine, 20, 2.5);
        QObject::connect(m_sync.get(), &TargetSyncService::target_event, m_sync.get(),
                         [this](const QString &kind, const QString &old_path, const QString &new_path,
                                const QVariant &payload) {
                             m_events.append({kind, old_path, new_path, core::sync_payload_of(payload)});
                             m_openAtEmit = openHistory();
                         });
    }

    QString path(const QString &relative) const { return m_files + QLatin1Char('/') + relative; }

    QString makeFile(const QString &relative, const QByteArray &bytes = "data")
    {
        const QString full = path(relative);
        QDir().mkpath(QFileInfo(full).absolutePath());
        EXPECT_TRUE(test::writeFile(full, bytes));
        return full;
    }

    qint64 track(const QString &target, const QString &type = QStringLiteral("FILE"),
                 const QVariant &uuid = QVariant())
    {
        return insertItem(m_ws, QFileInfo(target).fileName(), target, type, uuid);
    }

    QString targetOf(qint64 item) { return itemColumn(item, QStringLiteral("target_path")).toString(); }

    qint64 openHistory()
    {
        return scalar(QStringLiteral("SELECT COUNT(*) FROM file_change_events WHERE is_resolved = 0")).toLongLong();
    }

    void recordMissing(const QString &target)
    {
        m_engine.record_file_change_event(QStringLiteral("missing"), target, QString(), QString(), QString(), {}, {},
                                          nullptr, false);
    }

    bool reloadPending() const
    {
        const QTimer *timer = m_sync->findChild<QTimer *>();
        return timer && timer->isActive();
    }

    // Stores a fingerprint on an item, as adding it would have.
    void storeDna(qint64 item, const SyncPayload &dna)
    {
        m_engine.update_item_tracking_metadata(item, std::nullopt, std::nullopt, core::serialize_dna(dna));
    }

    // Counts the fingerprints taken and answers `candidate` for each.
    void probeAnswers(std::optional<SyncPayload> candidate)
    {
        m_sync->_set_dna_probe([this, candidate](const QString &) {
            ++m_probes;
            return candidate;
        });
    }

    QString m_files;
    qint64 m_ws = 0;
    std::unique_ptr<TargetSyncService> m_sync;
    QList<SeenEvent> m_events;
    qint64 m_openAtEmit = -1;
    int m_probes = 0;
};

QVariantMap pairedExtra(std::optional<bool> paired)
{
    QVariantMap extra;
    if (paired)
        extra.insert(QStringLiteral("paired"), *paired);
    return extra;
}

// ---- moves ---------------------------------------------------------------------

struct MoveRow
{
    const char *name;
    QString src;
    QString dest;
    std::optional<bool> paired;
    bool tracked;
    const char *kind; // nullptr: nothing at all
};

void PrintTo(const MoveRow &row, std::ostream *os)
{
    *os << row.name;
}

class Moves : public Apply, public ::testing::WithParamInterface<MoveRow>
{
};

TEST_P(Moves, DecideBetweenRenamedAndMoved)
{
    const MoveRow &row = GetParam();
    const QString src = path(row.src);
    const QString dest = makeFile(row.dest);
    const qint64 item = row.tracked ? track(src) : track(path(QStringLiteral("other.txt")));
    const QString before = targetOf(item);

    m_sync->_handle_raw_event_on_gui(QStringLiteral("moved"), src, dest, pairedExtra(row.paired));

    if (!row.kind) {
        EXPECT_TRUE(m_events.isEmpty());
        EXPECT_FALSE(reloadPending());
        EXPECT_EQ(targetOf(item), before);
        return;
    }
    ASSERT_EQ(m_events.size(), 1);
    const SeenEvent &event = m_events.first();
    EXPECT_EQ(event.kind, QString::fromLatin1(row.kind));
    EXPECT_EQ(event.old_path, src);
    EXPECT_EQ(event.new_path, dest);
    EXPECT_EQ(event.payload["changed"], 1);
    EXPECT_EQ(event.payload["layer"], 1);
    EXPECT_EQ(event.payload.contains("paired"), row.paired.value_or(false));
    if (row.paired.value_or(false)) {
        EXPECT_EQ(event.payload["paired"], true);
    }
    EXPECT_EQ(targetOf(item), dest) << "the database changed before the event";
    EXPECT_TRUE(reloadPending());
}

INSTANTIATE_TEST_SUITE_P(
    Rows, Moves,
    ::testing::Values(
        MoveRow{"rename_in_one_folder", "a/old.txt", "a/new.txt", false, true, "renamed"},
        MoveRow{"no_extra_counts_as_unpaired", "a/old.txt", "a/new.txt", std::nullopt, true, "renamed"},
        MoveRow{"move_between_folders", "a/old.txt", "b/old.txt", false, true, "moved"},
        MoveRow{"pair_between_folders", "a/old.txt", "b/old.txt", true, true, "moved"},
        MoveRow{"pair_in_one_folder_case_only", "a/Report.pdf", "a/report.PDF", true, true, "moved"},
        MoveRow{"folder_part_normalised", "a/./old.txt", "a/new.txt", false, true, "renamed"},
        MoveRow{"equal_after_normalising", "a/x.txt", "a/./x.txt", false, true, nullptr},
        MoveRow{"untracked_path", "a/old.txt", "a/new.txt", false, false, nullptr}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(Apply, UnknownEventTypesAreIgnored)
{
    const QString src = path(QStringLiteral("a.txt"));
    const qint64 item = track(src);
    m_sync->_handle_raw_event_on_gui(QStringLiteral("modified"), src, makeFile(QStringLiteral("b.txt")), {});
    EXPECT_TRUE(m_events.isEmpty());
    EXPECT_EQ(targetOf(item), src);
}

// ---- a target back at its own path ----------------------------------------------------

TEST_F(Apply, ARestorationResolvesTheHistoryBeforeItIsReported)
{
    const QString target = makeFile(QStringLiteral("back.txt"));
    track(target);
    recordMissing(target);
    ASSERT_EQ(openHistory(), 1);

    m_sync->_handle_raw_event_on_gui(QStringLiteral("restored"), target, target, {});

    ASSERT_EQ(m_events.size(), 1);
    EXPECT_EQ(m_events[0].kind, QStringLiteral("restored"));
    EXPECT_EQ(m_events[0].old_path, target);
    EXPECT_EQ(m_events[0].new_path, target);
    EXPECT_EQ(m_events[0].payload["layer"], 1);
    EXPECT_EQ(m_events[0].payload["locations"]["desktop_item_ids"].size(), 1u);
    EXPECT_EQ(m_openAtEmit, 0) << "a consumer re-reading the history sees it resolved";
    EXPECT_TRUE(reloadPending());
}

TEST_F(Apply, ARestorationOfAPathNoItemUsesChangesNothing)
{
    const QString target = makeFile(QStringLiteral("orphan.txt"));
    recordMissing(target);
    m_sync->_handle_raw_event_on_gui(QStringLiteral("restored"), target, target, {});
    EXPECT_TRUE(m_events.isEmpty());
    EXPECT_EQ(openHistory(), 1) << "the history stays as it was";
    EXPECT_FALSE(reloadPending());
}

// ---- a created file that looks like a lost one ----------------------------------------

SyncPayload folderDna(int children, int child_count)
{
    SyncPayload dna = SyncPayload::object();
    dna["kind"] = "folder";
    dna["name"] = "Project";
    dna["child_count"] = child_count;
    dna["children"] = SyncPayload::array();
    for (int i = 0; i < children; ++i)
        dna["children"].push_back("entry-" + std::to_string(i));
    return dna;
}

struct OfferRow
{
    const char *name;
    int stored_children;
    int candidate_children; // the first of the stored ones
    int expected_score;     // 0: no offer
};

void PrintTo(const OfferRow &row, std::ostream *os)
{
    *os << row.name;
}

class Offers : public Apply, public ::testing::WithParamInterface<OfferRow>
{
};

TEST_P(Offers, NeedTheThresholdScore)
{
    const OfferRow &row = GetParam();
    const QString lost = path(QStringLiteral("gone/Project"));
    storeDna(track(lost, QStringLiteral("FOLDER")), folderDna(row.stored_children, 13));
    probeAnswers(folderDna(row.candidate_children, 13));
    const QString created = path(QStringLiteral("Project"));
    QDir().mkpath(created);

    m_sync->_handle_raw_event_on_gui(QStringLiteral("created_candidate"), created, QString(), {});

    EXPECT_EQ(m_probes, 1);
    EXPECT_FALSE(reloadPending()) << "an offer never reloads";
    if (!row.expected_score) {
        EXPECT_TRUE(m_events.isEmpty());
        return;
    }
    ASSERT_EQ(m_events.size(), 1);
    EXPECT_EQ(m_events[0].kind, QStringLiteral("relink_offer"));
    EXPECT_EQ(m_events[0].old_path, lost);
    EXPECT_EQ(m_events[0].new_path, created);
    EXPECT_EQ(m_events[0].payload.dump(), R"({"score":)" + std::to_string(row.expected_score)
                                              + R"(,"name":"Project","layer":4,"source":"watched_folder_create"})");
}

// Same name (25) and entry count (10), plus 65 times the share of common entries.
INSTANTIATE_TEST_SUITE_P(Rows, Offers,
                         ::testing::Values(OfferRow{"score_80_offers", 13, 9, 80},
                                           OfferRow{"score_79_does_not", 28, 19, 0}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(Apply, OfTwoEqualScoresTheEnginesFirstItemIsOffered)
{
    const QString first = path(QStringLiteral("gone/first/Project"));
    const QString second = path(QStringLiteral("gone/second/Project"));
    storeDna(track(first, QStringLiteral("FOLDER")), folderDna(5, 5));
    storeDna(track(second, QStringLiteral("FOLDER")), folderDna(5, 5));
    probeAnswers(folderDna(5, 5));

    m_sync->_handle_raw_event_on_gui(QStringLiteral("created_candidate"), path(QStringLiteral("Project")), {}, {});

    ASSERT_EQ(m_events.size(), 1);
    EXPECT_EQ(m_events[0].old_path, first);
}

TEST_F(Apply, ACreatedFileIsOnlyFingerprintedWhereAnOfferCouldCome)
{
    // Nothing missing: not even the fingerprint is taken.
    probeAnswers(folderDna(5, 5));
    m_sync->_handle_raw_event_on_gui(QStringLiteral("created_candidate"), path(QStringLiteral("Project")), {}, {});
    EXPECT_EQ(m_probes, 0);

    storeDna(track(path(QStringLiteral("gone/Project")), QStringLiteral("FOLDER")), folderDna(5, 5));
    QCoreApplication::processEvents(); // a new pass of the event queue reads the items again
    const QString places[] = {
        path(QStringLiteral(".Trash/Project")),
        path(QStringLiteral("home/.local/share/Trash/files/Project")),
        path(QStringLiteral("usb/.Trash-1000/files/Project")),
        QStringLiteral("//server/share/Project"),
    };
    for (const QString &place : places)
        m_sync->_handle_raw_event_on_gui(QStringLiteral("created_candidate"), place, {}, {});
    EXPECT_EQ(m_probes, 0) << "trash and network places are never fingerprinted";

    probeAnswers(std::nullopt);
    m_sync->_handle_raw_event_on_gui(QStringLiteral("created_candidate"), path(QStringLiteral("Project")), {}, {});
    EXPECT_EQ(m_probes, 1);
    EXPECT_TRUE(m_events.isEmpty()) << "an unreadable file offers nothing";
}

TEST_F(Apply, ABurstOfCreationsReadsTheTrackedItemsOncePerPass)
{
    storeDna(track(path(QStringLiteral("gone/Project")), QStringLiteral("FOLDER")), folderDna(5, 5));
    probeAnswers(folderDna(1, 1)); // too unlike to offer
    const QString itemsRead = QStringLiteral("FROM workspace_desktop_items WHERE dna IS NOT NULL ORDER BY id");
    test::SqlStatementLog log(*m_db);
    const auto create = [&](int i) {
        m_sync->_handle_raw_event_on_gui(QStringLiteral("created_candidate"),
                                         path(QStringLiteral("burst/f%1.dat").arg(i)), {}, {});
    };

    for (int i = 0; i < 50; ++i)
        create(i);
    EXPECT_EQ(log.count(itemsRead), 1);
    EXPECT_EQ(m_probes, 50) << "every creation is still scored";

    QCoreApplication::processEvents();
    create(50);
    EXPECT_EQ(log.count(itemsRead), 2) << "the next pass reads again";

    // A change applied in the same pass is seen by the next creation.
    const QString found = makeFile(QStringLiteral("found/Project/readme.txt"));
    m_sync->_handle_raw_event_on_gui(QStringLiteral("moved"), path(QStringLiteral("gone/Project")),
                                     QFileInfo(found).absolutePath(), {});
    ASSERT_EQ(m_events.size(), 1);
    const qsizetype before = log.count(itemsRead);
    create(51);
    EXPECT_EQ(log.count(itemsRead), before + 1);
    EXPECT_EQ(m_probes, 51) << "nothing is missing any more: no fingerprint";
}

TEST_F(Apply, AFileMovedOutOfSightAndBackIsOfferedByItsRealFingerprint)
{
    const QString original = makeFile(QStringLiteral("docs/Plan.pdf"), "plan contents");
    const qint64 item = track(original);
    storeDna(item, *core::compute_dna(original));
    const QString moved = path(QStringLiteral("elsewhere/Plan.pdf"));
    QDir().mkpath(QFileInfo(moved).absolutePath());
    ASSERT_TRUE(QFile::rename(original, moved));

    m_sync->_handle_raw_event_on_gui(QStringLiteral("created_candidate"), moved, {}, {});

    ASSERT_EQ(m_events.size(), 1);
    EXPECT_EQ(m_events[0].payload["score"], 100);
    EXPECT_EQ(targetOf(item), original) << "an offer writes nothing";
}

// ---- deletions that stayed unpaired ----------------------------------------------------

TEST_F(Apply, AnExpiredDeletionThatNoLongerStandsIsDropped)
{
    const QString replaced = makeFile(QStringLiteral("a/replaced.txt"));
    track(replaced);
    m_sync->_handle_delete_expired_on_gui(replaced, false);

    const QString inGoneFolder = makeFile(QStringLiteral("gone/x.txt"));
    track(inGoneFolder);
    ASSERT_TRUE(QDir(path(QStringLiteral("gone"))).removeRecursively());
    m_sync->_handle_delete_expired_on_gui(inGoneFolder, false);

    EXPECT_TRUE(m_events.isEmpty());
    EXPECT_TRUE(m_sync->_missing_targets_norm().isEmpty());
    EXPECT_FALSE(reloadPending());
}

struct LossRow
{
    const char *name;
    QString relative;
    QString type;
    bool tracked;
    const char *kind;
};

void PrintTo(const LossRow &row, std::ostream *os)
{
    *os << row.name;
}

class Losses : public Apply, public ::testing::WithParamInterface<LossRow>
{
};

TEST_P(Losses, WithoutIdentityAreReportedAtOnce)
{
    const LossRow &row = GetParam();
    const platform::ScopedProfile profile(platform::PlatformProfile::mac);
    const QString target = makeFile(row.relative);
    if (row.tracked)
        track(target, row.type);
    ASSERT_TRUE(QFile::remove(target));

    m_sync->_handle_delete_expired_on_gui(target, false);

    if (!row.kind) {
        EXPECT_TRUE(m_events.isEmpty());
        EXPECT_FALSE(reloadPending());
        EXPECT_TRUE(m_sync->_missing_targets_norm().isEmpty());
        return;
    }
    ASSERT_EQ(m_events.size(), 1) << "synchronously, without a worker";
    EXPECT_EQ(m_events[0].kind, QString::fromLatin1(row.kind));
    EXPECT_EQ(m_events[0].old_path, target);
    EXPECT_EQ(m_events[0].new_path, QString());
    EXPECT_EQ(m_events[0].payload["layer"], 1);
    EXPECT_EQ(m_events[0].payload["locations"]["item_type"], row.type.toStdString());
    EXPECT_TRUE(m_sync->_missing_targets_norm().contains(core::_norm_fs_path(target)));
    EXPECT_TRUE(reloadPending());
}

INSTANTIATE_TEST_SUITE_P(
    Rows, Losses,
    ::testing::Values(LossRow{"file_goes_missing", "a/gone.txt", "FILE", true, "missing"},
                      LossRow{"program_is_uninstalled", "apps/Tool.app", "APP", true, "app_uninstalled"},
                      LossRow{"path_no_item_uses", "a/untracked.txt", "FILE", false, nullptr}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(Apply, AnItemWithAUuidIsLookedUpOnThePoolAndEndsMissing)
{
    const platform::ScopedProfile profile(platform::PlatformProfile::mac);
    const QString target = makeFile(QStringLiteral("a/doc.txt"));
    track(target, QStringLiteral("FILE"), QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e"));
    ASSERT_TRUE(QFile::remove(target));
    std::atomic<int> posted{0};
    std::atomic<int> layer{-1};
    QObject::connect(
        m_sync.get(), &TargetSyncService::_sig_delete_resolved, m_sync.get(),
        [&](const QString &, const QString &resolved, int found) {
            posted += resolved.isEmpty() ? 1 : 100;
            layer = found;
        },
        Qt::DirectConnection);

    m_sync->_handle_delete_expired_on_gui(target, false);
    EXPECT_TRUE(m_events.isEmpty()) << "the look-up runs off the GUI thread";

    // The spy runs on the worker's thread after the queued post.
    ASSERT_TRUE(test::run_events_until([&] { return !m_events.isEmpty() && posted > 0; }));
    EXPECT_EQ(posted, 1) << "one post, with nothing found";
    EXPECT_EQ(layer, 0);
    EXPECT_EQ(m_events[0].kind, QStringLiteral("missing"));
    EXPECT_EQ(m_events[0].payload["layer"], 1) << "whatever layer the look-up reported";
    EXPECT_TRUE(QFileInfo(platform::windows::get_tracking_links_dir()).isDir());
}

// The windows profile with stand-ins: drive E is a fixed drive whose root
// is a temporary folder, and shell links resolve by searching it.
struct WindowsDrive
{
    WindowsDrive()
        : profile(platform::PlatformProfile::windows)
        , root(test::makeTempDir(QStringLiteral("drive-e")))
        , files(std::make_shared<platform::native::StandInWin32FileApi>())
        , links(std::make_shared<platform::native::StandInShellLinkApi>())
    {
        files->set_drive(u'E', {platform::native::drive_type::fixed, kSerial, root, true});
        platform::native::set_win32_file_api(files);
        links->set_search_roots({root});
        platform::native::set_shell_link_api(links);
        platform::native::set_com_runtime_api(std::make_shared<platform::native::StandInComRuntime>());
    }

    static constexpr std::uint32_t kSerial = 0xA1B2C3D4u;
    platform::ScopedProfile profile;
    QString root;
    std::shared_ptr<platform::native::StandInWin32FileApi> files;
    std::shared_ptr<platform::native::StandInShellLinkApi> links;
};

TEST_F(Apply, AFileFoundAgainByItsIdentityIsMoved)
{
    WindowsDrive drive;
    const QString original = drive.root + QStringLiteral("/report.txt");
    ASSERT_TRUE(test::writeFile(original, "data"));
    const auto id = platform::windows::get_file_id(original);
    ASSERT_TRUE(id);
    const qint64 item = track(original);
    m_engine.update_item_tracking_metadata(item, qint64(id->vol_serial), qint64(id->file_index), std::nullopt);
    const QString moved = drive.root + QStringLiteral("/archive/report.txt");
    QDir().mkpath(drive.root + QStringLiteral("/archive"));
    ASSERT_TRUE(QFile::rename(original, moved));

    m_sync->_handle_delete_expired_on_gui(original, false);
    ASSERT_TRUE(test::run_events_until([&] { return !m_events.isEmpty(); }));

    EXPECT_EQ(m_events[0].kind, QStringLiteral("moved"));
    EXPECT_EQ(m_events[0].old_path, original);
    EXPECT_EQ(m_events[0].new_path, moved);
    EXPECT_EQ(m_events[0].payload["layer"], 2);
    EXPECT_EQ(targetOf(item), moved);
    EXPECT_TRUE(reloadPending());
}

TEST_F(Apply, AFileFoundAgainInItsFolderByItsShortcutIsMovedNotRenamed)
{
    WindowsDrive drive;
    const QString uuid = QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e");
    const QString original = drive.root + QStringLiteral("/notes.txt");
    ASSERT_TRUE(test::writeFile(original, "data"));
    const qint64 item = track(original, QStringLiteral("FILE"), uuid);
    ASSERT_TRUE(platform::windows::create_tracking_lnk(original, *platform::windows::tracking_lnk_path(uuid)));
    const QString renamed = drive.root + QStringLiteral("/notes-2024.txt");
    ASSERT_TRUE(QFile::rename(original, renamed));

    m_sync->_handle_delete_expired_on_gui(original, false);
    ASSERT_TRUE(test::run_events_until([&] { return !m_events.isEmpty(); }));

    EXPECT_EQ(m_events[0].kind, QStringLiteral("moved"));
    EXPECT_EQ(m_events[0].new_path, renamed);
    EXPECT_EQ(m_events[0].payload["layer"], 3);
    EXPECT_EQ(targetOf(item), renamed);
}

// ---- the outcome of a look-up ----------------------------------------------------------

TEST_F(Apply, FoundAtItsOwnPathIsRestoredOnlyWhenTheHistoryHadItOpen)
{
    const QString target = makeFile(QStringLiteral("same.txt"));
    track(target);
    m_sync->_handle_delete_resolved_on_gui(target, QString(), 0); // reported missing first
    ASSERT_TRUE(m_sync->_missing_targets_norm().contains(core::_norm_fs_path(target)));
    m_events.clear();

    m_sync->_handle_delete_resolved_on_gui(target, target, 2);
    EXPECT_TRUE(m_events.isEmpty()) << "no open history entry: nothing to report";
    EXPECT_TRUE(reloadPending()) << "but the canvas reloads";
    EXPECT_TRUE(m_sync->_missing_targets_norm().isEmpty());

    recordMissing(target);
    m_sync->_handle_delete_resolved_on_gui(target, target, 3);
    ASSERT_EQ(m_events.size(), 1);
    EXPECT_EQ(m_events[0].kind, QStringLiteral("restored"));
    EXPECT_EQ(m_events[0].payload["layer"], 3);
    EXPECT_EQ(m_openAtEmit, 0);
}

TEST_F(Apply, FoundElsewhereWithoutItemsReportsNothing)
{
    const QString found = makeFile(QStringLiteral("b/x.txt"));
    m_sync->_handle_delete_resolved_on_gui(path(QStringLiteral("a/x.txt")), found, 2);
    EXPECT_TRUE(m_events.isEmpty());
    EXPECT_FALSE(reloadPending());
}

TEST_F(Apply, AFoundPathThatIsGoneAgainCountsAsNotFound)
{
    const QString target = path(QStringLiteral("a/x.txt"));
    track(target);
    m_sync->_handle_delete_resolved_on_gui(target, path(QStringLiteral("b/vanished.txt")), 2);
    ASSERT_EQ(m_events.size(), 1);
    EXPECT_EQ(m_events[0].kind, QStringLiteral("missing"));
    EXPECT_EQ(m_events[0].payload["layer"], 1);
}

TEST_F(Apply, AnEngineFailureEndsOnlyThatEvent)
{
    const QString target = makeFile(QStringLiteral("back.txt"));
    track(target);
    test::CategoryLog log("kestrune.core.target_sync");
    exec(QStringLiteral("ALTER TABLE file_change_events RENAME TO file_change_events_away"));

    // Through the queued hand-over, as the watcher thread posts it.
    Q_EMIT m_sync->_sig_raw_event(QStringLiteral("restored"), target, target, {});
    QCoreApplication::processEvents();
    EXPECT_TRUE(m_events.isEmpty()) << "no event when the history could not be resolved";
    EXPECT_FALSE(reloadPending());
    EXPECT_FALSE(log.lines().isEmpty()) << "the failure is logged at the slot";

    exec(QStringLiteral("ALTER TABLE file_change_events_away RENAME TO file_change_events"));
    Q_EMIT m_sync->_sig_raw_event(QStringLiteral("restored"), target, target, {});
    ASSERT_TRUE(test::run_events_until([&] { return !m_events.isEmpty(); }));
    EXPECT_EQ(m_events[0].kind, QStringLiteral("restored"));
}

// ---- a stopped service -----------------------------------------------------------------

TEST_F(Apply, AStoppedServiceAppliesNothing)
{
    const QString src = path(QStringLiteral("a/old.txt"));
    const qint64 item = track(src);
    const QString dest = makeFile(QStringLiteral("a/new.txt"));
    recordMissing(dest);
    storeDna(track(path(QStringLiteral("gone/Project")), QStringLiteral("FOLDER")), folderDna(5, 5));
    probeAnswers(folderDna(5, 5));
    m_sync->stop();

    m_sync->_handle_raw_event_on_gui(QStringLiteral("moved"), src, dest, {});
    m_sync->_handle_raw_event_on_gui(QStringLiteral("restored"), dest, dest, {});
    m_sync->_handle_raw_event_on_gui(QStringLiteral("created_candidate"), path(QStringLiteral("Project")), {}, {});
    m_sync->_handle_delete_expired_on_gui(src, false);
    m_sync->_handle_delete_resolved_on_gui(src, dest, 2);

    EXPECT_TRUE(m_events.isEmpty());
    EXPECT_EQ(targetOf(item), src);
    EXPECT_EQ(openHistory(), 1);
    EXPECT_EQ(m_probes, 0);
    EXPECT_FALSE(reloadPending());
    EXPECT_TRUE(m_sync->_missing_targets_norm().isEmpty());
}

TEST_F(Apply, ALookUpThatEndsAfterStopPostsNothing)
{
    const platform::ScopedProfile profile(platform::PlatformProfile::mac);
    const QString target = makeFile(QStringLiteral("a/doc.txt"));
    track(target, QStringLiteral("FILE"), QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e"));
    ASSERT_TRUE(QFile::remove(target));
    std::latch entered(1);
    std::latch release(1);
    m_sync->_set_worker_gate([&](const char *) {
        entered.count_down();
        release.wait();
    });
    std::atomic<int> posted{0};
    QObject::connect(
        m_sync.get(), &TargetSyncService::_sig_delete_resolved, m_sync.get(),
        [&](const QString &, const QString &, int) { ++posted; }, Qt::DirectConnection);

    m_sync->_handle_delete_expired_on_gui(target, false);
    entered.wait();
    m_sync->stop();
    release.count_down();
    m_sync.reset(); // joins the pool

    EXPECT_EQ(posted, 0);
    EXPECT_TRUE(m_events.isEmpty());
}

TEST_F(Apply, WithoutAnEngineNothingHappens)
{
    TargetSyncService bare(nullptr, 20, 2.5);
    int events = 0;
    QObject::connect(&bare, &TargetSyncService::target_event, &bare, [&] { ++events; });
    const QString target = path(QStringLiteral("x.txt"));
    bare._handle_raw_event_on_gui(QStringLiteral("moved"), target, makeFile(QStringLiteral("y.txt")), {});
    bare._handle_delete_expired_on_gui(target, false);
    bare._handle_delete_resolved_on_gui(target, QString(), 1);
    EXPECT_EQ(events, 0);
}

} // namespace

} // namespace KESTRUNE_TEST_FILE
