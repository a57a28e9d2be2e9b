#pragma once

// DockSettingsDialog: the program's one settings window. It reads every
// value once when it opens and keeps every change in its own controls;
// only the dock theme, the dock style and the fence transparency are shown
// at once, as previews the dock relays. "Save & Apply" writes everything
// and tells the dock; Cancel takes the previews back.
//
// The class is large, so its methods live in several files:
// dock_settings_dialog.cpp (opening, the troubleshooting windows, Cancel),
// _layout.cpp (the frame and its style sheet), _cards.cpp (the card
// factory), _search.cpp (categories and search), _save.cpp (snapshot,
// indicator, reset to standard, Save), _appearance.cpp, _workspaces.cpp,
// _behavior.cpp, _language.cpp and _troubleshooting.cpp (the category
// cards; the backup card in _backups.cpp with its rows in
// settings_backup_row.cpp, the factory reset itself in _reset.cpp), with
// the card pieces they share (_parts.h, made in _cards.cpp).
// The members are the shared working state of all of them.

#include "base/models.h"

#include <QDialog>
#include <QLoggingCategory>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QScrollArea;
class QSlider;
class QVBoxLayout;
class ThemeCard;

namespace kestrune::core {
class DatabaseManager;
class I18nManager;
class OwnedWorker;
class VirtualEngine;
struct RestoreOptions;
struct SavedBackupInfo;
}

namespace kestrune::platform {
class WindowsIntegration;
}

namespace kestrune::ui {
class WorkInProgress;
}

namespace kestrune::ui::dialogs {

Q_DECLARE_LOGGING_CATEGORY(lcSettingsDlg)

class PreResetBackup;
struct PreResetBackupResult;
class DockLivePreviewWidget;
class ToggleSwitch;

// One card of the window, as the category and search filter sees it.
struct SettingCardEntry
{
    QString cat_id;
    // Stored lower-cased.
    QString keywords;
    QPointer<QFrame> card;
    // False for an option this platform does not offer: never shown, but
    // its control still takes part in the snapshot, reset and Save.
    bool platform_allowed = true;
};

struct SettingsCategory
{
    QString id;
    QString label;
    QString icon_key;
};

// Everything the window can save, as plain values: unsaved changes are a
// difference from the snapshot taken when the window finished building.
struct SettingsSnapshot
{
    QString theme;
    QString density;
    int fence_opacity = 0;
    bool auto_hide = false;
    bool always_on_top = false;
    bool lock_center = false;
    bool startup_specific = false;
    std::optional<qint64> startup_ws;
    QList<qint64> workspace_order;
    bool autostart = false;
    QString win_d;
    bool native_menu = false;
    bool fetch_web_icons = false;
    bool notify_changes = false;
    bool notify_updates = false;
    bool notify_missing = false;
    bool auto_remove_apps = false;
    QString language;
    bool auto_updates = false;
    bool reset_dock_position = false;

    bool operator==(const SettingsSnapshot &) const = default;
};

class DockSettingsDialog : public QDialog
{
    Q_OBJECT

public:
    // Without `backups_dir` the shared backups folder; without `win` the
    // process-wide platform object answers for start at login.
    explicit DockSettingsDialog(std::shared_ptr<core::DatabaseManager> db, QWidget *parent = nullptr,
                                std::optional<QString> backups_dir = std::nullopt,
                                platform::WindowsIntegration *win = nullptr);
    ~DockSettingsDialog() override;

    // The folder the troubleshooting category keeps its backups in.
    QString backups_dir() const { return _get_backups_dir(); }
    QString _get_backups_dir(bool create = false) const;
    QPushButton *save_button() const { return m_save_button; }
    QPushButton *cancel_button() const { return m_cancel_button; }

    // The backup manager on this window's backups folder; a restore in it
    // is passed on as this window's own `backup_restored`.
    void open_backup_manager();
    // Runs the factory reset window over this one, passing on its
    // restores; once a reset is under way this window closes unsaved.
    void _open_factory_reset();

    // ---- categories and search -------------------------------------------------------
    QFrame *_make_card(const QString &cat_id, const QString &keywords, bool danger = false,
                       bool platform_allowed = true);
    ToggleSwitch *_make_switch_card(const QString &cat_id, const QString &title, const QString &desc, bool checked,
                                    const QString &keywords, bool platform_allowed = true);
    static QString _combo_qss(int min_w = 190, int font_px = 12);
    void _select_category(const QString &cat_id);
    void _on_search_changed(const QString &text);
    void _fit_wrapped_labels();

    // ---- snapshot, indicator, reset, Save ---------------------------------------------
    SettingsSnapshot _current_snapshot() const;
    void _update_dirty_indicator();
    bool _reset_settings_to_standard(bool confirm = true);
    void _on_save_applied();

