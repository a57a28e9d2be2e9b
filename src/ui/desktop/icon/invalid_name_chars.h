#pragma once

#include <QStringView>

namespace kestrune::ui::desktop {

// The characters refused in a new file or folder name, in this order:
// backslash, slash, colon, asterisk, question mark, double quote, less-than,
// greater-than, vertical bar.
inline constexpr QStringView INVALID_NAME_CHARS{u"\\/:*?\"<>|"};

} // namespace kestrune::ui::desktop
