#pragma once

// WallpaperSelectionDialog: the background picker of one workspace, preset
// to its current wallpaper. Applying emits wallpaper_applied with the choice
// and then closes the dialog as accepted; the caller stores the choice.

#include <QDialog>
#include <QString>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;

namespace kestrune::ui::dialogs {

class WallpaperSelectionDialog : public QDialog
{
    Q_OBJECT

public:
    WallpaperSelectionDialog(const QString &current_type, const QString &current_value,
                             const QString &workspace_name, QWidget *parent = nullptr);

    // The parts a test drives and reads.
    QComboBox *type_box() const { return m_type; }
    QLineEdit *value_edit() const { return m_value; }
    QCheckBox *apply_to_all_box() const { return m_apply_to_all; }
    QLabel *workspace_label() const { return m_workspace; }

public Q_SLOTS:
    // Emits the choice, then closes as accepted. A choice without a value
    // is refused and the dialog stays open.
    void apply();

Q_SIGNALS:
    // "COLOR" or "IMAGE", the value trimmed, and whether every workspace
    // gets it.
    void wallpaper_applied(const QString &wallpaper_type, const QString &wallpaper_value, bool apply_to_all);

private:
    QComboBox *m_type = nullptr;
    QLineEdit *m_value = nullptr;
    QCheckBox *m_apply_to_all = nullptr;
    QLabel *m_workspace = nullptr;
};

} // namespace kestrune::ui::dialogs
