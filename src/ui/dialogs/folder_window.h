#pragma once

// VirtualFolderWindow: the dialog that shows one virtual folder, its name
// and its entries, with a switch that shows the folder as a fence on the
// desktop instead. The canvas runs it modally and follows its changes while
// it is open.

#include <QDialog>
#include <QString>

#include <memory>

class QCheckBox;
class QLabel;
class QListWidget;

namespace kestrune::core {
class DatabaseManager;
class VirtualEngine;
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
    // Re-reads the folder's entries and fence state into the window.
    void load_folder_items();

    // The parts a test drives and reads.
    QCheckBox *fence_switch() const { return m_fence_switch; }
    QListWidget *entry_list() const { return m_entries; }
    QLabel *title_label() const { return m_title; }

Q_SIGNALS:
    // After the window added, removed, relinked or renamed entries.
    void folder_updated();
    // After its show-as-fence switch flipped the folder's fence state.
    void fence_toggled(qint64 folder_id, bool expanded);

private:
    void build_ui();
    void on_fence_switch(bool expanded);

    std::shared_ptr<core::DatabaseManager> m_db;
    std::unique_ptr<core::VirtualEngine> m_engine;
    qint64 m_folder_id = 0;
    QString m_folder_name;
    QLabel *m_title = nullptr;
    QLabel *m_count = nullptr;
    QListWidget *m_entries = nullptr;
    QLabel *m_empty = nullptr;
    QCheckBox *m_fence_switch = nullptr;
};

} // namespace kestrune::ui::dialogs
