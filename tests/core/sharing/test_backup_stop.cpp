// A full backup that is told to stop: whenever the stop comes, the export
// answers false and no file is left where the backup was to go, neither a
// whole one nor a piece of one.

#include "core/sharing/backup.h"
#include "support/worlds/engine_fixture.h"

#include <QDir>
#include <QFile>


namespace kestrune {
namespace KESTRUNE_TEST_FILE {

class BackupStop : public test::EngineFixture
{
protected:
    BackupStop()
    {
        const qint64 workspace = addWorkspace(QStringLiteral("Big"));
        const qint64 folder = addFolder(workspace, QStringLiteral("Docs"));
        for (int i = 0; i < 2500; ++i) {
            insertItem(workspace, QStringLiteral("Item %1").arg(i), QStringLiteral("/home/u/f%1.txt").arg(i));
            linkEntry(folder, insertEntry(QStringLiteral("/home/u/e%1.txt").arg(i), QStringLiteral("e%1.txt").arg(i),
                                          QStringLiteral("txt")),
                      i);
        }
    }

    QStringList files_in(const QString &folder) const
    {
        return QDir(folder).entryList(QDir::Files | QDir::Hidden);
    }
};

// Every moment the export asks whether to stop, from the first to the
// last (after the file is in place), raised in turn.
TEST_F(BackupStop, AStopAtAnyMomentLeavesNoFile)
{
    const QString folder = m_dir + QStringLiteral("/backups");
    const QString target = folder + QStringLiteral("/full.json");
    int asks = 0;
    ASSERT_TRUE(core::BackupManager(m_db).export_backup_json(target, [&] { return ++asks < 0; }));
    EXPECT_EQ(files_in(folder), QStringList{QStringLiteral("full.json")});
    ASSERT_GE(asks, 8) << "between the tables, among the rows, before and after the write";
    const int moments = asks;
    ASSERT_TRUE(QFile::remove(target));

    for (int raised_at = 1; raised_at <= moments; ++raised_at) {
        SCOPED_TRACE(raised_at);
        int asked = 0;
        EXPECT_FALSE(core::BackupManager(m_db).export_backup_json(target, [&] { return ++asked >= raised_at; }));
        EXPECT_EQ(asked, raised_at) << "it ends at the stop";
        EXPECT_EQ(files_in(folder), QStringList()) << "neither the file nor a piece of it";
    }
}

// A stop that comes while the file is written takes the written file away.
TEST_F(BackupStop, AStopWhileTheFileIsWrittenTakesItAway)
{
    const QString target = m_dir + QStringLiteral("/late.json");
    EXPECT_FALSE(core::BackupManager(m_db).export_backup_json(target, [&] { return QFile::exists(target); }));
    EXPECT_FALSE(QFile::exists(target));
}

} // namespace KESTRUNE_TEST_FILE
} // namespace kestrune
