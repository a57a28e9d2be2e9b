// The artwork of the icon set and the table of stored values from earlier
// versions.
//
// Every glyph lives in a 24 x 24 user space and is coloured only through
// `{color}`: lines 2 units wide with round caps and joins, outlines unfilled,
// accent areas at a low fill opacity and dots filled solid. The paint
// attributes are spelled once below so that all glyphs keep the same hand.

#include "ui/icons/icons.h"

namespace kestrune::ui {

// Paint attribute runs, joined to the element text at compile time.
#define KS_LINE R"( fill="none" stroke="{color}" stroke-width="2" stroke-linecap="round" stroke-linejoin="round")"
#define KS_FINE R"( fill="none" stroke="{color}" stroke-width="1.5" stroke-linecap="round" stroke-linejoin="round")"
// For closed shapes. The low opacity applies to the fill alone, so the outline stays as strong as
// a KS_LINE one and detail drawn over the area still shows. The stroke is centred on the outline
// and adds one unit on each side: a `chart` bar of width 3 at x 7 paints from 6 to 11, with the
// pale fill showing only between 8 and 9. Leave that extra unit free when placing such a shape
// beside another or near the edge of the 24-unit square.
#define KS_ACCENT                                                                                                     \
    R"( fill="{color}" fill-opacity="0.2" stroke="{color}" stroke-width="2" stroke-linecap="round" stroke-linejoin="round")"
// A pale area with no outline, so it ends exactly at its own geometry. In `grid_align` it fills
// the middle cell from 9 to 15 and comes first in the markup; the fine lines at 9 and 15 are
// painted after it and cover its edges. In `system_pc` it starts at x 5, while the frame's stroke
// reaches in to 3.5, which leaves a clear gap of 1.5 units around the screen.
#define KS_TINT R"( fill="{color}" fill-opacity="0.3" stroke="none")"
// Without a stroke the radius given is the radius seen: a dot of r 1.1 is 2.2 units across, or
// about 1.5 pixels in a 16-pixel icon. Small solid rectangles use it too, such as the keys of
// `keyboard` and the tiles of `grid_apps`.
#define KS_DOT R"( fill="{color}" stroke="none")"

// glyphIndex() maps each key to its position here on first use, and with a repeated key the later
// entry wins. Keep keys lower case: map_icon_key tries a value as given, then lowered, so a key
// with capitals is found only by its exact spelling. The markup is a run of whole elements that
// _svg_document wraps in the `svg` element, replacing every `{color}`; later elements paint over
// earlier ones. A raw literal ends at the first parenthesis followed by a quote, which is why the
// `rotate` attribute of `wrench_tool` is an ordinary escaped string. Adding or removing a glyph
// means changing kSvgGlyphCount too.
const std::array<SvgGlyph, kSvgGlyphCount> SVG_PATHS = {{
    // The brand letter: a stem with an arm and a leg, lit along the stem.
    {"kestrune_logo",
     R"(<path d="M5 3h4v7.2L15.5 3h5L13 11.4 20.8 21h-5l-5.4-6.8L9 15.7V21H5z" fill="{color}" fill-opacity="0.9")"
     R"( stroke="{color}" stroke-width="1.2" stroke-linejoin="round"/>)"
     R"(<path d="M7 5.2v13.6" fill="none" stroke="#FFFFFF" stroke-opacity="0.4" stroke-width="1" stroke-linecap="round"/>)"},

    {"drag_handle",
     R"(<circle cx="8" cy="6" r="1.8")" KS_DOT R"(/><circle cx="8" cy="12" r="1.8")" KS_DOT
     R"(/><circle cx="8" cy="18" r="1.8")" KS_DOT R"(/><circle cx="16" cy="6" r="1.8")" KS_DOT
     R"(/><circle cx="16" cy="12" r="1.8")" KS_DOT R"(/><circle cx="16" cy="18" r="1.8")" KS_DOT R"(/>)"},

    {"desktop_layers",
     R"(<rect x="2" y="3" width="14" height="10" rx="2" fill="none" stroke="{color}" stroke-width="2"/>)"
     R"(<rect x="8" y="7" width="14" height="10" rx="2" fill="{color}" fill-opacity="0.2" stroke="{color}" stroke-width="2"/>)"
     R"(<path d="M15 17v4m-4 0h8" fill="none" stroke="{color}" stroke-width="2" stroke-linecap="round"/>)"},

    {"briefcase",
     R"(<rect x="3" y="7" width="18" height="13" rx="2.2")" KS_LINE R"(/>)"
     R"(<path d="M9 7V5.2C9 4.5 9.5 4 10.2 4h3.6c.7 0 1.2.5 1.2 1.2V7")" KS_LINE R"(/>)"
     R"(<path d="M3 12.5c5.8 2 12.2 2 18 0")" KS_LINE R"(/>)"
     R"(<rect x="10.5" y="12" width="3" height="3" rx="0.8")" KS_DOT R"(/>)"},

    {"folder",
     R"(<path d="M22 19a2 2 0 0 1-2 2H4a2 2 0 0 1-2-2V5a2 2 0 0 1 2-2h5l2 3h9a2 2 0 0 1 2 2z")"
     R"( fill="none" stroke="{color}" stroke-width="2" stroke-linecap="round" stroke-linejoin="round"/>)"},

    {"calendar_schedule",
     R"(<rect x="3" y="5" width="18" height="16" rx="2.2")" KS_LINE R"(/>)"
     R"(<path d="M3 10h18M8 3v4M16 3v4")" KS_LINE R"(/>)"
     R"(<circle cx="8" cy="14" r="1.1")" KS_DOT R"(/><circle cx="12" cy="14" r="1.1")" KS_DOT
     R"(/><circle cx="16" cy="14" r="1.1")" KS_DOT R"(/><circle cx="8" cy="17.5" r="1.1")" KS_DOT
     R"(/><circle cx="12" cy="17.5" r="1.1")" KS_DOT R"(/>)"},

    {"clipboard_check",
     R"(<path d="M9 4.5H7a2 2 0 0 0-2 2V19a2 2 0 0 0 2 2h10a2 2 0 0 0 2-2V6.5a2 2 0 0 0-2-2h-2")" KS_LINE R"(/>)"
     R"(<rect x="9" y="2.8" width="6" height="3.6" rx="1.2")" KS_ACCENT R"(/>)"
     R"(<path d="M8.8 13.4l2.3 2.3 4.3-4.4")" KS_LINE R"(/>)"},

    {"compass",
     R"(<circle cx="12" cy="12" r="9.5")" KS_LINE R"(/>)"
     R"(<path d="M16 8l-2.4 5.6L8 16l2.4-5.6z")" KS_ACCENT R"(/>)"
     R"(<circle cx="12" cy="12" r="0.9")" KS_DOT R"(/>)"},

    {"admin_shield",
     R"(<path d="M12 2.8l7.5 2.9v5.6c0 4.7-3.1 8.4-7.5 9.9-4.4-1.5-7.5-5.2-7.5-9.9V5.7z")" KS_ACCENT R"(/>)"
     R"(<circle cx="12" cy="9.6" r="2.2")" KS_LINE R"(/>)"
     R"(<path d="M8.4 16.2c.8-1.8 2.1-2.7 3.6-2.7s2.8.9 3.6 2.7")" KS_LINE R"(/>)"},

    {"sliders",
     R"(<path d="M4 6h16M4 12h16M4 18h16")" KS_LINE R"(/>)"
     R"(<circle cx="9" cy="6" r="2.4")" KS_DOT R"(/><circle cx="15.5" cy="12" r="2.4")" KS_DOT
     R"(/><circle cx="7" cy="18" r="2.4")" KS_DOT R"(/>)"},

    {"terminal",
     R"(<rect x="2.5" y="4" width="19" height="16" rx="2.5")" KS_LINE R"(/>)"
     R"(<path d="M7 9.5l2.8 2.5L7 14.5M12.5 15H17")" KS_LINE R"(/>)"},

    {"code",
     R"(<path d="M8.5 7l-5 5 5 5M15.5 7l5 5-5 5M13.6 4.8l-3.2 14.4")" KS_LINE R"(/>)"},

    {"cpu_chip",
     R"(<rect x="6" y="6" width="12" height="12" rx="2")" KS_LINE R"(/>)"
     R"(<rect x="9.5" y="9.5" width="5" height="5" rx="1")" KS_ACCENT R"(/>)"
     R"(<path d="M9.5 2.5V6M14.5 2.5V6M9.5 18v3.5M14.5 18v3.5M2.5 9.5H6M2.5 14.5H6M18 9.5h3.5M18 14.5h3.5")" KS_LINE
     R"(/>)"},

    {"git_branch",
     R"(<circle cx="6" cy="5" r="2.2")" KS_LINE R"(/><circle cx="6" cy="19" r="2.2")" KS_LINE
     R"(/><circle cx="18" cy="7" r="2.2")" KS_ACCENT R"(/>)"
     R"(<path d="M6 7.2v9.6M18 9.2c0 5-12 2.8-12 7.4")" KS_LINE R"(/>)"},

    {"wrench_tool",
     R"(<path d="M4.6 10.4h8.1a4.6 4.6 0 0 1 8.6 0h-3.5v3.2h3.5a4.6 4.6 0 0 1-8.6 0H4.6a1.6 1.6 0 0 1 0-3.2z")"
     " transform=\"rotate(-45 12 12)\"" KS_ACCENT R"(/>)"},

    {"sparkle",
     R"(<path d="M11 3.5c.6 4 2.3 5.8 6.5 6.5-4.2.7-5.9 2.5-6.5 6.5-.6-4-2.3-5.8-6.5-6.5 4.2-.7 5.9-2.5 6.5-6.5z")"
     KS_ACCENT R"(/>)"
     R"(<path d="M18.5 15.5v5M16 18h5")" KS_LINE R"(/>)"
     R"(<circle cx="4.5" cy="19" r="1.2")" KS_DOT R"(/>)"},

    {"brain_circuit",
     R"(<path d="M12 5C10.8 3.4 8 3.5 7.2 5.4 5.2 5.6 4 7.5 4.6 9.3 3.1 10.5 3.2 13 4.8 14c-.4 2.3 1.4 4 3.4 3.7)"
     R"( .8 1.7 2.7 2.3 3.8 1.3z")" KS_LINE R"(/>)"
     R"(<path d="M12 5c1.2-1.6 4-1.5 4.8.4 2 .2 3.2 2.1 2.6 3.9 1.5 1.2 1.4 3.7-.2 4.7.4 2.3-1.4 4-3.4 3.7)"
     R"(-.8 1.7-2.7 2.3-3.8 1.3z")" KS_LINE R"(/>)"
     R"(<path d="M12 5v14M12 10h3.2l1.3-1.3M12 14.5h2.6M9.2 9.5l-1.6 1.6M9.2 14.6v2")" KS_FINE R"(/>)"
     R"(<circle cx="17.2" cy="8" r="1")" KS_DOT R"(/><circle cx="15.6" cy="14.5" r="1")" KS_DOT
     R"(/><circle cx="7" cy="11.7" r="1")" KS_DOT R"(/>)"},

    {"network_nodes",
     R"(<path d="M12 13V7.2M12 13l-5.3 3.8M12 13l5.3 3.8")" KS_LINE R"(/>)"
     R"(<circle cx="12" cy="5" r="2.3")" KS_LINE R"(/><circle cx="5" cy="18" r="2.3")" KS_LINE
     R"(/><circle cx="19" cy="18" r="2.3")" KS_LINE R"(/><circle cx="12" cy="13" r="1.8")" KS_DOT R"(/>)"},

    {"globe_wire",
     R"(<circle cx="12" cy="12" r="9.5")" KS_LINE R"(/>)"
     R"(<ellipse cx="12" cy="12" rx="4.2" ry="9.5")" KS_FINE R"(/>)"
     R"(<path d="M2.5 12h19M4.2 7h15.6M4.2 17h15.6")" KS_FINE R"(/>)"},

    {"cloud_nodes",
     R"(<path d="M7 14.5a3.7 3.7 0 0 1-.4-7.4 5.6 5.6 0 0 1 10.8 1.2 3.2 3.2 0 0 1 .2 6.2z")" KS_ACCENT R"(/>)"
     R"(<path d="M8 14.5V18M16 14.5V18M12 14.5v4")" KS_LINE R"(/>)"
     R"(<circle cx="8" cy="19.6" r="1.6")" KS_DOT R"(/><circle cx="16" cy="19.6" r="1.6")" KS_DOT
     R"(/><circle cx="12" cy="20.2" r="1.6")" KS_DOT R"(/>)"},

    {"database_stack",
     R"(<ellipse cx="12" cy="5.5" rx="7.5" ry="2.8")" KS_ACCENT R"(/>)"
     R"(<path d="M4.5 5.5v13c0 1.5 3.4 2.8 7.5 2.8s7.5-1.3 7.5-2.8v-13M4.5 12c0 1.5 3.4 2.8 7.5 2.8s7.5-1.3 7.5-2.8")"
     KS_LINE R"(/>)"},

    {"palette",
     R"(<path d="M12 3.5c5.2 0 9 3.3 9 7.3 0 2.6-2 4-4.3 4-1.6 0-2.6.9-2.6 2.2 0 1.5-.9 3.5-3.4 3.5)"
     R"(C6.4 20.5 3 16.6 3 12s3.7-8.5 9-8.5z")" KS_LINE R"(/>)"
     R"(<circle cx="7.5" cy="11.5" r="1.5")" KS_DOT R"(/><circle cx="9.5" cy="7.4" r="1.5")" KS_DOT
     R"(/><circle cx="14.2" cy="6.8" r="1.5")" KS_DOT R"(/><circle cx="17.3" cy="10" r="1.5")" KS_DOT R"(/>)"},

    {"pen_tool",
     R"(<path d="M12 2.8l6 7.6-3.4 8.6H9.4L6 10.4z")" KS_ACCENT R"(/>)"
     R"(<path d="M12 3v7.5M9 21.5h6")" KS_LINE R"(/>)"
     R"(<circle cx="12" cy="12.3" r="1.7")" KS_DOT R"(/>)"},

    {"gamepad",
     R"(<path d="M7 7.5h10a4.5 4.5 0 0 1 4.4 5.4l-.8 3.8a2.6 2.6 0 0 1-4.5 1.2L14.6 16H9.4l-1.5 1.9)"
     R"(a2.6 2.6 0 0 1-4.5-1.2l-.8-3.8A4.5 4.5 0 0 1 7 7.5z")" KS_LINE R"(/>)"
     R"(<path d="M8 10.3v3.6M6.2 12.1h3.6")" KS_LINE R"(/>)"
     R"(<circle cx="15.4" cy="11.2" r="1.1")" KS_DOT R"(/><circle cx="17.6" cy="13.2" r="1.1")" KS_DOT R"(/>)"},

    {"play_circle",
     R"(<circle cx="12" cy="12" r="9.5")" KS_LINE R"(/>)"
     R"(<path d="M10 8.2l5.8 3.8-5.8 3.8z")" KS_ACCENT R"(/>)"},

    {"chart",
     R"(<path d="M3.5 3.5v17h17")" KS_LINE R"(/>)"
     R"(<rect x="7" y="12" width="3" height="5.5" rx="0.8")" KS_ACCENT R"(/>)"
     R"(<rect x="12" y="6.5" width="3" height="11" rx="0.8")" KS_ACCENT R"(/>)"
     R"(<rect x="17" y="9.5" width="3" height="8" rx="0.8")" KS_ACCENT R"(/>)"},

    // A bank front: a pediment over four columns on a plinth.
    {"finance",
     R"(<path d="M3 8.5L12 3.5l9 5z")" KS_ACCENT R"(/>)"
     R"(<path d="M5.5 11v6.5M10 11v6.5M14 11v6.5M18.5 11v6.5M3 20.5h18")" KS_LINE R"(/>)"},

    {"growth",
     R"(<path d="M3 17.5l6-6 4 4 8-8")" KS_LINE R"(/>)"
     R"(<path d="M15 7.5h6v6")" KS_LINE R"(/>)"},

    {"trending_up",
     R"(<path d="M3 17.5l6-6 4 4 8-8")" KS_LINE R"(/>)"
     R"(<path d="M15 7.5h6v6")" KS_LINE R"(/>)"},

    {"music",
     R"(<path d="M9 18V5.8l11-2.6v12.4M9 9.8l11-2.6")" KS_LINE R"(/>)"
     R"(<circle cx="6.5" cy="18" r="2.5")" KS_ACCENT R"(/><circle cx="17.5" cy="15.6" r="2.5")" KS_ACCENT R"(/>)"},

    {"search",
     R"(<circle cx="10.5" cy="10.5" r="6.5")" KS_LINE R"(/>)"
     R"(<path d="M15.4 15.4l5.1 5.1")" KS_LINE R"(/>)"},

    {"grid_apps",
     R"(<rect x="3.5" y="3.5" width="4.2" height="4.2" rx="1.1")" KS_DOT
     R"(/><rect x="9.9" y="3.5" width="4.2" height="4.2" rx="1.1")" KS_DOT
     R"(/><rect x="16.3" y="3.5" width="4.2" height="4.2" rx="1.1")" KS_DOT
     R"(/><rect x="3.5" y="9.9" width="4.2" height="4.2" rx="1.1")" KS_DOT
     R"(/><rect x="9.9" y="9.9" width="4.2" height="4.2" rx="1.1")" KS_DOT
     R"(/><rect x="16.3" y="9.9" width="4.2" height="4.2" rx="1.1")" KS_DOT
     R"(/><rect x="3.5" y="16.3" width="4.2" height="4.2" rx="1.1")" KS_DOT
     R"(/><rect x="9.9" y="16.3" width="4.2" height="4.2" rx="1.1")" KS_DOT
     R"(/><rect x="16.3" y="16.3" width="4.2" height="4.2" rx="1.1")" KS_DOT R"(/>)"},

    {"system_pc",
     R"(<rect x="2.5" y="3.5" width="19" height="13" rx="2")" KS_LINE R"(/>)"
     R"(<rect x="5" y="6" width="14" height="8" rx="0.8")" KS_TINT R"(/>)"
     R"(<path d="M12 16.5v4M8 20.5h8")" KS_LINE R"(/>)"},

    {"browse_app",
     R"(<rect x="2.5" y="4" width="19" height="16" rx="2")" KS_LINE R"(/>)"
     R"(<path d="M2.5 8.5h19")" KS_LINE R"(/>)"
     R"(<circle cx="5.4" cy="6.25" r="0.9")" KS_DOT R"(/><circle cx="8.1" cy="6.25" r="0.9")" KS_DOT R"(/>)"
     R"(<circle cx="11.3" cy="13.6" r="2.8")" KS_LINE R"(/>)"
     R"(<path d="M13.4 15.7l2.6 2.6")" KS_LINE R"(/>)"},

    {"workspace_shortcut",
     R"(<rect x="3" y="3" width="18" height="18" rx="3.5")" KS_ACCENT R"(/>)"
     R"(<path d="M9 15l6-6M10 9h5v5")" KS_LINE R"(/>)"},

    {"folder_new",
     R"(<path d="M22 19a2 2 0 0 1-2 2H4a2 2 0 0 1-2-2V5a2 2 0 0 1 2-2h5l2 3h9a2 2 0 0 1 2 2z")" KS_LINE R"(/>)"
     R"(<path d="M12 10.5v7M8.5 14h7")" KS_LINE R"(/>)"},

    {"import_desktop",
     R"(<path d="M8 7.5H4.5a2 2 0 0 0-2 2V16a2 2 0 0 0 2 2h15a2 2 0 0 0 2-2V9.5a2 2 0 0 0-2-2H16")" KS_LINE R"(/>)"
     R"(<path d="M12 2.5v9M8.8 8.6l3.2 3.2 3.2-3.2M12 18v3M8.5 21h7")" KS_LINE R"(/>)"},

    {"grid_align",
     R"(<rect x="9" y="9" width="6" height="6")" KS_TINT R"(/>)"
     R"(<rect x="3" y="3" width="18" height="18" rx="2")" KS_LINE R"(/>)"
     R"(<path d="M9 3v18M15 3v18M3 9h18M3 15h18")" KS_FINE R"(/>)"},

    {"wallpaper",
     R"(<rect x="3" y="4" width="18" height="16" rx="2")" KS_LINE R"(/>)"
     R"(<path d="M3.5 17.5l5-5 4 4 2.5-2.5 5.5 5.5z")" KS_ACCENT R"(/>)"
     R"(<circle cx="15.5" cy="8.8" r="1.8")" KS_DOT R"(/>)"},

    {"desktop_switch",
     R"(<rect x="2.5" y="4.5" width="9" height="7" rx="1.5")" KS_LINE R"(/>)"
     R"(<rect x="12.5" y="12.5" width="9" height="7" rx="1.5")" KS_ACCENT R"(/>)"
     R"(<path d="M14.5 4.5h2.5a2.5 2.5 0 0 1 2.5 2.5v2.5M17.5 8l2 2 2-2")" KS_LINE R"(/>)"
     R"(<path d="M9.5 19.5H7a2.5 2.5 0 0 1-2.5-2.5v-2.5M2.5 16l2-2 2 2")" KS_LINE R"(/>)"},

    {"dock_settings",
     R"(<circle cx="12" cy="8" r="2.6")" KS_LINE R"(/>)"
     R"(<path d="M12 2.5v1.6M12 11.9v1.6M6.5 8h1.6M15.9 8h1.6M8.1 4.1l1.1 1.1M14.8 10.8l1.1 1.1)"
     R"(M8.1 11.9l1.1-1.1M14.8 5.2l1.1-1.1")" KS_LINE R"(/>)"
     R"(<rect x="2.5" y="16" width="19" height="5" rx="2")" KS_ACCENT R"(/>)"},

    {"add",
     R"(<path d="M12 5v14M5 12h14")" KS_LINE R"(/>)"},

    {"cloud_sync",
     R"(<path d="M7 16.5a3.9 3.9 0 0 1-.5-7.8 5.7 5.7 0 0 1 11 1.2A3.4 3.4 0 0 1 17 16.5")" KS_LINE R"(/>)"
     R"(<path d="M9 21v-7.5M6.9 15.6L9 13.5l2.1 2.1M15 13.5V21M12.9 18.9L15 21l2.1-2.1")" KS_LINE R"(/>)"},

    {"close",
     R"(<path d="M6 6l12 12M18 6L6 18")" KS_LINE R"(/>)"},

    {"trash",
     R"(<path d="M4 6.5h16M9.5 6.5V4.6c0-.6.5-1.1 1.1-1.1h2.8c.6 0 1.1.5 1.1 1.1v1.9")" KS_LINE R"(/>)"
     R"(<path d="M6 6.5l1 13a1.6 1.6 0 0 0 1.6 1.5h6.8a1.6 1.6 0 0 0 1.6-1.5l1-13")" KS_LINE R"(/>)"
     R"(<path d="M10 10.5V17M14 10.5V17")" KS_LINE R"(/>)"},

    {"chevron_up",
     R"(<path d="M6 15l6-6 6 6")" KS_LINE R"(/>)"},

    {"chevron_down",
     R"(<path d="M6 9l6 6 6-6")" KS_LINE R"(/>)"},

    {"expand_fence",
     R"(<rect x="3" y="3.5" width="18" height="17" rx="2.5")" KS_LINE R"(/>)"
     R"(<path d="M3.5 8.5h17")" KS_LINE R"(/>)"
     R"(<path d="M8.5 12.5l3.5 3.5 3.5-3.5")" KS_LINE R"(/>)"},

    {"collapse_folder",
     R"(<path d="M22 19a2 2 0 0 1-2 2H4a2 2 0 0 1-2-2V5a2 2 0 0 1 2-2h5l2 3h9a2 2 0 0 1 2 2z")" KS_LINE R"(/>)"
     R"(<path d="M8.5 16l3.5-3.5 3.5 3.5")" KS_LINE R"(/>)"},

    {"external_window",
     R"(<path d="M18 13.5v5a2 2 0 0 1-2 2H5.5a2 2 0 0 1-2-2V8a2 2 0 0 1 2-2h5")" KS_LINE R"(/>)"
     R"(<path d="M14.5 3.5h6v6M20.5 3.5l-9 9")" KS_LINE R"(/>)"},

    {"bell",
     R"(<path d="M6 16.5V11a6 6 0 0 1 12 0v5.5l1.5 2h-15z")" KS_ACCENT R"(/>)"
     R"(<path d="M10 20.8a2.1 2.1 0 0 0 4 0M12 3v2")" KS_LINE R"(/>)"},

    {"alert_triangle",
     R"(<path d="M10.3 4.2a2 2 0 0 1 3.4 0l7.5 13.1a2 2 0 0 1-1.7 3H4.5a2 2 0 0 1-1.7-3z")" KS_ACCENT R"(/>)"
     R"(<path d="M12 9.5V14")" KS_LINE R"(/>)"
     R"(<circle cx="12" cy="17" r="1.2")" KS_DOT R"(/>)"},

    {"check_circle",
     R"(<circle cx="12" cy="12" r="9.5")" KS_LINE R"(/>)"
     R"(<path d="M8 12.3l2.8 2.7 5.4-5.5")" KS_LINE R"(/>)"},

    {"info_circle",
     R"(<circle cx="12" cy="12" r="9.5")" KS_LINE R"(/>)"
     R"(<path d="M12 11v5.5")" KS_LINE R"(/>)"
     R"(<circle cx="12" cy="7.8" r="1.2")" KS_DOT R"(/>)"},

    {"help_circle",
     R"(<circle cx="12" cy="12" r="9.5")" KS_LINE R"(/>)"
     R"(<path d="M9.4 9.4a2.7 2.7 0 0 1 5.2 1c0 1.8-2.6 2.2-2.6 3.8")" KS_LINE R"(/>)"
     R"(<circle cx="12" cy="17.3" r="1.2")" KS_DOT R"(/>)"},

    {"dock_right",
     R"(<rect x="2.5" y="4" width="19" height="16" rx="2")" KS_LINE R"(/>)"
     R"(<rect x="15.5" y="7" width="3" height="10" rx="1.2")" KS_ACCENT R"(/>)"
     R"(<path d="M6.5 12h5M9.5 10l2 2-2 2")" KS_LINE R"(/>)"},

    {"broom",
     R"(<path d="M20.5 3.5l-7.2 7.2")" KS_LINE R"(/>)"
     R"(<path d="M11.8 9.6l2.6 2.6c.6.6.6 1.5 0 2.1L9 19.7c-.6.6-1.5.8-2.3.5L3.5 19l-1-3.2c-.3-.8-.1-1.7.5-2.3)"
     R"(l5.4-5.4c.6-.6 1.5-.6 2.1 0z")" KS_ACCENT R"(/>)"
     R"(<path d="M5.6 13.9l4.5 4.5M7.8 11.7l4.5 4.5")" KS_FINE R"(/>)"},

    {"globe",
     R"(<circle cx="12" cy="12" r="9.5")" KS_LINE R"(/>)"
     R"(<path d="M12 2.5c-2.6 2.6-3.9 5.8-3.9 9.5s1.3 6.9 3.9 9.5M12 2.5c2.6 2.6 3.9 5.8 3.9 9.5s-1.3 6.9-3.9 9.5)"
     R"(M2.5 12h19")" KS_LINE R"(/>)"},

    {"mail",
     R"(<rect x="2.5" y="5" width="19" height="14" rx="2.2")" KS_LINE R"(/>)"
     R"(<path d="M3.2 6.8L12 13.2l8.8-6.4")" KS_LINE R"(/>)"},

    {"gift",
     R"(<rect x="4" y="11" width="16" height="9.5" rx="1.2")" KS_LINE R"(/>)"
     R"(<rect x="2.5" y="7.5" width="19" height="3.5" rx="1")" KS_ACCENT R"(/>)"
     R"(<path d="M12 7.5v13M12 7.5C10.2 3.9 6.5 3.3 6.5 5.6c0 1.5 2.4 1.9 5.5 1.9z)"
     R"(M12 7.5c1.8-3.6 5.5-4.2 5.5-1.9 0 1.5-2.4 1.9-5.5 1.9z")" KS_LINE R"(/>)"},

    {"zap",
     R"(<path d="M13.5 2.5L5 13.5h6.5l-1 8L19 10.5h-6.5z")" KS_ACCENT R"(/>)"},

    {"refresh_cw",
     R"(<path d="M4 12a8 8 0 0 1 14.3-4.9M20 12a8 8 0 0 1-14.3 4.9")" KS_LINE R"(/>)"
     R"(<path d="M18.8 3.5v4.1h-4.1M5.2 20.5v-4.1h4.1")" KS_LINE R"(/>)"},

    {"shield_check",
     R"(<path d="M12 2.8l7.5 2.9v5.6c0 4.7-3.1 8.4-7.5 9.9-4.4-1.5-7.5-5.2-7.5-9.9V5.7z")" KS_ACCENT R"(/>)"
     R"(<path d="M8.8 12l2.2 2.2 4.3-4.3")" KS_LINE R"(/>)"},

    {"copy_clipboard",
     R"(<rect x="8.5" y="8.5" width="12.5" height="12.5" rx="2")" KS_ACCENT R"(/>)"
     R"(<path d="M15.5 8.5V5a2 2 0 0 0-2-2H5a2 2 0 0 0-2 2v8.5a2 2 0 0 0 2 2h3.5")" KS_LINE R"(/>)"},

    {"contrast",
     R"(<path d="M12 2.5a9.5 9.5 0 0 1 0 19z" fill="{color}" fill-opacity="0.85" stroke="none"/>)"
     R"(<circle cx="12" cy="12" r="9.5")" KS_LINE R"(/>)"},

    {"keyboard",
     R"(<rect x="2" y="6" width="20" height="12.5" rx="2.2")" KS_LINE R"(/>)"
     R"(<rect x="5" y="9" width="2" height="2" rx="0.5")" KS_DOT R"(/><rect x="8.5" y="9" width="2" height="2" rx="0.5")"
     KS_DOT R"(/><rect x="12" y="9" width="2" height="2" rx="0.5")" KS_DOT
     R"(/><rect x="15.5" y="9" width="2" height="2" rx="0.5")" KS_DOT
     R"(/><rect x="6.8" y="12" width="2" height="2" rx="0.5")" KS_DOT
     R"(/><rect x="10.3" y="12" width="2" height="2" rx="0.5")" KS_DOT
     R"(/><rect x="13.8" y="12" width="2" height="2" rx="0.5")" KS_DOT R"(/>)"
     R"(<path d="M8 15.7h8")" KS_LINE R"(/>)"},
}};

