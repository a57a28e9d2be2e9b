// The canvas's toast: showing a card and taking one bound to a file-change
// event down.

#include "ui/desktop/canvas/canvas.h"

#include "ui/desktop/canvas/canvas_toast.h"

using namespace kestrune;

void KestruneCanvas::show_toast(const QString &title, const QString &message,
                                const ui::desktop::ShowToastOptions &options)
{
    if (!m_toast)
        return;
    m_toast->show_toast(title, message, options);
    // Above the fences and the rubber band.
    _restack_canvas_layers();
}

QString KestruneCanvas::toast_text() const
{
    if (!m_toast || m_toast->isHidden())
        return QString();
    const QString message = m_toast->message_text();
    return message.isEmpty() ? m_toast->title_text() : m_toast->title_text() + QLatin1Char('\n') + message;
}

bool KestruneCanvas::dismiss_toast_for_event(qint64 event_id, const QString &target_path)
{
    // Shown, not merely visible: a toast on a canvas that is hidden as a
    // whole lost its binding when it was hidden with it.
    if (!m_toast || m_toast->isHidden())
        return false;
    if (event_id != 0 && event_id == m_toast->current_event_id()) {
        m_toast->hide();
        return true;
    }
    // A non-zero id that does not match still falls through to the path.
    if (target_path.isEmpty())
        return false;
    const QString wanted = ui::desktop::normalize_event_path(target_path);
    const QString bound = m_toast->current_event_path();
    if (bound.isEmpty() || bound != wanted)
        return false;
    m_toast->hide();
    return true;
}
