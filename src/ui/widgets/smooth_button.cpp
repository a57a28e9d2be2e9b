#include "ui/widgets/smooth_button.h"

#include "ui/widgets/css_color.h"
#include "ui/glass/liquid_glass.h"
#include "ui/styles/palette.h"

#include <QIcon>
#include <QPainter>

namespace kestrune::ui {

namespace {

const QString &normal_key()
{
    static const QString key = QStringLiteral("normal");
    return key;
}

LookTable initial_looks()
{
    return LookTable{{normal_key(), ButtonLook{}}};
}

std::optional<QColor> themed(const std::optional<QString> &css)
{
    return css_color(styles::theme_css(css));
}

} // namespace

SmoothButton::SmoothButton(QWidget *parent)
    : SmoothButton(QIcon(), QString(), parent)
{
}

SmoothButton::SmoothButton(const QString &text, QWidget *parent)
    : SmoothButton(QIcon(), text, parent)
{
}

SmoothButton::SmoothButton(const QIcon &icon, const QString &text, QWidget *parent)
    : QPushButton(icon, text, parent)
    , m_looks(initial_looks())
{
}

void SmoothButton::set_look(const LookTable &looks, double radius, const QString &text_qss,
                            const QString &hover_text_color)
{
    m_looks = looks;
    m_radius = radius;
    m_glass.reset();
    // Qt repaints a hovered widget only with this attribute; without it the
    // hover look would wait for an unrelated repaint.
    setAttribute(Qt::WA_Hover);
    QString sheet = QStringLiteral("QPushButton { background: transparent; border: none; ") + text_qss
                    + QStringLiteral(" }");
    if (!hover_text_color.isEmpty())
        sheet += QStringLiteral(" QPushButton:hover { color: ") + hover_text_color + QStringLiteral("; }");
    setStyleSheet(styles::theme_qss(sheet));
    update();
}

void SmoothButton::set_glass(const QString &mode, const QString &text_color, const std::optional<QString> &accent,
                             const QString &text_qss)
{
    m_glass = mode;
    m_glass_accent = accent;
    setAttribute(Qt::WA_Hover);
    setStyleSheet(QStringLiteral("QPushButton { background: transparent; border: none; color: ") + text_color
                  + QStringLiteral("; ") + text_qss + QStringLiteral(" }"));
    update();
}

ButtonLook SmoothButton::_current_look() const
{
    // Looks are handed out by reference: copying a default-made look inside
    // the lookup trips GCC 12's false maybe-uninitialized at -O3.
    static const ButtonLook no_look;
    const auto pick = [this](std::initializer_list<const char *> keys) -> const ButtonLook & {
        for (const char *key : keys) {
            if (const auto it = m_looks.constFind(QLatin1String(key)); it != m_looks.constEnd())
                return *it;
        }
        // A table without "normal" paints nothing rather than guessing.
        const auto it = m_looks.constFind(normal_key());
        return it != m_looks.constEnd() ? *it : no_look;
    };
    const bool enabled = isEnabled();
    if (isCheckable() && isChecked() && m_looks.contains(QStringLiteral("checked")))
        return pick({"checked"});
    if (isDown() && enabled)
        return pick({"pressed", "hover", "normal"});
    if (underMouse() && enabled)
        return pick({"hover", "normal"});
    return pick({"normal"});
}

void SmoothButton::paint_look()
{
    const ButtonLook look = _current_look();
    const std::optional<QColor> fill = themed(look.fill);
    const std::optional<QColor> border = themed(look.border);
    if (!fill && !border)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(border ? QPen(*border, 1.0) : QPen(Qt::NoPen));
    painter.setBrush(fill ? QBrush(*fill) : QBrush(Qt::NoBrush));
    painter.drawRoundedRect(r, m_radius, m_radius);
}

void SmoothButton::paint_glass_mode()
{
    const bool active = m_glass == QLatin1String("active");
    const bool engaged = isEnabled() && (underMouse() || isDown());
    if (!active && !engaged)
        return;
    QPainter painter(this);
    const QRectF r = QRectF(rect()).adjusted(0.6, 0.6, -0.6, -0.6);
    paint_glass_pill(painter, r, m_glass_accent, active || isDown());
}

void SmoothButton::paintEvent(QPaintEvent *event)
{
    // Each painter is closed before the push button paints its label.
    if (m_glass)
        paint_glass_mode();
    else
        paint_look();
    QPushButton::paintEvent(event);
}

} // namespace kestrune::ui
