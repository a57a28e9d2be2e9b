#pragma once

// A registry kept in one JSON file, for running the Windows logic under test.
// It behaves as the system's registry does where the program relies on it:
// writes create missing keys, a key with sub-keys cannot be deleted, and
// key and value names compare without regard to letter case. Keys can be
// marked read-only to provoke the system's "access denied".

#include "platform/native/win32/registry.h"

#include <nlohmann/json.hpp>

#include <QSet>

#include <mutex>

namespace kestrune::platform::native {

class FileRegistryStandIn final : public RegistryApi
{
public:
    // Loads `file_path` when it exists; every change is written back to it.
    // An empty path keeps everything in memory (benchmarks, where writing
    // the whole file after every value would be all they measure).
    explicit FileRegistryStandIn(QString file_path);

    // True when the key exists (tests).
    bool key_exists(RegistryHive hive, const QString &key);
    // Changes below a read-only key (the key itself included) are refused.
    void set_read_only(RegistryHive hive, const QString &key, bool read_only);

    RegistryStatus read_string(RegistryHive hive, const QString &key, const QString &name, QString *value) override;
    RegistryStatus read_binary(RegistryHive hive, const QString &key, const QString &name, QByteArray *value) override;
    RegistryStatus read_dword(RegistryHive hive, const QString &key, const QString &name, quint32 *value) override;
    // Tests only: the program never writes a number.
    RegistryStatus write_dword(RegistryHive hive, const QString &key, const QString &name, quint32 value);
    RegistryStatus write_string(RegistryHive hive, const QString &key, const QString &name, const QString &value) override;
    RegistryStatus write_binary(RegistryHive hive, const QString &key, const QString &name, const QByteArray &value) override;
    RegistryStatus delete_value(RegistryHive hive, const QString &key, const QString &name) override;
    RegistryStatus subkey_at(RegistryHive hive, const QString &key, int index, QString *name) override;
    RegistryStatus delete_key(RegistryHive hive, const QString &key) override;

private:
    static std::string id_of(RegistryHive hive, const QString &key);
    bool is_read_only(const std::string &id) const;
    RegistryStatus create_key(const std::string &id, RegistryHive hive, const QString &key);
    RegistryStatus write_value(RegistryHive hive, const QString &key, const QString &name, const nlohmann::json &value);
    RegistryStatus read_value(RegistryHive hive, const QString &key, const QString &name, nlohmann::json *value);
    void save() const;

    std::mutex m_mutex;
    QString m_path;
    // key id (hive + lower-cased path) -> {"name": spelled path, "values": {lower name: {"type","data"}}}
    nlohmann::json m_keys;
    QSet<QString> m_readOnly;
};

} // namespace kestrune::platform::native
