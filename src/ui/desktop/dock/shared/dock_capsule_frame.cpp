#include "ui/desktop/dock/shared/dock_capsule_frame.h"

#include "base/entry_guard.h"
#include "ui/desktop/dock/shared/dock_capsule.h"
#include "ui/desktop/dock/shared/dock_log.h"
#include "ui/glass/liquid_glass.h"
#include "ui/widgets/smooth_corners.h"
#include "ui/styles/dock_themes.h"
#include "ui/styles/palette.h"

#include <QPainter>

namespace kestrune::ui {

DockCapsuleFrame::DockCapsuleFrame(const QString &theme_key, QWidget *parent, bool live_backdrop)
    : QFrame(parent)
    , m_theme_key(theme_key)
    , m_live_backdrop(live_backdrop)
{
    setObjectName(QStringLiteral("dockCapsule"));
    look_up_sheet();
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_NoSystemBackground);
    QFrame::setStyleSheet(QStringLiteral("background: transparent; border: none;"));
}

void DockCapsuleFrame::set_theme(const QString &theme_key)
{
    m_theme_key = theme_key;
    look_up_sheet();
    update();
}

void DockCapsuleFrame::look_up_sheet()
{
    const styles::DockThemeEntry *entry = styles::find_dock_theme(m_theme_key);
    if (!entry)
        entry = styles::find_dock_theme(styles::ULTRA_GLASS);
    m_qss = entry ? QString(entry->capsule_qss) : QString();
    setProperty(smooth_prop::theme_sheet, m_qss);
}

void DockCapsuleFrame::paintEvent(QPaintEvent *)
{
    core::guarded(lcDock(), "DockCapsuleFrame::paintEvent", [this] {
        const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        if (r.width() <= 1.0 || r.height() <= 1.0)
            return;
        if (m_theme_key == THEME_KEY && m_live_backdrop)
            return;
        QPainter painter(this);
        paint_dock_capsule(painter, r, m_theme_key);
    });
}

} // namespace kestrune::ui
