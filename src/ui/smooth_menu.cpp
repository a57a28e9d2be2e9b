/*
 * Draws a popup menu's rounded panel by hand and leaves the items to QMenu. setStyleSheet() picks
 * fill, border and radius out of the caller's sheet into m_look, which paintEvent() reads on each
 * paint and new submenus copy. The sheet passed to Qt ends with PANEL_OFF, so the panel is not
 * drawn twice. The window flags and translucency are set at construction and renewed on later
 * changes, since the area outside the rounded corners has to stay see-through.
 */
#include "ui/smooth_menu.h"

#include <QColor>
#include <QPaintEvent>
#include <QPainter>
#include <QRegularExpression>
#include <QShowEvent>

#include <optional>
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

// Only the colour is captured: "border: 2px solid #374151;" yields "#374151", and the outline is
// still painted 1 wide.
const QRegularExpression &border_pattern()
{
    static const QRegularExpression re(QStringLiteral(R"(border\s*:\s*[\d.]+px\s+solid\s+([^;]+);)"));
    return re;
}

// The class of digits and points also lets "1.2.3" through, which is why setStyleSheet() checks
// the conversion.
const QRegularExpression &radius_pattern()
{
    static const QRegularExpression re(QStringLiteral(R"(border-radius\s*:\s*([\d.]+)px)"));
    return re;
}

// A colour the panel can be painted with. "none" and "transparent" name no
// paint at all, which leaves the panel without an outline.
std::optional<QColor> panel_color(const QString &css)
{
    const QString text = css.trimmed();
    if (text.compare(QLatin1String("none"), Qt::CaseInsensitive) == 0
        || text.compare(QLatin1String("transparent"), Qt::CaseInsensitive) == 0)
        return std::nullopt;
    // Text that is no plain colour name, such as a gradient, gives nothing as well. paintEvent()
    // then draws no outline, or uses its default fill.
    if (!QColor::isValidColorName(text))
        return std::nullopt;
    return QColor::fromString(text);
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
    , m_base_qss(QString::fromLatin1(PANEL_OFF))
{
    // The QMenu versions are called by name because the overrides of this class do more: its
    // setStyleSheet() would parse the sheet and append PANEL_OFF a second time. Starting from
    // windowFlags() keeps the popup type QMenu has set.
    QMenu::setWindowFlags(windowFlags() | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint);
    applyWindowTraits();
    QMenu::setStyleSheet(m_base_qss);
}

void SmoothMenu::applyWindowTraits()
{
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_NoSystemBackground);
}

// Qt's function is not virtual, so this one runs only when called on a SmoothMenu, not through a
// QWidget pointer. Properties the rule does not give keep their earlier values in m_look.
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
    // PANEL_OFF has to come last: between rules of equal weight the later one wins.
    m_base_qss = styleSheet + QString::fromLatin1(PANEL_OFF);
    QMenu::setStyleSheet(m_base_qss);
}

void SmoothMenu::setWindowFlags(Qt::WindowFlags type)
{
    QMenu::setWindowFlags(type | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint);
    // A change of flags may re-create the native window, which drops them.
    applyWindowTraits();
}

// Declared because the title overloads below would otherwise hide QMenu's version. The menu passed
// in is not taken into ownership.
QAction *SmoothMenu::addMenu(QMenu *menu)
{
    return QMenu::addMenu(menu);
}

// The child is owned by this menu and gets a copy of m_look as it is now; a later sheet set here
// does not update that copy.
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

void SmoothMenu::showEvent(QShowEvent *event)
{
    applyWindowTraits();
    QMenu::showEvent(event);
}

void SmoothMenu::paintEvent(QPaintEvent *event)
{
    {
        // The inner block ends this painter before QMenu::paintEvent() opens its own, as a widget
        // takes one active painter at a time.
        QPainter painter(this);
        // Source mode replaces the pixels, so the fill really clears them; blending a transparent
        // colour over them would change nothing.
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.fillRect(rect(), Qt::transparent);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        painter.setRenderHint(QPainter::Antialiasing);

        // A pen 1 wide is centred on its path, so half a pixel of inset keeps it inside the
        // widget: at 100 by 60 the panel runs from 0.5 to 99.5 and from 0.5 to 59.5.
        const QRectF panel = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        if (const auto pen = panel_color(m_look.border))
            painter.setPen(QPen(*pen, 1.0));
        else
            painter.setPen(Qt::NoPen);
        painter.setBrush(panel_color(m_look.fill).value_or(QColor(QStringLiteral("#1E1E28"))));
        painter.drawRoundedRect(panel, m_look.radius, m_look.radius);
    }
    QMenu::paintEvent(event);
}

} // namespace kestrune::ui
