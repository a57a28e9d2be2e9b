#include "core/storage/database.h"

#include "base/textnum.h"

#include <QFile>
#include <QLoggingCategory>

#include <sys/stat.h>

Q_LOGGING_CATEGORY(lcDatabase, "kestrune.core.database")

namespace kestrune::core {

namespace {

const QString kMemoryPath = QStringLiteral(":memory:");
// Every connection to this URI in the process reaches the same database,
// which lives while at least one connection to it is open.
const QString kMemoryUri = QStringLiteral("file:kestrune_memdb?mode=memory&cache=shared");

// The opening wait covers the first three statements; the last one then
// sets the wait every caller statement runs under.
constexpr int kOpenBusyTimeoutMs = 3000;
const char *const kFilePragmas[] = {
    "PRAGMA foreign_keys = ON;",
    "PRAGMA journal_mode = WAL;",
    "PRAGMA synchronous = NORMAL;",
    "PRAGMA busy_timeout = 2500;",
};

Connection openMemory()
{
    ConnectionOptions options;
    options.uri = true;
    options.convert_declared_types = false;
    Connection conn = Connection::open(kMemoryUri, options);
    conn.execute(QStringLiteral("PRAGMA foreign_keys = ON;"));
    return conn;
}

std::optional<std::pair<qint64, qint64>> statFile(const QByteArray &fileName)
{
    struct stat info;
    if (::stat(fileName.constData(), &info) != 0)
        return std::nullopt;
    const qint64 mtimeNs = qint64(info.st_mtim.tv_sec) * 1000000000LL + qint64(info.st_mtim.tv_nsec);
    return std::make_pair(mtimeNs, qint64(info.st_size));
}

QString settingText(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        return QString::fromStdString(textnum::shortest_double(value.toDouble()));
    case QMetaType::QByteArray:
        return QString::fromUtf8(value.toByteArray());
    default:
        return value.toString();
    }
}

QString errorText(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

// Log lines stay one line each, whatever the error text holds.
QString oneLine(QString text)
{
    return text.replace(u'\\', QLatin1String("\\\\")).replace(u'\n', QLatin1String("\\n")).replace(u'\r', QLatin1String("\\r"));
}

std::optional<QString> textOrNothing(const QVariant &value)
{
    if (!value.isValid())
        return std::nullopt;
    return value.toString();
}

} // namespace

DatabaseManager::DatabaseManager(const QString &db_path)
    : m_dbPath(db_path)
    , m_fileName(QFile::encodeName(db_path))
    , m_logFileName(QFile::encodeName(db_path + QStringLiteral("-wal")))
{
    if (is_memory())
        m_sharedConn.emplace(openMemory());
    m_kept = std::make_unique<KeptConnections>(is_memory() ? QByteArray() : m_fileName,
                                               [this] { return create_connection(); });
    _ensure_parent_dir();
    initialize_schema();
}

DatabaseManager::DatabaseManager(const char *db_path)
    : DatabaseManager(QString::fromUtf8(db_path))
{
}

DatabaseManager::DatabaseManager(const std::filesystem::path &db_path)
    : DatabaseManager(QFile::decodeName(QByteArray::fromStdString(db_path.string())))
{
}

DatabaseManager::~DatabaseManager() = default;

const QString &DatabaseManager::db_path() const
{
    return m_dbPath;
}

bool DatabaseManager::is_memory() const
{
    return m_dbPath == kMemoryPath;
}

void DatabaseManager::_ensure_parent_dir()
{
    if (is_memory())
        return;
    const std::filesystem::path parent = std::filesystem::path(QFile::encodeName(m_dbPath).toStdString()).parent_path();
    if (!parent.empty())
        std::filesystem::create_directories(parent); // throws filesystem_error on failure
}

Connection DatabaseManager::create_connection() const
{
    if (is_memory())
        return openMemory();
    ConnectionOptions options;
    options.busy_timeout_ms = kOpenBusyTimeoutMs;
    Connection conn = Connection::open(m_dbPath, options);
    // A failing statement throws; the connection then closes as it unwinds.
    for (const char *pragma : kFilePragmas)
        conn.execute(QString::fromLatin1(pragma));
    return conn;
}

DatabaseManager::SettingsCacheDrop::~SettingsCacheDrop()
{
    manager._invalidate_settings_cache();
}

void DatabaseManager::close_connections()
{
    m_kept->close_all();
}

std::size_t DatabaseManager::_kept_connection_count() const
{
    return m_kept->open_count();
}

void DatabaseManager::roll_back_after_error(Connection &conn, std::exception_ptr error)
{
    try {
        conn.rollback();
    } catch (const std::exception &) {
        // The failed block's connection is closed, not kept, which discards
        // the transaction anyway; the block's own error is the one the
        // caller must see.
    }
    qCCritical(lcDatabase).noquote() << "Transaction rolled back due to error:" << oneLine(errorText(error));
}

// ---------------------------------------------------------------------------
// Settings

std::optional<DatabaseManager::FileSignature> DatabaseManager::_db_file_sig() const
{
    if (is_memory())
        return std::nullopt;
    const auto database = statFile(m_fileName);
    if (!database)
        return std::nullopt;
    const auto log = statFile(m_logFileName).value_or(std::make_pair(qint64(0), qint64(0)));
    return FileSignature{database->first, database->second, log.first, log.second};
}

void DatabaseManager::_invalidate_settings_cache()
{
    std::lock_guard lock(m_settingsLock);
    m_settingsCache.reset();
    m_settingsCacheSig.reset();
}

void DatabaseManager::_set_after_settings_read_hook(std::function<void()> hook)
{
    m_afterSettingsRead = std::move(hook);
}

bool DatabaseManager::read_from_keep_alive(const QString &key, std::optional<QString> &result)
{
    try {
        const auto row = m_sharedConn->query_one(QStringLiteral("SELECT value FROM user_settings WHERE key = ?"), {key});
        if (row)
            result = textOrNothing(row->value(u"value"));
        return true;
    } catch (const DatabaseError &) {
        // Includes use from a thread other than the manager's own: the
        // ordinary per-block read below answers instead.
        return false;
    }
}

DatabaseManager::SettingsMap DatabaseManager::read_all_settings()
{
    return connection([](Connection &conn) {
        SettingsMap map;
        for (const Row &row : conn.query_all(QStringLiteral("SELECT key, value FROM user_settings")))
            map.insert(row.value(u"key").toString(), textOrNothing(row.value(u"value")));
        return map;
    });
}

std::optional<QString> DatabaseManager::get_setting(const QString &key, std::optional<QString> default_value)
{
    if (m_sharedConn) {
        std::optional<QString> result = default_value;
        if (read_from_keep_alive(key, result))
            return result;
    }

    const std::optional<FileSignature> before = _db_file_sig();
    {
        std::lock_guard lock(m_settingsLock);
        if (before && m_settingsCache && m_settingsCacheSig == before) {
            const auto found = m_settingsCache->constFind(key);
            return found != m_settingsCache->constEnd() ? *found : default_value;
        }
    }

    SettingsMap fresh = read_all_settings();
    if (m_afterSettingsRead)
        m_afterSettingsRead();

    // The map is trusted only when nothing changed the files while it was
    // read; otherwise a commit that landed between the read and the second
    // signature would leave a stale map stamped with a fresh signature.
    const std::optional<FileSignature> after = _db_file_sig();
    if (after && before == after) {
        std::lock_guard lock(m_settingsLock);
        m_settingsCache = fresh;
        m_settingsCacheSig = after;
    }

    const auto found = fresh.constFind(key);
    return found != fresh.constEnd() ? *found : default_value;
}

void DatabaseManager::set_setting(const QString &key, const QVariant &value)
{
    const QString text = settingText(value);
    transaction([&](Connection &conn) {
        conn.execute(QStringLiteral("INSERT INTO user_settings (key, value, updated_at) "
                                    "VALUES (?, ?, CURRENT_TIMESTAMP) "
                                    "ON CONFLICT(key) DO UPDATE SET value = excluded.value, "
                                    "updated_at = CURRENT_TIMESTAMP"),
                     {key, text});
    });

    const std::optional<FileSignature> signature = _db_file_sig();
    std::lock_guard lock(m_settingsLock);
    if (signature && m_settingsCache) {
        m_settingsCache->insert(key, text);
        m_settingsCacheSig = signature;
    } else {
        m_settingsCache.reset();
        m_settingsCacheSig.reset();
    }
}

bool DatabaseManager::delete_setting(const QString &key)
{
    return delete_settings({key});
}

bool DatabaseManager::delete_settings(const QStringList &keys)
{
    const bool removed = transaction([&](Connection &conn) {
        qint64 rows = 0;
        for (const QString &key : keys)
            rows += conn.execute(QStringLiteral("DELETE FROM user_settings WHERE key = ?"), {key});
        return rows > 0;
    });
    _invalidate_settings_cache();
    return removed;
}

} // namespace kestrune::core
