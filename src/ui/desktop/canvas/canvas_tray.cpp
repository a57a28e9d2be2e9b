// A desktop without a system tray: what hiding into it becomes.

#include "ui/desktop/canvas/canvas.h"

#include "ui/desktop/dock/dock.h"

#include <QPoint>
#include <QToolTip>

using namespace kestrune;

namespace {

// Long enough to read the note twice.
constexpr int kNoteMs = 9000;

const QString kNoTrayNote = QStringLiteral(
    "This desktop has no system tray, so Kestrune stays in the dock instead of hiding there. "
    "Click a workspace in the dock to bring your Kestrune desktop back.");

} // namespace

void KestruneCanvas::_stay_in_dock_without_tray()
{
    // The state the desktop toggle gives: the native desktop, the dock on
    // screen, every way back at hand.
    switch_to_native_desktop();
    if (m_told_no_tray || !m_dock || !m_dock->isVisible())
        return;
    m_told_no_tray = true;
    const QPoint below_dock = m_dock->mapToGlobal(QPoint(m_dock->width() / 2, m_dock->height()));
    QToolTip::showText(below_dock, kNoTrayNote, m_dock.get(), QRect(), kNoteMs);
}
