#pragma once

// Pure-text path rules of each system, so that Windows paths can be judged
// on any host and every rule follows the profile of the moment:
//   mac/linux: "/" alone separates, a backslash is an ordinary character,
//              text is compared as spelled, absolute means a leading "/".
//   windows:   "/" and "\" both separate, a drive ("C:") or UNC share is
//              not part of any component, text is compared lower-cased
//              with "\" as the separator, absolute means drive plus root
//              or a UNC path.

#include "base/profile.h"

#include <QString>
#include <QStringList>

namespace kestrune::platform::path_rules {

bool is_separator(QChar c, PlatformProfile profile);
QChar preferred_separator(PlatformProfile profile);

// The text after the last separator, trailing separators ignored; under
// windows the drive is never part of it ("C:" alone has no final component).
QString final_component(const QString &path, PlatformProfile profile);
// The final component under the running profile.
QString last_component(const QString &path);

// The final component from its last "." on, when that "." is neither its
// first nor its last character; otherwise empty.
QString suffix(const QString &path, PlatformProfile profile);

bool is_absolute(const QString &path, PlatformProfile profile);

// Repeated separators, "." components and trailing separators removed, ".."
// applied to the component before it, purely on the text. Under windows
// every "/" becomes "\". The empty path normalises to ".".
QString normalise(const QString &path, PlatformProfile profile);

// Under windows lower-cased with every "/" turned into "\"; else unchanged.
QString apply_case_rule(const QString &path, PlatformProfile profile);

// `base` followed by `name` as one more component (a windows drive without
// a root, "C:", takes the name directly as the system's own join does).
QString join(const QString &base, const QString &name, PlatformProfile profile);

// The components of an already normalised path, the drive and root left out.
QStringList components(const QString &path, PlatformProfile profile);

} // namespace kestrune::platform::path_rules
