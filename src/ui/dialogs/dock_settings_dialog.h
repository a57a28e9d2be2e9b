#pragma once

// DockSettingsDialog: the program's settings window, as far as the dock
// follows it. It remembers the saved theme, density and fence opacity when
// it opens, so that closing it without saving takes back every preview the
// dock and the fences showed meanwhile.

#include <QDialog>
#include <QString>

#include <memory>
#include <optional>

class QDialogButtonBox;

namespace kestrune::core {
class DatabaseManager;
}

namespace kestrune::ui::dialogs {

class DockSettingsDialog : public QDialog
{
    Q_OBJECT

public:
    // Without `backups_dir` the standard backups folder.
    explicit DockSettingsDialog(std::shared_ptr<core::DatabaseManager> db, QWidget *parent = nullptr,
                                std::optional<QString> backups_dir = std::nullopt);

    // What Cancel brings back: the values stored when the window opened.
    QString initial_theme() const { return m_initial_theme; }
    QString initial_density() const { return m_initial_density; }
    int initial_fence_opacity() const { return m_initial_fence_opacity; }
    QString backups_dir() const { return m_backups_dir; }
    QDialogButtonBox *buttons() const { return m_buttons; }

    // The backup manager on this window's backups folder; a restore in it
    // is passed on as this window's own `backup_restored`.
    void open_backup_manager();

    // Runs the factory reset window over this one, passing on its
    // restores; once a reset is under way this window closes unsaved.
    void _open_factory_reset();

public Q_SLOTS:
    // Save: the settings are written, the dock is told, the window closes.
    void accept() override;
    // Cancel, Esc and the close button: the opening values are previewed
    // again before the window closes.
    void reject() override;

Q_SIGNALS:
    void theme_preview(const QString &theme_key, const QString &density_mode);
    void fence_opacity_preview(int percent);
    void settings_applied();
    void backup_restored();

private:
    std::shared_ptr<core::DatabaseManager> m_db;
    QString m_backups_dir;
    QString m_initial_theme;
    QString m_initial_density;
    int m_initial_fence_opacity = 0;
    QDialogButtonBox *m_buttons = nullptr;
};

} // namespace kestrune::ui::dialogs
