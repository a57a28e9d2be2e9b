#pragma once

// Turns a stored IMAGE wallpaper value into a local picture that can be
// loaded now. Never downloads: an empty answer means "not here", and
// fetching is the tier-picture download's work.

#include <QString>

class QJsonValue;

namespace kestrune::core {

// For a program reference: the cached picture of the effective tier, else of
// the other tier, else the shipped picture (absolute, links resolved). For
// any other value: the trimmed value when it exists; a missing path that
// stands for a program picture resolves like its reference. Empty when
// nothing usable is here. Throws std::filesystem::filesystem_error only when
// the wallpaper cache folder cannot be created.
QString resolve_wallpaper_file(const QString &wallpaper_value, const QString &tier = QStringLiteral("auto"));
QString resolve_wallpaper_file(const QJsonValue &wallpaper_value, const QString &tier = QStringLiteral("auto"));

} // namespace kestrune::core
