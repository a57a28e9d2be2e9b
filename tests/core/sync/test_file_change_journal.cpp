/*
 * Feeds single file changes to a journal and checks its outputs against each other: the rows in
 * the engine's database, the notices its signals carry and the order in which those signals fire.
 * An ordinary event is stored and told before record() returns, so its results are read at once. A
 * reconcile_summary is handled on a worker, so that test turns the event loop before it looks at
 * rows or notices. Time is m_now, so a burst window passes only when a test moves it.
 * handle_sync_event() is the entry that catches what record() throws.
 */
#include "core/sync/file_change_journal.h"

#include "core/engine/engine.h"
#include "support/logs/category_log.h"
#include "support/worlds/engine_fixture.h"
#include "support/event_wait.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace kestrune::test {
namespace KESTRUNE_TEST_FILE {

using core::FileChangeJournal;
using core::FileChangeNotice;
using core::SyncPayload;
using Shape = FileChangeNotice::Shape;

// A journal on the engine fixture's database with a hand-moved clock,
// recording what it tells in the order it tells it.
class Journal : public EngineFixture
{
protected:
    // The engine and database belong to the base class, which is built before the journal and
    // destroyed after it, so both pointers outlive their user.
    Journal()
        : m_journal(&m_engine, m_db)
    {
        // The lambda reads m_now at each call, so a test shifts the journal's time by changing the
        // member and need not set the clock again.
        m_journal.set_clock([this] { return m_now; });
        // With the journal as context, an emission on its own thread runs the lambda at once and
        // one from another thread would be queued. The lists are therefore touched by the test's
        // thread only and need no lock.
        QObject::connect(&m_journal, &FileChangeJournal::recorded, &m_journal, [this](const FileChangeNotice &n) {
            m_notices << n;
            m_heard << QStringLiteral("notice");
        });
        // m_counts keeps the values, m_heard the order across all three signals; neither can be
        // worked out from the other.
        QObject::connect(&m_journal, &FileChangeJournal::unread_changed, &m_journal, [this](int count) {
            m_counts << count;
            m_heard << QStringLiteral("count");
        });
        QObject::connect(&m_journal, &FileChangeJournal::items_removed, &m_journal,
                         [this] { m_heard << QStringLiteral("removed"); });
    }

    // Newest first, open ones before settled ones.
    QList<core::FileChangeEvent> rows() const { return m_engine.list_file_change_events(100); }

    // A summary's bookkeeping runs on the journal's worker: waits until
    // every one started has come back.
    bool summariesHandled()
    {
        // Rows and notices read before this has returned true may be incomplete, so callers assert
        // on the result instead of ignoring it.
        return run_events_until([this] { return m_journal.summaries_pending() == 0; }, 20000);
    }

    // In seconds, like BURST_WINDOW_SEC. Tests only add to it.
    double m_now = 100.0;
    FileChangeJournal m_journal;
    // Grows in step with the "notice" entries of m_heard, so a test that wants a fresh start in
    // mid-run clears both.
    QList<FileChangeNotice> m_notices;
    QList<int> m_counts;
    QStringList m_heard;
};

// Builds the payload of a reconcile_summary event. summary_of(2, {"/d/new"}) gives {"updated":
// [{}, {}], "missing": [{"target_path": "/d/new"}]}; the updated entries are empty because the
// tests look at their number alone.
SyncPayload summary_of(int updated, const QStringList &missing)
{
    SyncPayload payload = SyncPayload::object();
    // Set before the loop, so that zero updates leave an empty array and not an absent key. The
    // same holds for "missing" below.
    payload["updated"] = SyncPayload::array();
    for (int i = 0; i < updated; ++i)
        payload["updated"].push_back(SyncPayload::object());
    payload["missing"] = SyncPayload::array();
    for (const QString &target : missing)
        payload["missing"].push_back(SyncPayload::object({{"target_path", target.toStdString()}}));
    return payload;
}

// ---- one event of each kind -------------------------------------------------------

struct KindRow
{
    // Becomes the last part of the test's name, so it must be unique among the rows and hold only
    // letters, digits and underscores.
    const char *name;
    const char *kind;
    const char *old_path;
    // Empty for the kinds that concern a single path.
    const char *new_path;
    SyncPayload payload;
    // The row stored and the notice told.
    const char *stored_kind;
    const char *title;
    // False where something is left to deal with: missing, app_uninstalled and relink_offer. The
    // other rows are settled as soon as they are stored.
    bool resolved;
    // Cannot be derived from stored_kind: renamed and moved share Shape::moved, while a retargeted
    // program is stored as moved but has a shape of its own.
    Shape shape;
};

// WithParamInterface adds the parameter alone. TestWithParam would bring a second ::testing::Test
// base beside the one Journal already has.
class JournalKinds : public Journal, public ::testing::WithParamInterface<KindRow>
{
};

TEST_P(JournalKinds, StoresOneRowTellsItThenRecounts)
{
    const KindRow &row = GetParam();
    m_journal.record(QString::fromLatin1(row.kind), QString::fromLatin1(row.old_path),
                     QString::fromLatin1(row.new_path), row.payload);

    const QList<core::FileChangeEvent> stored = rows();
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored[0].kind, QString::fromLatin1(row.stored_kind));
    EXPECT_EQ(stored[0].title, QString::fromLatin1(row.title));
    EXPECT_EQ(stored[0].is_resolved, row.resolved);

