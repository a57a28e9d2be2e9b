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
    const auto executable = std::filesystem::canonical("/proc/self/exe", error);
    if (error)
        return std::nullopt;
    return QString::fromStdString(executable.parent_path().string());
}

QString get_source_root()
{
    return QStringLiteral(KESTRUNE_SOURCE_ROOT);
}

QString resource_root()
{
    if (const auto bundle = get_bundle_dir())
        return *bundle;
    return get_source_root();
}

} // namespace kestrune::runtime
