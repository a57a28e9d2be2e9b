#pragma once

// The Windows registry, reduced to what the program does with it: string and
// binary values under a key, the key's sub-keys by index, and deleting a key
// that has no sub-keys (as the system's own key deletion refuses a key that
// still has some). Key paths are relative to their hive and written with
// backslashes; names compare without regard to letter case.

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>

namespace kestrune::platform::native {

enum class RegistryHive { current_user, local_machine };

// The system's error numbers for the cases callers tell apart.
inline constexpr int REG_ERROR_FILE_NOT_FOUND = 2;
inline constexpr int REG_ERROR_ACCESS_DENIED = 5;
inline constexpr int REG_ERROR_NO_MORE_ITEMS = 259;
inline constexpr int REG_ERROR_NOT_SUPPORTED = 50;

struct RegistryError
{
    int code = 0;
    QString message{};
};

// Nothing on success.
using RegistryStatus = std::optional<RegistryError>;

class RegistryApi
{
public:
    virtual ~RegistryApi() = default;

    virtual RegistryStatus read_string(RegistryHive hive, const QString &key, const QString &name, QString *value) = 0;
    virtual RegistryStatus read_binary(RegistryHive hive, const QString &key, const QString &name, QByteArray *value) = 0;
    // A 32-bit number value; a value of another type is refused with error
    // 13. An implementation that keeps no numbers refuses every read.
    virtual RegistryStatus read_dword(RegistryHive, const QString &, const QString &, quint32 *)
    {
        return RegistryError{REG_ERROR_NOT_SUPPORTED, QStringLiteral("numbers are not supported")};
    }
    // Both writes create the key and its missing parents first.
    virtual RegistryStatus write_string(RegistryHive hive, const QString &key, const QString &name, const QString &value) = 0;
    virtual RegistryStatus write_binary(RegistryHive hive, const QString &key, const QString &name, const QByteArray &value) = 0;
    virtual RegistryStatus delete_value(RegistryHive hive, const QString &key, const QString &name) = 0;
    // The name of the sub-key at `index`; REG_ERROR_NO_MORE_ITEMS past the end.
    virtual RegistryStatus subkey_at(RegistryHive hive, const QString &key, int index, QString *name) = 0;
    // Deletes a key without sub-keys; a key that still has some is refused
    // with REG_ERROR_ACCESS_DENIED and stays.
    virtual RegistryStatus delete_key(RegistryHive hive, const QString &key) = 0;
    // Whether the key can be opened for reading: nothing when it can. A key
    // that exists but has no sub-keys still opens, so asking for its first
    // sub-key tells it apart from a missing one.
    virtual RegistryStatus open_key(RegistryHive hive, const QString &key)
    {
        QString ignored;
        RegistryStatus status = subkey_at(hive, key, 0, &ignored);
        if (status && status->code == REG_ERROR_NO_MORE_ITEMS)
            return std::nullopt;
        return status;
    }
};

// The implementation in use. This desktop has no registry: the default one
// refuses every call with REG_ERROR_NOT_SUPPORTED. nullptr restores it.
std::shared_ptr<RegistryApi> registry_api();
void set_registry_api(std::shared_ptr<RegistryApi> api);

} // namespace kestrune::platform::native
