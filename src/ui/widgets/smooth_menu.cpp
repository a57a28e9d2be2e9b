#include "ui/widgets/smooth_menu.h"

#include "ui/widgets/css_color.h"
#include "ui/glass/glass_backdrop.h"
#include "ui/glass/liquid_glass.h"
#include "ui/styles/palette.h"

#include <QColor>
#include <QPaintEvent>
#include <QGuiApplication>
#include <QPainter>
#include <QRegularExpression>
#include <QShowEvent>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace kestrune::ui {

namespace {

// Only white space may stand between "QMenu" and the brace, so sub-control
// rules (QMenu::item) and selector lists (QMenu, ...) are not taken.
const QRegularExpression &menu_rule_pattern()
{
    static const QRegularExpression re(QStringLiteral(R"(QMenu\s*\{([^}]*)\})"));
    return re;
}

const QRegularExpression &fill_pattern()
{
    static const QRegularExpression re(QStringLiteral(R"(background(?:-color)?\s*:\s*([^;]+);)"));
    return re;
}

const QRegularExpression &border_pattern()
{
    static const QRegularExpression re(QStringLiteral(R"(border\s*:\s*[\d.]+px\s+solid\s+([^;]+);)"));
    return re;
}

const QRegularExpression &radius_pattern()
{
    static const QRegularExpression re(QStringLiteral(R"(border-radius\s*:\s*([\d.]+)px)"));
    return re;
}

bool glass_theme_active()
{
    return styles::active_theme() == THEME_KEY;
}

const QMargins &glass_body_margins()
{
    // The items lie inside the glass body; the bottom band holds its shadow.
    static const QMargins margins(3, 1, 3, SHADOW_SPACE);
    return margins;
}

// The panel colour a caller's colour text gives under the active theme.
std::optional<QColor> themed(const QString &css)
{
    return css_color(styles::theme_css(css));
}

} // namespace

SmoothMenu::SmoothMenu(QWidget *parent)
    : SmoothMenu(QString(), parent, Look{})
{
}

SmoothMenu::SmoothMenu(const QString &title, QWidget *parent)
    : SmoothMenu(title, parent, Look{})
{
}

SmoothMenu::SmoothMenu(const QString &title, QWidget *parent, Look look)
    : QMenu(title, parent)
    , m_look(std::move(look))
    , m_base_theme(styles::active_theme())
    , m_base_qss(QString::fromLatin1(PANEL_OFF))
{
    QMenu::setWindowFlags(windowFlags() | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint);
    applyWindowTraits();
    QMenu::setStyleSheet(m_base_qss);
    if (glass_theme_active())
        set_glass_margins(glass_body_margins());
    // aboutToShow comes before QMenu measures the popup; the show event
    // comes after, too late for the margins to count.
    connect(this, &QMenu::aboutToShow, this, &SmoothMenu::follow_theme);
    // QMenu takes the direction of the widget it opens from; the program's
    // menus take the application's, which follows the language, also when
    // they open from a part kept left to right (the dock's bar).
    connect(this, &QMenu::aboutToShow, this,
            [this] { setLayoutDirection(QGuiApplication::layoutDirection()); });
}

void SmoothMenu::applyWindowTraits()
{
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_NoSystemBackground);
    keep_window_shaped(this);
}

void SmoothMenu::set_glass_margins(const QMargins &margins)
{
    m_glass_margins = margins;
    setContentsMargins(margins);
}

void SmoothMenu::setStyleSheet(const QString &styleSheet)
{
    const QRegularExpressionMatch rule = menu_rule_pattern().match(styleSheet);
    if (rule.hasMatch()) {
        const QString body = rule.captured(1);
        if (const auto m = fill_pattern().match(body); m.hasMatch())
            m_look.fill = m.captured(1).trimmed();
        if (const auto m = border_pattern().match(body); m.hasMatch())
            m_look.border = m.captured(1).trimmed();
        if (const auto m = radius_pattern().match(body); m.hasMatch()) {
            bool ok = false;
            const double radius = m.captured(1).toDouble(&ok);
            if (!ok)
                throw std::invalid_argument("menu corner radius is not a number: "
                                            + m.captured(1).toStdString());
            m_look.radius = radius;
        }
    }
    m_caller_qss = styleSheet;
    m_base_theme = styles::active_theme();
    m_base_qss = styles::theme_qss(styleSheet) + QString::fromLatin1(PANEL_OFF);
    QMenu::setStyleSheet(m_base_qss);
}

void SmoothMenu::setWindowFlags(Qt::WindowFlags type)
{
    QMenu::setWindowFlags(type | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint);
    // A change of flags may re-create the native window, which drops them.
    applyWindowTraits();
}

QAction *SmoothMenu::addMenu(QMenu *menu)
{
    return QMenu::addMenu(menu);
}

SmoothMenu *SmoothMenu::addMenu(const QString &title)
{
    auto *child = new SmoothMenu(title, this, m_look);
    QMenu::addMenu(child);
    return child;
}

SmoothMenu *SmoothMenu::addMenu(const QIcon &icon, const QString &title)
{
    auto *child = new SmoothMenu(title, this, m_look);
    child->setIcon(icon);
    QMenu::addMenu(child);
    return child;
}

QRectF SmoothMenu::_glass_rect() const
{
    const QMargins &m = m_glass_margins;
    return QRectF(rect()).adjusted(m.left() + 0.5, m.top() + 0.5, -(m.right() + 0.5), -(m.bottom() + 0.5));
}

