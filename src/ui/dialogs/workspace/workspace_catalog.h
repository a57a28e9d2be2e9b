/*
 * Gives the workspace editor its choices as compile-time tables, which it walks by index to make
 * one button or swatch per row. A row's position ties it to its widget for the life of the dialog,
 * and for icons it is also the button group id. The editor keeps the chosen row's icon name or hex
 * text, not its position, so reordering rows leaves earlier choices matching.
 */
#pragma once

// The fixed choices of the workspace editor: 26 icons, 8 accent colours and
// 8 solid backgrounds, in the order the dialogs show them. The first row of
// each is the starting choice of a new workspace. Colours are written in
// upper case because the dialogs compare them as exact text.

#include <QLatin1StringView>

#include <array>

namespace kestrune::ui::dialogs {

// icon_name is both the name handed to the SVG renderer and the text kept as the user's choice, so
// renaming one unties choices already made. label is only shown as a tooltip.
struct WorkspaceIconRow
{
    QLatin1StringView icon_name;
    QLatin1StringView label;
    // How the icon is drawn while it is not the chosen one.
    QLatin1StringView default_color;
};

// hex_code is the value kept as the choice; color_name only feeds the swatch's tooltip.
struct WorkspaceColorRow
{
    QLatin1StringView hex_code;
    QLatin1StringView color_name;
};

// Here the name goes further than a tooltip: choosing the swatch also makes it the status text
// beside the row.
struct WorkspaceBackgroundRow
{
    QLatin1StringView hex_code;
    QLatin1StringView name;
};

// The size is written out, so a new row needs a new count: too many rows fail to compile, while
// too few leave empty rows that would still get a button. The editor sets eight icons to a line,
// so 26 fill three lines and put two on a fourth.
inline constexpr std::array<WorkspaceIconRow, 26> WORKSPACE_ICONS{{
    {QLatin1StringView("desktop_layers"), QLatin1StringView("Desktop"), QLatin1StringView("#3B82F6")},
    {QLatin1StringView("briefcase"), QLatin1StringView("Work"), QLatin1StringView("#F59E0B")},
    {QLatin1StringView("folder"), QLatin1StringView("Folder"), QLatin1StringView("#3B82F6")},
    {QLatin1StringView("calendar_schedule"), QLatin1StringView("Calendar"), QLatin1StringView("#EF4444")},
    {QLatin1StringView("clipboard_check"), QLatin1StringView("Tasks"), QLatin1StringView("#10B981")},
    {QLatin1StringView("compass"), QLatin1StringView("Navigation"), QLatin1StringView("#06B6D4")},
    {QLatin1StringView("admin_shield"), QLatin1StringView("Admin"), QLatin1StringView("#F59E0B")},
    {QLatin1StringView("sliders"), QLatin1StringView("Control"), QLatin1StringView("#8B5CF6")},
    {QLatin1StringView("terminal"), QLatin1StringView("Terminal"), QLatin1StringView("#10B981")},
    {QLatin1StringView("code"), QLatin1StringView("Code"), QLatin1StringView("#3B82F6")},
    {QLatin1StringView("cpu_chip"), QLatin1StringView("Hardware"), QLatin1StringView("#EC4899")},
    {QLatin1StringView("git_branch"), QLatin1StringView("Branch"), QLatin1StringView("#F97316")},
    {QLatin1StringView("wrench_tool"), QLatin1StringView("Tools"), QLatin1StringView("#94A3B8")},
    {QLatin1StringView("sparkle"), QLatin1StringView("AI Sparkle"), QLatin1StringView("#8B5CF6")},
    {QLatin1StringView("brain_circuit"), QLatin1StringView("Neural"), QLatin1StringView("#EC4899")},
    {QLatin1StringView("network_nodes"), QLatin1StringView("Network"), QLatin1StringView("#06B6D4")},
    {QLatin1StringView("globe_wire"), QLatin1StringView("Global"), QLatin1StringView("#10B981")},
    {QLatin1StringView("cloud_nodes"), QLatin1StringView("Cloud"), QLatin1StringView("#38BDF8")},
    {QLatin1StringView("database_stack"), QLatin1StringView("Data"), QLatin1StringView("#8B5CF6")},
    {QLatin1StringView("palette"), QLatin1StringView("Design"), QLatin1StringView("#EC4899")},
    {QLatin1StringView("pen_tool"), QLatin1StringView("Art"), QLatin1StringView("#A855F7")},
    {QLatin1StringView("music"), QLatin1StringView("Music"), QLatin1StringView("#A855F7")},
    {QLatin1StringView("gamepad"), QLatin1StringView("Gaming"), QLatin1StringView("#EF4444")},
    {QLatin1StringView("play_circle"), QLatin1StringView("Media"), QLatin1StringView("#F59E0B")},
    {QLatin1StringView("finance"), QLatin1StringView("Finance"), QLatin1StringView("#10B981")},
    {QLatin1StringView("growth"), QLatin1StringView("Growth"), QLatin1StringView("#84CC16")},
}};

// A colour outside this table can still be the current accent; it then leaves every swatch
// unchecked.
inline constexpr std::array<WorkspaceColorRow, 8> WORKSPACE_COLORS{{
    {QLatin1StringView("#3B82F6"), QLatin1StringView("Ocean Blue")},
    {QLatin1StringView("#8B5CF6"), QLatin1StringView("AI Violet")},
    {QLatin1StringView("#10B981"), QLatin1StringView("Emerald Green")},
    {QLatin1StringView("#EF4444"), QLatin1StringView("Crimson Red")},
    {QLatin1StringView("#F59E0B"), QLatin1StringView("Amber Gold")},
    {QLatin1StringView("#EC4899"), QLatin1StringView("Rose Pink")},
    {QLatin1StringView("#06B6D4"), QLatin1StringView("Cyan Sky")},
    {QLatin1StringView("#84CC16"), QLatin1StringView("Vibrant Lime")},
}};

// The match with the current background is case-sensitive: "#0D0F18" marks the first swatch,
// "#0d0f18" marks none.
inline constexpr std::array<WorkspaceBackgroundRow, 8> WORKSPACE_BACKGROUNDS{{
    {QLatin1StringView("#0D0F18"), QLatin1StringView("Obsidian Midnight")},
    {QLatin1StringView("#1E293B"), QLatin1StringView("Slate Dark")},
    {QLatin1StringView("#0F172A"), QLatin1StringView("Deep Navy")},
    {QLatin1StringView("#1E1B4B"), QLatin1StringView("Indigo Void")},
    {QLatin1StringView("#064E3B"), QLatin1StringView("Forest Deep")},
    {QLatin1StringView("#4C1D95"), QLatin1StringView("Violet Plum")},
    {QLatin1StringView("#18181B"), QLatin1StringView("Carbon Neutral")},
    {QLatin1StringView("#134E4A"), QLatin1StringView("Cyber Teal")},
}};

// The type says how the wallpaper value beside it is read: a hex colour for this one, a picture
// path for the other.
inline constexpr QLatin1StringView kWallpaperTypeColor("COLOR");
inline constexpr QLatin1StringView kWallpaperTypeImage("IMAGE");

} // namespace kestrune::ui::dialogs
