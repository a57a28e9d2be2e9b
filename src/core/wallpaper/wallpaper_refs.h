#pragma once

// One stored form for the pictures of the program's own set: the scheme
// "builtin://" followed by the picture's bare file name, whatever folder the
// picture was picked from. Other pictures are stored as the path the user
// chose; colours as they are.
//
// The QJsonValue overloads serve values read from documents (imports,
// backups): anything that is not text is answered without an error.

#include <QString>

class QJsonValue;

namespace kestrune::core {

// The program picture's file name held by a stored value or a path, or the
// empty text.
QString extract_builtin_wallpaper_name(const QString &value);
QString extract_builtin_wallpaper_name(const QJsonValue &value);

// Whether a value refers to one of the program's pictures.
bool is_kestrune_wallpaper_reference(const QString &value);
bool is_kestrune_wallpaper_reference(const QJsonValue &value);

// The value to store: an IMAGE wallpaper that refers to a program picture
// becomes "builtin://<name>"; every other value comes back as given.
// Idempotent.
QString normalize_wallpaper_value(const QString &wallpaper_type, const QString &wallpaper_value);
QJsonValue normalize_wallpaper_value(const QString &wallpaper_type, const QJsonValue &wallpaper_value);

} // namespace kestrune::core
