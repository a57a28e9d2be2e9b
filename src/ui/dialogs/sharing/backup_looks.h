/*
 * Holds the style sheets as string constants that the window and its rows set on single widgets.
 * Most carry selectors; a few tie theirs to an object name, so that child widgets do not match.
 * Many fills are translucent and take their final shade from what lies beneath, down to the
 * dialog's dark background. Neighbouring literals are joined without a gap, so a continued piece
 * brings its own leading space.
 */
#pragma once

// The looks of the backup manager and of its rows. Every colour is the
// window's own under every theme: the sheets pass through `kept_colours`
// before use.

namespace kestrune::ui::dialogs::backup_looks {

// The label rule reaches every label in the window, and a label's own sheet overrides only what it
// sets. kTime, for instance, names no background and stays transparent through this rule.
inline constexpr auto kDialog = "QDialog { background-color: #0B1120; }"
                                " QLabel { color: #E2E8F0; background: transparent; border: none; }";
// Without a selector the declarations apply directly to the widget that gets the sheet.
inline constexpr auto kTitle = "font-weight: 700; font-size: 14.5px; color: #F8FAFC;";
inline constexpr auto kBackUpButton =
    "QPushButton { background-color: #2563EB; color: #FFFFFF; border: 1px solid #60A5FA; border-radius: 6px;"
    " padding: 2px 11px; font-size: 11.5px; font-weight: 600; }"
    " QPushButton:hover { background-color: #1D4ED8; }";
// Has the same border width, padding and font size as kBannerError, so switching between them
// changes the colours and not the banner's measurements.
inline constexpr auto kBannerSuccess =
    "QLabel { background-color: rgba(16, 185, 129, 0.12); color: #6EE7B7; border: 1px solid rgba(52, 211, 153, 0.35);"
    " border-radius: 6px; padding: 5px 8px; font-size: 11px; }";
inline constexpr auto kBannerError =
    "QLabel { background-color: rgba(127, 29, 29, 0.25); color: #FCA5A5; border: 1px solid rgba(239, 68, 68, 0.45);"
    " border-radius: 6px; padding: 5px 8px; font-size: 11px; }";
// Stands where the rows would be, with the same 1 px border and 6 px corners as kRow.
inline constexpr auto kEmpty =
    "QLabel { background-color: rgba(15, 23, 42, 0.65); border: 1px solid rgba(255, 255, 255, 0.08);"
    " border-radius: 6px; color: #94A3B8; font-size: 11.5px; padding: 12px 10px; }";
inline constexpr auto kSeparator = "QFrame { background-color: rgba(255, 255, 255, 0.10); border: none; }";
// No padding at the sides and text set to the left, so the link lines up with the left edge of the
// content above it.
inline constexpr auto kImportLink =
    "QPushButton { background: transparent; border: none; color: #60A5FA; font-size: 11.5px; font-weight: 600;"
    " padding: 2px 0px; text-align: left; }"
    " QPushButton:hover { text-decoration: underline; color: #93C5FD; }";
// A thin bar that moves while the worker runs.
inline constexpr auto kBusy =
    "QProgressBar { background-color: rgba(15, 23, 42, 0.65); border: none; border-radius: 2px; }"
    " QProgressBar::chunk { background-color: #2563EB; border-radius: 2px; }";

// Bound to the row's name: the strip and the labels are frames too.
inline constexpr auto kRow = "QFrame#backupRow { background-color: rgba(15, 23, 42, 0.78);"
                             " border: 1px solid rgba(255, 255, 255, 0.10); border-radius: 6px; }";
// Bound to the object name because a plain QWidget selector would also match every child, buttons
// and labels included.
inline constexpr auto kTopLine = "QWidget#backupRowTop { background: transparent; border: none; }";
inline constexpr auto kTime = "QLabel { font-size: 12px; font-weight: 600; color: #F1F5F9; }";
inline constexpr auto kTagLatest =
    "QLabel { background-color: rgba(16, 185, 129, 0.16); color: #34D399; border: 1px solid rgba(52, 211, 153, 0.35);"
    " border-radius: 8px; padding: 1px 6px; font-size: 10.5px; font-weight: 600; }";
// Shares border width, corners, padding and font size with kTagLatest; only the colours and the
// weight differ.
inline constexpr auto kTagReset =
    "QLabel { background-color: rgba(148, 163, 184, 0.14); color: #CBD5E1; border: 1px solid rgba(255, 255, 255, 0.12);"
    " border-radius: 8px; padding: 1px 6px; font-size: 10.5px; }";
inline constexpr auto kRestore =
    "QPushButton { background-color: rgba(30, 41, 59, 0.90); color: #E2E8F0; border: 1px solid rgba(255, 255, 255, 0.14);"
    " border-radius: 5px; padding: 1px 10px; font-size: 11px; font-weight: 600; }"
    " QPushButton:hover { background-color: rgba(51, 65, 85, 0.95); color: #FFFFFF; }";
// The invisible 1 px border holds the place of the red one shown on hover, so the icon does not
// shift under the pointer.
inline constexpr auto kDelete =
    "QPushButton { background: transparent; border: 1px solid transparent; border-radius: 5px; padding: 0px; }"
    " QPushButton:hover { background-color: rgba(127, 29, 29, 0.35); border: 1px solid rgba(239, 68, 68, 0.35); }";
// `border: none` has to come before `border-top`: the later declaration wins, and the other order
// would remove the dividing line.
inline constexpr auto kStrip = "QFrame#backupRowStrip { background-color: rgba(15, 23, 42, 0.90); border: none;"
                               " border-top: 1px solid rgba(255, 255, 255, 0.08); }";
inline constexpr auto kQuestion = "QLabel { font-size: 11px; color: #E2E8F0; }";
// Border width, corners, padding and font match those of the two confirm looks below, so the
// strip's buttons keep one style whichever question it asks.
inline constexpr auto kCancel =
    "QPushButton { background-color: rgba(30, 41, 59, 0.90); color: #CBD5E1; border: 1px solid rgba(255, 255, 255, 0.14);"
    " border-radius: 4px; padding: 1px 8px; font-size: 11px; font-weight: 600; }";
inline constexpr auto kConfirmRestore =
    "QPushButton { background-color: #2563EB; color: #FFFFFF; border: 1px solid #60A5FA; border-radius: 4px;"
    " padding: 1px 8px; font-size: 11px; font-weight: 600; }";
// Differs from kConfirmRestore only in its red colours, which set deleting apart from restoring.
inline constexpr auto kConfirmDelete =
    "QPushButton { background-color: rgba(185, 28, 28, 0.85); color: #FFFFFF; border: 1px solid #F87171;"
    " border-radius: 4px; padding: 1px 8px; font-size: 11px; font-weight: 600; }";

} // namespace kestrune::ui::dialogs::backup_looks
