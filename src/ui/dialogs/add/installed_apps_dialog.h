#pragma once

// InstalledAppsDialog: the picker of the installed programs. It lists the
// system's programs in a searchable table, marks those already present (a
// program whose trimmed, lower-cased target or name is among the known
// sets) and hands the chosen ones back through apps_selected, once per
// double-click or press of the add button; it stays open for more.
//
// The list comes from the dialog's own platform object. Where both
// program lists are cached, or the platform is not Windows, it is one call
// while the dialog is built; otherwise the missing lists are fetched by
// loader tasks and merged as their batches arrive. Icons are filled in a
// few rows per timer tick, from the top.

#include "ui/dialogs/add/installed_apps_model.h"

#include <QDialog>
#include <QList>
#include <QSet>
#include <QString>

#include <memory>
#include <optional>

class QCloseEvent;
class QLabel;
class QLineEdit;
class QModelIndex;
class QPushButton;
class QTableView;
class QTimer;

namespace kestrune::platform {
class WindowsIntegration;
}

namespace kestrune::ui::dialogs {

struct AppsLoadState;

class InstalledAppsDialog : public QDialog
{
    Q_OBJECT

public:
    // `existing_targets` and `existing_names` are copied: the caller's sets
    // never see what the dialog adds. Without `win` the dialog makes its
    // own platform object for the current profile.
    explicit InstalledAppsDialog(QWidget *parent = nullptr, const QSet<QString> &existing_targets = {},
                                 const QSet<QString> &existing_names = {},
                                 std::shared_ptr<platform::WindowsIntegration> win = {});
    ~InstalledAppsDialog() override;

    void done(int result) override;

    // Whether this program counts as already added.
    bool _is_app_added(const QString &name, const QString &path_str) const;

    // The program list is replaced by `apps`, shown under the current
    // filter (callers and tests that already hold a list).
    void set_applications(const QList<AppPick> &apps);
    // Selects exactly these rows (in table order) and presses the add
    // button; returns how many programs were handed over.
    int add_rows(const QList<int> &rows);

    // ---- the steps the widgets are wired to --------------------------------
    void _on_apps_batch_loaded(const QList<AppPick> &apps_batch, bool _unused);
    void _filter_apps(const QString &query);
    void _populate_table(const QList<AppPick> &apps);
    void _load_next_icon_batch();
    void _mark_row_added(int row);
    void _on_row_double_clicked(const QModelIndex &index);
    void _on_add_selected_clicked();

    // ---- state, for the tests ----------------------------------------------
    const std::shared_ptr<platform::WindowsIntegration> &win() const { return m_win; }
    const QSet<QString> &existing_targets() const { return m_existing_targets; }
    const QSet<QString> &existing_names() const { return m_existing_names; }
    const QList<AppPick> &all_apps() const { return m_all_apps; }
    const QList<AppPick> &current_filtered_apps() const { return m_current_filtered_apps; }
    std::optional<int> pending_batches() const { return m_pending_batches; }
    bool closing() const;
    int icon_queue_row() const { return m_icon_queue_row; }
    QTimer *icon_timer() const { return m_icon_timer; }
    // How many loader tasks this dialog started.
    int loaders_started() const { return m_loaders_started; }

    QLineEdit *search_input = nullptr;
    QTableView *table = nullptr;
    InstalledAppsModel *model = nullptr;
    QLabel *feedback_lbl = nullptr;
    QPushButton *btn_done = nullptr;
    QPushButton *btn_add = nullptr;

Q_SIGNALS:
    void apps_selected(const QList<kestrune::ui::dialogs::AppPick> &apps);
    // One loader's result, raised on the GUI thread.
    void _apps_batch_loaded(const QList<kestrune::ui::dialogs::AppPick> &apps_batch, bool _unused);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void _init_ui();
    void _load_apps();
    void load_synchronously(bool with_options);
    void start_loader(bool start_menu);
    void show_feedback(const QString &text, const char *colour);

    std::shared_ptr<platform::WindowsIntegration> m_win;
    QSet<QString> m_existing_targets;
    QSet<QString> m_existing_names;
    QList<AppPick> m_all_apps;
    QList<AppPick> m_current_filtered_apps;
    std::shared_ptr<AppsLoadState> m_load_state;
    int m_icon_queue_row = 0;
    QTimer *m_icon_timer = nullptr;
    std::optional<int> m_pending_batches;
    int m_loaders_started = 0;
};

} // namespace kestrune::ui::dialogs