    // ---- card handlers ----------------------------------------------------------------
    void _on_theme_card_clicked(const QString &selected_key);
    void _set_density(const QString &mode);
    void _on_fence_opacity_changed(int value);
    void _update_fence_swatch_style(double opacity_pct);
    void _update_active_theme_label();
    void _sync_reset_dock_pos_state();
    void _on_reset_dock_pos_clicked();
    void _set_wind_mode(const QString &mode);
    void _on_language_changed(int index);
    void _on_workspace_order_changed();
    QList<core::Workspace> _preview_workspaces() const;

public Q_SLOTS:
    // Cancel, Esc and the close button: the opening values are previewed
    // again before the window closes.
    void reject() override;

Q_SIGNALS:
    void settings_applied();
    void theme_preview(const QString &theme_key, const QString &density_mode);
    void fence_opacity_preview(int percent);
    void backup_restored();

public:
    // ---- the working state, read when the window opened -------------------------------
    std::shared_ptr<core::DatabaseManager> db;
    std::optional<QString> _backups_dir;
    platform::WindowsIntegration *win = nullptr;
    QString current_theme;
    QString current_density;
    int current_fence_opacity = 0;
    bool is_auto_hide = false;
    bool is_always_on_top = false;
    bool is_lock_center = true;
    QString current_win_d;
    bool enable_native_menu = false;
    bool notify_file_changes = true;
    bool notify_file_updates = true;
    bool notify_file_missing = true;
    bool auto_remove_uninstalled = false;
    bool fetch_web_icons_online = true;
    bool auto_check_updates = true;
    bool is_autostart = false;
    bool initial_autostart = false;
    core::I18nManager *i18n = nullptr;
    QString current_lang;
    std::unique_ptr<core::VirtualEngine> _engine;
    QList<core::Workspace> _workspaces;
    QString startup_mode;
    QString startup_ws_id;
    QString initial_theme;
    QString initial_density;
    int initial_fence_opacity = 0;
    QString active_category;
    QString _search_query;
    QList<SettingsCategory> _categories;
    QMap<QString, QPushButton *> _nav_buttons;
    std::vector<SettingCardEntry> _setting_cards;
    std::optional<SettingsSnapshot> _initial_snapshot;
    bool _reset_dock_position_requested = false;
    bool _bk_rows_built = false;
    QList<QPointer<QLabel>> _wrapped_desc_labels;

    // ---- the frame ----------------------------------------------------------------------
    QString _root_qss;
    QScrollArea *scroll_area = nullptr;
    QLineEdit *search_input = nullptr;
    QLabel *lbl_section_title = nullptr;
    QLabel *lbl_section_count = nullptr;
    QVBoxLayout *cards_lay = nullptr;
    QLabel *lbl_dirty_dot = nullptr;
    QLabel *lbl_dirty_text = nullptr;

    // ---- the controls of the cards; null until their card is built --------------------
    QLabel *lbl_active_theme_desc = nullptr;
    QPushButton *btn_density_std = nullptr;
    QPushButton *btn_density_icon = nullptr;
    ToggleSwitch *cb_autohide = nullptr;
    ToggleSwitch *cb_ontop = nullptr;
    ToggleSwitch *cb_lock_center = nullptr;
    QPushButton *btn_reset_dock_pos = nullptr;
    QFrame *_fence_opacity_swatch = nullptr;
    QSlider *slider_fence_opacity = nullptr;
    QLabel *lbl_fence_opacity_val = nullptr;
    QPushButton *btn_fence_opacity_reset = nullptr;
    QRadioButton *rad_startup_last = nullptr;
    QRadioButton *rad_startup_specific = nullptr;
    QComboBox *combo_startup_ws = nullptr;
    QListWidget *ws_order_list = nullptr;
    ToggleSwitch *cb_autostart = nullptr;
    QPushButton *btn_wind_preserve = nullptr;
    QPushButton *btn_wind_native = nullptr;
    ToggleSwitch *cb_native_menu = nullptr;
    ToggleSwitch *cb_fetch_web_icons = nullptr;
    ToggleSwitch *cb_notify_changes = nullptr;
    ToggleSwitch *cb_notify_updates = nullptr;
    ToggleSwitch *cb_notify_missing = nullptr;
    ToggleSwitch *cb_auto_remove_apps = nullptr;
    QComboBox *combo_lang = nullptr;
    ToggleSwitch *cb_auto_updates = nullptr;
    QPushButton *btn_check_updates = nullptr;


