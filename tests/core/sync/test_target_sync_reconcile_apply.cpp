// Carrying out a start-up comparison: the database writes through the
// engine, the events in their order with their payloads as JSON text, the
// flight-log line and the reload request.

#include "core/sync/target_sync.h"

#include "core/engine/engine.h"
#include "support/worlds/engine_fixture.h"
#include "support/event_wait.h"
#include "support/logs/flight_log.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTimer>

#include <memory>

namespace KESTRUNE_TEST_FILE {

using namespace kestrune;
using core::ReconcileResult;
using core::TargetSyncService;
using core::TrackedItemEntry;

namespace {

// One emission of target_event. The payload is kept as text so that a test can check which key
// comes first as well as parse the values.
struct Event
{
    QString kind;
    QString old_path;
    QString new_path;
    std::string payload; // JSON text, keys in the order sent
};

// Calls the apply step directly, without pool or comparison, on a result put together by hand.
// Service and test share one thread, so the events are in m_events when the call returns and no
// event loop is needed, save for the reload, which waits on a timer.
class ReconcileApply : public test::EngineFixture
{
protected:
    ReconcileApply()
    {
        m_ws = addWorkspace(QStringLiteral("Desk"));
        m_sync = std::make_unique<TargetSyncService>(&m_engine, 20, 2.5);
        QObject::connect(m_sync.get(), &TargetSyncService::target_event, m_sync.get(),
                         [this](const QString &kind, const QString &old_path, const QString &new_path,
                                const QVariant &payload) {
                             m_events.append({kind, old_path, new_path, core::sync_payload_of(payload).dump()});
                         });
    }

    QString path(const QString &relative) const { return m_dir + QLatin1Char('/') + relative; }

    // A tracked item on `target` and its snapshot entry.
    TrackedItemEntry item(const QString &name, const QString &target)
    {
        // The entry repeats what the inserted row holds. A test that alters the entry afterwards,
        // such as its type or its path, changes the snapshot only and leaves the row in the
        // database as it was.
        TrackedItemEntry entry;
        entry.table = QStringLiteral("workspace_desktop_items");
        entry.id = insertItem(m_ws, name, target);
        entry.item_type = QStringLiteral("FILE");
        entry.name = name;
        entry.target_path = target;
        return entry;
    }

    core::ReconcileMove moved(const TrackedItemEntry &entry, const QString &to, int layer = 2)
    {
        // The old path is taken from the entry, so the move matches the row that item() inserted.
        return {entry.target_path, to, layer, entry};
    }

    QStringList kinds() const
    {
        QStringList kinds;
        for (const Event &event : m_events)
            kinds << event.kind;
        return kinds;
    }

    QStringList reconcileLogLines() const
    {
        // An apply that runs through adds one such line, so value(0) belongs to the first apply of
        // a test and value(1) to the second. value() gives an empty string when the line is
        // absent, and the check then fails without reading out of range.
        return m_log.lines().filter(QStringLiteral("file_sync_reconcile"));
    }

    // The debounce timer is the only way to reload_needed: a running one
    // is a reload asked for, without waiting for it.
    QTimer *reloadTimer() const { return m_sync->findChild<QTimer *>(); }
    // Relies on the service owning the timer as a QObject child, already there before any reload
    // is asked for.
    bool reloadAsked() const { return reloadTimer()->isActive(); }

