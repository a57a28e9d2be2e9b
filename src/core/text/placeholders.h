#pragma once

// Fills named placeholders in a translated text: "{name}" takes the plain
// text of the value given under that name, "{{" and "}}" stand for single
// braces. Only bare names are understood; positional fields, attribute or
// index access, conversions and format options are refused, so a text
// from a locale file can never reach into the values beyond their text.

#include <QString>
#include <QVariantMap>

#include <optional>

namespace kestrune::core {

// The filled text, or nothing when a brace is unbalanced, a field is not a
// bare name, or the text names a value that was not given.
std::optional<QString> fill_placeholders(QStringView text, const QVariantMap &values);

} // namespace kestrune::core
