#pragma once

// Reading the address stored in a web-shortcut file: the INI-like ".url"
// form and the property-list ".webloc" form (XML or binary). The files come
// from outside, so they are read with a size cap of kMaxWebShortcutBytes
// and parsed by bounds-checked readers; anything unreadable, oversized or
// malformed gives the empty text, never an error.

#include <QtGlobal>

class QString;

namespace kestrune::core {

inline constexpr qint64 kMaxWebShortcutBytes = 1024 * 1024;

// The address of a ".url" or ".webloc" file (suffix in any letter case),
// trimmed; the empty text for other suffixes and every failure.
QString _extract_web_shortcut_url(const QString &path);

} // namespace kestrune::core
