/*
 * Builds the end of an SQL path condition, choosing the comparison by platform.
 */
#include "core/engine/engine_path_match.h"

#include "base/profile.h"

namespace kestrune::core {

QString stored_path_equals()
{
    return platform::paths_case_insensitive() ? QStringLiteral("= ? COLLATE NOCASE") : QStringLiteral("= ?");
}

} // namespace kestrune::core
