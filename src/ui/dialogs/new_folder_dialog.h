#pragma once

// NewFolderDialog: asks for the name of a new virtual folder. It accepts
// only a name that is not blank; the caller creates the folder.

#include <QDialog>
#include <QString>

class QLabel;
class QLineEdit;

namespace kestrune::ui::dialogs {

class NewFolderDialog : public QDialog
{
    Q_OBJECT

public:
    explicit NewFolderDialog(QWidget *parent = nullptr);

    // The entered name, trimmed.
    QString get_name() const;

    // The parts a test drives and reads.
    QLineEdit *name_edit() const { return m_name; }
    QLabel *error_label() const { return m_error; }

public Q_SLOTS:
    // Closes as accepted only with a name; else says why and stays open.
    void accept() override;

private:
    QLineEdit *m_name = nullptr;
    QLabel *m_error = nullptr;
};

} // namespace kestrune::ui::dialogs