    qint64 m_ws = 0;
    test::FlightLogReader m_log;
    std::unique_ptr<TargetSyncService> m_sync;
    QList<Event> m_events;
};

TEST_F(ReconcileApply, AfterStopOrWithoutEngineOnlyTheRunningFlagClears)
{
    const TrackedItemEntry a = item(QStringLiteral("a"), path(QStringLiteral("a.txt")));
    ReconcileResult result;
    // The result carries real work, a relink and a loss, so an unchanged row and an empty event
    // list mean that the apply step turned back and not that it had nothing to do.
    result.retargeted.append(moved(a, path(QStringLiteral("b.txt"))));
    result.missing.append(a);

    m_sync->stop();
    m_sync->_apply_reconcile_results(result);
    // The other way to turn back: this service was never stopped but has no engine to write
    // through.
    TargetSyncService detached(nullptr, 20, 2.5);
    detached._apply_reconcile_results(result);

    EXPECT_FALSE(m_sync->reconcile_running());
    EXPECT_EQ(itemColumn(a.id, QStringLiteral("target_path")).toString(), a.target_path);
    EXPECT_TRUE(m_events.isEmpty());
    EXPECT_TRUE(reconcileLogLines().isEmpty());
}

TEST_F(ReconcileApply, EmptyResultLogsFourZerosAndAsksNothing)
{
    m_sync->_apply_reconcile_results(ReconcileResult{});

    EXPECT_TRUE(m_events.isEmpty());
    EXPECT_FALSE(reloadAsked());
    const QStringList lines = reconcileLogLines();
    // A run that finds nothing still leaves its line with the four counts, although it sends no
    // event and starts no timer.
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines.front().startsWith(QStringLiteral("EVENT|")));
    EXPECT_TRUE(lines.front().contains(QStringLiteral("updated=0 missing=0 uninstalled=0 restored=0"))) << lines.front().toStdString();
}

TEST_F(ReconcileApply, BackfillStoresIdentityAndFingerprintKeepingTheUuid)
{
    const TrackedItemEntry a = item(QStringLiteral("a"), path(QStringLiteral("a.txt")));
    // Gives the row a uuid and a fingerprint first, so that there is something for the backfill to
    // overwrite by mistake.
    exec(QStringLiteral("UPDATE workspace_desktop_items SET item_uuid = 'u-1', dna = 'old' WHERE id = ?"), {a.id});
    ReconcileResult result;
    // The first field is empty and the row is still found by its id. The missing fingerprint at
    // the end means "leave it", so dna stays 'old' while the serial becomes 7.
    result.backfills.append({QString(), a.id, 7, 0, std::nullopt});

    m_sync->_apply_reconcile_results(result);

    EXPECT_EQ(itemColumn(a.id, QStringLiteral("vol_serial")).toLongLong(), 7);
    EXPECT_EQ(itemColumn(a.id, QStringLiteral("file_index")).toLongLong(), 0);
    EXPECT_EQ(itemColumn(a.id, QStringLiteral("dna")).toString(), QStringLiteral("old"));
    EXPECT_EQ(itemColumn(a.id, QStringLiteral("item_uuid")).toString(), QStringLiteral("u-1"));
    // Filling in an identity is bookkeeping and is not announced.
    EXPECT_TRUE(m_events.isEmpty());
}

TEST_F(ReconcileApply, OneRelinkClosesWithRenamedOrMovedCarryingTheLayer)
{
    struct Row
    {
        const char *name;
        QString to;
        int layer;
        QString kind;
    };
    // The folder decides the kind. Going from sub/a-2.txt to sub/b.txt stays in one folder and is
    // a rename. Going from sub/a-3.txt to other/a.txt changes the folder and is a move, although
    // the file name differs too.
    const Row rows[] = {
        {"same folder", QStringLiteral("sub/b.txt"), 2, QStringLiteral("renamed")},
        {"other folder", QStringLiteral("other/a.txt"), 3, QStringLiteral("moved")},
    };
    for (const Row &row : rows) {
        m_events.clear();
        // The database is not reset between rows. Putting the layer into the name gives each row
        // its own old path, so the second relink cannot touch the first row's item.
        const TrackedItemEntry a = item(QStringLiteral("a"), path(QStringLiteral("sub/a-%1.txt").arg(row.layer)));
        const QString to = path(row.to);
        ReconcileResult result;
        result.retargeted.append(moved(a, to, row.layer));

        m_sync->_apply_reconcile_results(result);

        EXPECT_EQ(itemColumn(a.id, QStringLiteral("target_path")).toString(), to) << row.name;
        ASSERT_EQ(m_events.size(), 1) << row.name;
        EXPECT_EQ(m_events[0].kind, row.kind) << row.name;
        EXPECT_EQ(m_events[0].old_path, a.target_path) << row.name;
        EXPECT_EQ(m_events[0].new_path, to) << row.name;
        const auto payload = core::SyncPayload::parse(m_events[0].payload);
        EXPECT_EQ(payload["changed"], 1) << row.name;
        EXPECT_EQ(payload["layer"], row.layer) << row.name;
        // The payload opens with the outcome of the relink and the layer is added behind it, so
        // "layer" must be the last key. Parsing keeps the order of the text, which is what makes
        // this check possible.
        EXPECT_EQ(payload.items().begin().key(), "changed") << row.name;
        EXPECT_EQ((--payload.end()).key(), "layer") << row.name;
    }
    // The timer has not been stopped in the loop, so this says that at least one of the relinks
    // asked for the reload.
    EXPECT_TRUE(reloadAsked());
}

TEST_F(ReconcileApply, RelinkAndMissingCloseWithOneSummary)
{
    const TrackedItemEntry a = item(QStringLiteral("a"), path(QStringLiteral("a.txt")));
    const TrackedItemEntry b = item(QStringLiteral("b"), path(QStringLiteral("b.txt")));
    ReconcileResult result;
    result.retargeted.append(moved(a, path(QStringLiteral("moved/a.txt"))));
    result.missing.append(b);

    m_sync->_apply_reconcile_results(result);

    // As soon as there is more than one thing to tell, the single "renamed" or "missing" event
    // gives way to a summary, which has no paths of its own.
    ASSERT_EQ(kinds(), QStringList{QStringLiteral("reconcile_summary")});
    EXPECT_TRUE(m_events[0].old_path.isEmpty());
    EXPECT_TRUE(m_events[0].new_path.isEmpty());
    const auto payload = core::SyncPayload::parse(m_events[0].payload);
    ASSERT_EQ(payload["updated"].size(), 1u);
    const auto &update = payload["updated"][0];
    // Twelve characters cover the opening brace, the quoted old_path and the colon, so this checks
    // the first key of the update.
    EXPECT_EQ(update.dump().substr(0, 12), "{\"old_path\":");
    EXPECT_EQ(update["layer"], 2);
    // In a summary the outcome of a relink sits one level down under "details", next to the layer.
    // In a single event both stand side by side at the top.
    EXPECT_EQ(update["details"]["changed"], 1);
    ASSERT_EQ(payload["missing"].size(), 1u);
    EXPECT_EQ(payload["missing"][0]["target_path"], b.target_path.toStdString());
    EXPECT_EQ(payload.begin().key(), "updated");
    EXPECT_TRUE(reconcileLogLines().value(0).contains(QStringLiteral("updated=1 missing=1 uninstalled=0 restored=0")));
}

// Items below a relinked folder moved with it and are not missing; one in
// a sibling whose name merely starts like the folder's still is.
TEST_F(ReconcileApply, MissingItemsBelowARelinkedFolderAreNotReported)
{
    TrackedItemEntry folder = item(QStringLiteral("docs"), path(QStringLiteral("docs")));
    // Set on the snapshot entry only, which is enough to make the relink that of a folder.
    folder.item_type = QStringLiteral("FOLDER");
    const TrackedItemEntry inside = item(QStringLiteral("inner"), path(QStringLiteral("docs/inner.txt")));
    // The path docs2/x.txt begins with the same letters as docs but does not lie below it. A
    // comparison of bare prefixes, without the separator, would drop this item from the report.
    const TrackedItemEntry sibling = item(QStringLiteral("x"), path(QStringLiteral("docs2/x.txt")));
    ReconcileResult result;
    result.retargeted.append(moved(folder, path(QStringLiteral("archive/docs"))));
    result.missing.append(inside);
    result.missing.append(sibling);

    m_sync->_apply_reconcile_results(result);

    ASSERT_EQ(kinds(), QStringList{QStringLiteral("reconcile_summary")});
    const auto payload = core::SyncPayload::parse(m_events[0].payload);
    ASSERT_EQ(payload["missing"].size(), 1u);
    EXPECT_EQ(payload["missing"][0]["target_path"], sibling.target_path.toStdString());
    // Two entries went in and the log counts one: the number is taken after the items below the
    // moved folder have been left out.
    EXPECT_TRUE(reconcileLogLines().value(0).contains(QStringLiteral("updated=1 missing=1 uninstalled=0 restored=0")));
}

// The worker prepares the missing entries; the apply step then reports
// what it would have made of the result itself, and goes through none of
// the entries: one per target (the first wins), none below a moved folder.
TEST_F(ReconcileApply, MissingEntriesPreparedOnTheWorkerAreReportedAsTheApplyWouldMakeThem)
{
    TrackedItemEntry folder = item(QStringLiteral("docs"), path(QStringLiteral("docs")));
    folder.item_type = QStringLiteral("FOLDER");
    const TrackedItemEntry first = item(QStringLiteral("first"), path(QStringLiteral("lost.txt")));
    const TrackedItemEntry second = item(QStringLiteral("second"), path(QStringLiteral("lost.txt")));
    const TrackedItemEntry inside = item(QStringLiteral("inner"), path(QStringLiteral("docs/inner.txt")));
    const TrackedItemEntry sibling = item(QStringLiteral("x"), path(QStringLiteral("docs2/x.txt")));
    ReconcileResult result;
    result.retargeted.append(moved(folder, path(QStringLiteral("archive/docs"))));
    // Four entries shrink to two. "inner" lies below the moved docs folder, and "second" has the
    // same target as "first", which came earlier. "first" and "x" remain, in their original order.
    result.missing = {first, inside, second, sibling};

    const core::ReconcileMissing prepared = core::reconcile_missing_of(result);
    QStringList names;
    for (const TrackedItemEntry &entry : prepared.distinct)
        names << entry.name;
    EXPECT_EQ(names, (QStringList{QStringLiteral("first"), QStringLiteral("x")}));

    m_sync->_apply_reconcile_results(result);
    // Kept as text before the events are cleared, to be compared with what the prepared entries
    // give.
    const std::string made_here = m_events.value(0).payload;
    m_events.clear();
    // The prepared entries are all the apply step reads of the missing
    // ones: with them it reports these, whatever the result's own list holds.
    ReconcileResult handed;
    // This result has neither moves nor a missing list of its own, so whatever is reported can
    // only come from the prepared entries.
    handed.missing_prepared = std::make_shared<core::ReconcileMissing>(prepared);
    m_sync->_apply_reconcile_results(handed);

    // Two losses without a relink also make a summary. The single "missing" event is for a lone
    // one.
    ASSERT_EQ(kinds(), QStringList{QStringLiteral("reconcile_summary")});
    const auto payload = core::SyncPayload::parse(m_events[0].payload);
    ASSERT_EQ(payload["missing"].size(), 2u);
    EXPECT_EQ(payload["missing"], core::SyncPayload::parse(made_here)["missing"]);
    EXPECT_EQ(payload["missing"][0]["name"], "first");
    // The second line belongs to the second apply. It counts no update, as the folder's move was
    // not handed over again.
    EXPECT_TRUE(reconcileLogLines().value(1).contains(QStringLiteral("updated=0 missing=2")))
        << reconcileLogLines().join(u'\n').toStdString();
}

TEST(ReconcileMissingList, IsTakenOnceAndMadeAgainAfter)
{
    // Works without fixture or service: the prepared missing entries are plain data, with
    // `distinct` holding the entries and `listed` their JSON form.
    core::ReconcileMissing prepared;
    TrackedItemEntry entry;
    entry.target_path = QStringLiteral("/gone/a.txt");
    prepared.distinct = {entry};
    prepared.listed = core::listed_missing(prepared.distinct);
    // The first call hands out the JSON list made beforehand. The entries in `distinct` have to
    // stay, since a later call makes the list again from them.
    const core::SyncPayload taken = prepared.take_listed();
    ASSERT_EQ(taken.size(), 1u);
    EXPECT_EQ(taken[0]["target_path"], "/gone/a.txt");
    EXPECT_EQ(prepared.take_listed(), taken) << "a second apply of the same result lists the same";
}

TEST_F(ReconcileApply, ThreeItemsOnOneMissingPathGiveOneMissingEventForTheFirst)
{
    const QString lost = path(QStringLiteral("lost.txt"));
    ReconcileResult result;
    // Three rows on one path, as when the same file has been placed several times.
    for (const char *name : {"first", "second", "third"})
        result.missing.append(item(QString::fromLatin1(name), lost));
    // Changes the entry and not the row. Paths are compared in normalised form, so "./lost.txt"
    // counts as the same loss and the three shrink to one.
    result.missing[1].target_path = path(QStringLiteral("./lost.txt")); // the same path, written otherwise

    m_sync->_apply_reconcile_results(result);

    ASSERT_EQ(kinds(), QStringList{QStringLiteral("missing")});
    EXPECT_EQ(m_events[0].old_path, lost);
    EXPECT_TRUE(m_events[0].new_path.isEmpty());
    // The payload starts with the places where the lost target was in use. The layer and the
    // startup mark come after them.
    EXPECT_EQ(m_events[0].payload.substr(0, 13), "{\"locations\":");
    const auto payload = core::SyncPayload::parse(m_events[0].payload);
    EXPECT_EQ(payload["layer"], 2);
    EXPECT_EQ(payload["startup"], true);
    EXPECT_EQ((--payload.end()).key(), "startup");
    EXPECT_TRUE(reconcileLogLines().value(0).contains(QStringLiteral("missing=1")));
    // A loss changes no target, so there is nothing to reload.
    EXPECT_FALSE(reloadAsked());
}

TEST_F(ReconcileApply, DuplicateOldPathsAreRelinkedOnceAndUnchangedRelinksAreSilent)
{
    const TrackedItemEntry a = item(QStringLiteral("a"), path(QStringLiteral("a.txt")));
    // Both rows hold the same old path, but the result names a different new path for each.
    const TrackedItemEntry twin = item(QStringLiteral("twin"), a.target_path);
    ReconcileResult result;
    result.retargeted.append(moved(a, path(QStringLiteral("first.txt"))));
    result.retargeted.append(moved(twin, path(QStringLiteral("second.txt"))));

    m_sync->_apply_reconcile_results(result);

    EXPECT_EQ(itemColumn(a.id, QStringLiteral("target_path")).toString(), path(QStringLiteral("first.txt")));
    // A relink works by path and not by item: the first one takes all rows on a.txt to first.txt,
    // the twin included. The second names an old path already dealt with and is passed over, so
    // second.txt is not stored for either row.
    EXPECT_EQ(itemColumn(twin.id, QStringLiteral("target_path")).toString(), path(QStringLiteral("first.txt")));
    ASSERT_EQ(kinds(), QStringList{QStringLiteral("renamed")});

    // Nothing stands on the old path any more: the relink changes nothing,
    // so nothing closes the run and nothing asks for a reload.
    EXPECT_TRUE(reloadAsked());
    // Stopped by hand, as the timer is still running from the first apply and would hide whether
    // the second one asks again.
    reloadTimer()->stop();
    m_events.clear();
    m_sync->_apply_reconcile_results(result);
    EXPECT_TRUE(m_events.isEmpty());
    EXPECT_FALSE(reloadAsked());
}

TEST_F(ReconcileApply, ProgramRelinksEmitAndAskForAReloadEvenWhenNothingChanged)
{
    const TrackedItemEntry app = item(QStringLiteral("app"), path(QStringLiteral("app.exe")));
    ReconcileResult result;
    result.app_retargeted.append({app.target_path, path(QStringLiteral("v2/app.exe")), app});
    // Two program relinks go in, this one for an old path that no row holds, and a single event is
    // expected.
    result.app_retargeted.append({path(QStringLiteral("nobody.exe")), path(QStringLiteral("v2/nobody.exe")), app});

    m_sync->_apply_reconcile_results(result);

    // The program gets an event of its own kind, although its folder changes as it would in a
    // file's "moved".
    ASSERT_EQ(kinds(), QStringList{QStringLiteral("app_retargeted")});
    EXPECT_EQ(m_events[0].payload.substr(0, 11), "{\"changed\":");
    // Programs are not found by the layered search for files, so their payload has no layer.
    EXPECT_EQ(core::SyncPayload::parse(m_events[0].payload).count("layer"), 0u);
    EXPECT_TRUE(reloadAsked());
}

TEST_F(ReconcileApply, StoreAppsDifferingInCaseAreReportedOnce)
{
    TrackedItemEntry upper = item(QStringLiteral("Calc"), QStringLiteral("shell:AppsFolder\\Contoso.Calc_abc!App"));
    // The same Store app, written in lower case. Both entries are real rows with ids of their own,
    // so only a comparison that ignores case can join them.
    TrackedItemEntry lower = item(QStringLiteral("calc"), QStringLiteral("shell:appsfolder\\contoso.calc_abc!app"));
    ReconcileResult result;
    result.uninstalled = {upper, lower};

    m_sync->_apply_reconcile_results(result);

    ASSERT_EQ(kinds(), QStringList{QStringLiteral("app_uninstalled")});
    // The first entry stands for both, and its spelling is the one reported.
    EXPECT_EQ(m_events[0].old_path, upper.target_path);
    EXPECT_EQ(m_events[0].payload.substr(0, 9), "{\"entry\":");
    const auto payload = core::SyncPayload::parse(m_events[0].payload);
    EXPECT_EQ(payload["entry"]["name"], "Calc");
    EXPECT_EQ(payload["startup"], true);
    EXPECT_TRUE(reconcileLogLines().value(0).contains(QStringLiteral("uninstalled=1")));
}

TEST_F(ReconcileApply, RestoredPathIsResolvedBeforeItsEventAndCountedEveryTime)
{
    const TrackedItemEntry a = item(QStringLiteral("a"), path(QStringLiteral("a.txt")));
    // Opens a loss in the history for this path. Without it the list of open losses would be empty
    // from the start and the check inside the listener would mean nothing.
    m_engine.record_file_change_event(QStringLiteral("missing"), a.target_path, QString(), QString(), QString(), {},
                                      {}, nullptr, false);
    bool resolvedAtEvent = false;
    // A second listener that looks at the history while the event is being delivered. That is the
    // moment a receiver would read it, so the loss must be settled by then. It takes only the
    // first argument, which Qt allows, and runs inside the apply call while the local flag is
    // alive.
    QObject::connect(m_sync.get(), &TargetSyncService::target_event, m_sync.get(), [&](const QString &kind) {
        if (kind == QStringLiteral("restored"))
            resolvedAtEvent = m_sync->_get_unresolved_missing_paths().isEmpty();
    });
    ReconcileResult result;
    // The same path twice on purpose. Unlike missing entries, restored ones are not joined: two
    // entries give two events and a count of 2.
    result.restored = {{a.target_path, a}, {a.target_path, a}};

    m_sync->_apply_reconcile_results(result);

    EXPECT_TRUE(resolvedAtEvent);
    ASSERT_EQ(kinds(), (QStringList{QStringLiteral("restored"), QStringLiteral("restored")}));
    // The target is back where it was, so the new path equals the old one.
    EXPECT_EQ(m_events[0].new_path, a.target_path);
    EXPECT_EQ(m_events[0].payload.substr(0, 13), "{\"locations\":");
    // The startup mark goes with losses found at start-up. A restored target does not carry it.
    EXPECT_EQ(core::SyncPayload::parse(m_events[0].payload).count("startup"), 0u);
    EXPECT_TRUE(reconcileLogLines().value(0).contains(QStringLiteral("restored=2")));
    EXPECT_TRUE(reloadAsked());
}

TEST_F(ReconcileApply, EventsFollowTheOrderOfTheSteps)
{
    const TrackedItemEntry moving = item(QStringLiteral("m"), path(QStringLiteral("m.txt")));
    const TrackedItemEntry app = item(QStringLiteral("app"), path(QStringLiteral("app.exe")));
    const TrackedItemEntry back = item(QStringLiteral("back"), path(QStringLiteral("back.txt")));
    const TrackedItemEntry gone = item(QStringLiteral("gone"), path(QStringLiteral("gone.exe")));
    // Filled in a different order from the one expected below, so the result shows the order of
    // the steps and not the order in which the lists were filled.
    ReconcileResult result;
    result.retargeted.append(moved(moving, path(QStringLiteral("n.txt"))));
    result.app_retargeted.append({app.target_path, path(QStringLiteral("v2/app.exe")), app});
    result.restored.append({back.target_path, back});
    result.uninstalled.append(gone);

    m_sync->_apply_reconcile_results(result);

    // Programs, restored targets and uninstalled ones are told as their steps run. The event for
    // the file relink closes the run, and it is a plain "renamed" rather than a summary because
    // there is one relink and nothing missing: the other three kinds do not count towards a
    // summary.
    EXPECT_EQ(kinds(), (QStringList{QStringLiteral("app_retargeted"), QStringLiteral("restored"),
                                    QStringLiteral("app_uninstalled"), QStringLiteral("renamed")}));
}

} // namespace

} // namespace KESTRUNE_TEST_FILE
