// Preparing and painting one widget for smooth corners: the widget's own
// sheet is recoloured for the active theme, Qt is told to draw its background
// and border transparent, and the rounded look is painted underneath by the
// filter with anti-aliasing.

#include "ui/widgets/smooth_corners.h"

#include "base/entry_guard.h"

#include "ui/widgets/css_color.h"
#include "ui/widgets/rounded_look_layers.h"
#include "ui/widgets/smooth_corners_guards.h"
#include "ui/styles/palette.h"

#include <QAbstractButton>
#include <QEvent>
#include <QHash>
#include <QLoggingCategory>
#include <QMetaObject>
#include <QPainter>
#include <QWidget>

#include <algorithm>
#include <exception>

Q_LOGGING_CATEGORY(lcSmoothCorners, "kestrune.ui.smooth_corners")

namespace kestrune::ui {

namespace {

QString flag_text(const QWidget *w, const char *name)
{
    return w->property(name).toString();
}

// Qt draws the widget's own background and border transparent in every state
// the engine paints, so only the anti-aliased shape stays visible. The border
// keeps its width, so the layout does not move.
QString transparency_rule(const QWidget *w)
{
    const QString s = QString::fromLatin1(w->metaObject()->className()) + u'#' + w->objectName();
    return QStringLiteral("\n") + QLatin1String(SMOOTH_MARK) + QStringLiteral("\n") + s
           + QStringLiteral(", ") + s + QStringLiteral(":hover, ") + s + QStringLiteral(":pressed, ") + s
           + QStringLiteral(":checked, ") + s + QStringLiteral(":focus, ") + s
           + QStringLiteral(":disabled { background: transparent; border-color: transparent; }");
}

// Qt reads a sheet without braces as declarations for "*"; once a rule is
// appended that reading no longer applies and Qt rejects the declarations
// along with the rule, painting its own corners over ours. Writing the "*"
// rule out keeps the sheet's meaning and lets the appended rule parse.
QString with_rule_syntax(const QString &sheet)
{
    if (_is_bare_sheet(sheet))
        return QStringLiteral("* { ") + sheet + QStringLiteral(" }");
    return sheet;
}

void store_look(QWidget *w, const std::optional<Look> &look)
{
    if (look)
        w->setProperty(smooth_prop::look, QVariant::fromValue(std::make_shared<const Look>(*look)));
    else
        w->setProperty(smooth_prop::look, QVariant());
}

void handle_event(QWidget *w, QEvent *event)
{
    switch (event->type()) {
    case QEvent::Paint:
        if (const auto look = smooth_look_of(w))
            SmoothCornersFilter::_paint(w, *look);
        break;
    case QEvent::StyleChange:
        // Someone replaced this widget's sheet (or an ancestor's): take it as
        // the new base, unless the engine is writing sheets itself.
        if (smooth_corners_state().suspend_style_hook == 0 && !property_flag(w, smooth_prop::busy))
            _apply(w, property_flag(w, smooth_prop::candidate));
        break;
    case QEvent::Enter:
    case QEvent::Leave:
    case QEvent::FocusIn:
    case QEvent::FocusOut:
    case QEvent::EnabledChange:
        w->update();
        break;
    default:
        break;
    }
}

} // namespace

SmoothCornersState &smooth_corners_state()
{
    static SmoothCornersState state;
    return state;
}

std::shared_ptr<const Look> smooth_look_of(const QWidget *w)
{
    const QVariant value = w->property(smooth_prop::look);
    if (!value.isValid() || !value.canConvert<std::shared_ptr<const Look>>())
        return nullptr;
    return value.value<std::shared_ptr<const Look>>();
}

QStringList _states(const QWidget *w)
{
    QStringList states;
    if (!w->isEnabled())
        states << QStringLiteral("disabled");
    if (const auto *button = qobject_cast<const QAbstractButton *>(w)) {
        if (button->isDown())
            states << QStringLiteral("pressed");
        if (button->isCheckable() && button->isChecked())
            states << QStringLiteral("checked");
    }
    if (w->hasFocus())
        states << QStringLiteral("focus");
    if (w->underMouse())
        states << QStringLiteral("hover");
    return states;
}

bool SmoothCornersFilter::eventFilter(QObject *watched, QEvent *event)
{
    if (!watched->isWidgetType())
        return false;
    // A failure here costs one widget its smooth look, not the program.
    core::guarded(lcSmoothCorners(), "smooth corners event filter",
                  [&] { handle_event(static_cast<QWidget *>(watched), event); });
    return false;
}

void SmoothCornersFilter::_paint(QWidget *w, const Look &look)
{
    const QStringList states = _states(w);
    const std::optional<QColor> fill = css_color(Look::pick(look.fill, states));
    const double width = Look::pick(look.border_width, states).value_or(0.0);
    const std::optional<QColor> border =
        width != 0.0 ? css_color(Look::pick(look.border_color, states)) : std::nullopt;
    if (!fill && !border)
        return;

    QPainter painter(w);
    // The stroke is centred on the outline; inset by half of it so the whole
    // border lies inside the widget.
    const double inset = border ? width / 2.0 : 0.0;
    paint_rounded_look(painter, RoundedLook{w->size(), inset, std::max(0.0, look.radius - inset), fill, border, width});
    painter.end();
}

QString _themed_sheet(const QString &base)
{
    // A re-theme brings the same few sheets back every time; their texts are
    // kept per theme (and per whether the theme changes colours at all
    // under the current platform), a bounded number each.
    constexpr qsizetype kKeptPerTheme = 256;
    static QHash<QString, QHash<QString, QString>> kept;
    const QString theme = styles::active_theme();
    QHash<QString, QString> &texts =
        kept[theme + (styles::theme_has_transform(theme) ? QStringLiteral("+") : QStringLiteral("-"))];
    const auto found = texts.constFind(base);
    if (found != texts.constEnd())
        return *found;
    const QString themed = styles::theme_qss(base, theme);
    if (texts.size() >= kKeptPerTheme)
        texts.clear();
    texts.insert(base, themed);
    return themed;
}

QString _base_sheet(QWidget *w)
{
    const QString current = w->styleSheet();
    if (current != flag_text(w, smooth_prop::style_written))
        w->setProperty(smooth_prop::style_base, _strip_marker(current));
    return flag_text(w, smooth_prop::style_base);
}

QString own_sheet(const QWidget *w)
{
    const QString current = w->styleSheet();
    const QVariant written = w->property(smooth_prop::style_written);
    if (written.isValid() && current == written.toString())
        return flag_text(w, smooth_prop::style_base);
    return current;
}

bool set_own_sheet(QWidget *w, const QString &sheet)
{
    if (own_sheet(w) == sheet)
        return false;
    // A prepared widget would take the text, and the filter would then
    // prepare it again from it: two restyles of all it holds. Preparing it
    // from the new base at once writes the finished sheet in one.
    if (property_flag(w, smooth_prop::hooked) && smooth_corners_state().suspend_style_hook == 0
        && !property_flag(w, smooth_prop::busy)) {
        w->setProperty(smooth_prop::style_base, _strip_marker(sheet));
        w->setProperty(smooth_prop::style_written, w->styleSheet());
        _apply(w, property_flag(w, smooth_prop::candidate));
        // The prepared widgets it holds follow its new sheet, as the filter
        // has them do on the style change a set sends down.
        const auto held = w->findChildren<QWidget *>();
        for (QWidget *child : held) {
            if (property_flag(child, smooth_prop::hooked))
                _apply(child, property_flag(child, smooth_prop::candidate));
        }
        return true;
    }
    w->setStyleSheet(sheet);
    return true;
}

bool _apply(QWidget *w, bool smooth)
{
    if (!smooth && w->styleSheet().isEmpty() && flag_text(w, smooth_prop::style_base).isEmpty())
        return false;

    QString sheet = _themed_sheet(_base_sheet(w));
    const std::optional<Look> look = smooth ? _collect(w, sheet) : std::nullopt;
    if (look) {
        if (w->objectName().isEmpty()) {
            SmoothCornersState &state = smooth_corners_state();
            state.counter += 1;
            w->setObjectName(QStringLiteral("smooth") + QString::number(state.counter));
        }
        sheet = with_rule_syntax(sheet) + transparency_rule(w);
        w->setAttribute(Qt::WA_Hover, true);
    }
    store_look(w, look);
    w->setProperty(smooth_prop::stale, false);

    if (sheet != w->styleSheet()) {
        const BusyGuard busy(w);
        const SuspendStyleHook suspend;
        w->setStyleSheet(sheet);
    }
    w->setProperty(smooth_prop::style_written, sheet);
    w->update();
    return look.has_value();
}

bool _paints_itself(const QWidget *w)
{
    return w->metaObject()->indexOfClassInfo(PAINTS_ITSELF_CLASSINFO) >= 0;
}

} // namespace kestrune::ui
