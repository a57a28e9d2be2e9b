/*
 * Gives each test its own SQLite file and an engine over the same database manager, so the rows
 * written here are the rows the engine works on. Writes go through exec(), which runs one
 * statement in a transaction of its own, and single values come back through scalar(). The add
 * helpers insert a row and then ask lastId() for its id, which later calls take to tie items,
 * folders and files together. Optional fields pass through opt(), which turns an unset one into
 * NULL.
 */
#pragma once

// A real database file in a temporary folder, emptied of the workspaces a
// new database starts with, and small helpers that write rows directly, so
// a tracking or removal test states exactly the rows it is about.

#include "core/storage/database.h"
#include "core/engine/engine.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QString>
#include <QVariant>

#include <memory>
#include <optional>

namespace kestrune::test {

class TrackingDb : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_dir = makeTempDir(QStringLiteral("tracking"));
        m_db = std::make_shared<core::DatabaseManager>(m_dir + QStringLiteral("/kestrune.db"));
        exec(QStringLiteral("DELETE FROM workspaces"));
        // SQLite keeps its AUTOINCREMENT counters here. With them gone, such a table numbers from
        // 1 again once it is empty, whatever rows it held before.
        exec(QStringLiteral("DELETE FROM sqlite_sequence"));
        // Built only after the deletes, so the engine starts on the emptied database.
        m_engine = std::make_unique<core::VirtualEngine>(m_db);
    }

    // Valid only once SetUp() has run; before that the pointer is null.
    core::VirtualEngine &engine() { return *m_engine; }
    const QString &dir() const { return m_dir; }

    int exec(const QString &sql, const QVariantList &params = {})
    {
        return m_db->transaction([&](core::Connection &conn) { return conn.execute(sql, params); });
    }

    // First column of the first row. Without a row the variant is invalid, which toLongLong()
    // reads as 0 and toString() as an empty string.
    QVariant scalar(const QString &sql, const QVariantList &params = {})
    {
        return m_db->connection([&](core::Connection &conn) {
            const std::optional<core::Row> row = conn.query_one(sql, params);
            return row ? row->at(0) : QVariant();
        });
    }

    // The name is joined into the SQL because a placeholder can stand for a value but not for a
    // table.
    qint64 count(const QString &table) { return scalar(QStringLiteral("SELECT COUNT(*) FROM ") + table).toLongLong(); }

    // Names the new row only if read before anything else is inserted into the table. On an empty
    // table MAX gives NULL, so the result is 0.
    qint64 lastId(const QString &table)
    {
        return scalar(QStringLiteral("SELECT MAX(id) FROM ") + table).toLongLong();
    }

    // The uuid follows from the name: "Work" gets "ws-Work", so two workspaces of one name would
    // share a uuid.
    qint64 addWorkspace(const QString &name)
    {
        exec(QStringLiteral("INSERT INTO workspaces (name, uuid) VALUES (?, ?)"),
             {name, QStringLiteral("ws-") + name});
        return lastId(QStringLiteral("workspaces"));
    }

    // Designated initializers must follow the declaration order, so moving a member can break the
    // callers that name them.
    struct Item
    {
        QString item_type = QStringLiteral("FILE");
        QString name{};
        QString target_path{};
        std::optional<QString> dna{};
        std::optional<QString> missing_silenced_path{};
        std::optional<QString> item_uuid{};
        std::optional<qint64> vol_serial{};
        std::optional<qint64> file_index{};
        std::optional<QString> source_lnk_path{};
    };

    qint64 addItem(qint64 workspaceId, const Item &item)
    {
        // Values bind by position: a new column needs its name, its placeholder and its value at
        // the same place in all three lists.
        exec(QStringLiteral("INSERT INTO workspace_desktop_items (workspace_id, item_type, name, target_path, dna, "
                            "missing_silenced_path, item_uuid, vol_serial, file_index, source_lnk_path) "
                            "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
             {workspaceId, item.item_type, item.name, item.target_path, opt(item.dna),
              opt(item.missing_silenced_path), opt(item.item_uuid), opt(item.vol_serial), opt(item.file_index),
              opt(item.source_lnk_path)});
        return lastId(QStringLiteral("workspace_desktop_items"));
    }

    qint64 addItem(qint64 workspaceId, const QString &type, const QString &name, const QString &target)
    {
        return addItem(workspaceId, Item{.item_type = type, .name = name, .target_path = target});
    }

    // Without a parent id, parent_id is stored as NULL.
    qint64 addFolder(qint64 workspaceId, const QString &name, std::optional<qint64> parentId = std::nullopt)
    {
        exec(QStringLiteral("INSERT INTO virtual_folders (workspace_id, parent_id, name) VALUES (?, ?, ?)"),
             {workspaceId, opt(parentId), name});
        return lastId(QStringLiteral("virtual_folders"));
    }

    struct Entry
    {
        QString original_path{};
        QString filename{};
        QString extension{};
        qint64 size_bytes = 0;
        QString status = QStringLiteral("ACTIVE");
        std::optional<QString> dna{};
        std::optional<QString> missing_silenced_path{};
        std::optional<QString> item_uuid{};
        std::optional<qint64> vol_serial{};
        std::optional<qint64> file_index{};
    };

    qint64 addEntry(const Entry &entry)
    {
        // Twelve columns but ten bound values: mtime and ctime are the literal zeros in the
        // statement.
        exec(QStringLiteral("INSERT INTO indexed_files (original_path, filename, extension, size_bytes, mtime, ctime, "
                            "status, dna, missing_silenced_path, item_uuid, vol_serial, file_index) "
                            "VALUES (?, ?, ?, ?, 0, 0, ?, ?, ?, ?, ?, ?)"),
             {entry.original_path, entry.filename, entry.extension, entry.size_bytes, entry.status, opt(entry.dna),
              opt(entry.missing_silenced_path), opt(entry.item_uuid), opt(entry.vol_serial), opt(entry.file_index)});
        return lastId(QStringLiteral("indexed_files"));
    }

    // Writes only the row: no file is created, and the name and extension are not derived from the
    // path. The size stays 0 and the status ACTIVE.
    qint64 addEntry(const QString &path, const QString &filename, const QString &extension)
    {
        return addEntry(Entry{.original_path = path, .filename = filename, .extension = extension});
    }

    // Both ids have the same type, so swapped arguments would still compile; the folder comes
    // first.
    void link(qint64 folderId, qint64 fileId)
    {
        exec(QStringLiteral("INSERT INTO virtual_folder_items (virtual_folder_id, file_id) VALUES (?, ?)"),
             {folderId, fileId});
    }

    // Empty when the row is gone, which tells a deleted entry from one whose status changed.
    QString entryStatus(qint64 fileId)
    {
        return scalar(QStringLiteral("SELECT status FROM indexed_files WHERE id = ?"), {fileId}).toString();
    }

    bool itemExists(qint64 itemId)
    {
        return scalar(QStringLiteral("SELECT COUNT(*) FROM workspace_desktop_items WHERE id = ?"), {itemId})
                   .toLongLong()
            == 1;
    }

    // Counts across all folders: a file linked into two of them gives 2.
    qint64 linkCount(qint64 fileId)
    {
        return scalar(QStringLiteral("SELECT COUNT(*) FROM virtual_folder_items WHERE file_id = ?"), {fileId})
            .toLongLong();
    }

    // A real file (or folder when the name ends in "/") below the test folder.
    QString makeFile(const QString &relative, const QByteArray &bytes = QByteArrayLiteral("x"))
    {
        const QString path = m_dir + u'/' + relative;
        if (relative.endsWith(u'/')) {
            QDir().mkpath(path);
            // The slash only marks a folder and is cut from the result: "a/b/" comes back as a
            // path ending in "a/b". The bytes are ignored here.
            return path.chopped(1);
        }
        writeFile(path, bytes);
        return path;
    }

    // An optional holding an empty string still counts as set; only an unset one becomes the
    // invalid variant.
    static QVariant opt(const std::optional<QString> &value) { return value ? QVariant(*value) : QVariant(); }
    static QVariant opt(const std::optional<qint64> &value) { return value ? QVariant(*value) : QVariant(); }

    QString m_dir;
    // Members are destroyed in reverse order, so the engine goes before the fixture lets go of the
    // database.
    std::shared_ptr<core::DatabaseManager> m_db;
    std::unique_ptr<core::VirtualEngine> m_engine;
};

} // namespace kestrune::test