    ASSERT_EQ(m_notices.size(), 1);
    const FileChangeNotice &notice = m_notices[0];
    EXPECT_EQ(notice.shape, row.shape);
    // From here the notice is compared with the stored row and not with the table, so whoever
    // shows the notice and whoever later lists the rows see the same entry.
    EXPECT_EQ(notice.kind, stored[0].kind);
    EXPECT_EQ(notice.event_id, stored[0].id);
    EXPECT_EQ(notice.title, stored[0].title);
    EXPECT_EQ(notice.message, stored[0].message);
    // The bell hears of the row after whoever shows it.
    EXPECT_EQ(m_heard, (QStringList{QStringLiteral("notice"), QStringLiteral("count")}));
    EXPECT_EQ(m_counts, QList<int>{1}) << "a new row is unread, settled or not";
}

// The program_gone row relies on auto_remove_uninstalled_apps not being on. With the switch on,
// the same event removes icons and stores app_auto_removed, or stores nothing when no icon
// matches.
INSTANTIATE_TEST_SUITE_P(
    Each, JournalKinds,
    ::testing::Values(
        KindRow{"renamed", "renamed", "/d/a.txt", "/d/b.txt", SyncPayload::object(), "renamed", "Item Renamed", true,
                Shape::moved},
        KindRow{"moved", "moved", "/d/a.txt", "/e/a.txt", SyncPayload::object(), "moved", "Item Moved", true,
                Shape::moved},
        KindRow{"program_retargeted", "app_retargeted", "/apps/Old.app", "/apps/New.app", SyncPayload::object(),
                "moved", "Item Renamed", true, Shape::app_retargeted},
        KindRow{"missing", "missing", "/d/gone.txt", "", SyncPayload::object(), "missing", "Item Missing", false,
                Shape::open_problem},
        KindRow{"program_gone", "app_uninstalled", "/apps/Mail.app", "", SyncPayload::object(), "app_uninstalled",
                "Program May Be Uninstalled", false, Shape::open_problem},
        KindRow{"restored", "restored", "/d/back.txt", "", SyncPayload::object(), "restored", "Item Restored", true,
                Shape::restored},
        KindRow{"relink_offer", "relink_offer", "/d/old.txt", "/d/cand.txt", SyncPayload::object({{"score", 88}}),
                "relink_offer", "Match Found", false, Shape::relink_offer}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(Journal, ForeignKindsAndNoEngineStoreNothing)
{
    m_journal.record(QStringLiteral("something_else"), QStringLiteral("/a"), QStringLiteral("/b"),
                     SyncPayload::object());
    EXPECT_TRUE(rows().isEmpty());
    EXPECT_TRUE(m_heard.isEmpty());

    // Without an engine a rename is still told, with no row behind it, and
    // nothing else is.
    FileChangeJournal bare(nullptr, nullptr);
    QList<FileChangeNotice> told;
    QObject::connect(&bare, &FileChangeJournal::recorded, &bare, [&](const FileChangeNotice &n) { told << n; });
    bare.record(QStringLiteral("renamed"), QStringLiteral("/a"), QStringLiteral("/b"), SyncPayload::object());
    bare.record(QStringLiteral("missing"), QStringLiteral("/a"), QString(), SyncPayload::object());
    ASSERT_EQ(told.size(), 1);
    // Zero stands for "no row"; the ids SQLite hands out by itself in a new table start at 1.
    EXPECT_EQ(told[0].event_id, 0);
    EXPECT_EQ(told[0].shape, Shape::moved);
}

// ---- bursts -------------------------------------------------------------------------

TEST_F(Journal, ABurstRetellsItsFirstRowUntilTheWindowCloses)
{
    const auto rename = [this](const char *from, const char *to) {
        m_journal.record(QStringLiteral("renamed"), QString::fromLatin1(from), QString::fromLatin1(to),
                         SyncPayload::object());
    };
    rename("/d/a", "/d/a2");
    // With W for the window, the three renames fall at 100, 100 + W - 0.5 and 100 + 2W - 0.5. The
    // last is well over W after the first and joins only because the gap is measured from the
    // event before it.
    m_now += FileChangeJournal::BURST_WINDOW_SEC - 0.5;
    rename("/d/b", "/d/b2");
    m_now += FileChangeJournal::BURST_WINDOW_SEC; // each event keeps the window open
    rename("/d/c", "/d/c2");

    QList<core::FileChangeEvent> stored = rows();
    // The row is updated in place: path and title stay those of the first rename, and only the
    // message changes to give the number.
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored[0].old_path, QStringLiteral("/d/a"));
    EXPECT_EQ(stored[0].title, QStringLiteral("Item Renamed"));
    EXPECT_EQ(stored[0].message, QStringLiteral("3 items on your desktops were renamed or moved. Icons updated."));
    // Each event is told although they share one row. A listener recognises the retelling by its
    // event_id and can replace what it shows.
    ASSERT_EQ(m_notices.size(), 3);
    EXPECT_EQ(m_notices[1].shape, Shape::burst);
    EXPECT_EQ(m_notices[2].event_id, stored[0].id);
    EXPECT_EQ(m_notices[2].message, stored[0].message);
    EXPECT_EQ(m_journal.burst_count(), 3);

    // A gap of exactly the window still joined above; a hundredth of a second more starts a new
    // burst.
    m_now += FileChangeJournal::BURST_WINDOW_SEC + 0.01;
    rename("/d/d", "/d/d2");
    stored = rows();
    ASSERT_EQ(stored.size(), 2);
    EXPECT_EQ(stored[0].old_path, QStringLiteral("/d/d"));
    // The first event of a burst is told as a plain move, because nothing yet shows that others
    // will follow.
    EXPECT_EQ(m_notices.last().shape, Shape::moved);
    EXPECT_EQ(m_journal.burst_count(), 1);
    EXPECT_EQ(m_journal.burst_last_event_id(), stored[0].id);
}

// ---- open entries, removal and the summary ------------------------------------------

TEST_F(Journal, AnOpenEntryIsNotStoredTwiceNorForASilencedTarget)
{
    // Comes out as {"locations": {"silenced": true}}, so the flag travels with the event and no
    // setting is involved.
    const SyncPayload silenced = SyncPayload::object({{"locations", {{"silenced", true}}}});
    m_journal.record(QStringLiteral("missing"), QStringLiteral("/d/x"), QString(), SyncPayload::object());
    m_journal.record(QStringLiteral("missing"), QStringLiteral("/d/x"), QString(), SyncPayload::object());
    // Another kind for the same path is held back too: an open entry is matched by its target,
    // whichever of the two kinds opened it.
    m_journal.record(QStringLiteral("app_uninstalled"), QStringLiteral("/d/x"), QString(), SyncPayload::object());
    m_journal.record(QStringLiteral("missing"), QStringLiteral("/d/quiet"), QString(), silenced);
    EXPECT_EQ(rows().size(), 1);
    EXPECT_EQ(m_notices.size(), 1);
    EXPECT_EQ(m_counts, QList<int>{1}) << "a change not stored is not recounted";
}

TEST_F(Journal, AGoneProgramTakesItsIconsWhenTheSwitchIsOn)
{
    m_db->set_setting(QStringLiteral("auto_remove_uninstalled_apps"), QStringLiteral("true"));
    // Guards the rest of the test: with the switch off, the events below would be stored as
    // ordinary open entries.
    ASSERT_TRUE(m_journal.is_auto_remove_apps_enabled());
    // Nothing to remove: nothing stored, told or counted.
    m_journal.record(QStringLiteral("app_uninstalled"), QStringLiteral("/apps/None.app"), QString(),
                     SyncPayload::object());
    EXPECT_TRUE(m_heard.isEmpty());

    const qint64 ws = addWorkspace(QStringLiteral("Home"));
    insertItem(ws, QStringLiteral("Mail"), QStringLiteral("/apps/Mail.app"));
    m_journal.record(QStringLiteral("app_uninstalled"), QStringLiteral("/apps/Mail.app"), QString(),
                     SyncPayload::object());
    EXPECT_TRUE(m_engine.get_desktop_items(ws).isEmpty());
    // The icons go before the entry is told, so the desktop is redrawn first.
    EXPECT_EQ(m_heard, (QStringList{QStringLiteral("removed"), QStringLiteral("notice"), QStringLiteral("count")}));
    const QList<core::FileChangeEvent> stored = rows();
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored[0].kind, QStringLiteral("app_auto_removed"));
    EXPECT_EQ(stored[0].message, QStringLiteral("Mail was uninstalled \u2014 icon removed."));
    ASSERT_EQ(m_notices.size(), 1);
    EXPECT_EQ(m_notices[0].shape, Shape::auto_removed);
    // Each removed icon leaves a snapshot in the payload, as its row is already gone from the
    // workspace when the notice arrives. The size is asserted before element 0 is read.
    ASSERT_EQ(m_notices[0].action_payload["snapshots"].size(), 1u);
    EXPECT_EQ(m_notices[0].action_payload["snapshots"][0]["name"], "Mail");
}

