/*
 * Holds the display table of the dock themes and turns a theme key into the text shown for it.
 * Lookups scan the constant table and hand out pointers into it, so a result stays valid while the
 * program runs and is never freed. The caption function builds on the lookup and the name choice,
 * then passes the joined text through the platform wording.
 */
#include "ui/styles/dock_themes.h"

#include "core/text/platform_wording.h"
#include "ui/styles/palette.h"

namespace kestrune::ui::styles {

// The keys are spelled out here but must equal the constants in palette.h, because the grid order
// and the fallback in `active_theme_line` use those constants. The texts are Latin-1 views, so a
// character beyond Latin-1 would be shown wrongly. With fewer than five entries the array would
// still compile, ending in an entry with an empty key.
const std::array<DockThemeEntry, 5> DOCK_THEMES{{
    {QLatin1StringView("ultra_glass"), QLatin1StringView("Ultra Acrylic Glass"), QLatin1StringView("Ultra Acrylic"),
     QLatin1StringView("Navy-tinted frosted glass"),
     QLatin1StringView("\n        QFrame {\n"
                       "            background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 rgba(28, 35, 54, 0.72), "
                       "stop:1 rgba(14, 18, 30, 0.84));\n"
                       "            border: 1px solid rgba(255, 255, 255, 0.18);\n"
                       "            border-radius: 22px;\n"
                       "        }\n    "),
     QLatin1StringView("rgba(28, 35, 54, 0.75)"), QLatin1StringView("rgba(255, 255, 255, 0.35)")},
    {QLatin1StringView("frosted_smoke"), QLatin1StringView("Frosted Smoke"), QLatin1StringView("Frosted Smoke"),
     QLatin1StringView("Cool steel-grey slate"),
     QLatin1StringView("\n        QFrame {\n"
                       "            background: rgba(22, 27, 40, 0.90);\n"
                       "            border: 1px solid rgba(255, 255, 255, 0.14);\n"
                       "            border-radius: 22px;\n"
                       "        }\n    "),
     QLatin1StringView("rgba(22, 27, 40, 0.92)"), QLatin1StringView("rgba(255, 255, 255, 0.2)")},
    {QLatin1StringView("mica_dark"), QLatin1StringView("Mica Dark"), QLatin1StringView("Mica Dark"),
     QLatin1StringView("Neutral Windows 11 dark grey"),
     QLatin1StringView("\n        QFrame {\n"
                       "            background-color: #141622;\n"
                       "            border: 1px solid rgba(255, 255, 255, 0.15);\n"
                       "            border-radius: 22px;\n"
                       "        }\n    "),
     QLatin1StringView("#141622"), QLatin1StringView("rgba(255, 255, 255, 0.15)")},
    {QLatin1StringView("oled_black"), QLatin1StringView("OLED Midnight"), QLatin1StringView("OLED Midnight"),
     QLatin1StringView("Pure black surfaces, crisp edges"),
     QLatin1StringView("\n        QFrame {\n"
                       "            background-color: rgba(6, 8, 12, 0.98);\n"
                       "            border: 1px solid rgba(255, 255, 255, 0.22);\n"
                       "            border-radius: 22px;\n"
                       "        }\n    "),
     QLatin1StringView("#06080C"), QLatin1StringView("rgba(255, 255, 255, 0.25)")},
    {QLatin1StringView("liquid_glass"), QLatin1StringView("Liquid Glass"), QLatin1StringView("Liquid Glass"),
     QLatin1StringView("Clear glass, light-catching edges (Default)"), QLatin1StringView(""),
     QLatin1StringView("rgba(18, 20, 26, 0.45)"), QLatin1StringView("rgba(255, 255, 255, 0.6)")},
}};

// At three tiles to a row, the first row is liquid_glass, ultra_glass and frosted_smoke, the
// second mica_dark and oled_black.
const std::array<QLatin1StringView, 5> THEME_GRID_ORDER{LIQUID_GLASS, ULTRA_GLASS, FROSTED_SMOKE, MICA_DARK,
                                                        OLED_BLACK};

const DockThemeEntry *find_dock_theme(QAnyStringView key)
{
    for (const DockThemeEntry &entry : DOCK_THEMES) {
        // The comparison is case-sensitive: "mica_dark" finds its entry, "Mica_Dark" gives null.
        if (QAnyStringView::compare(entry.key, key) == 0)
            return &entry;
    }
    return nullptr;
}

// For ultra_glass this gives "Ultra Acrylic" rather than "Ultra Acrylic Glass"; in the other
// entries both names are the same.
QLatin1StringView shown_short_name(const DockThemeEntry &entry)
{
    return entry.short_name.isEmpty() ? entry.name : entry.short_name;
}

QString active_theme_line(QAnyStringView key)
{
    const DockThemeEntry *entry = find_dock_theme(key);
    // The second lookup is not checked, so the table must keep its liquid_glass entry or the
    // dereference below would hit null.
    if (!entry)
        entry = find_dock_theme(LIQUID_GLASS);
    // Set again whenever the theme changes, after the window's own texts
    // were put in the platform's wording.
    return core::platform_wording(QString(shown_short_name(*entry)) + QStringLiteral(" \u00B7 ") + QString(entry->desc));
}

} // namespace kestrune::ui::styles
