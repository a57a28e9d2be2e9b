#include "core/backup.h"

#include <utility>

namespace kestrune::core {

BackupManager::BackupManager(std::shared_ptr<DatabaseManager> db_manager)
    : m_db_manager(std::move(db_manager))
{
}

} // namespace kestrune::core
