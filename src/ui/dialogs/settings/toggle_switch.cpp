/*
 * Draws the switch from two values: the checked state kept by the base button, which picks the
 * colours, and m_knob_pos, which places the knob between 0 (off) and 1 (on). A click changes the
 * state, `toggled` starts the animation, and each animation step stores a new position and asks
 * for a repaint. The colours therefore change at once while the knob is still sliding.
 */
#include "ui/dialogs/settings/toggle_switch.h"

#include "ui/styles/palette.h"

#include <QColor>
#include <QEasingCurve>
#include <QPainter>
#include <QPropertyAnimation>

namespace kestrune::ui::dialogs {

namespace {

// The knob keeps 3 px of room above and below, (22 - 16) / 2, the same gap paintEvent() leaves at
// either end.
constexpr int kSwitchWidth = 40;
constexpr int kSwitchHeight = 22;
constexpr int kKnobSize = 16;
constexpr int kSlideMs = 140;
constexpr double kDisabledOpacity = 0.45;

} // namespace

ToggleSwitch::ToggleSwitch(bool checked, const QString &text, QWidget *parent)
    : QAbstractButton(parent)
{
    if (!text.isEmpty())
        setText(text);
    // Has to precede setChecked(), which does nothing on a button that is not checkable.
    setCheckable(true);
    // No animation and no own connection exist yet: the switch starts at
    // rest in its state.
    setChecked(checked);
    setFixedSize(kSwitchWidth, kSwitchHeight);
    setCursor(Qt::PointingHandCursor);
    m_knob_pos = checked ? 1.0 : 0.0;
    m_anim = new QPropertyAnimation(this, QByteArrayLiteral("knobPos"), this);
    m_anim->setDuration(kSlideMs);
    m_anim->setEasingCurve(QEasingCurve::OutCubic);
    connect(this, &QAbstractButton::toggled, this, &ToggleSwitch::_animate_to);
}

void ToggleSwitch::_set_knob_pos(double val)
{
    m_knob_pos = val;
    update();
}

// Starts from where the knob is now, not from the opposite end: switched off again at 0.6, it runs
// from 0.6 to 0 without a jump, still taking the full 140 ms.
void ToggleSwitch::_animate_to(bool checked)
{
    m_anim->stop();
    m_anim->setStartValue(m_knob_pos);
    m_anim->setEndValue(checked ? 1.0 : 0.0);
    m_anim->start();
}

void ToggleSwitch::setChecked(bool checked)
{
    QAbstractButton::setChecked(checked);
    m_knob_pos = checked ? 1.0 : 0.0;
    update();
}

void ToggleSwitch::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    const double w = width();
    const double h = height();
    const bool enabled = isEnabled();
    QColor fill;
    QColor border;
    if (isChecked()) {
        fill = QColor(enabled ? QStringLiteral("#2563EB") : QStringLiteral("#1D4ED8"));
        border = QColor(enabled ? QStringLiteral("#60A5FA") : QStringLiteral("#3B82F6"));
    } else {
        // The off look follows the active theme at every paint.
        fill = styles::theme_qcolor(QColor(QStringLiteral("#1E2433")));
        border = styles::theme_qcolor(QColor(QStringLiteral("#334155")));
    }
    // Dims everything drawn after it, knob included.
    if (!enabled)
        painter.setOpacity(kDisabledOpacity);
    painter.setBrush(fill);
    painter.setPen(QPen(border, 1.0));
    // The pill is inset by 1 px to leave room for its border. At 20 px high it gets a radius of
    // 10, so its ends are half circles.
    const double radius = (h - 2.0) / 2.0;
    painter.drawRoundedRect(QRectF(1.0, 1.0, w - 2.0, h - 2.0), radius, radius, Qt::AbsoluteSize);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(QStringLiteral("#FFFFFF")));
    // On is the end the row reads towards: the right, or the left when the
    // row is laid out right to left.
    double left = 3.0 + m_knob_pos * (w - kKnobSize - 6.0);
    // In a 40 px switch `left` runs from 3 (off) to 21 (on). Mirrored, off becomes 40 - 16 - 3 =
    // 21 and on becomes 3.
    if (isRightToLeft())
        left = w - kKnobSize - left;
    painter.drawEllipse(QRectF(left, (h - kKnobSize) / 2.0, kKnobSize, kKnobSize));
    painter.end();
}

} // namespace kestrune::ui::dialogs
