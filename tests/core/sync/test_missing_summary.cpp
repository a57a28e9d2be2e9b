// The start-up summary's bookkeeping on the journal's worker: the event
// loop turns while it runs, its entries go in blocks with the summary in
// the last, a journal that goes stops it before it writes, and thousands
// of missing targets are each reported once.

#include "core/sync/file_change_journal.h"

#include "core/engine/engine.h"
#include "support/logs/category_log.h"
#include "support/worlds/engine_fixture.h"
#include "support/event_wait.h"
#include "support/thread_wait.h"

#include <gtest/gtest.h>

#include <QThread>
#include <QTimer>

#include <atomic>
#include <memory>

namespace kestrune::test {
namespace KESTRUNE_TEST_FILE {

using core::FileChangeJournal;
using core::FileChangeNotice;
using core::SyncPayload;

SyncPayload summary_of(const QStringList &missing, int updated = 0)
{
    SyncPayload payload = SyncPayload::object();
    payload["updated"] = SyncPayload::array();
    for (int i = 0; i < updated; ++i)
        payload["updated"].push_back(SyncPayload::object());
    payload["missing"] = SyncPayload::array();
    for (const QString &target : missing)
        payload["missing"].push_back(SyncPayload::object({{"target_path", target.toStdString()}}));
    return payload;
}

class MissingSummary : public EngineFixture
{
protected:
    MissingSummary() { listen(*m_journal); }

    void listen(FileChangeJournal &journal)
    {
        QObject::connect(&journal, &FileChangeJournal::recorded, &journal,
                         [this](const FileChangeNotice &notice) { m_notices << notice; });
        QObject::connect(&journal, &FileChangeJournal::unread_changed, &journal,
                         [this](int count) { m_counts << count; });
        QObject::connect(&journal, &FileChangeJournal::summary_handled, &journal, [this] { ++m_handled; });
    }

    bool handled(int summaries) { return run_events_until([&] { return m_handled >= summaries; }, 60000); }

    qint64 count(const QString &where) const
    {
        return m_db->connection([&](core::Connection &conn) {
            return conn.query_one(QStringLiteral("SELECT COUNT(*) AS n FROM file_change_events WHERE ") + where)
                ->value(u"n")
                .toLongLong();
        });
    }

    // `count` items of workspace `name` whose targets do not exist.
    QStringList gone_items(const QString &name, int count)
    {
        const qint64 ws = addWorkspace(name);
        QStringList targets;
        m_db->transaction([&](core::Connection &conn) {
            for (int i = 0; i < count; ++i) {
                const QString target = m_dir + QStringLiteral("/elsewhere/doc%1.txt").arg(i);
                conn.execute(QStringLiteral("INSERT INTO workspace_desktop_items (workspace_id, item_type, name, "
                                            "target_path) VALUES (?, 'FILE', ?, ?)"),
                             {ws, QStringLiteral("Document %1.txt").arg(i), target});
                targets << target;
            }
        });
        return targets;
    }

