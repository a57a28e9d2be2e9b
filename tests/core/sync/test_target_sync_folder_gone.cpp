// Target sync on a real database and the kernel's own reports, where a
// deletion runs out: a watched folder that goes reports every tracked item
// below it missing at once, and an expired deletion finds its item through
// the path index rather than by reading every tracked item.

#include "core/sync/target_sync.h"

#include "core/engine/engine.h"
#include "support/worlds/engine_fixture.h"
#include "support/event_wait.h"
#include "support/logs/sql_statement_log.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QSet>

#include <exception>
#include <memory>

namespace KESTRUNE_TEST_FILE {

using namespace kestrune;
using core::TargetSyncService;

namespace {

bool inotify_available()
{
    try {
        const std::unique_ptr<platform::fswatch::FsObserver> probe = platform::fswatch::make_inotify_observer();
        probe->start();
        probe->stop(TargetSyncService::STOP_WAIT_MS);
        return true;
    } catch (const std::exception &) {
        return false;
    }
}

class FolderGone : public test::EngineFixture
{
protected:
    void SetUp() override
    {
        if (!inotify_available())
            GTEST_SKIP() << "the inotify observer cannot start here";
        // The kernel reports paths as the watch was given.
        m_root = QFileInfo(m_dir).canonicalFilePath() + QStringLiteral("/files");
        QDir().mkpath(m_root);
        m_ws = addWorkspace(QStringLiteral("Desk"));
        m_sync = std::make_unique<TargetSyncService>(&m_engine, 20, 0.2);
        QObject::connect(m_sync.get(), &TargetSyncService::target_event, m_sync.get(),
                         [this](const QString &kind, const QString &old_path, const QString &, const QVariant &) {
                             if (kind == QLatin1String("missing"))
                                 m_missing.append(old_path);
                         });
    }

    void TearDown() override { m_sync.reset(); }

    QString track(const QString &relative)
    {
        const QString target = m_root + QLatin1Char('/') + relative;
        QDir().mkpath(QFileInfo(target).absolutePath());
        EXPECT_TRUE(test::writeFile(target, "data"));
        insertItem(m_ws, QFileInfo(target).fileName(), target);
        return target;
    }

    QString m_root;
    qint64 m_ws = 0;
    std::unique_ptr<TargetSyncService> m_sync;
    QStringList m_missing;
};

TEST_F(FolderGone, EveryTrackedItemBelowADeletedWatchedFolderIsReportedMissing)
{
    const QString a = track(QStringLiteral("docs/a.txt"));
    const QString b = track(QStringLiteral("docs/b.txt"));
    const QString deep = track(QStringLiteral("docs/deeper/c.txt"));
    const QString beside = track(QStringLiteral("beside.txt"));
    m_sync->sync_watched_paths();
    ASSERT_TRUE(m_sync->watched_directories().contains(m_root + QStringLiteral("/docs")));

    ASSERT_TRUE(QDir(m_root + QStringLiteral("/docs")).removeRecursively());
    ASSERT_TRUE(test::run_events_until([&] { return m_missing.size() >= 3; }, 20000)) << m_missing.join(u',').toStdString();
    EXPECT_EQ(QSet<QString>(m_missing.cbegin(), m_missing.cend()), (QSet<QString>{a, b, deep}));
    EXPECT_FALSE(m_missing.contains(beside));
    // Each stands in the missing table, so its return is a restoration.
    const QSet<QString> missing = m_sync->_missing_targets_norm();
    for (const QString &target : {a, b, deep})
        EXPECT_TRUE(missing.contains(target)) << target.toStdString();
}

TEST_F(FolderGone, AFolderBackWithinTheWindowReportsNothing)
{
    const QString a = track(QStringLiteral("docs/a.txt"));
    const QString beside = track(QStringLiteral("beside.txt"));
    m_sync->sync_watched_paths();
    // Handed over as if the watcher had seen the folder go; it is back
    // before the report is applied.
    m_sync->_handle_folder_targets_gone_on_gui(m_root + QStringLiteral("/docs"), {a});
    EXPECT_TRUE(m_missing.isEmpty());

    // Gone for real: reported; a target that is still there is not.
    ASSERT_TRUE(QDir(m_root + QStringLiteral("/docs")).removeRecursively());
    m_sync->_handle_folder_targets_gone_on_gui(m_root + QStringLiteral("/docs"), {a, beside});
    EXPECT_EQ(m_missing, QStringList{a});
}

TEST_F(FolderGone, AnExpiredDeletionLooksItsItemUpByPathNotByReadingEveryItem)
{
    for (int i = 0; i < 50; ++i)
        track(QStringLiteral("many/item-%1.txt").arg(i));
    const QString target = track(QStringLiteral("gone.txt"));
    ASSERT_TRUE(QFile::remove(target));

    test::SqlStatementLog log(*m_db);
    m_sync->_handle_delete_expired_on_gui(target, false);
    EXPECT_EQ(m_missing, QStringList{target});
    for (const QString &statement : log.statements()) {
        if (!statement.contains(QLatin1String("workspace_desktop_items"), Qt::CaseInsensitive))
            continue;
        EXPECT_TRUE(statement.contains(QLatin1String("WHERE"), Qt::CaseInsensitive))
            << "every item was read: " << statement.toStdString();
    }
}

// The look-up is answered by the target index in every database, one made
// by an earlier version included, and under either case rule.
TEST_F(FolderGone, TheTargetLookUpUsesAnIndexUnderEitherCaseRule)
{
    const QString target = track(QStringLiteral("indexed.txt"));
    for (const char *equals : {"= ?", "= ? COLLATE NOCASE"}) {
        const QString plan = m_db->connection([&](core::Connection &conn) {
            QStringList details;
            for (const core::Row &row : conn.query_all(
                     QStringLiteral("EXPLAIN QUERY PLAN SELECT id FROM workspace_desktop_items WHERE target_path ")
                         + QLatin1String(equals),
                     {target}))
                details << row.value(u"detail").toString();
            return details.join(u';');
        });
        EXPECT_TRUE(plan.contains(QLatin1String("INDEX idx_wdi_target"))) << plan.toStdString();
    }
    const QList<core::TrackedItemEntry> found = m_engine.get_tracked_items_at({target});
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found.front().target_path, target);
}

TEST_F(FolderGone, ADatabaseWithoutTheTargetIndexesGainsThemWhenOpened)
{
    exec(QStringLiteral("DROP INDEX idx_wdi_target"));
    exec(QStringLiteral("DROP INDEX idx_wdi_target_nocase"));
    exec(QStringLiteral("DROP INDEX idx_files_path_nocase"));
    m_db->close_connections();
    const auto reopened = std::make_shared<core::DatabaseManager>(m_dbPath);
    const qint64 indexes = reopened->connection([](core::Connection &conn) {
        return conn
            .query_one(QStringLiteral("SELECT COUNT(*) AS n FROM sqlite_master WHERE type = 'index' AND name IN "
                                      "('idx_wdi_target', 'idx_wdi_target_nocase', 'idx_files_path_nocase')"))
            ->value(u"n")
            .toLongLong();
    });
    EXPECT_EQ(indexes, 3);
}

} // namespace

} // namespace KESTRUNE_TEST_FILE
