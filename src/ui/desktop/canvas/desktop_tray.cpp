// A desktop without a system tray: what hiding into it becomes.

#include "ui/desktop/canvas/shared/desktop_states.h"

#include "ui/desktop/dock/dock.h"

#include <QPoint>
#include <QTimer>
#include <QToolTip>
#include <QWidget>

namespace kestrune::ui::desktop {

namespace {

// Long enough to read the note twice.
constexpr int kNoteMs = 9000;
// The canvas's hide moves the activation; a tip shown before that settles
// is closed by it at once.
constexpr int kAfterHideMs = 300;

const QString kNoTrayNote = QStringLiteral(
    "This desktop has no system tray, so Kestrune stays in the dock instead of hiding there. "
    "Click a workspace in the dock to bring your Kestrune desktop back.");

} // namespace

void DesktopStates::stay_in_dock_without_tray()
{
    // The state the desktop toggle gives: the native desktop, the dock on
    // screen, every way back at hand.
    switch_to_native_desktop();
    if (m_told_no_tray || !m_dock || !m_dock->isVisible())
        return;
    m_told_no_tray = true;
    QTimer::singleShot(kAfterHideMs, m_dock.get(), [dock = m_dock.get()] {
        if (!dock->isVisible())
            return;
        const QPoint below_dock = dock->mapToGlobal(QPoint(dock->width() / 2, dock->height()));
        QToolTip::showText(below_dock, kNoTrayNote, dock, QRect(), kNoteMs);
    });
}

} // namespace kestrune::ui::desktop
