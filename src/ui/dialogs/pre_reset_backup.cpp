#include "ui/dialogs/pre_reset_backup.h"

#include "core/backup.h"
#include "core/factory_reset.h"
#include "core/i18n.h"
#include "ui/prompts.h"

#include <QLoggingCategory>
#include <QPointer>
#include <QThreadPool>
#include <QWidget>

#include <exception>

namespace kestrune::ui::dialogs {

PreResetBackup::PreResetBackup(QObject *parent)
    : QObject(parent)
    , m_pool(std::make_unique<QThreadPool>())
{
    m_pool->setMaxThreadCount(1);
}

PreResetBackup::~PreResetBackup()
{
    // The write is bounded by the database's size; its queued result is
    // dropped with this object.
    m_pool->waitForDone();
}

PreResetBackupResult PreResetBackup::write_backup(const std::shared_ptr<core::DatabaseManager> &db)
{
    PreResetBackupResult result;
    try {
        result.path = core::default_backup_path();
        result.saved = core::BackupManager(db).export_backup_json(result.path);
    } catch (const std::exception &error) {
        result.saved = false;
        result.error = QString::fromUtf8(error.what());
    } catch (...) {
        result.saved = false;
        result.error = QStringLiteral("unknown error");
    }
    return result;
}

bool PreResetBackup::start(std::shared_ptr<core::DatabaseManager> db)
{
    if (m_running)
        return false;
    m_running = true;
    m_pool->start([this, db = std::move(db)] {
        const PreResetBackupResult result = write_backup(db);
        QMetaObject::invokeMethod(
            this,
            [this, result] {
                m_running = false;
                Q_EMIT finished(result);
            },
            Qt::QueuedConnection);
    });
    return true;
}

bool go_on_after_pre_reset_backup(QWidget *dialog, const QString &title, const PreResetBackupResult &result,
                                  const QLoggingCategory &category)
{
    if (result.saved) {
        qCInfo(category).noquote() << QStringLiteral("Pre-reset backup saved: ") + result.path;
        return true;
    }
    if (!result.error.isEmpty())
        qCCritical(category).noquote() << QStringLiteral("Pre-reset backup failed: ") + result.error;
    const QPointer<QWidget> self(dialog);
    const auto answer = prompts().warning(
        dialog, title,
        core::t(QStringLiteral("reset.backup_failed"),
                QStringLiteral("The backup could not be saved. Reset anyway, without a backup?")),
        QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    return self && answer == QMessageBox::Yes;
}

} // namespace kestrune::ui::dialogs
