#pragma once

// The suffix and stem of the last component of a path, by the rule the
// linking of targets uses: the suffix runs from the last dot, a dot in
// first position does not count, and a name ending in a dot has none. So
// ".profile", "notes." and "README" have no suffix; "a.tar.gz" has ".gz".

#include <QString>
#include <QStringView>

namespace kestrune::core {

// The last component after the last "/" ("" for a root or empty path);
// trailing slashes are ignored.
QString path_name(QStringView path);

// ".gz" for "a.tar.gz"; "" when there is none.
QString name_suffix(QStringView name);

// The name without its suffix.
QString name_stem(QStringView name);

} // namespace kestrune::core
