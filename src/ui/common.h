#pragma once

// Small helpers every window of the program shares.

#include <QLatin1StringView>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QFontMetrics;
class QIcon;
class QMessageBox;
class QPixmap;
class QRect;
class QSize;
class QWidget;

namespace kestrune::ui {

// ---------------------------------------------------------------------------
// Shared style sheets, written in the dark base palette. Windows place copies
// of them; the theme engine recolours those copies, never these texts. Each
// begins and ends with a line break so they can be joined as they stand.

// Light message boxes with flat, thin-bordered buttons.
extern const QString NATIVE_MESSAGEBOX_STYLESHEET;
// Dark rounded tooltips followed by the whole message-box sheet.
extern const QString FLUENT_TOOLTIP_STYLESHEET;
// Dark look for Qt's standard input and colour dialogs.
extern const QString STANDARD_DIALOG_QSS;
// Dark tables with blue selection and dark headers, followed by the whole
// scroll-bar sheet.
extern const QString GLOBAL_TABLE_STYLESHEET;
// Thin dark scroll bars without arrow buttons.
extern const QString FLUENT_SCROLLBAR_STYLESHEET;

// Texts whose presence in a sheet shows that a shared sheet is already in it,
// so that a second set-up adds nothing twice.
inline constexpr QLatin1StringView TOOLTIP_SHEET_MARKER("QToolTip");
inline constexpr QLatin1StringView STANDARD_DIALOG_SHEET_MARKER("QInputDialog, QColorDialog");

// ---------------------------------------------------------------------------
// Message-box and standard-dialog polish

// Installs, once per application, the filter that gives every message box,
// input dialog and colour dialog the program's look when it is shown. Does
// nothing before the application object exists; safe to call any number of
// times.
void ensure_messagebox_polish_installed();

// Polishes one message box: the light sheet, compact margins, buttons of one
// height and a managed width for long text. The first pass (`finalize`
// false) prepares the box before Qt sizes it; the final pass also fixes the
// box at its layout's size.
void polish_message_box(QMessageBox *msgbox, bool finalize = true);

// The width a message box's text label is held at when its widest line
// measures `widest_line` pixels, or nothing when the label keeps its own size.
std::optional<int> _message_label_width(int widest_line, bool wraps);

// ---------------------------------------------------------------------------
// Window theming

// The common set-up of a dialog window, called once from its constructor
// after it set its own sheet and before it is centred: the message-box
// polish, the window icon (`title_icon` unless null, else the application
// icon), the dark title bar, the tooltip sheet appended to the window's own
// sheet unless it already holds one, theme recolouring with smooth corners,
// and the window-glass hook.
void apply_window_theme(QWidget *widget, const QIcon &title_icon);
void apply_window_theme(QWidget *widget);

// ---------------------------------------------------------------------------
// Window placement

// Fits `widget` into the available area of the primary screen and places it
// there with one setGeometry call, centred with room kept at the sides and
// bottom and its top at least `min_top_margin` below the area's top where it
// fits. A window too large for the screen shrinks, and its own minimum and
// maximum sizes are lowered to match. `parent` plays no part.
void center_window_safely(QWidget *widget, QWidget *parent = nullptr, int min_top_margin = 140);

// The geometry `center_window_safely` gives a window of size `current` on
// the available area `available`.
QRect _safe_window_geometry(const QSize &current, const QRect &available, int min_top_margin = 140);

// Asks the system's window manager to draw the window's title bar dark.
// Creates the native window at once; does nothing visible where the system
// has no such service, and never fails.
void set_dark_title_bar(QWidget *widget);

// ---------------------------------------------------------------------------
// Mnemonic escaping and icon captions

// Makes every ampersand of `text` show as itself on a menu entry, an action
// or a button: runs of ampersands become an even run ("&&" stays "&&"), so
// applying it twice changes nothing.
QString escape_mnemonic(const QString &text);

// The caption shown under an icon: `text` wrapped at spaces into lines no
// wider than `max_width` pixels of `fm`, a word too wide for a line broken
// after a hyphen or an underscore or before its extension's dot (cut
// between characters only where no such break leaves a head that fits),
// and anything beyond `max_lines` folded into the last line and elided on
// the right. Lines are joined with "\n".
QString format_desktop_label(const QString &text, const QFontMetrics &fm, int max_width = 90, int max_lines = 2);

// The same wrapping over any measure: `width` gives the pixel width of a
// whole string, `elide` shortens a string on the right to a pixel width.
using TextWidth = std::function<int(const QString &)>;
using ElideRight = std::function<QString(const QString &, int)>;
QString _wrap_caption(const QString &text, const TextWidth &width, const ElideRight &elide, int max_width,
                      int max_lines);

// ---------------------------------------------------------------------------
// Application icon

// The application icon: the icon file shipped with the program, else a
// painted 64 x 64 monogram tile. Found or painted once and then reused for
// the life of the process; never fails. Needs a running QGuiApplication.
QIcon get_app_icon();

// The asset folders the icon is looked up in, in order: the bundle's
// `assets` (packaged builds only), then the source tree's `assets`.
QStringList _app_icon_folders();

// The first icon file among `folders`: within a folder "kestrune_icon.ico"
// wins over "kestrune_icon.png". A file counts on its existence alone.
std::optional<QString> _find_app_icon_file(const QStringList &folders);

// The monogram tile used when no icon file ships with the program.
QPixmap _paint_fallback_app_icon();

} // namespace kestrune::ui
