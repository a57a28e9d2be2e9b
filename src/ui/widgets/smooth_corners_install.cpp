// Smooth corners for whole windows: the show-time walk that prepares a
// window's widgets, the show hook that triggers it, and the re-theme of every
// open window after the active theme changed.

#include "ui/widgets/smooth_corners.h"

#include "base/entry_guard.h"

#include "ui/styles/application_sheet.h"
#include "ui/glass/liquid_glass.h"
#include "ui/widgets/smooth_corners_guards.h"
#include "ui/styles/palette.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>

#include <exception>

Q_DECLARE_LOGGING_CATEGORY(lcSmoothCorners)

namespace kestrune::ui {

namespace {

// The window and all its descendants, held weakly: preparing a widget writes
// sheets, and the owner's reaction to that may delete or reparent widgets.
QList<QPointer<QWidget>> window_widgets(QWidget *root)
{
    QList<QPointer<QWidget>> widgets;
    widgets.append(root);
    const auto children = root->findChildren<QWidget *>();
    widgets.reserve(children.size() + 1);
    for (QWidget *child : children)
        widgets.append(child);
    return widgets;
}

bool never_smoothed(const QWidget *w)
{
    return qobject_cast<const QMenu *>(w) || qobject_cast<const QMessageBox *>(w);
}

bool is_candidate(const QWidget *w)
{
    // A label is rounded only when it asks for it itself: labels inside a
    // rounded panel inherit the panel's rules but must not each get a shape.
    if (qobject_cast<const QLabel *>(w))
        return w->styleSheet().contains(QStringLiteral("border-radius"))
               || w->objectName() == u"stShortcutKey";
    return qobject_cast<const QAbstractButton *>(w) || qobject_cast<const QFrame *>(w)
           || qobject_cast<const QLineEdit *>(w);
}

// Prepares a window's prepared widgets again for the active theme. In a lazy
// window, hidden ones are only marked and done when a walk finds them shown.
void retheme_window(QWidget *top)
{
    const bool lazy = property_flag(top, smooth_prop::lazy_children);
    const UpdatesOff updatesOff(top);
    for (const QPointer<QWidget> &guarded : window_widgets(top)) {
        QWidget *w = guarded.data();
        if (!w || w->window() != top)
            continue;
        if (property_flag(w, smooth_prop::hooked)) {
            if (w == top && property_flag(top, smooth_prop::own_held)) {
                top->setProperty(smooth_prop::own_stale, true);
                continue;
            }
            if (lazy && w != top && !w->isVisibleTo(top)) {
                w->setProperty(smooth_prop::stale, true);
                continue;
            }
            _apply(w, property_flag(w, smooth_prop::candidate));
        } else {
            w->update();
        }
    }
}

SmoothCornersFilter *painting_filter()
{
    SmoothCornersState &state = smooth_corners_state();
    if (!state.filter)
        state.filter = new SmoothCornersFilter();
    return state.filter;
}

} // namespace

int smooth_corners(QWidget *root, bool visible_only)
{
    SmoothCornersFilter *filter = painting_filter();
    int count = 0;
    const SuspendStyleHook suspend;
    for (const QPointer<QWidget> &guarded : window_widgets(root)) {
        QWidget *w = guarded.data();
        if (!w || never_smoothed(w) || w->window() != root || _paints_itself(w))
            continue;
        if (visible_only && w != root && !w->isVisibleTo(root))
            continue;
        if (property_flag(w, smooth_prop::hooked)) {
            if (property_flag(w, smooth_prop::stale)) {
                if (_apply(w, property_flag(w, smooth_prop::candidate)))
                    ++count;
            } else if (smooth_look_of(w)) {
                ++count;
            }
            continue;
        }
        const bool candidate = is_candidate(w);
        // Without a rounded shape to paint and without a sheet to recolour
        // there is nothing to do yet; a later walk looks again.
        if (!candidate && w->styleSheet().isEmpty())
            continue;
        if (_apply(w, candidate))
            ++count;
        w->setProperty(smooth_prop::candidate, candidate);
        w->installEventFilter(filter);
        w->setProperty(smooth_prop::hooked, true);
    }
    return count;
}

void retheme_all()
{
    auto *app = qobject_cast<QApplication *>(QApplication::instance());
    if (!app)
        return;
    SmoothCornersState &state = smooth_corners_state();
    if (!state.app_base_sheet)
        state.app_base_sheet = app->styleSheet();
    {
        const SuspendStyleHook suspend;
        const QString sheet = _themed_sheet(*state.app_base_sheet);
        if (sheet != app->styleSheet())
            set_application_sheet(sheet);
        const auto tops = QApplication::topLevelWidgets();
        for (QWidget *top : tops) {
            if (!top->isVisible()) {
                // A hidden window would otherwise come back in the old
                // colours: its show hook re-themes it before the next walk.
                top->setProperty(smooth_prop::stale, true);
                continue;
            }
            retheme_window(top);
        }
    }
    refresh_window_glass();
}

bool ShowHook::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::Show || !watched->isWidgetType())
        return false;
    auto *window = static_cast<QWidget *>(watched);
    core::guarded(lcSmoothCorners(), "smooth corners on show", [window] {
        if (property_flag(window, smooth_prop::stale)) {
            // Missed a theme change while hidden.
            window->setProperty(smooth_prop::stale, false);
            const SuspendStyleHook suspend;
            retheme_window(window);
        }
        smooth_corners(window, property_flag(window, smooth_prop::lazy_children));
    });
    return false;
}

void hold_own_sheet(QWidget *window)
{
    window->setProperty(smooth_prop::own_held, true);
}

void release_own_sheet(QWidget *window)
{
    window->setProperty(smooth_prop::own_held, false);
    if (!property_flag(window, smooth_prop::own_stale))
        return;
    window->setProperty(smooth_prop::own_stale, false);
    const SuspendStyleHook suspend;
    _apply(window, property_flag(window, smooth_prop::candidate));
}

void install_smooth_corners(QWidget *window)
{
    SmoothCornersState &state = smooth_corners_state();
    if (!state.show_hook)
        state.show_hook = new ShowHook();
    window->installEventFilter(state.show_hook);
}

} // namespace kestrune::ui
