#include "ui/dialogs/folder_window.h"

#include "core/database.h"

namespace kestrune::ui::dialogs {

VirtualFolderWindow::VirtualFolderWindow(std::shared_ptr<core::DatabaseManager> db_manager, qint64 folder_id,
                                         const QString &folder_name, QWidget *parent)
    : QDialog(parent)
    , m_db(std::move(db_manager))
    , m_folder_id(folder_id)
    , m_folder_name(folder_name)
{
    setWindowTitle(folder_name);
}

VirtualFolderWindow::~VirtualFolderWindow() = default;

void VirtualFolderWindow::load_folder_items()
{
}

} // namespace kestrune::ui::dialogs
