#pragma once

// The five dock themes with their display texts and capsule looks, in the
// one order every list of themes follows (the dock's theme menu, the
// settings window). The settings window's tile grid keeps an order of its
// own. Texts are shown as they stand, untranslated.

#include <QAnyStringView>
#include <QLatin1StringView>
#include <QString>

#include <array>

namespace kestrune::ui::styles {

struct DockThemeEntry
{
    QLatin1StringView key;
    QLatin1StringView name;
    QLatin1StringView short_name;
    QLatin1StringView desc;
    // The capsule's style sheet; empty for the glass theme, whose capsule is
    // painted by the glass painter.
    QLatin1StringView capsule_qss;
    QLatin1StringView preview_bg;
    QLatin1StringView preview_border;
};

// Table order: ultra_glass, frosted_smoke, mica_dark, oled_black,
// liquid_glass.
extern const std::array<DockThemeEntry, 5> DOCK_THEMES;

// The order of the settings window's theme tiles, three to a row: the
// default first. Every key has an entry in `DOCK_THEMES`.
extern const std::array<QLatin1StringView, 5> THEME_GRID_ORDER;

// The entry of `key`, or null when the table has no such key (the stored
// theme setting is free text).
const DockThemeEntry *find_dock_theme(QAnyStringView key);

// The name a tile or caption shows: the short name, or the full one when
// the entry has no short name.
QLatin1StringView shown_short_name(const DockThemeEntry &entry);

// "<short name> · <description>" of `key`'s theme, or of the glass theme
// when the key names none: a stored key is never shown itself.
QString active_theme_line(QAnyStringView key);

} // namespace kestrune::ui::styles
