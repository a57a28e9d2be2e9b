#pragma once

// The dock's stage with a backups folder in the sandbox (not created until
// a backup is written) and full backups of its database at chosen ages.

#include "core/sharing/backup.h"
#include "ui/desktop/dock/dock_stage.h"

#include <QDateTime>
#include <QDir>
#include <QFile>

namespace kestrune::test {

class BackupManagerStage : public DockStage
{
protected:
    void SetUp() override
    {
        DockStage::SetUp();
        m_folder = m_dir + QStringLiteral("/Kestrune Backups");
    }

    // A full backup of the database as it is now, `age` seconds old.
    QString backup(const QString &name, int age = 0)
    {
        QDir().mkpath(m_folder);
        const QString path = m_folder + QLatin1Char('/') + name;
        EXPECT_TRUE(core::BackupManager(m_db).export_backup_json(path));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadWrite));
        EXPECT_TRUE(file.setFileTime(QDateTime::currentDateTime().addSecs(-age), QFileDevice::FileModificationTime));
        return path;
    }

    QString m_folder;
};

} // namespace kestrune::test
