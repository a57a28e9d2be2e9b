#pragma once

// The five dock themes with their display texts and capsule looks, in the
// one order every list of themes follows (the dock's theme menu, the
// settings window). The settings window's tile grid keeps an order of its
// own. Texts are shown as they stand, untranslated.

#include <QAnyStringView>
#include <QLatin1StringView>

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

// The entry of `key`, or null when the table has no such key (the stored
// theme setting is free text).
const DockThemeEntry *find_dock_theme(QAnyStringView key);

} // namespace kestrune::ui::styles
