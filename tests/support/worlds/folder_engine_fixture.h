#pragma once

// A real database file in a temporary folder for the virtual-folder engine
// tests, emptied of the workspaces a new database starts with and given two
// workspaces of its own (ids 1 and 2), so every case sets up exactly the
// rows it talks about.

#include "core/storage/database.h"
#include "core/engine/engine.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <memory>

namespace kestrune::test {

class FolderEngineFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_dir = makeTempDir(QStringLiteral("engine"));
        m_path = m_dir + QStringLiteral("/kestrune.db");
        m_db = std::make_shared<core::DatabaseManager>(m_path);
        exec(QStringLiteral("DELETE FROM workspaces"));
        exec(QStringLiteral("DELETE FROM sqlite_sequence"));
        exec(QStringLiteral("INSERT INTO workspaces (id, uuid, name, display_order) VALUES (1, 'w1', 'One', 1)"));
        exec(QStringLiteral("INSERT INTO workspaces (id, uuid, name, display_order) VALUES (2, 'w2', 'Two', 2)"));
        m_engine = std::make_unique<core::VirtualEngine>(m_db);
    }

    int exec(const QString &sql, const QVariantList &params = {})
    {
        return m_db->transaction([&](core::Connection &conn) { return conn.execute(sql, params); });
    }

    QVariant scalar(const QString &sql, const QVariantList &params = {})
    {
        return m_db->connection([&](core::Connection &conn) {
            const auto row = conn.query_one(sql, params);
            return row ? row->at(0) : QVariant();
        });
    }

    qint64 count(const QString &table, const QString &where = QStringLiteral("1"), const QVariantList &params = {})
    {
        return scalar(QStringLiteral("SELECT COUNT(*) FROM ") + table + QStringLiteral(" WHERE ") + where, params)
            .toLongLong();
    }

    qint64 addItem(qint64 workspace, const QString &name, const QString &target)
    {
        exec(QStringLiteral("INSERT INTO workspace_desktop_items (workspace_id, item_type, name, target_path) "
                            "VALUES (?, 'VIRTUAL_FOLDER', ?, ?)"),
             {workspace, name, target});
        return scalar(QStringLiteral("SELECT MAX(id) FROM workspace_desktop_items")).toLongLong();
    }

    qint64 addIndexed(qint64 id, const QString &path, const QString &name = QStringLiteral("f"),
                      const QString &status = QStringLiteral("ACTIVE"), const QString &extension = QStringLiteral("txt"))
    {
        exec(QStringLiteral("INSERT INTO indexed_files (id, original_path, filename, extension, size_bytes, mtime, "
                            "ctime, status) VALUES (?, ?, ?, ?, 1, 1.0, 1.0, ?)"),
             {id, path, name, extension, status});
        return id;
    }

    void link(qint64 folder, qint64 file, const QVariant &order)
    {
        exec(QStringLiteral("INSERT INTO virtual_folder_items (virtual_folder_id, file_id, manual_order) "
                            "VALUES (?, ?, ?)"),
             {folder, file, order});
    }

    // Turns the database file into a folder: any connection opened after
    // this throws, so a call that must not touch the database can be
    // checked by simply making it.
    void makeDatabaseUnreachable()
    {
        m_engine.reset();
        const auto db = m_db;
        QFile::remove(m_path);
        QFile::remove(m_path + QStringLiteral("-wal"));
        QFile::remove(m_path + QStringLiteral("-shm"));
        QDir().mkpath(m_path);
        m_engine = std::make_unique<core::VirtualEngine>(db);
    }

    QString m_dir;
    QString m_path;
    std::shared_ptr<core::DatabaseManager> m_db;
    std::unique_ptr<core::VirtualEngine> m_engine;
};

} // namespace kestrune::test
