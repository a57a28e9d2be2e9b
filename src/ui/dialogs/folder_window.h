#pragma once

// VirtualFolderWindow: the dialog that shows one virtual folder. The canvas
// runs it modally and follows its changes while it is open.

#include <QDialog>
#include <QString>

#include <memory>

namespace kestrune::core {
class DatabaseManager;
} // namespace kestrune::core

namespace kestrune::ui::dialogs {

class VirtualFolderWindow : public QDialog
{
    Q_OBJECT

public:
    VirtualFolderWindow(std::shared_ptr<core::DatabaseManager> db_manager, qint64 folder_id,
                        const QString &folder_name, QWidget *parent = nullptr);
    ~VirtualFolderWindow() override;

    qint64 folder_id() const { return m_folder_id; }
    // Re-reads the folder's entries into the window.
    void load_folder_items();

Q_SIGNALS:
    // After the window added, removed, relinked or renamed entries.
    void folder_updated();
    // After its show-as-fence switch flipped the folder's fence state.
    void fence_toggled(qint64 folder_id, bool expanded);

private:
    std::shared_ptr<core::DatabaseManager> m_db;
    qint64 m_folder_id = 0;
    QString m_folder_name;
};

} // namespace kestrune::ui::dialogs