    std::unique_ptr<FileChangeJournal> m_journal = std::make_unique<FileChangeJournal>(&m_engine, m_db);
    QList<FileChangeNotice> m_notices;
    QList<int> m_counts;
    int m_handled = 0;
};

TEST_F(MissingSummary, TheEntriesAreStoredOnTheWorkerWhileTheEventLoopTurns)
{
    const QStringList targets = gone_items(QStringLiteral("Imported"), 3);
    std::atomic<bool> entered = false;
    std::atomic<Qt::HANDLE> worker = nullptr;
    std::atomic<bool> released = false;
    m_journal->_set_summary_gate([&](const std::atomic_bool &stopping) {
        worker = QThread::currentThreadId();
        entered = true;
        // Held until the test lets go (or the journal goes, should a check
        // below fail first); bounded, so a fault cannot hang the run.
        sleep_until([&] { return released || stopping; }, 30000);
    });

    m_journal->record_reconcile_summary(summary_of(targets));
    EXPECT_EQ(m_journal->summaries_pending(), 1);
    ASSERT_TRUE(run_events_until([&] { return entered.load(); }));
    bool turned = false;
    QTimer::singleShot(0, [&] { turned = true; });
    ASSERT_TRUE(run_events_until([&] { return turned; })) << "the event loop turns while the worker holds";
    EXPECT_NE(worker.load(), QThread::currentThreadId());
    EXPECT_EQ(count(QStringLiteral("1")), 0);
    EXPECT_TRUE(m_notices.isEmpty());

    released = true;
    ASSERT_TRUE(handled(1));
    EXPECT_EQ(m_journal->summaries_pending(), 0);
    EXPECT_EQ(count(QStringLiteral("kind = 'missing' AND is_resolved = 0")), 3);
    ASSERT_EQ(m_notices.size(), 1);
    EXPECT_EQ(m_notices[0].shape, FileChangeNotice::Shape::summary);
    EXPECT_EQ(m_notices[0].newly_missing, 3);
    EXPECT_EQ(m_counts, QList<int>{4}) << "three open entries and the unread summary";
}

// The summary goes in one write block with the last entries: refused, it
// takes them with it, and the blocks before stay for the next start to
// leave alone.
TEST_F(MissingSummary, ARefusedSummaryTakesTheLastBlockOfEntriesWithIt)
{
    struct Row
    {
        const char *label;
        int targets;
        qint64 kept;
    } const rows[] = {
        {"one block", 5, 0},
        {"three blocks", 1200, 1000},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.label);
        exec(QStringLiteral("DELETE FROM file_change_events"));
        exec(QStringLiteral("DROP TRIGGER IF EXISTS refuse_summary"));
        exec(QStringLiteral("CREATE TRIGGER refuse_summary BEFORE INSERT ON file_change_events "
                            "WHEN NEW.kind = 'reconcile_summary' BEGIN SELECT RAISE(ABORT, 'refused'); END"));
        CategoryLog warnings("kestrune.core.file_changes");
        const int before = m_handled;
        m_journal->record_reconcile_summary(
            summary_of(gone_items(QStringLiteral("Imported %1").arg(row.targets), row.targets)));
        ASSERT_TRUE(handled(before + 1));

        EXPECT_EQ(count(QStringLiteral("kind = 'missing'")), row.kept);
        EXPECT_TRUE(m_notices.isEmpty());
        EXPECT_TRUE(m_counts.isEmpty()) << "no summary, no recount";
        ASSERT_EQ(warnings.captured().size(), 1);
        EXPECT_TRUE(warnings.captured()[0].contains(QLatin1String("reconcile_summary")));
    }
}

TEST_F(MissingSummary, AJournalThatGoesStopsTheBookkeepingBeforeItWrites)
{
    std::atomic<bool> entered = false;
    m_journal->_set_summary_gate([&](const std::atomic_bool &stopping) {
        entered = true;
        // Held until the journal goes; bounded, so a fault cannot hang the run.
        sleep_until([&] { return stopping.load(); }, 30000);
    });
    m_journal->record_reconcile_summary(summary_of(gone_items(QStringLiteral("Imported"), 2000)));
    ASSERT_TRUE(run_events_until([&] { return entered.load(); }));

    m_journal.reset(); // raises the flag and waits for the worker
    EXPECT_EQ(count(QStringLiteral("1")), 0);
    EXPECT_TRUE(m_notices.isEmpty());
}

// What an import from another machine leaves: every target gone. Each is
// reported once, with its own name and workspace; a second summary of the
// same targets adds nothing and only recounts.
TEST_F(MissingSummary, ThousandsOfMissingTargetsAreEachReportedOnce)
{
    constexpr int kTargets = 20000;
    QStringList targets = gone_items(QStringLiteral("Imported"), kTargets);
    targets << targets.first(); // listed twice
    m_journal->record_reconcile_summary(summary_of(targets, 2));
    ASSERT_TRUE(handled(1));

    EXPECT_EQ(count(QStringLiteral("kind = 'missing' AND is_resolved = 0")), kTargets);
    EXPECT_EQ(count(QStringLiteral("kind = 'missing' AND old_path = '%1' AND workspaces_json = '[\"Imported\"]' "
                                   "AND message = 'Document 7.txt was deleted or moved and can''t be found.'")
                        .arg(targets[7])),
              1);
    ASSERT_EQ(m_notices.size(), 1);
    EXPECT_EQ(m_notices[0].newly_missing, kTargets);
    EXPECT_EQ(m_notices[0].updated, 2);
    EXPECT_EQ(m_notices[0].message,
              QStringLiteral("While Kestrune was closed: 2 item(s) updated, %1 missing.").arg(kTargets));
    EXPECT_EQ(count(QStringLiteral("kind = 'reconcile_summary' AND id = %1").arg(m_notices[0].event_id)), 1);

    m_journal->record_reconcile_summary(summary_of(targets));
    ASSERT_TRUE(handled(2));
    EXPECT_EQ(count(QStringLiteral("kind = 'missing'")), kTargets);
    EXPECT_EQ(m_notices.size(), 1);
    EXPECT_EQ(m_counts.size(), 2) << "the bell is still recounted";
}

} // namespace KESTRUNE_TEST_FILE
} // namespace kestrune::test
