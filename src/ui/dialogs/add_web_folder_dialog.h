#pragma once

// AddWebFolderDialog: asks for a website shortcut's address and name. It
// accepts only with an address, and fills a blank name from the address.

#include <QDialog>
#include <QString>

#include <utility>

class QLabel;
class QLineEdit;

namespace kestrune::ui::dialogs {

class AddWebFolderDialog : public QDialog
{
    Q_OBJECT

public:
    explicit AddWebFolderDialog(QWidget *parent = nullptr);

    // (name, address): the name trimmed; the address trimmed, with
    // "https://" in front unless it is empty or already starts with
    // "http://", "https://" or "ftp://".
    std::pair<QString, QString> get_data() const;

    // The address as get_data hands it back.
    static QString complete_address(const QString &typed);

    // The parts a test drives and reads.
    QLineEdit *name_edit() const { return m_name; }
    QLineEdit *address_edit() const { return m_address; }
    QLabel *error_label() const { return m_error; }

public Q_SLOTS:
    // Closes as accepted only with an address; else says why and stays open.
    void accept() override;

private:
    QLineEdit *m_name = nullptr;
    QLineEdit *m_address = nullptr;
    QLabel *m_error = nullptr;
};

} // namespace kestrune::ui::dialogs
