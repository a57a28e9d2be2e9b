// The dock's operations that the canvas context menu calls: the settings
// window and the dock theme.

#include "ui/desktop/dock.h"

#include "core/database.h"
#include "ui/desktop/dock_capsule_frame.h"
#include "ui/desktop/dock_log.h"
#include "ui/smooth_corners.h"
#include "ui/styles/palette.h"

#include <QPointer>

namespace kestrune::ui {

void KestruneDock::_open_dock_settings()
{
    qCInfo(lcDock) << "The settings window is not available in this build";
}

void KestruneDock::_apply_dock_theme_from_menu(const QString &theme_key)
{
    m_db->set_setting(QStringLiteral("dock_theme"), theme_key);
    m_dock_theme = theme_key;
    m_capsule->set_theme_key(theme_key);
    styles::set_active_theme(theme_key);
    retheme_all();
    // The glass theme wants the taller window.
    reposition_in_parent();
    update();
}

} // namespace kestrune::ui
