#include "platform/windows/windows_registry_walk.h"

#include "platform/windows/windows_log.h"

#include <exception>

namespace kestrune::platform::windows_detail {

using native::RegistryHive;
using native::RegistryStatus;

bool delete_key_recursive(native::RegistryApi &registry, RegistryHive hive, const QString &key, int depth)
{
    // Far deeper than any key the program writes; bounds a stand-in gone
    // wrong as much as a real registry.
    if (depth > 64)
        return false;
    int index = 0;
    QString child;
    while (!registry.subkey_at(hive, key, index, &child)) {
        if (!delete_key_recursive(registry, hive, key + QLatin1Char('\\') + child, depth + 1))
            ++index;
    }
    return !registry.delete_key(hive, key);
}

bool delete_keys(const QStringList &keys)
{
    auto registry = native::registry_api();
    bool all_gone = true;
    for (const QString &key : keys) {
        QString ignored;
        delete_key_recursive(*registry, RegistryHive::current_user, key);
        // A key that is still there (access refused) means the registration
        // still holds; a key that never existed is no failure.
        const RegistryStatus left = registry->subkey_at(RegistryHive::current_user, key, 0, &ignored);
        if (!left || left->code != native::REG_ERROR_FILE_NOT_FOUND)
            all_gone = false;
    }
    return all_gone;
}

bool remove_registration(const QStringList &keys, const char *failure)
{
    try {
        const bool all_gone = delete_keys(keys);
        if (!all_gone)
            qCCritical(lcPlatformWindows).noquote() << failure << "a key could not be deleted";
        return all_gone;
    } catch (const std::exception &e) {
        qCCritical(lcPlatformWindows).noquote() << failure << e.what();
        return false;
    }
}

QString shell_path(const QString &path)
{
    return QString(path).replace(QLatin1Char('/'), QLatin1Char('\\'));
}

QString quoted(const QString &text)
{
    return QLatin1Char('"') + text + QLatin1Char('"');
}

} // namespace kestrune::platform::windows_detail
