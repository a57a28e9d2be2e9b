/*
 * Gives each test case its own database, with one DatabaseManager shared by the engine and the
 * helpers, so rows written by either are visible to the other. The insert helpers run raw SQL in a
 * transaction and return the new row id, which later calls take as workspace, folder or file id.
 * Checks read single values back through scalar().
 */
#pragma once

// A real database file in a temporary folder with an engine on it, plus the
// small direct reads and writes engine tests use to set up and check rows
// without going through the operation under test.

#include "core/storage/database.h"
#include "core/engine/engine.h"
#include "core/storage/sqlite.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <QVariant>

#include <memory>

namespace kestrune::test {

class EngineFixture : public ::testing::Test
{
protected:
    EngineFixture()
        : m_dir(makeTempDir(QStringLiteral("engine")))
        , m_dbPath(m_dir + QStringLiteral("/kestrune.db"))
        , m_db(std::make_shared<core::DatabaseManager>(m_dbPath))
        , m_engine(m_db)
    {
    }

    qint64 addWorkspace(const QString &name)
    {
        return m_db->transaction([&](core::Connection &conn) {
            conn.execute(QStringLiteral("INSERT INTO workspaces (name) VALUES (?)"), {name});
            // Read inside the transaction, on the connection that did the insert, because SQLite
            // keeps the last row id per connection.
            return conn.last_insert_rowid();
        });
    }

    // Inserts a bare item row; every tracking column stays NULL.
    qint64 insertItem(qint64 workspace_id, const QString &name, const QString &target_path,
                      const QString &item_type = QStringLiteral("FILE"), const QVariant &item_uuid = QVariant())
    {
        return m_db->transaction([&](core::Connection &conn) {
            conn.execute(QStringLiteral("INSERT INTO workspace_desktop_items "
                                        "(workspace_id, item_type, name, target_path, item_uuid) VALUES (?, ?, ?, ?, ?)"),
                         {workspace_id, item_type, name, target_path, item_uuid});
            return conn.last_insert_rowid();
        });
    }

    // Size and both times are stored as 0, so a test that depends on them has to set them itself,
    // for example through exec().
    qint64 insertEntry(const QString &original_path, const QString &filename, const QString &extension,
                       const QString &status = QStringLiteral("ACTIVE"), const QVariant &item_uuid = QVariant())
    {
        return m_db->transaction([&](core::Connection &conn) {
            conn.execute(QStringLiteral("INSERT INTO indexed_files (original_path, filename, extension, size_bytes, "
                                        "mtime, ctime, status, item_uuid) VALUES (?, ?, ?, 0, 0, 0, ?, ?)"),
                         {original_path, filename, extension, status, item_uuid});
            return conn.last_insert_rowid();
        });
    }

    qint64 addFolder(qint64 workspace_id, const QString &name)
    {
        return m_db->transaction([&](core::Connection &conn) {
            conn.execute(QStringLiteral("INSERT INTO virtual_folders (workspace_id, name) VALUES (?, ?)"),
                         {workspace_id, name});
            return conn.last_insert_rowid();
        });
    }

    // Both ids must come from earlier inserts: folder_id from addFolder(), file_id from
    // insertEntry().
    void linkEntry(qint64 folder_id, qint64 file_id, qint64 manual_order)
    {
        exec(QStringLiteral("INSERT INTO virtual_folder_items (virtual_folder_id, file_id, manual_order) "
                            "VALUES (?, ?, ?)"),
             {folder_id, file_id, manual_order});
    }

    void exec(const QString &sql, const QVariantList &params = {})
    {
        m_db->transaction([&](core::Connection &conn) { conn.execute(sql, params); });
    }

    // First column of the first row. A query without rows gives an invalid QVariant, which
    // toLongLong() turns into 0, so check isValid() where a missing row and a stored 0 must
    // differ.
    QVariant scalar(const QString &sql, const QVariantList &params = {})
    {
        return m_db->connection([&](core::Connection &conn) {
            const auto row = conn.query_one(sql, params);
            return row ? row->at(0) : QVariant();
        });
    }

    QVariant itemColumn(qint64 item_id, const QString &column)
    {
        // SQL placeholders bind values, not identifiers, so the column name is pasted into the
        // text while the id is bound.
        return scalar(QStringLiteral("SELECT %1 FROM workspace_desktop_items WHERE id = ?").arg(column), {item_id});
    }

    qint64 countRows(const QString &table)
    {
        return scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)).toLongLong();
    }

    QString m_dir;
    QString m_dbPath;
    std::shared_ptr<core::DatabaseManager> m_db;
    // Members are built in declaration order: the folder, the path inside it, the database on that
    // path, then the engine. Moving one above what it is built from would read a member not yet
    // constructed.
    core::VirtualEngine m_engine;
};

} // namespace kestrune::test