#undef KS_LINE
#undef KS_FINE
#undef KS_ACCENT
#undef KS_TINT
#undef KS_DOT

// map_icon_key comes here only after SVG_PATHS has no match, so a value that is also a glyph key,
// such as `code`, is settled before this table is read. Matching is by exact string, hence
// separate rows for an emoji with and without the U+FE0F variation selector. Words are listed in
// lower case to meet the lowered lookup: `AI` matches nothing as given, then `ai` yields
// `sparkle`. The right-hand key is returned without a further check, so it must exist in
// SVG_PATHS; otherwise render_svg_pixmap, given the old value, would draw a blank picture. Values
// listed nowhere get kFallbackIconKey.
const std::array<LegacyIconValue, kLegacyIconValueCount> LEGACY_EMOJI_MAP = {{
    {"\U0001F916", "sparkle"},
    {"\u2728", "sparkle"},
    {"ai", "sparkle"},
    {"\U0001F6E0\uFE0F", "admin_shield"},
    {"\U0001F6E0", "admin_shield"},
    {"\u2699\uFE0F", "admin_shield"},
    {"\u2699", "admin_shield"},
    {"admin", "admin_shield"},
    {"\U0001F310", "network_nodes"},
    {"\U0001F30D", "compass"},
    {"\U0001F30E", "compass"},
    {"\U0001F30F", "compass"},
    {"network", "network_nodes"},
    {"browsing", "compass"},
    {"\U0001F5A5\uFE0F", "desktop_layers"},
    {"\U0001F5A5", "desktop_layers"},
    {"\U0001F4BC", "briefcase"},
    {"work", "briefcase"},
    {"\U0001F4BB", "terminal"},
    {"code", "code"},
    {"terminal", "terminal"},
    {"\U0001F3A8", "palette"},
    {"design", "palette"},
    {"\U0001F3AE", "gamepad"},
    {"gaming", "gamepad"},
    {"\U0001F4CA", "chart"},
    {"finance", "finance"},
    {"bank", "finance"},
    {"growth", "growth"},
    {"\U0001F3B5", "music"},
    {"\U0001F3B6", "music"},
    {"\U0001F3A7", "music"},
    {"music", "music"},
    {"\u26A1", "sliders"},
    {"tools", "sliders"},
    {"\U0001F4BE", "cloud_sync"},
    {"\u2795", "add"},
    {"\u2715", "close"},
    {"x", "close"},
    {"\U0001F4C1", "folder"},
}};

} // namespace kestrune::ui
