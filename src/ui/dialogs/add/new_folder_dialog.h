#pragma once

// NewFolderDialog: asks for the name of a new virtual folder. It accepts
// only a name that is not blank, and refuses a blank one silently; the
// caller creates the folder.

#include <QDialog>
#include <QString>

class QLineEdit;

namespace kestrune::ui::dialogs {

class NewFolderDialog : public QDialog
{
    Q_OBJECT

public:
    explicit NewFolderDialog(QWidget *parent = nullptr);

    // The entered name, trimmed.
    QString get_name() const;

    QLineEdit *name_edit() const { return m_name; }

public Q_SLOTS:
    // Create Folder and Return: closes as accepted only with a name.
    void _on_accept();
    // The same check as the button, for callers that accept directly.
    void accept() override { _on_accept(); }

private:
    void _init_ui();

    QLineEdit *m_name = nullptr;
};

} // namespace kestrune::ui::dialogs
