/*
 * Holds Qt style sheets as compile-time string constants, so a look can be picked by pointer and
 * stored in a constexpr table. Sheets with a selector style just the widgets it matches, while
 * bare declarations, such as those of kStrip, reach the widget's descendants as well. A child's
 * own sheet therefore has to override whatever it must not take from such a parent.
 */
#pragma once

// The looks of the settings window's backup drawer: its notice line and
// its rows. Every colour is the window's own under every theme: the sheets
// pass through `kept_colours` before use.

namespace kestrune::ui::dialogs::settings_backup_looks {

inline constexpr auto kNoticeSuccess =
    "QLabel { background-color: rgba(16, 185, 129, 0.12); color: #6EE7B7;"
    " border-bottom: 1px solid rgba(52, 211, 153, 0.25); padding: 6px 14px; font-size: 11.5px; }";
// Padding, font size and border width match the success notice, so the two differ in colour alone.
inline constexpr auto kNoticeError =
    "QLabel { background-color: rgba(127, 29, 29, 0.25); color: #FCA5A5;"
    " border-bottom: 1px solid rgba(239, 68, 68, 0.35); padding: 6px 14px; font-size: 11.5px; }";
inline constexpr auto kEmpty = "color: #94A3B8; font-size: 11.5px; padding: 10px 14px; border: none;";

// Bound to the row's name: the line, the strip and the labels below it are
// widgets too and must not take the divider.
inline constexpr auto kRowDivided = "QFrame#inlineBackupRow { background: transparent; border: none;"
                                    " border-top: 1px solid rgba(255, 255, 255, 0.06); }";
// Chosen when the row is built with add_top_divider false.
inline constexpr auto kRowFirst = "QFrame#inlineBackupRow { background: transparent; border: none; }";
// Names no colour but transparent, so the row applies it without `kept_colours`.
inline constexpr auto kLine = "background: transparent; border: none;";
inline constexpr auto kStrip = "background-color: rgba(15, 23, 42, 0.88); border: none;"
                               " border-top: 1px solid rgba(255, 255, 255, 0.06);";
inline constexpr auto kTime = "QLabel { color: #F1F5F9; font-size: 12px; font-weight: 500; }";
inline constexpr auto kTagLatest =
    "QLabel { color: #34D399; background-color: rgba(16, 185, 129, 0.14); border: 1px solid rgba(52, 211, 153, 0.32);"
    " border-radius: 8px; padding: 0px 6px; font-size: 10.5px; font-weight: 600; }";
inline constexpr auto kTagReset =
    "QLabel { color: #CBD5E1; background-color: rgba(148, 163, 184, 0.12); border: 1px solid rgba(255, 255, 255, 0.10);"
    " border-radius: 8px; padding: 0px 6px; font-size: 10.5px; font-weight: normal; }";
// The `border: none` cancels the top line that the bare kStrip sheet would otherwise draw on this
// label too.
inline constexpr auto kQuestion = "QLabel { color: #E2E8F0; font-size: 11.5px; border: none; }";
inline constexpr auto kRestore =
    "QPushButton { background-color: rgba(30, 41, 59, 0.90); color: #E2E8F0; border: 1px solid rgba(255, 255, 255, 0.14);"
    " border-radius: 5px; padding: 1px 10px; font-size: 11.5px; font-weight: 600; }"
    " QPushButton:hover { background-color: rgba(51, 65, 85, 0.95); color: #FFFFFF; }";
// The transparent border at rest takes the same 1 px as the hover border, so the icon does not
// shift when the pointer enters.
inline constexpr auto kDelete =
    "QPushButton { background: transparent; border: 1px solid transparent; border-radius: 5px; padding: 0px; }"
    " QPushButton:hover { background-color: rgba(127, 29, 29, 0.35); border: 1px solid rgba(239, 68, 68, 0.35); }";
inline constexpr auto kCancel =
    "QPushButton { background-color: rgba(30, 41, 59, 0.90); color: #CBD5E1; border: 1px solid rgba(255, 255, 255, 0.14);"
    " border-radius: 5px; padding: 1px 8px; font-size: 11px; font-weight: 600; }"
    " QPushButton:hover { background-color: rgba(51, 65, 85, 0.95); }";
// One button wears this or kConfirmDelete in turn; equal padding, font and border width mean that
// rearming it changes its colours and text, not its frame.
inline constexpr auto kConfirmRestore =
    "QPushButton { background-color: #2563EB; color: #FFFFFF; border: 1px solid #60A5FA; border-radius: 5px;"
    " padding: 1px 9px; font-size: 11px; font-weight: 600; }"
    " QPushButton:hover { background-color: #1D4ED8; }";
inline constexpr auto kConfirmDelete =
    "QPushButton { background-color: rgba(185, 28, 28, 0.85); color: #FFFFFF; border: 1px solid #F87171;"
    " border-radius: 5px; padding: 1px 9px; font-size: 11px; font-weight: 600; }"
    " QPushButton:hover { background-color: #991B1B; }";

} // namespace kestrune::ui::dialogs::settings_backup_looks
