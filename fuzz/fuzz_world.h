#pragma once

// What every fuzz target shares: a throwaway database in a folder of its
// own, a quiet log (a line per input would drown the fuzzer), and a check
// that aborts with a message so the fuzzer keeps the input that broke it.

#include "core/storage/database.h"
#include "core/storage/sqlite.h"

#include <QLoggingCategory>
#include <QStringList>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace kestrune::fuzz {

inline void must(bool holds, const char *what)
{
    if (!holds) {
        std::fprintf(stderr, "fuzz check failed: %s\n", what);
        std::abort();
    }
}

// The rows a restore or an import could add or change, table by table.
inline QStringList row_counts(core::DatabaseManager &db)
{
    return db.connection([](core::Connection &conn) {
        QStringList counts;
        for (const char *table : {"workspaces", "virtual_folders", "virtual_folder_items", "workspace_desktop_items",
                                  "smart_rules", "user_settings"})
            counts << conn.query_one(QStringLiteral("SELECT COUNT(*) FROM ") + QLatin1String(table))->at(0).toString();
        return counts;
    });
}

class World
{
public:
    World()
    {
        QLoggingCategory::setFilterRules(QStringLiteral("*=false"));
        must(m_dir.isValid(), "a temporary folder");
        reset();
    }

    // A fresh database with two workspaces and a few items, so an incoming
    // file has something to match and merge with.
    void reset()
    {
        m_db.reset();
        QFile::remove(m_dir.filePath(QStringLiteral("fuzz.db")));
        m_db = std::make_shared<core::DatabaseManager>(m_dir.filePath(QStringLiteral("fuzz.db")));
        m_db->transaction([](core::Connection &conn) {
            conn.execute(QStringLiteral("DELETE FROM workspaces"));
            conn.execute(QStringLiteral("INSERT INTO workspaces (id, uuid, name, display_order) VALUES"
                                        " (1, '00000000-0000-4000-8000-000000000001', 'Work', 0),"
                                        " (2, '00000000-0000-4000-8000-000000000002', 'Home', 1)"));
            conn.execute(QStringLiteral("INSERT INTO workspace_desktop_items (workspace_id, item_type, name, target_path)"
                                        " VALUES (1, 'FILE', 'Notes', '/home/u/notes.txt'),"
                                        " (1, 'APP', 'Tool', '/opt/tool/run.sh'), (2, 'LINK', 'Site', 'https://x.org')"));
            conn.execute(QStringLiteral("INSERT INTO virtual_folders (id, workspace_id, name) VALUES (7, 1, 'Inbox')"));
        });
    }

    std::shared_ptr<core::DatabaseManager> db() const { return m_db; }
    QString path(const char *name) const { return m_dir.filePath(QString::fromLatin1(name)); }

private:
    QTemporaryDir m_dir;
    std::shared_ptr<core::DatabaseManager> m_db;
};

} // namespace kestrune::fuzz
