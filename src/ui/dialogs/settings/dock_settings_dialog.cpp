#include "ui/dialogs/settings/dock_settings_dialog.h"

#include "base/entry_guard.h"
#include "core/sharing/backup_json.h"
#include "core/storage/database.h"
#include "core/engine/engine.h"
#include "core/text/i18n.h"
#include "platform/windows.h"
#include "ui/common.h"
#include "ui/desktop/fence/fence.h"
#include "ui/dialogs/sharing/backup_dialogs.h"
#include "ui/dialogs/sharing/factory_reset_dialog.h"
#include "ui/modal_runner.h"

#include <QDir>
#include <QPointer>
#include <QScopeGuard>
#include <QStandardPaths>

namespace kestrune::ui::dialogs {

Q_LOGGING_CATEGORY(lcSettingsDlg, "kestrune.ui.dialogs.settings_dlg")

namespace {

QString shared_backups_dir()
{
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) + QStringLiteral("/Kestrune Backups");
}

QString stored_text(core::DatabaseManager &db, const QString &key, const QString &fallback)
{
    return db.get_setting(key, fallback).value_or(fallback);
}

// Flags count as on only when stored exactly as "true".
bool stored_flag(core::DatabaseManager &db, const QString &key, bool fallback)
{
    return stored_text(db, key, fallback ? QStringLiteral("true") : QStringLiteral("false")) == QLatin1String("true");
}

QList<SettingsCategory> settings_categories()
{
    return {
        {QStringLiteral("appearance"), QStringLiteral("Appearance & Dock"), QStringLiteral("sparkle")},
        {QStringLiteral("workspaces"), QStringLiteral("Workspaces & Startup"), QStringLiteral("desktop_layers")},
        {QStringLiteral("behavior"), QStringLiteral("Behavior & System"), QStringLiteral("sliders")},
        {QStringLiteral("tracking"), QStringLiteral("File Tracking"), QStringLiteral("clipboard_check")},
        {QStringLiteral("shortcuts"), QStringLiteral("Keyboard Shortcuts"), QStringLiteral("keyboard")},
        {QStringLiteral("language"), QStringLiteral("Language & Updates"), QStringLiteral("globe_wire")},
        {QStringLiteral("troubleshooting"), QStringLiteral("Reset & Troubleshoot"), QStringLiteral("admin_shield")},
    };
}

} // namespace

DockSettingsDialog::DockSettingsDialog(std::shared_ptr<core::DatabaseManager> db_manager, QWidget *parent,
                                       std::optional<QString> backups_dir, platform::WindowsIntegration *platform)
    : QDialog(parent)
    , db(std::move(db_manager))
    , _backups_dir(std::move(backups_dir))
    , win(platform ? platform : &platform::platform_class())
{
    setWindowTitle(core::t(QStringLiteral("app.settings_title"), QStringLiteral("Kestrune Settings")));
    resize(980, 680);
    setMinimumSize(780, 500);
    setWindowFlags(windowFlags() | Qt::WindowStaysOnTopHint);
    setModal(true);
    setProperty("_smooth_lazy_children", true);

    core::DatabaseManager &store = *db;
    current_theme = stored_text(store, QStringLiteral("dock_theme"), QStringLiteral("liquid_glass"));
    current_density = stored_text(store, QStringLiteral("dock_density"), QStringLiteral("standard"));
    current_fence_opacity = desktop::clamp_fence_opacity(
        stored_text(store, QStringLiteral("fence_opacity"), QString::number(desktop::DEFAULT_FENCE_OPACITY)));
    is_auto_hide = stored_flag(store, QStringLiteral("dock_autohide"), false);
    is_always_on_top = stored_flag(store, QStringLiteral("dock_always_on_top"), false);
    is_lock_center = stored_flag(store, QStringLiteral("dock_lock_center"), true);
    current_win_d = stored_text(store, QStringLiteral("win_d_behavior"), QStringLiteral("preserve_virtual"));
    enable_native_menu = stored_flag(store, QStringLiteral("enable_windows_native_menu"), false);
    notify_file_changes = stored_flag(store, QStringLiteral("notify_file_changes"), true);
    notify_file_updates = stored_flag(store, QStringLiteral("notify_file_updates"), true);
    notify_file_missing = stored_flag(store, QStringLiteral("notify_file_missing"), true);
    auto_remove_uninstalled = stored_flag(store, QStringLiteral("auto_remove_uninstalled_apps"), false);
    fetch_web_icons_online = stored_flag(store, QStringLiteral("fetch_web_icons_online"), true);
    auto_check_updates = stored_flag(store, QStringLiteral("auto_check_updates"), true);

    is_autostart = win->is_autostart_enabled();
    initial_autostart = is_autostart;

    i18n = core::get_i18n();
    current_lang = stored_text(store, QStringLiteral("app_language"), i18n->get_current_language());

    _engine = std::make_unique<core::VirtualEngine>(db);
    _workspaces = _engine->list_workspaces();

    QStringList ids;
    for (const core::Workspace &workspace : std::as_const(_workspaces)) {
        if (workspace.id)
            ids << QString::number(*workspace.id);
    }
    const QString mode = stored_text(store, QStringLiteral("startup_workspace_mode"), QStringLiteral("last_used"));
    const QString id = stored_text(store, QStringLiteral("startup_workspace_id"), QString()).trimmed();
    const bool specific = mode == QLatin1String("specific") && ids.contains(id);
    startup_mode = specific ? QStringLiteral("specific") : QStringLiteral("last_used");
    startup_ws_id = specific ? id : QString();

    initial_theme = current_theme;
    initial_density = current_density;
    initial_fence_opacity = current_fence_opacity;

    active_category = QStringLiteral("appearance");
    _categories = settings_categories();

    _init_ui();
    apply_window_theme(this);
    center_window_safely(this, parent, 80);
}

DockSettingsDialog::~DockSettingsDialog() = default;

QString DockSettingsDialog::_get_backups_dir(bool create) const
{
    const QString folder = _backups_dir.value_or(shared_backups_dir());
    if (create)
        QDir().mkpath(folder);
    return folder;
}

void DockSettingsDialog::open_backup_manager()
{
    BackupManagerDialog manager(db, this, _get_backups_dir());
    connect(&manager, &BackupManagerDialog::backup_restored, this,
            core::guard_entry(core::lcBackup(), "settings backup restore", [this] { Q_EMIT backup_restored(); }));
    run_modal(manager);
    // What the manager wrote, restored or removed shows in the card too.
    if (lbl_bk_summary)
        _refresh_inline_backups();
}

void DockSettingsDialog::_open_factory_reset()
{
    const QPointer<DockSettingsDialog> self(this);
    const QPointer<FactoryResetDialog> dialog = new FactoryResetDialog(db, this);
    const auto release = qScopeGuard([dialog] { delete dialog.data(); });
    connect(dialog, &FactoryResetDialog::backup_restored, this, &DockSettingsDialog::backup_restored);
    const int result = run_modal(*dialog);
    if (self && result == QDialog::Accepted)
        reject();
}

void DockSettingsDialog::reject()
{
    Q_EMIT theme_preview(initial_theme, initial_density);
    Q_EMIT fence_opacity_preview(initial_fence_opacity);
    QDialog::reject();
}

} // namespace kestrune::ui::dialogs
