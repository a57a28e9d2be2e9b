/*
 * Sets the frame up without border or system background, under the object name dockCapsule, by
 * which a style sheet can select it.
 */
#include "ui/desktop/dock_capsule_frame.h"

namespace kestrune::ui {

DockCapsuleFrame::DockCapsuleFrame(const QString &theme_key, QWidget *parent, bool live_backdrop)
    : QFrame(parent)
    , m_theme_key(theme_key)
    , m_live_backdrop(live_backdrop)
{
    setObjectName(QStringLiteral("dockCapsule"));
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_NoSystemBackground);
    setFrameShape(QFrame::NoFrame);
}

} // namespace kestrune::ui