    // ---- Reset & Troubleshoot: backups, reset to standard, factory reset ----------------
    // Backups are written, read and merged on a worker; while one runs the
    // card's actions wait (`_bk_busy`) and `bk_action_finished` follows
    // its outcome on the GUI thread.
    void _toggle_bk_drawer(std::optional<bool> expand = std::nullopt);
    void _set_bk_notice(const QString &message, bool error = false);
    void _refresh_inline_backups(bool summary_only = false);
    QFrame *_build_inline_backup_row(const core::SavedBackupInfo &info, bool is_latest, bool add_top_divider);
    void _on_inline_create_backup();
    void _do_inline_restore(const QString &backup_path, const QString &display_label);
    void _do_inline_delete(const core::SavedBackupInfo &info);
    void _on_inline_import_backup();
    void _toggle_std_reset_confirm();
    void _on_confirm_inline_std_reset();
    void _toggle_reset_drawer(std::optional<bool> expand = std::nullopt);
    void _on_inline_factory_reset();
    bool _bk_busy = false;
    QList<QWidget *> _bk_row_widgets;
    QFrame *bk_header_row = nullptr;
    QLabel *lbl_bk_summary = nullptr;
    QPushButton *btn_inline_backup_now = nullptr;
    QLabel *lbl_bk_chev = nullptr;
    QFrame *bk_drawer = nullptr;
    QLabel *lbl_bk_notice = nullptr;
    QWidget *_bk_rows_container = nullptr;
    QVBoxLayout *_bk_rows_layout = nullptr;
    QPushButton *btn_inline_import_backup = nullptr;
    QPushButton *btn_reset_settings_card = nullptr;
    QFrame *std_reset_confirm_bar = nullptr;
    QPushButton *btn_std_cancel = nullptr;
    QPushButton *btn_std_confirm = nullptr;
    QFrame *reset_header_row = nullptr;
    QLabel *lbl_reset_chev = nullptr;
    QFrame *factory_reset_drawer = nullptr;
    QCheckBox *chk_inline_reset_backup = nullptr;
    QCheckBox *chk_inline_reset_confirm = nullptr;
    QPushButton *btn_inline_factory_reset = nullptr;
Q_SIGNALS:
    // A backup action started from the troubleshooting cards has been told.
    void bk_action_finished();

public:

    // ---- appearance category: the theme tiles and the live dock preview ----------------
    // One tile per theme, in the grid's order; each tile knows its key.
    QList<ThemeCard *> _cards;
    DockLivePreviewWidget *preview_bar = nullptr;
    void _on_lock_center_toggled(bool checked);
    // The live preview again, in the window's theme, style and workspace order.
    void _rebuild_dock_preview();

    // ---- workspaces & start-up: the order card's moves and the start-up list ----------
    QButtonGroup *_startup_group = nullptr;
    QPushButton *btn_ws_top = nullptr;
    QPushButton *btn_ws_up = nullptr;
    QPushButton *btn_ws_down = nullptr;
    QPushButton *btn_ws_bottom = nullptr;
    // One step from the selected row; nothing without a selection.
    void _move_selected_workspace(int delta);
    // Nothing when no row is selected, the target is outside the list or
    // is the selected row; otherwise the row moves and stays selected.
    void _move_selected_workspace_to(int target_row);
    void _update_ws_order_buttons();
    // Refills the start-up list in row order, keeping its workspace (or
    // `initial_id` when it had none), without reporting a change.
    void _sync_startup_combo_from_list(const QString &initial_id = QString());

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void _init_ui();
    void _compose_root_qss();
    QWidget *_build_sidebar();
    QWidget *_build_content_column();
    QWidget *_build_footer(QWidget *parent);
    void _build_all_setting_cards(QWidget *cards_wrap);
    void _build_appearance_cards(QWidget *cards_wrap);
    void _build_workspace_cards();
    void _build_behavior_cards();
    void _build_file_tracking_cards();
    void _build_shortcuts_cards();
    void _build_language_update_cards();
    void _build_troubleshooting_backup_card();
    void _build_troubleshooting_reset_settings_card();
    void _build_troubleshooting_factory_reset_card();
    void _apply_category_and_search();
    void _update_density_buttons();
    void _update_wind_buttons();
    void _on_check_updates_clicked();
    QList<qint64> _order_ids() const;

    // ---- workspaces & start-up: the builders of the two cards ----
    void _build_startup_workspace_card();
    void _build_workspace_order_card();
    void _fill_workspace_order_list();
    void _fit_ws_order_buttons();

    // One settings write; false (after telling the user which setting
    // could not be stored) when it failed.
    bool _write_setting(const QString &key, const QString &value);
    void _report_save_failure(const QString &what, const QString &detail);

    // ---- Reset & Troubleshoot (private) ------------------------------------------------
    bool eventFilter(QObject *watched, QEvent *event) override;
    void set_bk_busy(bool busy);
    // A backup or a restore of the card starts: busy until it has been told.
    WorkInProgress *begin_bk_work();
    void start_inline_restore(const QString &backup_path, const QString &display_label,
                              const core::RestoreOptions &options);
    void finish_inline_restore(bool restored, const QString &display_label);
    void on_pre_reset_backup_finished(const PreResetBackupResult &result);
    // The reset's button and boxes while its backup is written, and after.
    void show_reset_backup_running(bool running);
    void request_reset_and_restart();
    core::OwnedWorker *m_bk_worker = nullptr;
    PreResetBackup *m_pre_reset_backup = nullptr;
    QPointer<WorkInProgress> m_reset_backup_work;
    // The window was closed while the backup before a reset was written:
    // the reset does not go on when the backup comes back.
    bool m_reset_abandoned = false;
    QPushButton *m_save_button = nullptr;
    QPushButton *m_cancel_button = nullptr;
};

} // namespace kestrune::ui::dialogs
