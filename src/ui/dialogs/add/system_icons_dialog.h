#pragma once

// WindowsSystemIconsDialog: one check box per entry of the platform's
// system-icon catalogue (the name is the platform interface's, kept on
// every profile), two columns filled row by row. An entry present on the
// workspace opens checked. Apply reports the newly checked and the
// unchecked entries in one icons_updated, always, then icons_selected with
// the added ones, then accepts; Cancel, Esc and the close button report
// nothing. The dialog changes nothing itself.

#include "ui/dialogs/add/system_icon_presence.h"

#include <QDialog>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <memory>

class QCheckBox;
class QPushButton;

namespace kestrune::platform {
class WindowsIntegration;
}

namespace kestrune::ui::dialogs {

class WindowsSystemIconsDialog : public QDialog
{
    Q_OBJECT

public:
    // The catalogue is read once from the dialog's platform object (its
    // own for the current profile when `win` is not given). The sets may
    // come in any case and with blanks around.
    explicit WindowsSystemIconsDialog(QWidget *parent = nullptr, const QSet<QString> &existing_targets = {},
                                      const QSet<QString> &existing_names = {},
                                      std::shared_ptr<platform::WindowsIntegration> win = {});
    // The same over a catalogue the caller already holds.
    WindowsSystemIconsDialog(QWidget *parent, const QSet<QString> &existing_targets,
                             const QSet<QString> &existing_names, const QList<SystemIconEntry> &catalogue,
                             std::shared_ptr<platform::WindowsIntegration> win = {});
    ~WindowsSystemIconsDialog() override;

    // The check box of the entry with this id, or null.
    QCheckBox *check_box(const QString &id) const { return m_checkboxes.value(id); }
    const QList<SystemIconEntry> &catalog() const { return m_catalog; }
    const QSet<QString> &initial_checked_ids() const { return m_initial_checked_ids; }

    void _select_all();
    void _clear_all();
    void _on_apply_selected();
    void _on_add_selected() { _on_apply_selected(); }

    QPushButton *btn_sel_all = nullptr;
    QPushButton *btn_clear_all = nullptr;
    QPushButton *btn_apply = nullptr;
    // The same button as btn_apply.
    QPushButton *btn_add = nullptr;

Q_SIGNALS:
    void icons_updated(const QList<kestrune::ui::dialogs::SystemIconEntry> &added,
                       const QList<kestrune::ui::dialogs::SystemIconEntry> &removed);
    void icons_selected(const QList<kestrune::ui::dialogs::SystemIconEntry> &added);

private:
    void set_up(const QSet<QString> &existing_targets, const QSet<QString> &existing_names);
    void _init_ui();

    std::shared_ptr<platform::WindowsIntegration> m_win;
    QHash<QString, QCheckBox *> m_checkboxes;
    QList<SystemIconEntry> m_catalog;
    QSet<QString> m_existing_targets;
    QSet<QString> m_existing_names;
    QSet<QString> m_initial_checked_ids;
    QString m_checkmark_path;
};

} // namespace kestrune::ui::dialogs