QPainterPath SmoothMenu::window_body() const
{
    QPainterPath body;
    if (glass_theme_active()) {
        const double radius = std::max(m_look.radius, 12.0);
        body.addRoundedRect(_glass_rect().adjusted(-0.5, -0.5, 0.5, 0.5), radius, radius);
    } else {
        body.addRoundedRect(QRectF(rect()), m_look.radius, m_look.radius);
    }
    return body;
}

std::shared_ptr<Backdrop> SmoothMenu::take_backdrop(const QRect &global_rect) const
{
    if (auto backdrop = desktop_backdrop(global_rect))
        return backdrop;
    return screen_backdrop(global_rect);
}

void SmoothMenu::follow_theme()
{
    if (glass_theme_active()) {
        set_glass_margins(glass_body_margins());
        // The glass rules style the separators, which changes their height:
        // apply them now, with the colours of the last backdrop, so QMenu
        // measures the popup as it will be shown.
        apply_glass_colours();
        return;
    }
    set_glass_margins(QMargins());
    // The caller's sheet was themed for the theme active when it was set,
    // and the last glass show left its text colours in the applied sheet.
    const QString theme = styles::active_theme();
    if (theme != m_base_theme && !m_caller_qss.isEmpty()) {
        m_base_theme = theme;
        m_base_qss = styles::theme_qss(m_caller_qss) + QString::fromLatin1(PANEL_OFF);
    }
    if (styleSheet() != m_base_qss)
        QMenu::setStyleSheet(m_base_qss);
}

void SmoothMenu::apply_glass_colours()
{
    const bool light = m_backdrop && m_backdrop->is_light(_glass_rect());
    const QString text = QString::fromLatin1(light ? TEXT_ON_LIGHT : TEXT_ON_DARK);
    const QString highlight = light ? QStringLiteral("rgba(255, 255, 255, 0.45)")
                                    : QStringLiteral("rgba(255, 255, 255, 0.16)");
    const QString separator = light ? QStringLiteral("rgba(17, 24, 39, 0.16)")
                                    : QStringLiteral("rgba(255, 255, 255, 0.16)");
    // Coming last, these rules win over the caller's text and selection
    // colours; the base sheet itself stays as it is so shows do not pile up.
    const QString sheet = m_base_qss + QStringLiteral(" QMenu, QMenu::item { color: ") + text
                          + QStringLiteral("; }") + QStringLiteral(" QMenu::item:selected { background-color: ")
                          + highlight + QStringLiteral("; color: ") + text + QStringLiteral("; }")
                          + QStringLiteral(" QMenu::separator { background: ") + separator + QStringLiteral("; }");
    // Re-polishing a menu is not free; most shows change nothing.
    if (styleSheet() != sheet)
        QMenu::setStyleSheet(sheet);
}

void SmoothMenu::showEvent(QShowEvent *event)
{
    applyWindowTraits();
    // The backdrop is taken, and the glass painted, anew at every show.
    m_backdrop.reset();
    m_cached_glass_key.reset();
    m_cached_glass_pm = QPixmap();
    if (glass_theme_active()) {
        set_glass_margins(glass_body_margins());
        m_backdrop = take_backdrop(geometry());
        apply_glass_colours();
    } else {
        follow_theme();
    }
    QMenu::showEvent(event);
}

void SmoothMenu::paint_glass(QPainter &painter)
{
    const bool shadow = window_shadows_shown();
    const qreal ratio = devicePixelRatioF() > 0.0 ? devicePixelRatioF() : 1.0;
    const GlassKey key{width(), height(), m_backdrop ? m_backdrop->serial() : 0, m_look.radius, shadow, ratio};
    if (m_cached_glass_pm.isNull() || m_cached_glass_key != key) {
        // Backdrop sampling, rims and shadow are costly; every hover repaint
        // reuses this pixmap while the menu keeps its size and ratio. It is
        // drawn at the menu's ratio, so rims stay sharp on a 2x screen.
        QPixmap pixmap(std::max(1, static_cast<int>(std::lround(width() * ratio))),
                       std::max(1, static_cast<int>(std::lround(height() * ratio))));
        pixmap.setDevicePixelRatio(ratio);
        pixmap.fill(Qt::transparent);
        QPainter glass(&pixmap);
        const QRectF r = _glass_rect();
        const double radius = std::max(m_look.radius, 12.0);
        if (shadow)
            paint_glass_shadow(glass, r, radius, m_backdrop.get());
        paint_liquid_glass(glass, r, radius, m_backdrop.get());
        glass.end();
        m_cached_glass_pm = pixmap;
        m_cached_glass_key = key;
    }
    painter.drawPixmap(0, 0, m_cached_glass_pm);
}

void SmoothMenu::paint_plain(QPainter &painter) const
{
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF panel = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    if (const auto pen = themed(m_look.border))
        painter.setPen(QPen(*pen, 1.0));
    else
        painter.setPen(Qt::NoPen);
    painter.setBrush(themed(m_look.fill).value_or(styles::theme_qcolor(QColor(0x1E, 0x1E, 0x28))));
    painter.drawRoundedRect(panel, m_look.radius, m_look.radius);
}

void SmoothMenu::paintEvent(QPaintEvent *event)
{
    {
        QPainter painter(this);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.fillRect(rect(), Qt::transparent);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        if (glass_theme_active())
            paint_glass(painter);
        else
            paint_plain(painter);
    }
    QMenu::paintEvent(event);
}

} // namespace kestrune::ui
