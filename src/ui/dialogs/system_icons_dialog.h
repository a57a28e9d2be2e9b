#pragma once

// WindowsSystemIconsDialog: one tick box per entry of the platform's
// system-icon catalogue (the name is the platform interface's, kept on
// every profile). An entry present on the workspace opens ticked. The
// apply button reports the newly ticked and the unticked entries in one
// icons_updated, always, then icons_selected with the ticked ones, then
// closes; Cancel closes and reports nothing.

#include "ui/dialogs/system_icon_presence.h"

#include <QDialog>
#include <QList>
#include <QSet>
#include <QString>

class QCheckBox;

namespace kestrune::ui::dialogs {

class WindowsSystemIconsDialog : public QDialog
{
    Q_OBJECT

public:
    WindowsSystemIconsDialog(QWidget *parent, const QSet<QString> &existing_targets,
                             const QSet<QString> &existing_names, const QList<SystemIconEntry> &catalogue);
    ~WindowsSystemIconsDialog() override;

    // The tick box of the entry with this id, or null.
    QCheckBox *check_box(const QString &id) const;
    void select_all();
    void clear_all();
    // What the apply button does.
    void apply_changes();

Q_SIGNALS:
    void icons_updated(const QList<kestrune::ui::dialogs::SystemIconEntry> &to_add,
                       const QList<kestrune::ui::dialogs::SystemIconEntry> &to_remove);
    void icons_selected(const QList<kestrune::ui::dialogs::SystemIconEntry> &to_add);

private:
    QList<SystemIconEntry> m_catalogue;
    QList<QCheckBox *> m_boxes; // one per catalogue entry, same order
    QSet<QString> m_ticked_at_opening;
};

} // namespace kestrune::ui::dialogs
