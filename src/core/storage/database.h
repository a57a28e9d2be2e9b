#pragma once

// The one owner of the program's SQLite database. Every block of work runs
// on its thread's kept connection (opened once, closed when the thread
// ends); a write block commits whole or rolls back whole; settings are read
// through a whole-table cache that is trusted only while the database file
// and its write-ahead log look unchanged.

#include "core/storage/kept_connections.h"
#include "core/storage/sqlite.h"
#include "core/storage/target_notes.h"
#include "core/storage/write_turnstile.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <array>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>
#include <utility>

namespace kestrune::core {

class DatabaseManager
{
public:
    // mtime of the database file (ns), its size, mtime of its "-wal" file
    // (ns), that file's size. The log pair is (0, 0) when there is no log.
    using FileSignature = std::array<qint64, 4>;

    explicit DatabaseManager(const QString &db_path = QStringLiteral(":memory:"));
    explicit DatabaseManager(const char *db_path);
    explicit DatabaseManager(const std::filesystem::path &db_path);
    ~DatabaseManager();

    DatabaseManager(const DatabaseManager &) = delete;
    DatabaseManager &operator=(const DatabaseManager &) = delete;

    // The database file's path, or ":memory:" for the shared in-memory database.
    const QString &db_path() const;

    // A new, prepared connection owned by the caller.
    Connection create_connection() const;

    // Read block: runs work(Connection&) on the thread's kept connection and
    // rolls back what it did not commit; returns what work returns. Errors
    // pass through unchanged and nothing is logged; the connection of a
    // failed block is closed, not kept.
    template<class F>
    auto connection(F &&work) -> std::invoke_result_t<F, Connection &>
    {
        KeptConnections::Lease lease = m_kept->acquire();
        try {
            return std::invoke(std::forward<F>(work), lease.connection());
        } catch (...) {
            lease.discard();
            throw;
        }
    }

    // Write block: runs work(Connection&) on the thread's kept connection,
    // commits at a normal end, rolls back (and logs) on any error, including
    // a failed commit, and rethrows it. The connection is free again (or,
    // after an error, closed) before the settings cache is dropped.
    template<class F>
    auto transaction(F &&work) -> std::invoke_result_t<F, Connection &>
    {
        const SettingsCacheDrop dropCacheLast{*this};
        const WriteTurnstile::ForegroundTurn guiGoesFirst{*m_turnstile};
        KeptConnections::Lease lease = m_kept->acquire();
        Connection &conn = lease.connection();
        try {
            if constexpr (std::is_void_v<std::invoke_result_t<F, Connection &>>) {
                std::invoke(std::forward<F>(work), conn);
                conn.commit();
            } else {
                auto result = std::invoke(std::forward<F>(work), conn);
                conn.commit();
                return result;
            }
        } catch (...) {
            lease.discard();
            roll_back_after_error(conn, std::current_exception());
            throw;
        }
    }

    // A write block of a worker that writes many in a row: it starts only
    // while no GUI-thread write block waits or has just ended, so the GUI
    // waits at most for one such block (see WriteTurnstile).
    template<class F>
    auto background_transaction(F &&work) -> std::invoke_result_t<F, Connection &>
    {
        const WriteTurnstile::BackgroundTurn turn{*m_turnstile};
        return transaction(std::forward<F>(work));
    }

    // Closes the kept connections of every thread (one in use closes when
    // its block ends). Call it before the database file is removed or
    // replaced; the next block opens afresh.
    void close_connections();
    // Kept connections open now, over all threads.
    std::size_t _kept_connection_count() const;

    std::optional<QString> get_setting(const QString &key, std::optional<QString> default_value = std::nullopt);
    // Stores the text form of value ("77" for 77; strings as they stand).
    void set_setting(const QString &key, const QVariant &value);
    // True when a row was removed.
    bool delete_setting(const QString &key);
    // Removes all the keys in one write block, so a failure forgets none of
    // them; true when a row was removed.
    bool delete_settings(const QStringList &keys);

    // Brings the database to the current schema (creating it when new).
    void initialize_schema();

    // The targets whose stored rows the writers changed, for the readers
    // that keep a copy of them.
    TargetNotes &target_notes() const { return *m_target_notes; }

    void _ensure_parent_dir();
    std::optional<FileSignature> _db_file_sig() const;
    void _invalidate_settings_cache();

    // Test hook: called by get_setting after it has read the whole settings
    // table and before it takes the second file signature.
    void _set_after_settings_read_hook(std::function<void()> hook);

private:
    // Drops the settings cache on every way out of transaction(), after
    // the block's connection has been given back.
    struct SettingsCacheDrop
    {
        DatabaseManager &manager;
        ~SettingsCacheDrop();
    };

    void roll_back_after_error(Connection &conn, std::exception_ptr error);
    bool is_memory() const;
    // A NULL value reads as nothing, as a missing row's default does not.
    using SettingsMap = QHash<QString, std::optional<QString>>;

    bool read_from_keep_alive(const QString &key, std::optional<QString> &result);
    SettingsMap read_all_settings();

    QString m_dbPath;
    // File-system names for the signature, encoded once: a cache hit costs
    // only the two status queries.
    QByteArray m_fileName;
    QByteArray m_logFileName;
    std::optional<Connection> m_sharedConn;
    std::mutex m_settingsLock;
    std::optional<SettingsMap> m_settingsCache;
    std::optional<FileSignature> m_settingsCacheSig;
    std::function<void()> m_afterSettingsRead;
    std::unique_ptr<WriteTurnstile> m_turnstile = std::make_unique<WriteTurnstile>();
    std::unique_ptr<TargetNotes> m_target_notes = std::make_unique<TargetNotes>();
    // Declared last so it closes first, while the rest is still whole.
    std::unique_ptr<KeptConnections> m_kept;
};

} // namespace kestrune::core
