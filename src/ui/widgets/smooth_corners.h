#pragma once

// Smooth corners: the program paints the rounded background and border of
// widgets whose style sheets ask for a corner radius itself, anti-aliased,
// instead of leaving them to Qt's style-sheet painter (which draws jagged
// corners). It also keeps every prepared widget's own sheet in the active
// theme's colours and brings open windows to a new theme.
//
// Per-widget state lives in dynamic properties on the widget (names below),
// so other windows can take part without knowing this module's types. All of
// it runs on the GUI thread.

#include <QMap>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QStringList>

#include <map>
#include <memory>
#include <optional>
#include <vector>

class QEvent;
class QWidget;

namespace kestrune::ui {

// Everything from this comment to the end of a widget's sheet is written by
// the engine alone and dropped whenever the sheet is taken as a new base.
inline constexpr char SMOOTH_MARK[] = "/*smooth-corners*/";

// The pseudo-states the engine paints, in order of precedence when a widget
// is in several at once. The normal state is keyed by the empty text.
const QStringList &smooth_states();

// A class whose instances paint themselves declares
//     Q_CLASSINFO("kestrunePaintsItself", "true")
// in its body; subclasses inherit it. The engine leaves such widgets alone so
// their own painting is not covered by a second background.
inline constexpr char PAINTS_ITSELF_CLASSINFO[] = "kestrunePaintsItself";

// Dynamic property names shared with the windows that take part.
namespace smooth_prop {
inline constexpr char style_base[] = "_style_base";
inline constexpr char style_written[] = "_style_written";
inline constexpr char look[] = "_smooth_look";
inline constexpr char busy[] = "_smooth_busy";
inline constexpr char stale[] = "_smooth_stale";
inline constexpr char candidate[] = "_smooth_candidate";
inline constexpr char hooked[] = "_smooth_hooked";
inline constexpr char lazy_children[] = "_smooth_lazy_children";
// A sheet that stands for the widget's own when its descendants' rules are
// worked out (QWidget::styleSheet cannot be overridden). Set by widgets that
// paint a themed look themselves while Qt paints them transparent.
inline constexpr char theme_sheet[] = "_theme_sheet";
// A window whose own sheet waits (see hold_own_sheet), and whether a re-theme
// passed it by meanwhile.
inline constexpr char own_held[] = "_smooth_own_held";
inline constexpr char own_stale[] = "_smooth_own_stale";
} // namespace smooth_prop

// The rounded look one widget's sheets ask for: one radius for all corners
// and, per state, the fill, the border width and the border colour as the
// sheet wrote them (colour texts are converted only when painting).
struct Look
{
    using Texts = std::map<QString, std::optional<QString>>;
    using Widths = std::map<QString, double>;

    double radius = 0.0;
    Texts fill;
    Widths border_width;
    Texts border_color;

    // The entry of the first of `states` the table holds (an entry holding
    // no value ends the search too), else the normal state's, else nothing.
    static std::optional<QString> pick(const Texts &table, const QStringList &states);
    static std::optional<double> pick(const Widths &table, const QStringList &states);

    bool operator==(const Look &) const = default;
};

// One rule of a sheet: a single selector (selector lists are split) and the
// body between its braces.
struct SheetRule
{
    QString selector;
    QString body;
    bool operator==(const SheetRule &) const = default;
};

// A rule's declarations: lower-case property name to value text.
using Declarations = QMap<QString, QString>;

// A rule the engine can match: type part, object name, pseudo-state.
struct IndexedRule
{
    QString sel;
    QString name;
    QString state;
    bool wildcard = false;
    std::shared_ptr<const Declarations> decls;
};

// --- Sheet analysis (memoised by exact text; results are shared, never changed).
QString _strip_marker(const QString &qss);
std::shared_ptr<const std::vector<SheetRule>> _rules(const QString &qss);
// True when the sheet (before the marker, without comments) is a bare list
// of declarations, which Qt and the analysis both read as a rule for "*".
bool _is_bare_sheet(const QString &qss);
std::shared_ptr<const Declarations> _decls(const QString &body);
std::shared_ptr<const std::vector<IndexedRule>> _indexed_rules(const QString &qss);

// The look of `w` from its ancestors' current sheets and `own_sheet` (its own
// sheet as the program wrote it, already recoloured), or nothing when the
// widget has no plain rounded look the engine paints.
std::optional<Look> _collect(const QWidget *w, const QString &own_sheet);

// --- Preparing and painting one widget.
// theme_qss of `base` for the active theme, kept from earlier calls.
QString _themed_sheet(const QString &base);
QStringList _states(const QWidget *w);
QString _base_sheet(QWidget *w);
bool _apply(QWidget *w, bool smooth);
bool _paints_itself(const QWidget *w);

// The look stored on a widget by the last _apply, or null.
std::shared_ptr<const Look> smooth_look_of(const QWidget *w);

// Paints the stored look behind every prepared widget and re-prepares a
// widget whose sheet someone else replaced. Never consumes an event.
class SmoothCornersFilter : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    bool eventFilter(QObject *watched, QEvent *event) override;

    // Only while `w` handles a paint event.
    static void _paint(QWidget *w, const Look &look);
};

// Walks a window at every show. Never consumes an event.
class ShowHook : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    bool eventFilter(QObject *watched, QEvent *event) override;
};

// --- Giving a widget its own sheet.
// The sheet the program last gave `w` itself: the base the engine themed, or
// the widget's sheet as it stands when the engine never wrote it.
QString own_sheet(const QWidget *w);
// Gives `w` the sheet `sheet` unless it is already its own. Qt restyles a
// widget and every widget under it on each set, also of the same text, so a
// look that is refreshed on every click costs nothing when it did not change.
// Returns whether the sheet was set.
bool set_own_sheet(QWidget *w, const QString &sheet);

// --- Whole windows.
// Prepares the qualifying widgets of the window `root` (once each; stale ones
// again) and returns how many of the widgets reached carry a look.
int smooth_corners(QWidget *root, bool visible_only = false);

// Brings the application sheet and every open window to the active theme.
// Hidden windows are marked and brought up to date when next shown.
void retheme_all();

// While held, re-theming brings the widgets of `window` to the active theme
// but leaves the window's own sheet as it is. Qt restyles every descendant of
// a widget whose sheet changes, child windows included, so a window whose
// own rules are overridden by an open child window that carries the same
// rules can wait instead of restyling that child window once more.
void hold_own_sheet(QWidget *window);
// Ends the hold and brings the window's own sheet to the active theme when
// a re-theme passed it by.
void release_own_sheet(QWidget *window);

// Puts the shared show hook on `window`; nothing is walked until it shows.
void install_smooth_corners(QWidget *window);

// Engine-wide state, made on first use and kept for the life of the process.
struct SmoothCornersState
{
    int suspend_style_hook = 0;             // nesting depth of the engine's own sheet work
    SmoothCornersFilter *filter = nullptr;  // the one painting filter
    int counter = 0;                        // last number used in "smooth<N>" names
    std::optional<QString> app_base_sheet;  // application sheet before the first re-theme
    ShowHook *show_hook = nullptr;          // the one show hook
};
SmoothCornersState &smooth_corners_state();

} // namespace kestrune::ui

Q_DECLARE_METATYPE(std::shared_ptr<const kestrune::ui::Look>)