TEST_F(Journal, TheSummaryStoresItsMissingTargetsAndItselfOnlyWhenSomethingChanged)
{
    m_journal.record(QStringLiteral("reconcile_summary"), QString(), QString(), summary_of(0, {}));
    ASSERT_TRUE(summariesHandled());
    EXPECT_TRUE(rows().isEmpty());
    EXPECT_EQ(m_heard, QStringList{QStringLiteral("count")}) << "the bell is still recounted";

    m_heard.clear();
    // Opens an entry for /d/known ahead of the summary. Its own signals are then cleared, so the
    // checks below see the summary's alone.
    m_journal.record(QStringLiteral("missing"), QStringLiteral("/d/known"), QString(), SyncPayload::object());
    m_heard.clear();
    m_notices.clear();
    // Of the three targets, /d/known already has an open entry and the empty one names nothing,
    // which leaves /d/new. That is why newly_missing is 1 and not 3.
    m_journal.record(QStringLiteral("reconcile_summary"), QString(), QString(),
                     summary_of(2, {QStringLiteral("/d/known"), QStringLiteral("/d/new"), QString()}));
    EXPECT_TRUE(m_notices.isEmpty()) << "the bookkeeping is the worker's";
    ASSERT_TRUE(summariesHandled());
    const QList<core::FileChangeEvent> stored = rows();
    QStringList kinds;
    for (const core::FileChangeEvent &event : stored)
        kinds << event.kind + QLatin1Char(':') + event.old_path;
    // The summary is the newest row but comes last, as it is settled and the two missing entries
    // are open.
    EXPECT_EQ(kinds, (QStringList{QStringLiteral("missing:/d/new"), QStringLiteral("missing:/d/known"),
                                  QStringLiteral("reconcile_summary:")}));
    ASSERT_EQ(m_notices.size(), 1);
    EXPECT_EQ(m_notices[0].shape, Shape::summary);
    EXPECT_EQ(m_notices[0].updated, 2);
    EXPECT_EQ(m_notices[0].newly_missing, 1);
    EXPECT_EQ(m_notices[0].message, QStringLiteral("While Kestrune was closed: 2 item(s) updated, 1 missing."));
}

