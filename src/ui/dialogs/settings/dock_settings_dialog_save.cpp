// The settings window as one edit: the snapshot that tells unsaved
// changes, the footer indicator, reset to standard, Save & Apply.

#include "ui/dialogs/settings/dock_settings_dialog.h"

#include "core/storage/database.h"
#include "core/engine/engine.h"
#include "core/text/i18n.h"
#include "core/web/web_icons.h"
#include "base/profile.h"
#include "platform/windows.h"
#include "ui/desktop/fence/fence.h"
#include "ui/dialogs/settings/toggle_switch.h"
#include "ui/prompts.h"
#include "ui/styles/palette.h"

#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QRadioButton>
#include <QSlider>

#include <exception>

namespace kestrune::ui::dialogs {

namespace {

// A control that is not built (yet) answers with the value the window
// read when it opened.
bool checked_or(const ToggleSwitch *toggle, bool fallback)
{
    return toggle ? toggle->isChecked() : fallback;
}

// Settings are stored as text, and this is the one spelling that the save below uses for switches.
QString flag_text(bool on)
{
    return on ? QStringLiteral("true") : QStringLiteral("false");
}

// A toggle that was not built is passed over, so the reset to standard does not depend on which
// cards exist.
void set_if(ToggleSwitch *toggle, bool checked)
{
    if (toggle)
        toggle->setChecked(checked);
}

// The workspace id behind the selected entry. No combo box, no selection and an entry without an
// id all give nullopt; a plain toLongLong would turn the last two into id 0.
std::optional<qint64> combo_workspace(const QComboBox *combo)
{
    if (!combo)
        return std::nullopt;
    const QVariant data = combo->currentData();
    if (!data.isValid() || data.isNull())
        return std::nullopt;
    return data.toLongLong();
}

// Builds the sheet of one footer label. "#F59E0B" and 11 give an amber colour followed by the
// theme engine's marker, then "font-size: 11px", so the state colours stay the same under every
// theme.
QString indicator_qss(const char *colour, int font_px)
{
    return QStringLiteral("color: %1 %2; font-size: %3px; border: none;")
        .arg(QLatin1String(colour), styles::KEEP_COLOR, QString::number(font_px));
}

} // namespace

// The workspace ids in the order the list shows them, top to bottom. Without a list the result is
// empty, which _on_save_applied takes as a sign to leave the stored order alone.
QList<qint64> DockSettingsDialog::_order_ids() const
{
    QList<qint64> ids;
    if (!ws_order_list)
        return ids;
    for (int row = 0; row < ws_order_list->count(); ++row) {
        // A row that carries no id is left out; it must not enter the order as workspace 0.
        const QVariant data = ws_order_list->item(row)->data(Qt::UserRole);
        if (data.isValid() && !data.isNull())
            ids << data.toLongLong();
    }
    return ids;
}

// Collects the window's present choices without changing anything. Some come from members that
// hold the pending choice, such as current_theme, the others straight from the controls. A new
// setting needs a line here, or changing it does not show as unsaved.
SettingsSnapshot DockSettingsDialog::_current_snapshot() const
{
    SettingsSnapshot snap;
    snap.theme = current_theme;
    snap.density = current_density;
    snap.fence_opacity = current_fence_opacity;
    snap.auto_hide = checked_or(cb_autohide, is_auto_hide);
    snap.always_on_top = checked_or(cb_ontop, is_always_on_top);
    snap.lock_center = checked_or(cb_lock_center, is_lock_center);
    snap.startup_specific = rad_startup_specific ? rad_startup_specific->isChecked()
                                                 : startup_mode == QLatin1String("specific");
    snap.startup_ws = combo_workspace(combo_startup_ws);
    snap.workspace_order = _order_ids();
    snap.autostart = checked_or(cb_autostart, is_autostart);
    snap.win_d = current_win_d;
    snap.native_menu = checked_or(cb_native_menu, enable_native_menu);
    snap.fetch_web_icons = checked_or(cb_fetch_web_icons, fetch_web_icons_online);
    snap.notify_changes = checked_or(cb_notify_changes, notify_file_changes);
    snap.notify_updates = checked_or(cb_notify_updates, notify_file_updates);
    snap.notify_missing = checked_or(cb_notify_missing, notify_file_missing);
    snap.auto_remove_apps = checked_or(cb_auto_remove_apps, auto_remove_uninstalled);
    snap.language = current_lang;
    snap.auto_updates = checked_or(cb_auto_updates, auto_check_updates);
    // The request to reset the dock position has no stored value to compare, so the flag itself is
    // part of the state and makes the window count as changed.
    snap.reset_dock_position = _reset_dock_position_requested;
    return snap;
}

void DockSettingsDialog::_update_dirty_indicator()
{
    // Handlers fire while the cards are still being built.
    if (!_initial_snapshot || !lbl_dirty_dot || !lbl_dirty_text)
        return;
    // The comparison is by value with the state at opening, not a record of clicks: switching
    // auto-hide on and off again brings back "All settings synced".
    if (_current_snapshot() != *_initial_snapshot) {
        lbl_dirty_dot->setStyleSheet(indicator_qss("#F59E0B", 11));
        lbl_dirty_text->setText(QStringLiteral("Unsaved changes"));
        lbl_dirty_text->setStyleSheet(indicator_qss("#FBBF24", 12));
    } else {
        lbl_dirty_dot->setStyleSheet(indicator_qss("#10B981", 11));
        lbl_dirty_text->setText(QStringLiteral("All settings synced"));
        lbl_dirty_text->setStyleSheet(indicator_qss("#94A3B8", 12));
    }
}

// Puts the controls to their standard values and stores nothing; that is left to Save & Apply, so
// Cancel can still drop it. It returns false only when the user declines the question. The
// language and the workspace order are not set here.
bool DockSettingsDialog::_reset_settings_to_standard(bool confirm)
{
    if (confirm) {
        const QString title = core::t(QStringLiteral("settings.reset_defaults_confirm_title"),
                                      QStringLiteral("Reset Settings to Standard?"));
        // Start at login is named: the reset switches it off on Save.
        const QString body = core::t(
            QStringLiteral("settings.reset_defaults_confirm_body"),
            QStringLiteral("Restore all Kestrune settings (theme, dock, fence opacity, startup, behavior, and file "
                           "tracking) to standard defaults?\n\nStart at login is switched off as well. Nothing is "
                           "deleted: your workspaces, icons, fences and wallpapers stay untouched."));
        // No is the default button, so a hasty Enter does not reset anything.
        const auto answer =
            prompts().question(this, title, body, QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
        if (answer != QMessageBox::Yes)
            return false;
    }
    _on_theme_card_clicked(QStringLiteral("liquid_glass"));
    _set_density(QStringLiteral("standard"));
    if (slider_fence_opacity)
        slider_fence_opacity->setValue(desktop::DEFAULT_FENCE_OPACITY);
    set_if(cb_autohide, false);
    set_if(cb_ontop, false);
    set_if(cb_lock_center, true);
    // The radio button for the last used workspace goes on first. In an exclusive group Qt refuses
    // to uncheck the button that is currently checked, so clearing the other one first would have
    // no effect.
    if (rad_startup_last)
        rad_startup_last->setChecked(true);
    if (rad_startup_specific)
        rad_startup_specific->setChecked(false);
    _set_wind_mode(QStringLiteral("preserve_virtual"));
    set_if(cb_native_menu, false);
    set_if(cb_fetch_web_icons, true);
    set_if(cb_notify_changes, true);
    set_if(cb_notify_updates, true);
    set_if(cb_notify_missing, true);
    set_if(cb_auto_remove_apps, false);
    set_if(cb_auto_updates, true);
    set_if(cb_autostart, false);
    // Only a request: the stored coordinates are deleted in _on_save_applied. The flag must be set
    // before the two calls below, since the snapshot reads it.
    _reset_dock_position_requested = true;
    _sync_reset_dock_pos_state();
    _update_dirty_indicator();
    return true;
}

// The message says that the settings before this one were saved and those after it were not. That
// holds only if the caller stops at once, so each call in the save is followed by a return.
void DockSettingsDialog::_report_save_failure(const QString &what, const QString &detail)
{
    const QString text =
        core::t(QStringLiteral("settings.save_failed_body"),
                QStringLiteral("Kestrune could not save “{setting}”. The settings before it were saved, the ones "
                               "after it were not; the window stays open with your choices."),
                {{QStringLiteral("setting"), what}});
    // The error text comes from an exception and goes through plain_prompt_text together with the
    // message; it follows after a blank line when there is one.
    prompts().critical(this, core::t(QStringLiteral("settings.save_failed_title"), QStringLiteral("Settings Not Saved")),
                       plain_prompt_text(detail.isEmpty() ? text : text + QStringLiteral("\n\n") + detail),
                       QMessageBox::Ok, QMessageBox::Ok);
}

// Stores one value and reports a failure to the user itself, naming the key. A caller that gets
// false has nothing left to do but return.
bool DockSettingsDialog::_write_setting(const QString &key, const QString &value)
{
    try {
        db->set_setting(key, value);
        return true;
    } catch (const std::exception &error) {
        _report_save_failure(key, QString::fromUtf8(error.what()));
        return false;
    }
}

// Writes everything in a fixed order and stops at the first failure. The writes are separate, so
// earlier ones remain; each early return leaves the window open with its choices, and only a full
// run reaches settings_applied and accept.
void DockSettingsDialog::_on_save_applied()
{
    const QList<qint64> order = _order_ids();
    if (!order.isEmpty()) {
        try {
            _engine->reorder_workspaces(order);
        } catch (const std::exception &error) {
            _report_save_failure(QStringLiteral("workspace order"), QString::fromUtf8(error.what()));
            return;
        }
    }

    const std::optional<qint64> startup = combo_workspace(combo_startup_ws);
    // "Specific" needs both the radio button and a real workspace. With the button checked but no
    // entry selected, the mode is saved as last_used with an empty id.
    const bool specific = rad_startup_specific && rad_startup_specific->isChecked() && startup;
    // The second write is tried only if the first succeeded, so at most one failure message
    // appears.
    if (!_write_setting(QStringLiteral("startup_workspace_mode"),
                        specific ? QStringLiteral("specific") : QStringLiteral("last_used"))
        || !_write_setting(QStringLiteral("startup_workspace_id"), specific ? QString::number(*startup) : QString()))
        return;

    // Read once, because the same value is stored below and then handed to the running icon
    // fetcher.
    const bool fetch_icons = checked_or(cb_fetch_web_icons, fetch_web_icons_online);
    // All values are worked out before the first write. The order of the lines decides which
    // settings count as "before" and "after" in a failure message.
    const std::pair<const char *, QString> writes[] = {
        {"dock_theme", current_theme},
        {"dock_density", current_density},
        {"fence_opacity", QString::number(current_fence_opacity)},
        {"dock_autohide", flag_text(checked_or(cb_autohide, is_auto_hide))},
        {"dock_always_on_top", flag_text(checked_or(cb_ontop, is_always_on_top))},
        {"dock_lock_center", flag_text(checked_or(cb_lock_center, is_lock_center))},
        {"win_d_behavior", current_win_d},
        {"enable_windows_native_menu", flag_text(checked_or(cb_native_menu, enable_native_menu))},
        {"notify_file_changes", flag_text(checked_or(cb_notify_changes, notify_file_changes))},
        {"notify_file_updates", flag_text(checked_or(cb_notify_updates, notify_file_updates))},
        {"notify_file_missing", flag_text(checked_or(cb_notify_missing, notify_file_missing))},
        {"auto_remove_uninstalled_apps", flag_text(checked_or(cb_auto_remove_apps, auto_remove_uninstalled))},
        {"fetch_web_icons_online", flag_text(fetch_icons)},
        {"auto_check_updates", flag_text(checked_or(cb_auto_updates, auto_check_updates))},
    };
    for (const auto &[key, value] : writes) {
        if (!_write_setting(QString::fromLatin1(key), value))
            return;
    }

    try {
        core::set_favicon_fetching_enabled(fetch_icons);
    } catch (const std::exception &) {
        // The stored choice takes effect at the next start all the same.
    }

    // An empty language means there is no choice to apply, and the current one stays.
    if (!current_lang.isEmpty())
        i18n->set_language(current_lang, true);

    const bool autostart = checked_or(cb_autostart, is_autostart);
    // The value that will be stored for start at login: the user's wish, unless the platform is
    // asked below and answers otherwise.
    bool mirrored = autostart;
    // Acts on a change, and also when the switch stayed on but the system entry is gone, which
    // then gets registered again. If it was off and stays off, nothing is called.
    if (autostart != initial_autostart || (autostart && !win->is_autostart_enabled())) {
        win->set_autostart_async(autostart);
        // Here the change is made at once, so the platform can be asked
        // whether it took it; a packaged Windows build makes it later.
        if (platform::takes_mac_branch()) {
            // The platform's answer replaces the wish. If the user wanted it on and the system
            // still says off, the warning appears, "false" is stored and the save goes on.
            mirrored = win->is_autostart_enabled();
            if (mirrored != autostart)
                prompts().warning(
                    this, core::t(QStringLiteral("settings.autostart_failed_title"), QStringLiteral("Start at Login")),
                    autostart ? core::t(QStringLiteral("settings.autostart_on_failed"),
                                        QStringLiteral("Kestrune could not be set to start at login. Your other "
                                                       "settings were saved."))
                              : core::t(QStringLiteral("settings.autostart_off_failed"),
                                        QStringLiteral("Kestrune could not stop starting at login. Your other "
                                                       "settings were saved.")),
                    QMessageBox::Ok, QMessageBox::Ok);
        }
    }
    // Comes after the platform call because only then is the value to store known.
    if (!_write_setting(QStringLiteral("dock_autostart"), flag_text(mirrored)))
        return;

    // The flag is not cleared when deleting fails, so another press on Save tries it again.
    if (_reset_dock_position_requested) {
        try {
            // Both in one write block; without them the dock goes back to
            // the top centre when it next places itself.
            db->delete_settings({QStringLiteral("dock_pos_x"), QStringLiteral("dock_pos_y")});
        } catch (const std::exception &error) {
            _report_save_failure(QStringLiteral("dock position"), QString::fromUtf8(error.what()));
            return;
        }
    }

    // Sent after the last write and before the window closes, so directly connected receivers find
    // all the new values already stored.
    Q_EMIT settings_applied();
    accept();
}

} // namespace kestrune::ui::dialogs
