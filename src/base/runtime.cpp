/*
 * Finds the resource folder from build-time macros and the running executable's own path, with
 * resource_root trying the packaged layout before the source tree.
 */
#include "base/runtime.h"

#include <filesystem>
#include <system_error>

namespace kestrune::runtime {

bool is_frozen()
{
    return KESTRUNE_PACKAGED != 0;
}

std::optional<QString> get_bundle_dir()
{
    if (!is_frozen())
        return std::nullopt;
    std::error_code error;
    // The kernel's link names the running binary itself, so the answer does not depend on the
    // working directory or on how the program was started.
    const auto executable = std::filesystem::canonical("/proc/self/exe", error);
    if (error)
        return std::nullopt;
    return bundle_dir_for(QString::fromStdString(executable.parent_path().string()));
}

QString installed_data_dir()
{
    return QStringLiteral(KESTRUNE_INSTALLED_DATA_DIR);
}

QString bundle_dir_for(const QString &executable_dir)
{
    const std::filesystem::path data =
        std::filesystem::path(executable_dir.toStdString()) / installed_data_dir().toStdString();
    std::error_code error;
    if (!std::filesystem::is_directory(data, error))
        return executable_dir;
    // Folds the joined path: /usr/bin with ../share/kestrune becomes /usr/share/kestrune.
    const auto resolved = std::filesystem::canonical(data, error);
    return error ? executable_dir : QString::fromStdString(resolved.string());
}

std::optional<QString> get_source_root()
{
#ifdef KESTRUNE_SOURCE_ROOT
    return QStringLiteral(KESTRUNE_SOURCE_ROOT);
#else
    return std::nullopt;
#endif
}

QString resource_root()
{
    if (const auto bundle = get_bundle_dir())
        return *bundle;
    return get_source_root().value_or(QString());
}

} // namespace kestrune::runtime
