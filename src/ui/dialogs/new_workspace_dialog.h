#pragma once

// NewWorkspaceDialog: asks for a new workspace's name, icon, accent colour
// and, optionally, its background. It accepts only a name that is not blank
// and not already in use; the caller creates the workspace.

#include <QDialog>
#include <QSet>
#include <QString>

#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;

namespace kestrune::ui::dialogs {

// What the user chose. The background is left out when none was chosen;
// the caller then uses the default one.
struct NewWorkspaceResult
{
    QString name;
    QString icon;
    QString color;
    std::optional<QString> wallpaper_type{};
    std::optional<QString> wallpaper_value{};
};

class NewWorkspaceDialog : public QDialog
{
    Q_OBJECT

public:
    explicit NewWorkspaceDialog(QWidget *parent = nullptr);

    // The lower-cased names already in use, set by the caller before the
    // dialog runs.
    QSet<QString> taken_names;

    // The choice, the name trimmed, once the dialog closed as accepted with
    // a name; nothing otherwise.
    std::optional<NewWorkspaceResult> get_result() const;

    // The parts a test drives and reads.
    QLineEdit *name_edit() const { return m_name; }
    QLineEdit *icon_edit() const { return m_icon; }
    QLineEdit *color_edit() const { return m_color; }
    QComboBox *wallpaper_type_box() const { return m_wallpaper_type; }
    QLineEdit *wallpaper_value_edit() const { return m_wallpaper_value; }
    QLabel *error_label() const { return m_error; }

public Q_SLOTS:
    // Closes as accepted only with a free name; else says why and stays open.
    void accept() override;

private:
    void show_error(const QString &text);

    QLineEdit *m_name = nullptr;
    QLineEdit *m_icon = nullptr;
    QLineEdit *m_color = nullptr;
    QComboBox *m_wallpaper_type = nullptr;
    QLineEdit *m_wallpaper_value = nullptr;
    QLabel *m_error = nullptr;
};

} // namespace kestrune::ui::dialogs
