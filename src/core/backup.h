#pragma once

// The handle on full backups of the program's database. For now it keeps
// the database manager it serves; backing up and restoring arrive with the
// backup feature.

#include <memory>

namespace kestrune::core {

class DatabaseManager;

class BackupManager
{
public:
    // Keeps the manager; nothing else happens.
    explicit BackupManager(std::shared_ptr<DatabaseManager> db_manager);
    DatabaseManager *db_manager() const { return m_db_manager.get(); }

private:
    std::shared_ptr<DatabaseManager> m_db_manager;
};

} // namespace kestrune::core
