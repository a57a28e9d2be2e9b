// The dock's look: under the glass theme a glass capsule with its shadow over
// a copy of what lies behind the dock, else a plain capsule in the theme's
// colours.

#include "ui/desktop/dock.h"

#include "core/entry_guard.h"
#include "ui/desktop/dock_capsule_frame.h"
#include "ui/desktop/dock_log.h"
#include "ui/glass_backdrop.h"
#include "ui/liquid_glass.h"
#include "ui/styles/palette.h"

#include <QPainter>
#include <QPaintEvent>
#include <QTimer>

namespace kestrune::ui {

namespace {

// The capsule as the glass painters take it: the bar, half a pixel inside
// so its rim falls on whole pixels.
QRectF capsule_rect(int width)
{
    return QRectF(0.0, 0.0, width, DOCK_BAR_HEIGHT).adjusted(0.5, 0.5, -0.5, -0.5);
}

} // namespace

bool KestruneDock::glass_theme() const
{
    return m_capsule && m_capsule->theme_key() == LIQUID_GLASS;
}

int KestruneDock::_expanded_height() const
{
    return DOCK_BAR_HEIGHT + (glass_theme() ? GLASS_SHADOW_SPACE : 0);
}

void KestruneDock::_apply_shadow_space()
{
    if (m_capsule)
        m_capsule->setFixedHeight(DOCK_BAR_HEIGHT);
}

void KestruneDock::_refresh_glass(bool fade)
{
    refresh_backdrop(fade);
}

void KestruneDock::_update_glass_mode()
{
}

void KestruneDock::_apply_native_button_look()
{
}

void KestruneDock::_on_glass_fade(double value)
{
    m_glass_fade = value;
    update();
}

void KestruneDock::_end_glass_fade()
{
    m_glass_fade = 1.0;
    update();
}

void KestruneDock::refresh_backdrop(bool fade)
{
    Q_UNUSED(fade);
    // Other themes paint no backdrop, so none is fetched for them.
    const QRect place(mapToGlobal(QPoint(0, 0)), size());
    m_backdrop = glass_theme() && isVisible() ? desktop_backdrop(place) : nullptr;
    m_backdrop_sought_at = place;
    m_glass = QPixmap();
    apply_looks();
    update();
}

void KestruneDock::seek_missing_backdrop()
{
    const QRect place(mapToGlobal(QPoint(0, 0)), size());
    if (m_backdrop || m_is_dragging || !glass_theme() || place == m_backdrop_sought_at)
        return;
    m_backdrop_sought_at = place;
    m_backdrop = desktop_backdrop(place);
    if (!m_backdrop)
        return;
    m_glass = QPixmap();
    // The buttons' text follows the glass; restyling them inside a paint
    // would ask for another paint of the same widgets.
    QTimer::singleShot(0, this, core::guard_entry(lcDock(), "dock glass looks", [this] { apply_looks(); }));
}

bool KestruneDock::glass_light() const
{
    return m_backdrop && m_backdrop->is_light(capsule_rect(width()));
}

QString KestruneDock::text_color() const
{
    if (!glass_theme())
        return QString::fromLatin1(TEXT_ON_DARK);
    return QString::fromLatin1(glass_light() ? TEXT_ON_LIGHT : TEXT_ON_DARK);
}

QPixmap KestruneDock::glass_pixmap()
{
    const qreal ratio = devicePixelRatioF();
    const quint64 serial = m_backdrop ? m_backdrop->serial() : 0;
    const QSize pixels = size() * ratio;
    if (!m_glass.isNull() && m_glass.size() == pixels && m_glass.devicePixelRatio() == ratio
        && m_glass_serial == serial)
        return m_glass;
    QPixmap pixmap(pixels);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    {
        QPainter painter(&pixmap);
        const QRectF rect = capsule_rect(width());
        const double radius = rect.height() / 2.0;
        paint_glass_shadow(painter, rect, radius, m_backdrop.get());
        paint_liquid_glass(painter, rect, radius, m_backdrop.get(), true);
    }
    m_glass = pixmap;
    m_glass_serial = serial;
    return m_glass;
}

void KestruneDock::paint_plain_capsule(QPainter &painter) const
{
    const QRectF rect = capsule_rect(width());
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(styles::theme_qcolor(QColor(255, 255, 255, 30)), 1.0));
    painter.setBrush(styles::theme_qcolor(QColor(17, 24, 39, 235)));
    painter.drawRoundedRect(rect, rect.height() / 2.0, rect.height() / 2.0);
}

void KestruneDock::paintEvent(QPaintEvent *event)
{
    core::guarded(lcDock(), "KestruneDock::paintEvent", [&] {
        // The collapsed tab paints itself.
        if (m_is_collapsed)
            return;
        seek_missing_backdrop();
        QPainter painter(this);
        painter.setClipRegion(event->region());
        if (glass_theme())
            painter.drawPixmap(0, 0, glass_pixmap());
        else
            paint_plain_capsule(painter);
    });
}

} // namespace kestrune::ui
