/*
 * Resolves a path to one text and compares such texts, turning away empty and remote paths before
 * anything resolves them. The comparisons look only at the text, so two spellings of one place
 * match only once both are canonical.
 */
#include "core/workspace/canonical_path.h"

#include "base/netpath.h"
#include "base/path_resolve.h"
#include "base/profile.h"

#include <stdexcept>

namespace kestrune::core {

std::optional<QString> canonical_path(const QString &path)
{
    if (path.isEmpty() || is_network_path(path))
        return std::nullopt;
    // The system cannot name such a path; passing it on would cut it short.
    if (path.contains(QChar(0)))
        throw std::invalid_argument("path contains a NUL character");
    QString resolved = resolve_path_lenient(path);
    // The size test keeps the root "/" from becoming empty; a longer text loses every trailing
    // separator.
    while (resolved.size() > 1 && resolved.endsWith(QLatin1Char('/')))
        resolved.chop(1);
    return resolved;
}

std::optional<QString> canonical_path_or_none(const QString &path)
{
    try {
        return canonical_path(path);
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

bool same_path(const QString &a, const QString &b)
{
    const auto cs = platform::is_windows_profile() ? Qt::CaseInsensitive : Qt::CaseSensitive;
    return a.compare(b, cs) == 0;
}

QString duplicate_key(const QString &path)
{
    // Under mac this folds letter case although same_path does not.
    return platform::paths_case_insensitive() ? path.toLower() : path;
}

} // namespace kestrune::core
