/*
 * Keeps the theme, density and fence opacity found at opening, and sends them out again as
 * previews when the window is rejected. Accepting announces the settings and closes without those
 * previews. Two further windows are run modally from here, and a restore in either is passed on as
 * this window's own signal.
 */
#include "ui/dialogs/dock_settings_dialog.h"

#include "core/backup_json.h"
#include "core/database.h"
#include "core/i18n.h"
#include "base/entry_guard.h"
#include "ui/desktop/fence/fence.h"
#include "ui/dialogs/backup_dialogs.h"
#include "ui/dialogs/factory_reset_dialog.h"
#include "ui/dialogs/modal_runner.h"

#include <QDialogButtonBox>
#include <QPointer>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QVBoxLayout>

namespace kestrune::ui::dialogs {

namespace {

QString standard_backups_dir()
{
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) + QStringLiteral("/Kestrune Backups");
}

// The fallback is used twice: as the lookup's default, and again if the lookup still returns no
// value. A stored empty string is returned as it is.
QString stored(core::DatabaseManager &db, const QString &key, const QString &fallback)
{
    return db.get_setting(key, fallback).value_or(fallback);
}

} // namespace

DockSettingsDialog::DockSettingsDialog(std::shared_ptr<core::DatabaseManager> db, QWidget *parent,
                                       std::optional<QString> backups_dir)
    : QDialog(parent)
    , m_db(std::move(db))
    , m_backups_dir(backups_dir.value_or(standard_backups_dir()))
{
    setWindowTitle(core::t(QStringLiteral("app.settings_title"), QStringLiteral("Kestrune Settings")));
    m_initial_theme = stored(*m_db, QStringLiteral("dock_theme"), QStringLiteral("liquid_glass"));
    m_initial_density = stored(*m_db, QStringLiteral("dock_density"), QStringLiteral("standard"));
    m_initial_fence_opacity = desktop::clamp_fence_opacity(
        stored(*m_db, QStringLiteral("fence_opacity"), QString::number(desktop::DEFAULT_FENCE_OPACITY)));

    auto *layout = new QVBoxLayout(this);
    m_buttons = new QDialogButtonBox(QDialogButtonBox::Save | QDialogButtonBox::Cancel, this);
    layout->addWidget(m_buttons);
    connect(m_buttons, &QDialogButtonBox::accepted, this, &DockSettingsDialog::accept);
    connect(m_buttons, &QDialogButtonBox::rejected, this, &DockSettingsDialog::reject);
}

void DockSettingsDialog::open_backup_manager()
{
    // The manager lives on the stack, so it and its connection are gone once run_modal returns.
    BackupManagerDialog manager(m_db, this, m_backups_dir);
    connect(&manager, &BackupManagerDialog::backup_restored, this,
            core::guard_entry(core::lcBackup(), "settings backup restore", [this] { Q_EMIT backup_restored(); }));
    run_modal(manager);
}

void DockSettingsDialog::accept()
{
    // The dock applies what was written while the window is still open.
    Q_EMIT settings_applied();
    // The base class's accept does not go through reject, so the opening values are not previewed
    // over the saved ones.
    QDialog::accept();
}

void DockSettingsDialog::_open_factory_reset()
{
    // Events are handled while the modal window runs, so this dialog may be gone when it returns;
    // self tells.
    const QPointer<DockSettingsDialog> self(this);
    const QPointer<FactoryResetDialog> dialog = new FactoryResetDialog(m_db, this);
    // The reset window is also a child of this one. If the parent has already deleted it, the
    // pointer is null and the delete does nothing.
    const auto release = qScopeGuard([dialog] { delete dialog.data(); });
    connect(dialog, &FactoryResetDialog::backup_restored, this, &DockSettingsDialog::backup_restored);
    const int result = run_modal(*dialog);
    if (self && result == QDialog::Accepted)
        reject();
}

void DockSettingsDialog::reject()
{
    // The previews go out first, while the window is still open.
    Q_EMIT theme_preview(m_initial_theme, m_initial_density);
    Q_EMIT fence_opacity_preview(m_initial_fence_opacity);
    QDialog::reject();
}

} // namespace kestrune::ui::dialogs