// ---- the guard around one event -----------------------------------------------------

TEST_F(Journal, AFailingEventIsToldInTheLogAndTheNextOneIsTaken)
{
    // Must exist before the failing calls, since it can only capture what is logged during its
    // life.
    CategoryLog warnings("kestrune.core.file_changes");
    // The trigger aborts inserts of this one kind, giving a real database error while other kinds
    // can still be stored.
    m_db->transaction([](core::Connection &conn) {
        conn.execute(QStringLiteral("CREATE TRIGGER refuse_restored BEFORE INSERT ON file_change_events "
                                    "WHEN NEW.kind = 'restored' BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    });
    // record() lets the error through and logs nothing; the single warning counted below comes
    // from handle_sync_event().
    EXPECT_THROW(m_journal.record(QStringLiteral("restored"), QStringLiteral("/d/a"), QString(), SyncPayload::object()),
                 std::exception);
    EXPECT_NO_THROW(m_journal.handle_sync_event(QStringLiteral("restored"), QStringLiteral("/d/a"), QString(), {}));
    ASSERT_EQ(warnings.captured().size(), 1);
    EXPECT_TRUE(warnings.captured()[0].contains(QLatin1String("restored")));
    // The insert fails before any signal is sent, so no one hears of a row that does not exist.
    EXPECT_TRUE(m_heard.isEmpty());

    m_journal.handle_sync_event(QStringLiteral("missing"), QStringLiteral("/d/b"), QString(), {});
    m_journal.handle_sync_event(QStringLiteral("not_a_kind"), QString(), QString(), {});
    EXPECT_EQ(rows().size(), 1);
    // The three are restored, missing and not_a_kind. The direct record() call at the top is not
    // counted, as the counter belongs to handle_sync_event().
    EXPECT_EQ(m_journal.handled_events(), 3) << "every event taken is counted, a failed or foreign one too";
}

} // namespace KESTRUNE_TEST_FILE
} // namespace kestrune::test
